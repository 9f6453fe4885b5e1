// Memory for the screen-size buffers.
#include "pixels/large_buffer.h"

#include <atomic>

namespace pomu {
namespace {

std::atomic<LargeBufferAdvice> g_advice{nullptr};

// The threshold is 4 MiB; allocation and release both ask here, so they agree on the kind of
// memory.
bool large(std::size_t bytes) { return bytes >= 2 * kLargePage; }

}  // namespace

void set_large_buffer_advice(LargeBufferAdvice advice) { g_advice.store(advice, std::memory_order_relaxed); }

void* allocate_buffer(std::size_t bytes) {
    if (!large(bytes)) return ::operator new(bytes);
    void* p = ::operator new(bytes, std::align_val_t{kLargePage});
    // The length is rounded down to whole large pages: for 5 MiB, 4 MiB are offered.
    if (const LargeBufferAdvice advice = g_advice.load(std::memory_order_relaxed))
        advice(p, bytes / kLargePage * kLargePage);
    return p;
}

// Needs the size given to allocate_buffer, since it selects the matching delete.
void free_buffer(void* p, std::size_t bytes) noexcept {
    if (!large(bytes))
        ::operator delete(p);
    else
        ::operator delete(p, std::align_val_t{kLargePage});
}

}  // namespace pomu
