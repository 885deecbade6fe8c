#include "utility/Posix/MemoryAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

// Passes one byte at address through the pipe: false when the system
// cannot read it.
bool ByteReadable(const int (&ends)[2], const char* address) {
    ssize_t written;
    while ((written = write(ends[1], address, 1)) < 0 && errno == EINTR) {
    }
    if (written != 1) return false;
    char byte;
    while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace

bool IsMemoryReadable(const void* address, size_t size) {
    if (size == 0) return true;
    const uintptr_t end = EndOf(address, size);
    if (!address || end == 0) return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    // The block's first byte, then the first byte of each later page.
    bool readable = true;
    for (uintptr_t at = (uintptr_t)address; readable && at < end; at = (at / page + 1) * page)
        readable = ByteReadable(ends, reinterpret_cast<const char*>(at));
    close(ends[0]);
    close(ends[1]);
    return readable;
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
