// Large pages for the screen-size buffers.
#include "platform/posix/large_pages.h"

#include <sys/mman.h>

#include "pixels/large_buffer.h"

namespace pomu::posix {

void offer_large_pages() {
#if defined(MADV_HUGEPAGE)
    // A refusal (a kernel without them, or with them switched off) leaves
    // the buffer on small pages, as it would be without the advice.
    set_large_buffer_advice([](void* start, std::size_t bytes) { (void)madvise(start, bytes, MADV_HUGEPAGE); });
#endif
}

}  // namespace pomu::posix
