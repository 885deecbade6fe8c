#pragma once
// The characters a layout types, put on key codes once, when the layout is
// shown: typing then changes no keyboard map, so no window ever reads a key
// code whose character changed under it, and no desktop reloads its map
// for each character.
//
// The key codes the map leaves empty are borrowed (BorrowedKeys) and each
// holds up to four characters on four levels. A level is chosen by
// modifiers that no key of a keyboard sets (Mod3, and Mod5 where no key of
// the keyboard holds it), through keys of our own; the keys' type consumes
// Shift and Caps Lock without a level of their own, so neither changes the
// character a window reads. Characters that the map already has are typed
// through their own keys, with Shift where their level needs it, when that
// is right in the present modifier state. What finds no place (a layout
// larger than the borrowed codes hold) goes to the levels left over, mapped
// when it is typed; such a level is mapped anew only after the server
// delivered its last character and a while has passed.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "LayoutCharacters.h"

namespace fenmarl {

// The keys that type one character: the modifier keys, pressed in order
// and released in reverse, around a press and release of `keycode`.
struct Stroke {
    std::vector<KeyCode> modifiers;
    KeyCode keycode = 0;
    int slot = -1; // the level of a borrowed code it uses, -1 for none
};

// Where the characters of a layout go: `slot[i]` is the level that
// character i takes (code index x levels + level), -1 for none.
struct SlotPlan {
    std::vector<int> slot;
    size_t spareSlots = 0; // levels left over for characters typed later
};

class CharacterKeys {
public:
    using Clock = std::chrono::steady_clock;
    // A level mapped anew waits this long after its last character was
    // delivered: a window may read the map's notice before it reads the key
    // event that came before it.
    static constexpr std::chrono::milliseconds kRemapSettle{50};
    // Key codes borrowed at least, when codes are free.
    static constexpr size_t kLeastCodes = 2;

    explicit CharacterKeys(Display* display);
    ~CharacterKeys();
    CharacterKeys(const CharacterKeys&) = delete;
    CharacterKeys& operator=(const CharacterKeys&) = delete;

    // Puts the characters on the borrowed key codes (borrowing what they
    // need while codes are free), in one change of the keyboard map.
    void Prepare(const std::vector<LayoutCharacter>& characters);
    // Empties the borrowed key codes and gives them back, in one change.
    // Our key type stays in the map (the server lets no type go), unused;
    // the next instance takes it again.
    void GiveBack();

    enum class Found { Stroke, Wait, Nothing };
    // How to type the character now. Wait: only a level whose last
    // character is not yet delivered could take it; Nothing: nothing can.
    Found Find(char32_t character, Stroke& stroke);
    // A character typed through `slot` went out in batch `batch`; the batch
    // was delivered at `at`.
    void NoteUse(int slot, uint64_t batch);
    void NoteDelivered(uint64_t batch, Clock::time_point at);
    // The keyboard map changed (another client's change, or ours).
    void MapChanged() { stale_ = true; }

    bool IsBorrowed(unsigned int keycode) const;
    // Fewer key codes were free than the characters wanted (or none was
    // asked for yet).
    bool Short() const { return short_; }
    // A borrowed key that types nothing, pressed to mark where our input
    // begins and ends; 0 for none.
    KeyCode Marker() const { return marker_; }

    // Puts the characters, most needed first, on `capacity` levels: those
    // that `needsLevel` marks first, then the others while levels are
    // left. When not all that need a level find one, one level stays free
    // for them, to be mapped as they are typed.
    static SlotPlan Plan(const std::vector<bool>& needsLevel, size_t capacity);

private:
    struct Slot {
        char32_t character = 0;
        bool spare = false; // a level for characters typed later
        uint64_t used = 0;  // for the least recently used spare
        uint64_t lastBatch = 0;
        bool delivered = true;
        Clock::time_point deliveredAt{};
    };

    bool Refresh();
    void ChooseSelectors();
    bool ExistingStroke(unsigned long keysym, unsigned int mods, unsigned int group, Stroke& stroke) const;
    bool IsOthers(unsigned int keycode) const;
    size_t OwnKeysWanted() const;
    void Borrow(size_t ownWanted, size_t codesWanted);
    unsigned int TypeMask() const;
    bool IsOurType(const XkbKeyTypeRec& type) const;
    int EnsureType();
    void NameType(int type);
    void SetRepeat(const std::vector<KeyCode>& keycodes, bool on);
    void WriteMap();
    Stroke SlotStroke(int slot) const;
    bool MapSpare(int slot, char32_t character);
    size_t Levels() const { return size_t(1) << selectorMods_.size(); }

    Display* display_;
    XkbDescPtr xkb_ = nullptr;
    bool stale_ = true;
    std::vector<KeyCode> codes_;   // borrowed, for characters
    std::vector<KeyCode> ownKeys_; // borrowed, for selectors and the marker
    std::vector<KeyCode> freed_;   // left by ended instances, to be emptied
    std::vector<KeyCode> noted_;   // held by any instance, ours included
    std::vector<unsigned int> selectorMods_;
    std::vector<KeyCode> selectorKeys_;
    bool selectorsChosen_ = false;
    bool prepared_ = false;
    bool short_ = true;
    KeyCode marker_ = 0;
    KeyCode shiftKey_ = 0;
    std::vector<Slot> slots_; // code index x levels + level
    uint64_t clock_ = 0;
};

} // namespace fenmarl
