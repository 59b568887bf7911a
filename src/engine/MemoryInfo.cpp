/*
 * Collects memory figures from the text files under /proc and from the allocator's own counters.
 * Both parsers share one line walker and one number reader, and they write only the figures they
 * find, so a missing line or an unreadable file leaves its field as it was. The two readers start
 * from empty figures, and each source fails independently of the others.
 */
#include "engine/MemoryInfo.h"

#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <sstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer the allocations go to the sanitizer's own allocator, which the C
// library's counters never see; the sanitizer keeps a count of its own.
#if defined(__SANITIZE_ADDRESS__)
#define VOLTARO_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOLTARO_SANITIZER_HEAP 1
#endif
#endif
#if defined(VOLTARO_SANITIZER_HEAP)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// g++ ships the runtime without its headers; this is the runtime's own public declaration.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif
#endif

namespace eng {

namespace {

// Takes the first run of digits anywhere on the line, label included; the labels looked up here
// contain none. Fifteen digits always fit in int64_t, and a sixteenth rejects the line instead of
// overflowing.
std::optional<int64_t> FirstNumber(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) return std::nullopt;
    int64_t value = 0;
    for (size_t digits = 0; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
         ++i, ++digits) {
        if (digits >= 15) return std::nullopt;  // no memory has that many kB: the line is not a figure
        value = value * 10 + (line[i] - '0');
    }
    return value;
}

std::string FirstWordLower(std::string_view line) {
    size_t b = 0;
    while (b < line.size() && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    size_t e = b;
    while (e < line.size() && !std::isspace(static_cast<unsigned char>(line[e]))) ++e;
    std::string word(line.substr(b, e - b));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// Calls `take(word, line)` for every line of `text`, with its first word in lower case.
template <class Take>
void ForEachLine(std::string_view text, Take take) {
    // A last line without a newline is still delivered, and a trailing newline adds no empty line
    // after it.
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        take(FirstWordLower(line), line);
    }
}

std::optional<int64_t> HeapInUseBytes() {
#if defined(VOLTARO_SANITIZER_HEAP)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // Blocks that malloc maps separately are not part of uordblks, so hblkhd is added to count
    // large allocations too.
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
#else
    return std::nullopt;
#endif
}

}  // namespace

void ParseMeminfo(std::string_view text, MemoryFigures& into) {
    ForEachLine(text, [&](const std::string& word, std::string_view line) {
        // The whole word must match, colon included, so "Active(anon):" is not taken for
        // "Active:".
        if (word == "memtotal:") {
            if (auto v = FirstNumber(line)) into.memTotalKb = v;
        } else if (word == "active:") {
            if (auto v = FirstNumber(line)) into.activeKb = v;
        }
    });
}

void ParseProcessStatus(std::string_view text, ProcessMemory& into) {
    ForEachLine(text, [&](const std::string& word, std::string_view line) {
        // Points at the field this line fills, or is null for any other line. A line without a
        // usable number keeps the earlier value.
        std::optional<int64_t>* figure = word == "vmrss:"     ? &into.residentKiB
                                         : word == "rssanon:" ? &into.anonymousKiB
                                         : word == "rssfile:" ? &into.fileKiB
                                                              : nullptr;
        if (figure)
            if (auto v = FirstNumber(line)) *figure = v;
    });
}

ProcessMemory ReadProcessMemory() {
    ProcessMemory m;
    if (std::ifstream in("/proc/self/status"); in) {
        std::ostringstream text;
        // Read as a stream to its end, because files under /proc report a size of 0.
        text << in.rdbuf();
        ParseProcessStatus(text.str(), m);
    }
    // Whole KiB, rounded down: 1535 bytes give 1. SystemMemoryMonitor::Read keeps the fraction in
    // its MB figures.
    if (auto bytes = HeapInUseBytes()) m.heapKiB = *bytes / 1024;
    return m;
}

MemoryFigures SystemMemoryMonitor::Read() {
    MemoryFigures f;
    if (std::ifstream in(meminfoPath_); in) {
        std::ostringstream text;
        text << in.rdbuf();
        ParseMeminfo(text.str(), f);
    }
    if (auto bytes = HeapInUseBytes()) f.heapMb = static_cast<double>(*bytes) / 1048576.0;
    if (std::ifstream statm("/proc/self/statm"); statm) {
        // The first two fields of statm are the total and resident sizes in pages; the first is
        // read only to reach the second. With 4096-byte pages, 2560 resident pages give 10 MB. A
        // failed sysconf returns -1, and the figure then stays empty.
        long long pages = 0, resident = 0;
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (statm >> pages >> resident && pageSize > 0)
            f.residentMb = static_cast<double>(resident) * static_cast<double>(pageSize) / 1048576.0;
    }
    return f;
}

}  // namespace eng
