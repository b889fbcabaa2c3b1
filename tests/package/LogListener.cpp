// A system log of a test's own: binds a datagram socket at the path given, as syslog's
// /dev/log is, and prints each message it receives as one line, at once.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: log-listener SOCKET\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path) {
        std::fprintf(stderr, "log-listener: the path is too long for a socket\n");
        return 2;
    }
    std::strcpy(address.sun_path, argv[1]);
    const int listener = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("log-listener");
        return 1;
    }
    char message[8192];
    for (;;) {
        const ssize_t got = recv(listener, message, sizeof message, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::perror("log-listener");
            return 1;
        }
        std::fwrite(message, 1, static_cast<size_t>(got), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}
