#pragma once
// The download benchmarks' same-output check: the bytes each side received
// are hashed and compared with the served file's before anything is timed.

#include <string>
#include <vector>

#include "bench/SameOutput.h"
#include "compat/WinTypes.h"

// Reads the open file to its end through buffer, adding the bytes to hash
// when one is given; returns the count of bytes read.
template <class File> size_t ReadToEnd(File& file, std::vector<char>& buffer, COutputHash* hash) {
    size_t total = 0;
    DWORD done = 0;
    while (file.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &done) == 0 && done > 0) {
        if (hash) hash->Add(buffer.data(), done);
        total += done;
    }
    return total;
}
