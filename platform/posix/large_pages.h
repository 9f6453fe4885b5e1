// Large pages for the screen-size buffers, where the kernel offers them to a
// program that asks (Linux's transparent huge pages in their "madvise"
// setting, Debian's default). POSIX only.
#pragma once

namespace pomu::posix {

// From now on the whole large pages of every new screen-size buffer are
// offered to the kernel as candidates for large pages. Where the system has
// none this changes nothing.
void offer_large_pages();

}  // namespace pomu::posix
