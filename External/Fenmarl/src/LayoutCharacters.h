#pragma once
// The characters a layout record can type, most needed first: what the
// keyboard program types when a key of the layout is clicked or pressed
// (the characters of its columns, of its multi-character tables and of its
// dead keys). No display is involved.

#include <vector>

#include "Fenmarl/Fenmarl.h"

namespace fenmarl {

struct LayoutCharacter {
    char32_t character;
    // 0: plain, Shift and Caps Lock columns; 1: AltGr columns; 2: Ctrl
    // columns; 3: dead keys, their compositions and multi-character keys.
    int tier;
    bool plain;   // in a column typed without Shift
    bool shifted; // in a column typed with Shift
};

class LayoutCharacters {
public:
    // Each character once, by tier and then in the order of the record.
    static std::vector<LayoutCharacter> Of(const st_KBImpl& layout);
};

} // namespace fenmarl
