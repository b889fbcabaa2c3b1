# The service control layer: the PC/SC daemon run by hand or by systemd (over D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_sources(platform PRIVATE
    ServiceControl.cpp
    ServiceControlDaemon.cpp
    ServiceControlSystemd.cpp
)
target_link_libraries(platform PRIVATE Qt6::DBus)
