/*
 * Builds, without a display, what a keyboard group holds for a layout: the keysyms that each key's
 * columns give on the translated levels, then further characters on extra levels. TextOf reads one
 * column of a key, resolving the multi-character placeholders through the lookup tables, and
 * Joined turns the UTF-16 units into code points. Of gathers the characters that clicks type but
 * no level holds, in the order first seen, and spreads them over the extra levels of the keys,
 * sorted by key code.
 */
#include "GroupContent.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <set>

#include "Layouts.h"

namespace fenmarl {

namespace {

template <class Entry>
std::u16string LookUp(const st_KBLookup* lookup, const Entry* table, size_t length, DWORD key)
{
    if (!lookup || !table)
        return {};
    size_t count = 0;
    // The table ends at the first entry whose first unit is 0; this count bounds the index a
    // lookup entry may name.
    while (table[count].chars[0] != 0)
        ++count;
    // The first entry with this key and an index in range wins; an entry with an index out of
    // range is skipped.
    for (; lookup->key != 0; ++lookup) {
        if (lookup->key != key || lookup->index >= count)
            continue;
        std::u16string text;
        for (size_t i = 0; i < length && table[lookup->index].chars[i]; ++i)
            text += char16_t(table[lookup->index].chars[i]);
        return text;
    }
    return {};
}

std::u32string Joined(const std::u16string& units)
{
    std::u32string text;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text += 0x10000 + ((unit - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            text += unit;
        }
    }
    return text;
}

} // namespace

std::u32string GroupContent::TextOf(const st_KBImpl& layout, const st_KBKey& key, int column)
{
    if (column < 0 || column >= KB_COLUMNS || !(layout.columns & (1u << column)))
        return {};
    const WORD character = key.chars[column];
    if (character == 0)
        return {};
    // Tables are keyed by scan code times 256 plus the column's flags.
    const DWORD lookupKey = key.scanCode * 256u + ColumnFlags(column);
    std::u16string units;
    if (character == KB_CHARS_2)
        units = LookUp(layout.lookup2, layout.chars2, 2, lookupKey);
    if (character == KB_CHARS_3)
        units = LookUp(layout.lookup3, layout.chars3, 3, lookupKey);
    if (character == KB_CHARS_4)
        units = LookUp(layout.lookup4, layout.chars4, 4, lookupKey);
    // With no table entry found, the column's own value is the text.
    return Joined(units.empty() ? std::u16string(1, char16_t(character)) : units);
}

GroupPlan GroupContent::Of(unsigned int id, const st_KBImpl& layout, bool katakana, WORD deadChar, bool extraLevels)
{
    GroupPlan plan;
    const bool japanese = id == KB_LAYOUT_JAPANESE;
    std::set<unsigned long> onLevels;
    std::vector<char32_t> wanted; // for the extra levels, in order
    const auto want = [&](char32_t c) {
        // Characters below 0x20 and repeats are ignored, so the first place a character was seen
        // sets its order.
        if (c >= 0x20 && std::find(wanted.begin(), wanted.end(), c) == wanted.end())
            wanted.push_back(c);
    };
    const int count = std::min<int>(layout.keyCount, KB_MAX_KEYS);
    for (int k = 0; k < count; ++k) {
        const st_KBKey& key = layout.keys[k];
        GroupKey groupKey;
        groupKey.keycode = KeyCodeOfScan(key.scanCode);
        bool any = false;
        for (int level = 0; level < GroupLevels::kTranslated; ++level) {
            const int column = GroupLevels::ColumnOfLevel(level, japanese, katakana);
            const std::u32string text = TextOf(layout, key, column);
            if (text.empty())
                continue;
            unsigned long keysym = 0;
            if ((key.deadColumns >> column) & 1u) {
                // The dead key's own character also wants an extra level, since a click types it
                // alone.
                keysym = DeadKeysymOf(id, text[0]);
                want(text[0]); // typed alone by a click (the dead key and Space)
            } else {
                keysym = xkb_utf32_to_keysym(uint32_t(text[0]));
            }
            // a key that types several characters: the first from the key,
            // the others from the extra levels
            for (size_t i = 1; i < text.size(); ++i)
                want(text[i]);
            // A key with no keysym on any translated level stays out of the plan.
            if (keysym) {
                groupKey.translated[size_t(level)] = keysym;
                onLevels.insert(keysym);
                any = true;
            }
        }
        if (any)
            plan.keys.push_back(groupKey);
    }
    // Only the compositions of the dead key now waiting are wanted; the lists end at a dead
    // character or composition of 0.
    for (const st_KBDeadKey* dead = layout.deadKeys; deadChar && dead && dead->deadChar; ++dead) {
        if (dead->deadChar != deadChar)
            continue;
        for (const st_KBDeadEntry* entry = dead->entries; entry && entry->composed; ++entry)
            want(entry->composed);
    }
    std::sort(plan.keys.begin(), plan.keys.end(),
              [](const GroupKey& a, const GroupKey& b) { return a.keycode < b.keycode; });
    size_t slot = 0;
    // Each key gives kExtraLevels extra levels, or none when extraLevels is false.
    const size_t slots = extraLevels ? plan.keys.size() * GroupLevels::kExtraLevels : 0;
    for (char32_t c : wanted) {
        const unsigned long keysym = xkb_utf32_to_keysym(uint32_t(c));
        if (!keysym || onLevels.count(keysym))
            continue;
        // All extra levels are taken: the plan is marked incomplete and the remaining characters
        // get no level.
        if (slot == slots) {
            plan.complete = false;
            break;
        }
        // With kExtraLevels of 2, slot 5 would go to key 2, extra level 1.
        plan.keys[slot / GroupLevels::kExtraLevels].extras[slot % GroupLevels::kExtraLevels] = keysym;
        onLevels.insert(keysym);
        ++slot;
    }
    return plan;
}

} // namespace fenmarl
