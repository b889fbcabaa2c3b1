#pragma once

#include "DemoService.h"
#include "ProcessTree.h"

#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The start page of the browser rows, served over plain HTTP on the address and a free port,
// and the server hearing what the page tells: when it first shows, and the status codes of the
// client's reading, which it asks for as soon as its document is there.
class StartPageServer
{
public:
    explicit StartPageServer(const char* address);
    ~StartPageServer();
    StartPageServer(const StartPageServer&) = delete;
    StartPageServer& operator=(const StartPageServer&) = delete;

    std::string StartAddress() const;
    DemoService& Service() { return m_service; }

private:
    QTemporaryDir m_folder;
    DemoService m_service;
};

// A browser program as the bench starts it.
struct BrowserProgram
{
    std::string name; // in messages
    std::string executable;
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value"
    std::string outputFile;               // its standard output and error
};

// What a start of a browser program costs.
struct StartFigures
{
    // From the process's start to the server's receipt of the GET of the start page.
    double startMs = 0;
    // The proportional set size of the process tree once the page shows.
    double memoryMb = 0;
};

// One start of a browser program on the start page, measured as it goes; the process tree
// ends with it.
class BrowserRun
{
public:
    BrowserRun(const BrowserProgram& program, StartPageServer& server);

    // Once, first. Nothing when the page did not show; the problem is then in problem.
    std::optional<StartFigures> MeasureStart(std::string& problem);
    // Once the page shows: the processor time of the tree over the window, as a percentage of
    // one core, once the client has told the page that it waits for a card. Nothing when it
    // does not.
    std::optional<double> MeasureWaitingCpu(std::chrono::milliseconds window, std::string& problem);

private:
    // Waits until the server has received a GET for the target, from its start or since it was
    // last cleared.
    bool WaitForGet(const std::string& target) const;
    // The tail of the program's output, for a problem's message.
    std::string OutputTail() const;

    const BrowserProgram& m_program;
    DemoService& m_service;
    std::chrono::steady_clock::time_point m_started;
    // Started in the constructor's body, once the server has forgotten earlier requests.
    std::optional<ProcessTree> m_tree;
};
