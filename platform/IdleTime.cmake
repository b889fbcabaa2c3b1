# The idle time: the X11 screensaver extension's count since the last input.
pkg_check_modules(IDLE_XSS REQUIRED IMPORTED_TARGET xscrnsaver x11)
target_sources(platform PRIVATE IdleTime.cpp)
target_link_libraries(platform PRIVATE Qt6::Gui PkgConfig::IDLE_XSS)
