// Counts every global heap allocation of the benchmark binary, aligned and nothrow forms included,
// so benchmarks can report exact allocation counts.

#include "AllocCounter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
uint64_t g_allocations = 0;  // the benchmarks run on one thread

// Each thread starts its own count at zero, so only the difference of two readings made on the
// same thread means anything.
thread_local uint64_t t_allocations = 0;

// A request for 0 bytes becomes 1, since malloc(0) may return null and CountedOrThrow would take
// that for a failure. The counters go up before the attempt, so a failed one counts too.
void* CountedAlloc(std::size_t size) noexcept {
    ++g_allocations;
    ++t_allocations;
    return std::malloc(size ? size : 1);
}
// Rounds the size up to a whole number of alignments: 20 bytes aligned to 16 give (20 + 15) / 16 *
// 16 = 32.
void* CountedAlloc(std::size_t size, std::align_val_t align) noexcept {
    ++g_allocations;
    ++t_allocations;
    const auto a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);  // the size must be a multiple of a
}
// An empty pack picks the malloc overload, an alignment the aligned one; null from either becomes
// bad_alloc.
template <class... Align>
void* CountedOrThrow(std::size_t size, Align... align) {
    if (void* p = CountedAlloc(size, align...)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return CountedOrThrow(size);
}
void* operator new[](std::size_t size) {
    return CountedOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return CountedOrThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return CountedOrThrow(size, a);
}
// Null goes straight back to the caller here, as the nothrow form promises.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAlloc(size);
}
// free() takes memory from both malloc and aligned_alloc, so the sized and aligned forms below can
// ignore their extra arguments.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace bench {
uint64_t AllocationCount() {
    return g_allocations;
}
}  // namespace bench

uint64_t bench::ThreadAllocationCount() {
    return t_allocations;
}
