#pragma once
// The most heap the test process held at once while a piece of work ran,
// measured as it runs: the tests' programs count every block of operator
// new and delete (HeapPeak.cpp replaces them), so a test sees at once what
// a client held against a hostile server instead of waiting for the
// system to run out of memory.

#include <cstddef>

namespace sendrixtest {

class CHeapPeak {
public:
    // Starts a measurement: from now on, the peak above what is held now.
    CHeapPeak();
    // The most bytes held at once above the start (as the allocator
    // counts them, with their rounding).
    size_t Peak() const;

private:
    size_t m_start;
};

} // namespace sendrixtest
