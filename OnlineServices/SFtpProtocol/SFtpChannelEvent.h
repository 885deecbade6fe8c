#pragma once
// One event of the SFTP channel as both ends keep it. Whether the event is
// set lives in a word of the shared memory, beside the block the event
// belongs to (SFtpBlockEvents), so that setting, taking and testing it
// cost no system call; the event's descriptor, the one on the agent's
// command line, only rings for an end that sleeps on it. A file moves in
// thousands of exchanges a second, and a system call or a sleep for each
// of their events would cost more than the exchange itself.
//
// Each event has one end that sets it and one that waits for it and resets
// it. The setter stores "set" and then takes "sleeping" (ringing when the
// waiter slept); the waiter stores "sleeping" and then looks again whether
// the event is set before it sleeps: one of the two always sees the other,
// so no setting is missed, and a waiter is rung once however often the
// event is set before it wakes. A ring that comes after the waiter already
// saw the event set wakes it once more for nothing, and it sleeps again.
//
// A wait never yields the core: on a busy processor a yield hands a whole
// time slice to whatever else runs, so an exchange that yielded before it
// slept took many slices instead of one wake-up. It sleeps on the
// descriptor until the other end rings it, after a short spin in one case
// only: when the other end last set the event on another processor. Then
// the other end mostly runs there and answers within microseconds, and
// waking a sleeping processor (on a virtual machine tens of microseconds)
// cost more than the exchange. On the same processor a spin would only
// hold the core the answer needs, so the wait sleeps at once, which hands
// the core to the other end. A spin that saw no answer makes the next
// waits sleep at once, ever more of them (up to 256), so that spinning
// costs little where it does not pay (busy cores, an end that waits for
// the network).

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "OnlineServices/SFtpProtocol/SFtpMessages.h"
#include "compat/WinTypes.h"

struct SFtpEventState {
    std::atomic<uint32_t> set;      // 1 while the event is set
    std::atomic<uint32_t> sleeping; // 1 while its waiter sleeps on the descriptor
    std::atomic<int32_t> setterCpu; // the processor its setter last set it on (sched_getcpu)
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the event words are shared between processes");

// The two events of a block, each on a cache line of its own: block 1
// holds events 1 (filled) and 2 (free), block 2 events 3 (filled) and 4
// (free: the agent is ready for a request).
struct SFtpBlockEvents {
    alignas(64) SFtpEventState filled;
    alignas(64) SFtpEventState free;
};

// The memory file of a block: the block as the channel describes it, then
// its events.
constexpr size_t kSFtpEventsOffset = (kSFtpBlockSize + 63) / 64 * 64;
constexpr size_t kSFtpMemorySize = 24576;
static_assert(kSFtpEventsOffset + sizeof(SFtpBlockEvents) <= kSFtpMemorySize, "the events fit the memory file");

inline SFtpBlockEvents* SFtpEventsOf(void* memory) {
    return reinterpret_cast<SFtpBlockEvents*>(static_cast<unsigned char*>(memory) + kSFtpEventsOffset);
}

class CSFtpChannelEvent {
public:
    void Bind(SFtpEventState* state) { m_state = state; }

    bool IsSet() const { return m_state->set.load(std::memory_order_acquire) != 0; }
    // Resets the event: true when it was set.
    bool Take() { return m_state->set.exchange(0, std::memory_order_acq_rel) != 0; }
    void Reset() { m_state->set.store(0, std::memory_order_release); }
    // Sets the event; ring() wakes a waiter that sleeps (false when it
    // could not).
    template <class Ring>
    bool Set(Ring ring) {
        m_state->setterCpu.store(sched_getcpu(), std::memory_order_relaxed);
        m_state->set.store(1, std::memory_order_seq_cst);
        return m_state->sleeping.exchange(0, std::memory_order_seq_cst) == 0 || ring();
    }

    // Waits until the event is set, within milliseconds (INFINITE for no
    // limit), sleeping with sleep(milliseconds left), which waits on the
    // descriptor and what else ends the wait and resets the descriptor when
    // it rang. Gives WAIT_OBJECT_0 once the event is set, else what sleep
    // gave: another object's WAIT_OBJECT_0 + n, WAIT_TIMEOUT or WAIT_FAILED.
    template <class Sleep>
    DWORD Wait(DWORD milliseconds, Sleep sleep) {
        using Clock = std::chrono::steady_clock;
        if (IsSet()) return WAIT_OBJECT_0;
        if (m_spinsSkipped < m_spinBackoff) {
            ++m_spinsSkipped;
        } else if (m_state->setterCpu.load(std::memory_order_relaxed) != sched_getcpu()) {
            m_spinsSkipped = 0;
            const Clock::time_point start = Clock::now();
            while (Clock::now() - start < std::chrono::microseconds(kSpinMicroseconds)) {
                for (int i = 0; i < 16; ++i) __builtin_ia32_pause();
                if (IsSet()) {
                    m_spinBackoff = 0;
                    return WAIT_OBJECT_0;
                }
            }
            m_spinBackoff = m_spinBackoff ? std::min(2 * m_spinBackoff, kMaxSpinBackoff) : 1;
        }
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            DWORD left = INFINITE;
            if (milliseconds != INFINITE) {
                auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                left = remaining > 0 ? (DWORD)remaining : 0;
            }
            m_state->sleeping.store(1, std::memory_order_seq_cst);
            if (m_state->set.load(std::memory_order_seq_cst) != 0) {
                m_state->sleeping.store(0, std::memory_order_relaxed);
                return WAIT_OBJECT_0;
            }
            DWORD result = sleep(left);
            m_state->sleeping.store(0, std::memory_order_relaxed);
            if (IsSet()) return WAIT_OBJECT_0;
            // A late ring of an earlier setting: sleep again.
            if (result == WAIT_OBJECT_0 && left != 0) continue;
            return result == WAIT_OBJECT_0 ? WAIT_TIMEOUT : result;
        }
    }

private:
    // How long a wait spins, and the most waits that sleep at once after
    // spins that saw no answer.
    static constexpr int kSpinMicroseconds = 20;
    static constexpr uint32_t kMaxSpinBackoff = 256;
    SFtpEventState* m_state = nullptr;
    uint32_t m_spinBackoff = 0;   // waits to sleep at once since the last spin without an answer
    uint32_t m_spinsSkipped = 0;  // waits that slept at once since then
};
