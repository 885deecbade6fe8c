#pragma once
// What the keyboard group holds for a layout shown: the keysyms of each
// layout key on the group's levels (GroupLevels), and on the extra levels
// the characters that clicks type and no key of the layout has (the dead
// keys' own characters, the further characters of keys that type several,
// and the compositions of the dead key that waits for its letter). No
// display.

#include <array>
#include <vector>

#include "Fenmarl/Fenmarl.h"
#include "GroupLevels.h"

namespace fenmarl {

struct GroupKey {
    unsigned int keycode = 0;
    std::array<unsigned long, GroupLevels::kTranslated> translated{}; // 0: the layout has nothing there
    std::array<unsigned long, GroupLevels::kExtraLevels> extras{};

    bool operator==(const GroupKey& other) const
    {
        return keycode == other.keycode && translated == other.translated && extras == other.extras;
    }
};

struct GroupPlan {
    std::vector<GroupKey> keys; // by key code
    bool complete = true;       // every extra character found a level
};

class GroupContent {
public:
    // The keys of layout `id` that type a character on some translated
    // level, with the extra characters on `extraLevels` (false: none); the
    // Japanese kana key gives katakana or hiragana; `deadChar` is the dead
    // key waiting for its letter (0 for none).
    static GroupPlan Of(unsigned int id, const st_KBImpl& layout, bool katakana, WORD deadChar, bool extraLevels);

    // The characters of a column of a key: one, or those of its entry in
    // the multi-character tables, surrogate pairs joined.
    static std::u32string TextOf(const st_KBImpl& layout, const st_KBKey& key, int column);
};

} // namespace fenmarl
