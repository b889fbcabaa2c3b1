#pragma once

class QWindow;

// Keeps the kiosk in front for the rest of the run: the window stays above every other window
// and the X11 screensaver is suspended, so nothing takes the screen from the page. Nothing
// undoes it; the suspension ends with the process's display connection.
namespace KioskLock {

void Lock(QWindow& window);

} // namespace KioskLock
