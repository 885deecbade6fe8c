#pragma once
// The layout shown, loaded into a keyboard group of the X server's own
// keymap, after the user's groups, and that group locked: the server
// translates the physical keys itself, whether the program runs or not.
// Where the map has room two groups are ours and each layout shown goes
// into the one not in use, so a key event names a group that still holds
// the character it typed when a window reads it after a switch.
// The layout keys get the groups (GroupContent on the levels of
// GroupLevels); a key that has fewer groups gets copies of its own up to
// ours, so it types as before in the user's groups. What each key had is
// noted on the root window first (GroupRecord), so that a later start puts
// back what an instance that was killed left.
//
// Clicks type through the same keys: a character is found on a level of
// the group, and the modifiers that level needs (and our group, where
// another is in use) are latched for the one key press.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <vector>

#include "GroupContent.h"
#include "GroupLevels.h"
#include "GroupRecord.h"

namespace fenmarl {

// How to type one character: latch `latchMods` (and group `latchGroup`
// where it is not -1), then press and release `keycode`.
struct Stroke {
    KeyCode keycode = 0;
    unsigned int latchMods = 0;
    int latchGroup = -1;
};

class KeyGroup {
public:
    // `token`: the instance's token, named in the record.
    KeyGroup(Display* display, uint32_t token);
    ~KeyGroup();
    KeyGroup(const KeyGroup&) = delete;
    KeyGroup& operator=(const KeyGroup&) = delete;

    // Puts layout `id` (with the kana of `katakana` and the compositions of
    // the dead key `deadChar`) into a group of ours (the one not in use,
    // where there are two), in one change of the map, and locks that
    // group. `beforeChange` runs before the
    // map changes (not when nothing changes). False when the map has no
    // group left for ours (it holds four) or the layout does not build.
    bool Load(unsigned int id, bool katakana, WORD deadChar, const std::function<void()>& beforeChange);
    bool Loaded() const { return group_ >= 0; }
    // Locks our group again (the user may have switched to a group of
    // theirs meanwhile).
    void Lock();
    // Every character the layout's clicks type found a level.
    bool Complete() const { return complete_; }
    // Locks Caps Lock and AltGr as the on-screen keyboard shows them; only
    // what changed since the last call is sent. The first call after a load
    // tells the program's view of Caps Lock only: the server has the user's.
    // A Caps Lock that the server has already as asked (the user's key
    // turned it) stays the user's; one we turn is noted in the record and
    // turned back when the group goes.
    void SetLocks(bool capsLock, bool altGr);
    // Takes our group out of the map (the keys as they were, the group that
    // was locked before locked again), in one change.
    void Remove();
    // Puts back what the recorded group of an instance that ended left (the
    // window that owns `hook`, the hook's selection, is not its), with the server
    // grabbed: the keeper of an instance that was killed and the instance
    // that takes over may both try, and only one puts it back.
    static void RemoveLeftOver(Display* display, Atom hook);

    // How to type the character now; false when no key of the map can.
    bool Find(char32_t character, Stroke& stroke);
    // The keyboard map changed (another client's change, or ours).
    void MapChanged() { stale_ = true; }
    // The locked group is now `locked`. The user's own group switch key
    // (which steps through every group of the map) leaves our groups for
    // the user's: from the layout shown on to the user's first group (or
    // back to the user's last), and into ours only to the layout shown.
    void GroupLocked(int locked);

    // The real modifiers no key of the map sets.
    static unsigned int FreeModifiers(XkbDescPtr xkb);

private:
    bool Refresh();
    void ChooseModifiers();
    int EnsureType();
    void NameType(int type);
    bool IsOurs(KeyCode keycode) const;
    bool Extend(KeyCode keycode, int type);
    bool WantsRightAlt(const st_KBImpl& layout) const;
    void WriteRightAlt();
    void WriteKey(const GroupKey& key, int target);
    bool FindOurs(unsigned long keysym, const XkbStateRec& state, Stroke& stroke) const;
    bool FindInMap(unsigned long keysym, const XkbStateRec& state, Stroke& stroke) const;
    GroupRecord Record() const;

    Display* display_;
    uint32_t token_;
    XkbDescPtr xkb_ = nullptr;
    bool stale_ = true;
    int group_ = -1; // ours in use
    int first_ = -1; // the first of ours (after the user's)
    int top_ = -1;   // the last of ours
    int type_ = -1;
    int announcedType_ = -1; // our key type that every program was told to read
    unsigned int savedGroup_ = 0;
    GroupLevels levels_;
    std::map<KeyCode, GroupRecord::Key> originals_; // the keys extended, as they were
    std::vector<GroupKey> content_;
    bool complete_ = true;
    int lockedCaps_ = -1; // as last sent; -1 for nothing sent
    int lockedAltGr_ = -1;
    unsigned int turnedLocks_ = 0; // the user's locks we turned
    int lastLocked_ = -1;          // the locked group, as last seen
};

} // namespace fenmarl
