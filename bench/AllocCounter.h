#pragma once
// Counts heap allocations made through the global operator new, for benchmarks that must show
// their steady state allocates nothing.

#include <cstdint>

namespace bench {
uint64_t AllocationCount();
// Those made by the calling thread only (a game's worker threads allocate on their own).
uint64_t ThreadAllocationCount();
}  // namespace bench
