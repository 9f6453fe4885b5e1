// What the program may inherit from whoever started it and must not keep:
// closed standard descriptors and an ignored SIGCHLD. Both are put right
// first thing in main, before anything else is opened or started. POSIX only.
#pragma once

namespace pomu::posix {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (as some
// launchers and daemons leave them), so that nothing the program opens later
// (the X connection, the signal pipe) becomes a descriptor that report lines
// are written to or that a helper inherits as its output. False when one is
// closed and /dev/null cannot be opened: then the program must not go on.
bool open_standard_descriptors();

// Puts SIGCHLD back to its default action. Ignored, as a parent may leave it
// across exec, it would have the kernel reap the program's children before
// their status can be read.
void default_child_signal();

}  // namespace pomu::posix
