#pragma once
// The key type of the keyboard group that holds the layout shown: which
// level of a layout key the modifiers held choose. No display.
//
// Levels 0-7 are the layout's characters (bit 0 Shift, bit 1 Caps Lock,
// bit 2 AltGr); 8 and 9 the key's own character of the user's layout, typed
// with Ctrl or Alt held (and Shift for 9), so that shortcuts keep working;
// 10 and 11 characters that clicks type and no key of the layout has (a
// dead key's own character, its compositions, the further characters of a
// key that types several), chosen by a modifier that no key sets (the
// selector), latched by the library for one key. Every modifier the type
// reads is consumed, so no window changes the case of a character for Caps
// Lock, except Ctrl and Alt, which a window sees as held.

#include <string>

namespace fenmarl {

class GroupLevels {
public:
    static constexpr int kTranslated = 8;
    static constexpr int kOwnLevel = 8;
    static constexpr int kExtraLevel = 10;
    static constexpr int kExtraLevels = 2;

    // altGr: the real modifier of AltGr (0 for none); selector: a real
    // modifier no key sets (0 for none: no extra levels).
    GroupLevels(unsigned int altGr = 0, unsigned int selector = 0) : altGr_(altGr), selector_(selector) {}

    unsigned int AltGr() const { return altGr_; }
    unsigned int Selector() const { return selector_; }
    // The real modifiers the type reads.
    unsigned int Mask() const;
    int Levels() const { return selector_ ? kExtraLevel + kExtraLevels : kExtraLevel; }
    // The level the modifiers choose, and those of them a window sees as
    // not consumed.
    int LevelOf(unsigned int mods) const;
    unsigned int Preserved(unsigned int mods) const;
    // The type's name in the keymap, by its modifiers.
    std::string Name() const;

    // The column of a layout record that a translated level shows. The
    // Japanese layout's AltGr is its kana key: hiragana, or katakana.
    static int ColumnOfLevel(int level, bool japanese, bool katakana);

private:
    unsigned int altGr_;
    unsigned int selector_;
};

} // namespace fenmarl
