// Memory for the screen-size buffers. A tick walks down the rows of a few
// small rectangles of a picture thousands of pixels wide, so with the usual
// small pages of the system nearly every row it reads lies on a page of its
// own and costs an address translation. A large buffer is therefore aligned
// to a large page, and a platform whose system can back memory with large
// pages says how (set_large_buffer_advice): each whole large page of such a
// buffer is then offered to it. The rest of a buffer, less than a large
// page, keeps small pages, so a buffer is never resident beyond its size.
// Portable: the advice itself comes from the platform.
#pragma once

#include <cstddef>
#include <new>

namespace pomu {

// The large page of the usual machines: 2 MiB.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// What a platform does with the whole large pages of a new large buffer:
// `bytes` from `start`, both a multiple of kLargePage. Called before the
// buffer is first written. Null (the default) does nothing.
using LargeBufferAdvice = void (*)(void* start, std::size_t bytes);
void set_large_buffer_advice(LargeBufferAdvice advice);

// Memory of at least two large pages, aligned to one and offered to the
// advice; smaller requests are plain.
void* allocate_buffer(std::size_t bytes);
void free_buffer(void* p, std::size_t bytes) noexcept;

// The allocator of a buffer of pixels that may be screen-size.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocate_buffer(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { free_buffer(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace pomu
