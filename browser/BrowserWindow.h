#pragma once

#include <QString>

class TQuillarine;

// What the browser needs of the main window that holds it. Every call comes on the UI thread.
class BrowserWindow
{
public:
    virtual ~BrowserWindow() = default;

    // Puts a text into the status bar.
    virtual void SetStatusText(const QString& text) = 0;
    // The zoom level kept between runs, 0 being the normal size, and its replacement.
    virtual double ReadZoomLevel() const = 0;
    virtual void WriteZoomLevel(double level) = 0;
    // Set once the window has agreed to close; from then on no script runs in the page.
    virtual bool Closing() const = 0;
    // The reading-session controller that the page's reading requests go to.
    virtual TQuillarine& Controller() = 0;
};
