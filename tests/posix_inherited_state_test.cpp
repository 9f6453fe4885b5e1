// What the program puts right of what it inherits, each case in a child
// process of its own (a test cannot close this process's standard
// descriptors): closed descriptors 0-2 are opened on /dev/null and the open
// ones stay as they are, so that the next descriptor opened is above them;
// an ignored SIGCHLD is back at its default.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/inherited_state.h"

namespace pomu::posix {
namespace {

// Runs `body` in a child and gives its exit status: 0 when all was well,
// else the number of the first check that failed.
int in_child(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

bool is_dev_null(int fd) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat("/dev/null", &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

TEST(OpenStandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
    struct Case {
        const char* name;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"all three closed", {0, 1, 2}},
        {"only stdin", {0}},
        {"stdout and stderr", {1, 2}},
        {"only stderr", {2}},
        {"stdin and stderr, stdout open between them", {0, 2}},
        {"none closed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = in_child([&] {
            // The open ones are a pipe's read end, so that they can be told
            // from /dev/null afterwards.
            int p[2];
            if (pipe(p) != 0) return 90;
            for (int fd = 0; fd <= 2; ++fd) dup2(p[0], fd);
            close(p[0]);
            close(p[1]);
            for (int fd : c.closed) close(fd);
            if (!open_standard_descriptors()) return 1;
            for (int fd = 0; fd <= 2; ++fd) {
                const bool was_closed = std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
                struct stat st {};
                if (fstat(fd, &st) != 0) return 10 + fd;                     // still closed
                if (was_closed != is_dev_null(fd)) return 20 + fd;         // wrong file
                if (!was_closed && !S_ISFIFO(st.st_mode)) return 30 + fd;  // replaced
            }
            // What is opened next is none of the three.
            const int next = open("/dev/null", O_RDONLY);
            if (next <= 2) return 40;
            // A report line written to a stderr that was closed goes nowhere.
            if (std::find(c.closed.begin(), c.closed.end(), 2) != c.closed.end() && write(2, "x\n", 2) != 2)
                return 50;
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

TEST(DefaultChildSignal, AnIgnoredSigchldIsBackAtItsDefault) {
    const int status = in_child([] {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGCHLD, &ign, nullptr);
        default_child_signal();
        struct sigaction now {};
        sigaction(SIGCHLD, nullptr, &now);
        if (now.sa_handler != SIG_DFL) return 1;
        // A child's status can be read again.
        const pid_t child = fork();
        if (child == 0) _exit(7);
        int s = 0;
        if (waitpid(child, &s, 0) != child) return 2;
        return WIFEXITED(s) && WEXITSTATUS(s) == 7 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace pomu::posix
