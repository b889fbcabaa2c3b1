#pragma once

#include "BrowserHost.h"
#include "BrowserWindow.h"
#include "ClassQuillarine.h"
#include "SessionWindow.h"

#include <QMainWindow>
#include <QStringList>

#include <chrono>

// The main window's stand-in around a real browser host and a real reading-session
// controller: it keeps the status texts and the zoom level, and sends the controller's page
// work to the browser.
class TestWindow : public QMainWindow, public BrowserWindow, public SessionWindow
{
public:
    // Pages of the start address's origin are served.
    explicit TestWindow(const QString& startAddress, double storedZoomLevel = 0);
    ~TestWindow() override;

    BrowserHost& Browser() { return m_browser; }
    const QStringList& StatusTexts() const { return m_statusTexts; }
    void ClearStatusTexts() { m_statusTexts.clear(); }
    double StoredZoomLevel() const { return m_zoomLevel; }
    void SetClosing() { m_closing = true; }

    // Loads the address and waits until the page has finished loading.
    bool Load(const QString& address, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The result of a script run in the page, as text; empty when it gave none in time.
    QString Evaluate(const QString& script);

    void SetStatusText(const QString& text) override;
    double ReadZoomLevel() const override { return m_zoomLevel; }
    void WriteZoomLevel(double level) override { m_zoomLevel = level; }
    bool Closing() const override { return m_closing; }
    TQuillarine& Controller() override { return m_controller; }

    void LoadUrl(const QString& address) override;
    void ExecuteScript(const QString& script) override;
    void BringToFront() override {}
    void AskPin(std::function<void(QString)> answer) override { answer(QString()); }
    void CancelPin() override {}

private:
    TQuillarine m_controller;
    BrowserHost m_browser;
    QStringList m_statusTexts;
    double m_zoomLevel;
    bool m_closing = false;
};
