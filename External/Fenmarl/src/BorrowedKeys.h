#pragma once
// The key codes the library borrows to type characters the keyboard map
// lacks. Every instance on a display notes the key codes it holds in one
// property of the root window (host, process id, key code per entry), so
// that no two instances take the same key code and a later start gives back
// the key codes of an instance that was killed. The property is read and
// written with the server grabbed.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace fenmarl {

struct BorrowEntry {
    uint32_t host;     // a hash of the host's name
    uint32_t process;  // the owner's process id
    uint32_t keycode;
};

class BorrowedKeys {
public:
    // Up to `wanted` key codes the keyboard map leaves empty and no live
    // instance holds, now noted as ours. Key
    // codes of instances of this host that ended without giving them back
    // are taken first (and so are notes of this process that `held` does
    // not list, left from an earlier hook); those left over are added to
    // `freed`: they still hold what the ended instance mapped, and the
    // caller empties them.
    static std::vector<KeyCode> Borrow(Display* display, size_t wanted, const std::vector<KeyCode>& held,
                                       std::vector<KeyCode>& freed);
    // Removes our notes of the key codes (emptied by the caller).
    static void GiveBack(Display* display, const std::vector<KeyCode>& keycodes);
    // The key codes every instance holds, ours included.
    static std::vector<KeyCode> Noted(Display* display);
    // Whether the process runs: a process that ended but that its parent
    // has not reaped yet does not.
    static bool ProcessAlive(uint32_t process);

    // The hash of this host's name as the entries note it.
    static uint32_t ThisHost();
    // The entries that stay when the instances for which `alive` is false
    // are removed; `freed` receives the key codes of the removed ones.
    template <class Alive>
    static std::vector<BorrowEntry> Prune(const std::vector<BorrowEntry>& entries, Alive alive,
                                          std::vector<uint32_t>& freed)
    {
        std::vector<BorrowEntry> kept;
        for (const BorrowEntry& entry : entries) {
            if (alive(entry))
                kept.push_back(entry);
            else
                freed.push_back(entry.keycode);
        }
        return kept;
    }
};

}  // namespace fenmarl
