#include "LayoutCharacters.h"

#include <algorithm>
#include <unordered_map>

namespace fenmarl {

namespace {

bool IsSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Columns are 2b + Caps Lock for b 0 plain, 1 Shift, 2 Ctrl, 3 Shift+Ctrl,
// 4 AltGr, 5 Shift+AltGr, 6 right Ctrl, 7 Shift+right Ctrl.
int TierOfColumn(int column)
{
    const int b = column / 2;
    if (b <= 1)
        return 0;
    if (b == 4 || b == 5)
        return 1;
    return 2;
}

class Collector {
public:
    void Add(char32_t character, int tier, bool shifted)
    {
        if (character < 0x20 || (character >= 0x7F && character < 0xA0) || IsSurrogate(character) ||
            character == KB_CHARS_2 || character == KB_CHARS_3 || character == KB_CHARS_4 || character > 0x10FFFF)
            return;
        auto [it, added] = index_.try_emplace(character, list_.size());
        if (added)
            list_.push_back({character, tier, !shifted, shifted});
        LayoutCharacter& entry = list_[it->second];
        entry.tier = std::min(entry.tier, tier);
        (shifted ? entry.shifted : entry.plain) = true;
    }

    // The characters of a run of UTF-16 units, pairs joined.
    void AddUnits(const WORD* units, size_t count, int tier)
    {
        for (size_t i = 0; i < count && units[i]; ++i) {
            const char32_t unit = units[i];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                Add(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), tier, false);
                ++i;
            } else {
                Add(unit, tier, false);
            }
        }
    }

    std::vector<LayoutCharacter> Sorted()
    {
        std::stable_sort(list_.begin(), list_.end(),
                         [](const LayoutCharacter& a, const LayoutCharacter& b) { return a.tier < b.tier; });
        return std::move(list_);
    }

private:
    std::vector<LayoutCharacter> list_;
    std::unordered_map<char32_t, size_t> index_;
};

} // namespace

std::vector<LayoutCharacter> LayoutCharacters::Of(const st_KBImpl& layout)
{
    Collector collector;
    const int keys = std::min<int>(layout.keyCount, KB_MAX_KEYS);
    for (int column = 0; column < KB_COLUMNS; ++column) {
        if (!(layout.columns & (1u << column)))
            continue;
        for (int k = 0; k < keys; ++k)
            collector.Add(layout.keys[k].chars[column], TierOfColumn(column), (column / 2) % 2 == 1);
    }
    constexpr int kRest = 3;
    for (const st_KBChars2* entry = layout.chars2; entry && entry->chars[0]; ++entry)
        collector.AddUnits(entry->chars, 2, kRest);
    for (const st_KBChars3* entry = layout.chars3; entry && entry->chars[0]; ++entry)
        collector.AddUnits(entry->chars, 3, kRest);
    for (const st_KBChars4* entry = layout.chars4; entry && entry->chars[0]; ++entry)
        collector.AddUnits(entry->chars, 4, kRest);
    for (const st_KBDeadKey* dead = layout.deadKeys; dead && dead->deadChar; ++dead) {
        collector.Add(dead->deadChar, kRest, false);
        for (const st_KBDeadEntry* entry = dead->entries; entry && entry->composed; ++entry)
            collector.Add(entry->composed, kRest, entry->shifted != 0);
    }
    return collector.Sorted();
}

} // namespace fenmarl
