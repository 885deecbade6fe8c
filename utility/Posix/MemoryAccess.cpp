#include "utility/Posix/MemoryAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Bytes a pipe takes at once, well inside its capacity.
constexpr size_t kChunk = 16384;

// The end of the block, or 0 when it wraps past the end of the address
// space.
uintptr_t EndOf(const void* address, size_t size) {
    uintptr_t end = 0;
    return __builtin_add_overflow((uintptr_t)address, size, &end) ? 0 : end;
}

bool ReadWhole(int fd, std::string& text) {
    char block[4096];
    for (;;) {
        ssize_t n = read(fd, block, sizeof(block));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(block, (size_t)n);
    }
}

} // namespace

size_t CopyReadableMemory(const void* address, void* buffer, size_t size) {
    if (!address || !buffer || size == 0 || EndOf(address, size) == 0) return 0;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
    const char* from = static_cast<const char*>(address);
    char* to = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // A write stops at the first page it cannot read: what came before
        // it is written, and a write that starts there fails with EFAULT.
        ssize_t written = write(ends[1], from + done, std::min(size - done, kChunk));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        size_t back = 0;
        while (back < (size_t)written) {
            ssize_t got = read(ends[0], to + done + back, (size_t)written - back);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            back += (size_t)got;
        }
        done += back;
        if (back < (size_t)written) break;
    }
    close(ends[0]);
    close(ends[1]);
    return done;
}

bool IsMemoryReadable(const void* address, size_t size) {
    if (size == 0) return true;
    if (!address || EndOf(address, size) == 0) return false;
    char scratch[kChunk];
    const char* from = static_cast<const char*>(address);
    for (size_t done = 0; done < size;) {
        const size_t chunk = std::min(size - done, sizeof(scratch));
        if (CopyReadableMemory(from + done, scratch, chunk) != chunk) return false;
        done += chunk;
    }
    return true;
}

bool IsMemoryWritable(const void* address, size_t size) {
    if (size == 0) return true;
    const uintptr_t end = EndOf(address, size);
    if (!address || end == 0) return false;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string maps;
    bool read = ReadWhole(fd, maps);
    close(fd);
    if (!read) return false;
    // The mappings come in address order, one a line: "start-end perms ...".
    // The block must lie in writable ones without a gap.
    uintptr_t covered = (uintptr_t)address;
    for (size_t line = 0; line < maps.size() && covered < end;) {
        size_t next = maps.find('\n', line);
        if (next == std::string::npos) next = maps.size();
        const char* text = maps.c_str() + line;
        char* rest = nullptr;
        const uintptr_t first = (uintptr_t)strtoull(text, &rest, 16);
        const uintptr_t last = *rest == '-' ? (uintptr_t)strtoull(rest + 1, &rest, 16) : 0;
        line = next + 1;
        if (last <= covered) continue;
        if (first > covered || *rest != ' ' || rest[2] != 'w') return false;
        covered = last;
    }
    return covered >= end;
}
