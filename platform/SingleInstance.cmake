# The single-instance guard: a lock file and a local socket in the user's runtime folder.
target_sources(platform PRIVATE
    SingleInstanceChannel.cpp
    SingleInstanceLock.cpp
)
target_link_libraries(platform PUBLIC Qt6::Network)
