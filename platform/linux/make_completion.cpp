// Writes the program's bash completion, made from its table of options, to
// standard output; the build installs what it writes.
#include <cstdio>

#include "platform/posix/command_line.h"

int main() {
    const std::string script = pomu::bash_completion("pomusaver");
    return std::fputs(script.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
