/*
 * Reserves a loopback TCP port and returns its URL; each call takes another descriptor and port.
 */
#include "common/refused_url.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>

namespace qvtest {

std::string refusedURL() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0, left by the zeroed address, makes bind pick a free port; getsockname then writes the
    // chosen one into a.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("refusedURL");
        std::abort();
    }
    // The socket stays open (bound, not listening) until the process ends.
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

}  // namespace qvtest
