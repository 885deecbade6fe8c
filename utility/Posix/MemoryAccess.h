#pragma once
// Whether a block of the process's own memory can be read or written, as
// the system tells it, without touching the block (so no fault can occur).

#include <cstddef>

// Copies from address into buffer as far as the memory can be read: the
// count of bytes copied, less than size where an unreadable page comes
// first. The bytes travel through a pipe, whose write fails with EFAULT
// where the memory cannot be read.
size_t CopyReadableMemory(const void* address, void* buffer, size_t size);

// True when all size bytes from address can be read; true for 0 bytes.
bool IsMemoryReadable(const void* address, size_t size);

// True when all size bytes from address lie in mappings that the process
// may write (/proc/self/maps); true for 0 bytes.
bool IsMemoryWritable(const void* address, size_t size);
