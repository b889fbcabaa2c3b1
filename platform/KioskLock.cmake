# The kiosk lock: the X11 screensaver extension and the window's stacking.
pkg_check_modules(KIOSK_XSS REQUIRED IMPORTED_TARGET xscrnsaver x11)
target_sources(platform PRIVATE KioskLock.cpp)
target_link_libraries(platform PRIVATE Qt6::Gui PkgConfig::KIOSK_XSS)
