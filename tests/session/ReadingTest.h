#pragma once

#include "ClassQuillarine.h"
#include "DemoService.h"
#include "InProcessReader.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A reading with a virtual card in a reader of the test's own process and the service
// counterpart: the test's thread is the UI thread, and it runs the workers' hand-overs while it
// waits. Each test executable gives the service an address of its own.
class ReadingTest : public testing::Test
{
protected:
    static void StartService(const std::string& address);
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    // The page "https://ADDRESS/app/view/page.html" asks for a reading with the service
    // "/applet/eid" and the post-process address "done".
    void StartReading();
    // Handles the UI thread's events until the condition holds; false when the time ran out.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
    bool WaitForStatusCount(int count);
    bool WaitForEnd();

    // The page address's folder, where "done" leads.
    QString TransactionPage() const;
    // The X_APPLETPROTOCOL_TYPE of every request the service received, in order.
    static QStringList MessageTypes();
    // The log messages that start with the text.
    QStringList LogMessagesStartingWith(const QString& text) const;

    static std::filesystem::path PkiFolder();

    static inline std::unique_ptr<DemoService> service;

    LogCapture log;
    RecordingWindow window;
    // Before the controller, whose workers talk to it until the controller is gone.
    InProcessReader card;
    TQuillarine controller{card};
};

// The bytes of a virtual card's file as the service counterpart keeps message parts.
std::string Text(const Bytes& bytes);
