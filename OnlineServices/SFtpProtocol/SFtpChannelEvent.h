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
// A wait neither spins nor yields the core before it sleeps: it sleeps on
// the descriptor until the other end rings it. On a busy processor a
// yield hands a whole time slice to whatever else runs, so an exchange
// that yielded before it slept took many slices instead of one wake-up.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "OnlineServices/SFtpProtocol/SFtpMessages.h"
#include "compat/WinTypes.h"

struct SFtpEventState {
    std::atomic<uint32_t> set;      // 1 while the event is set
    std::atomic<uint32_t> sleeping; // 1 while its waiter sleeps on the descriptor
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
    SFtpEventState* m_state = nullptr;
};
