/*
 * Turns held real modifiers into a level of the group's key type, and a level into a layout
 * column; the key type is built from LevelOf and Preserved, so both must agree.
 */
#include "GroupLevels.h"

#include <X11/X.h>

namespace fenmarl {

unsigned int GroupLevels::Mask() const
{
    return ShiftMask | LockMask | ControlMask | Mod1Mask | altGr_ | selector_;
}

int GroupLevels::LevelOf(unsigned int mods) const
{
    const unsigned int m = mods & Mask();
    const int shift = (m & ShiftMask) ? 1 : 0;
    if (selector_ && (m & selector_))
        return kExtraLevel + shift;
    const bool altGr = altGr_ && (m & altGr_);
    // Alt counts only without AltGr, so an AltGr on Mod1 still reaches levels 4-7.
    if ((m & ControlMask) || ((m & Mod1Mask) && !altGr))
        return kOwnLevel + shift;
    return shift + ((m & LockMask) ? 2 : 0) + (altGr ? 4 : 0);
}

unsigned int GroupLevels::Preserved(unsigned int mods) const
{
    if (selector_ && (mods & selector_))
        return 0;
    return mods & (ControlMask | Mod1Mask);
}

std::string GroupLevels::Name() const
{
    return "FENMARL_GROUP_" + std::to_string(altGr_) + "_" + std::to_string(selector_);
}

int GroupLevels::ColumnOfLevel(int level, bool japanese, bool katakana)
{
    const int shift = (level & 1) ? 1 : 0, caps = (level & 2) ? 1 : 0;
    int base = 0;
    if (level & 4)
        base = japanese && katakana ? 12 : 8;
    // Level 5 (Shift, AltGr): 8+2 = 10, or 14 for katakana.
    return base + 2 * shift + caps;
}

} // namespace fenmarl
