#pragma once
// Whether a block of the process's own memory can be read or written, as
// the system tells it, without touching the block (so no fault can occur).
// Access is granted page by page, so each page of the block is asked about
// once: for reading, a byte of it is written into a pipe, which fails with
// EFAULT where the page cannot be read; for writing, the page must lie in a
// writable mapping (/proc/self/maps).

#include <cstddef>

// True when all size bytes from address can be read; true for 0 bytes.
bool IsMemoryReadable(const void* address, size_t size);

// True when all size bytes from address lie in mappings that the process
// may write; true for 0 bytes.
bool IsMemoryWritable(const void* address, size_t size);
