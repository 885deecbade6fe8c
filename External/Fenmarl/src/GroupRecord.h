#pragma once
// The note of the keyboard group an instance loaded into the display's
// keymap: one property of the root window that tells which group is ours,
// which group was locked before, the modifiers we lock, our key type, and
// each key we changed with what it had before (its group count and
// out-of-range handling, its explicit components), and the locks of the
// user's that we turned. The instance's keeper (a process that outlives a
// kill), a later start or the instance that takes over the hook reads it and
// puts back what an instance that ended without doing so (killed) left.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace fenmarl {

struct GroupRecord {
    struct Key {
        uint32_t keycode = 0;
        uint32_t groupInfo = 0; // the key's group count and out-of-range handling before
        uint32_t explicitComponents = 0;
    };
    uint32_t host = 0;        // a hash of the host's name
    uint32_t process = 0;     // the owner's process id
    uint32_t group = 0;       // our group (0-3)
    uint32_t lockedGroup = 0; // the group locked before ours
    uint32_t lockedMods = 0;  // the real modifiers we may have locked
    uint32_t type = 0;        // the index of our key type
    uint32_t token = 0;       // the owner's token (0 in a record of an older version)
    uint32_t turnedLocks = 0; // the locked modifiers we turned from the user's state
    std::vector<Key> keys;

    std::vector<long> Encode() const;
    // False for values that are no record.
    static bool Decode(const std::vector<long>& values, GroupRecord& record);

    // The record on the display's root window; false when there is none.
    static bool Read(Display* display, GroupRecord& record);
    void Write(Display* display) const;
    static void Erase(Display* display);

    // Whether the owner still runs: the window that owns the hook's
    // selection `hook` carries the record's token (a record of an older
    // version: on another host it is taken to; an ended process that its
    // parent has not reaped yet does not). A window id says nothing alone:
    // the server gives a client the ids of one that ended.
    bool OwnerAlive(Display* display, Atom hook) const;

    // The token of an instance: a random number that its window carries.
    static uint32_t NewToken();
    static void MarkWindow(Display* display, Window window, uint32_t token);
    static uint32_t TokenOf(Display* display, Window window);
    static uint32_t ThisHost();
    static bool ProcessAlive(uint32_t process);
};

} // namespace fenmarl
