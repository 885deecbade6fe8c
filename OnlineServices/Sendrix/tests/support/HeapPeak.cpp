/*
 * Replaces the global operator new and delete, so every heap block passes through two counters:
 * the bytes held now and the most ever held at once. CHeapPeak lowers that maximum to the current
 * total and reports how far it rose above it. Sizes come from malloc_usable_size on both sides, so
 * allocator rounding is counted and each free takes away exactly what its allocation added.
 */
#include "OnlineServices/Sendrix/tests/support/HeapPeak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};

void* Take(size_t size) {
    // A zero-byte request still takes one byte, so new never returns null for size 0.
    void* block = malloc(size ? size : 1);
    if (!block) return nullptr;
    // fetch_add returns the old total, so the block's size is added again to get the new one.
    const size_t held =
        g_held.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
    size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed compare reloads peak, so the loop ends once the stored peak is at least held.
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return block;
}

void Give(void* block) {
    if (!block) return;
    g_held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    free(block);
}

} // namespace

namespace sendrixtest {

// The shared peak drops to the current total, so a CHeapPeak started later resets an earlier one's
// peak as well.
CHeapPeak::CHeapPeak() : m_start(g_held.load()) { g_peak.store(m_start); }

size_t CHeapPeak::Peak() const {
    const size_t peak = g_peak.load();
    return peak > m_start ? peak - m_start : 0;
}

} // namespace sendrixtest

void* operator new(size_t size) {
    void* block = Take(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, size_t) noexcept { Give(block); }
void operator delete[](void* block, size_t) noexcept { Give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Give(block); }
