// The standard descriptors and SIGCHLD as the program wants them.
#include "platform/posix/inherited_state.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace pomu::posix {

bool open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is this one: those below are open.
        int opened = -1;
        do {
            opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        } while (opened < 0 && errno == EINTR);
        if (opened < 0) return false;
        if (opened != fd) {
            // Not reached while those below are open; kept exact all the same.
            const int moved = ::dup2(opened, fd);
            ::close(opened);
            if (moved != fd) return false;
        }
    }
    return true;
}

void default_child_signal() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGCHLD, &dfl, nullptr);
}

}  // namespace pomu::posix
