// Report lines on stderr.
#include "platform/posix/report.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "seam/host.h"

namespace pomu::posix {

// Builds the whole line before the first write, so that one call normally carries it, and goes on
// after a short or interrupted write; any other failure is dropped silently.
void report(std::string_view line) {
    std::string text = std::string(kReportName) + ": ";
    text += line;
    if (text.back() != '\n') text += '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to say it
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace pomu::posix
