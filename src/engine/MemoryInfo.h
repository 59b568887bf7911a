#pragma once
// Memory figures for the testers' overlay: the device's total and active memory (from
// /proc/meminfo) and the process's heap in use and resident size. Any figure may be missing
// (another system, a file that cannot be read, a zero total), and the overlay then says "n/a".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct MemoryFigures {
    std::optional<int64_t> memTotalKb;  // the device's memory, kB
    std::optional<int64_t> activeKb;    // of it, in active use, kB
    std::optional<double> heapMb;       // the process's heap in use, MB (bytes / 1,048,576)
    std::optional<double> residentMb;   // the process's resident size, MB
};

// Reads the text of a meminfo file: a line whose first blank-separated word, in lower case, is
// "memtotal:" or "active:" gives the first run of digits on it (kB). Lines it does not know, and
// numbers too long to hold, are skipped.
void ParseMeminfo(std::string_view text, MemoryFigures& into);

// The process's own memory in KiB, for watching a long run for growth: the heap in use (the
// allocator's count; in a build under AddressSanitizer, the sanitizer's allocator's), the resident size, and
// of it the anonymous pages (heap, stacks, the graphics driver's buffers and compiled shaders: what only
// freeing gives back) apart from mapped files (code and fonts, which the system drops under memory pressure
// and reads again when touched, so the resident size alone rises and falls with the machine's other work).
struct ProcessMemory {
    std::optional<int64_t> heapKiB;
    std::optional<int64_t> residentKiB;
    std::optional<int64_t> anonymousKiB;
    std::optional<int64_t> fileKiB;
};

// Reads the text of a /proc/PID/status file: the lines "VmRSS:", "RssAnon:" and "RssFile:" (kB)
// give the resident, anonymous and file figures; other lines are skipped.
void ParseProcessStatus(std::string_view text, ProcessMemory& into);
// This process, from /proc/self/status and the allocator; figures it cannot read stay empty.
ProcessMemory ReadProcessMemory();

class MemoryMonitor {
  public:
    virtual ~MemoryMonitor() = default;
    virtual MemoryFigures Read() = 0;
};

// The running system: `meminfoPath` (normally /proc/meminfo), the allocator's in-use bytes and
// /proc/self/statm.
class SystemMemoryMonitor : public MemoryMonitor {
  public:
    explicit SystemMemoryMonitor(std::string meminfoPath = "/proc/meminfo")
        : meminfoPath_(std::move(meminfoPath)) {}
    MemoryFigures Read() override;

  private:
    std::string meminfoPath_;
};

// Fixed figures, for tests; counts the reads.
class FixedMemoryMonitor : public MemoryMonitor {
  public:
    explicit FixedMemoryMonitor(MemoryFigures figures) : figures(figures) {}
    MemoryFigures Read() override {
        ++reads;
        return figures;
    }
    MemoryFigures figures;
    int reads = 0;
};

}  // namespace eng
