// Which characters a layout needs and where they go on the borrowed key
// codes, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CharacterKeys.h"
#include "Fenmarl/Fenmarl.h"
#include "LayoutCharacters.h"
#include "Layouts.h"

namespace {

using fenmarl::CharacterKeys;
using fenmarl::LayoutCharacter;
using fenmarl::LayoutCharacters;

std::vector<LayoutCharacter> CharactersOf(unsigned int id)
{
    st_KBImpl layout{};
    EXPECT_TRUE(fenmarl::FillLayout(id, layout)) << std::hex << id;
    return LayoutCharacters::Of(layout);
}

const LayoutCharacter* Find(const std::vector<LayoutCharacter>& list, char32_t c)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const LayoutCharacter& e) { return e.character == c; });
    return it == list.end() ? nullptr : &*it;
}

TEST(FenmarlLayoutCharacters, EachCharacterOnceMostNeededFirst)
{
    const auto russian = CharactersOf(0x419);
    std::set<char32_t> seen;
    for (const LayoutCharacter& c : russian) {
        EXPECT_TRUE(seen.insert(c.character).second) << "twice: " << std::hex << unsigned(c.character);
        EXPECT_GE(c.character, 0x20u);
        EXPECT_NE(c.character, char32_t(KB_CHARS_2));
        EXPECT_TRUE(c.plain || c.shifted);
    }
    EXPECT_TRUE(std::is_sorted(russian.begin(), russian.end(),
                               [](const LayoutCharacter& a, const LayoutCharacter& b) { return a.tier < b.tier; }));
    // the letters, lower and upper case, are typed with and without Shift
    // (Caps Lock turns them round)
    for (char32_t c = 0x430; c <= 0x44F; ++c) {
        const LayoutCharacter* lower = Find(russian, c);
        const LayoutCharacter* upper = Find(russian, c - 0x20);
        ASSERT_TRUE(lower && upper) << std::hex << unsigned(c);
        EXPECT_EQ(lower->tier, 0);
        EXPECT_TRUE(lower->plain && lower->shifted);
    }
    // the comma lies on Shift only, the full stop without
    const LayoutCharacter* comma = Find(russian, U',');
    const LayoutCharacter* stop = Find(russian, U'.');
    ASSERT_TRUE(comma && stop);
    EXPECT_TRUE(comma->shifted && !comma->plain);
    EXPECT_TRUE(stop->plain && !stop->shifted);

    // French: the AltGr characters come after the plain ones, the dead
    // keys' compositions last
    const auto french = CharactersOf(0x40C);
    const LayoutCharacter* e = Find(french, U'é');
    const LayoutCharacter* euro = Find(french, U'€');
    const LayoutCharacter* circumflexE = Find(french, U'ê');
    ASSERT_TRUE(e && euro && circumflexE);
    EXPECT_EQ(e->tier, 0);
    EXPECT_EQ(euro->tier, 1);
    EXPECT_EQ(circumflexE->tier, 3);
}

TEST(FenmarlCharacterPlan, LevelsGoToWhatNeedsThemFirstAndOneStaysFreeWhenShort)
{
    struct Case {
        const char* what;
        std::vector<bool> needs;
        size_t capacity;
        std::vector<int> slots;
        size_t spare;
    };
    const Case cases[] = {
        {"all fit, the rest spare", {true, false, true}, 8, {0, 2, 1}, 5},
        {"exactly full", {true, true, false, false}, 4, {0, 1, 2, 3}, 0},
        {"short: one stays free", {false, true, true, true}, 3, {-1, 0, 1, -1}, 1},
        {"short of what needs none", {true, false, false}, 2, {0, -1, -1}, 1},
        {"no level at all", {true, true}, 0, {-1, -1}, 0},
        {"nothing to place", {}, 4, {}, 4},
    };
    for (const Case& c : cases) {
        const fenmarl::SlotPlan plan = CharacterKeys::Plan(c.needs, c.capacity);
        EXPECT_EQ(plan.slot, c.slots) << c.what;
        EXPECT_EQ(plan.spareSlots, c.spare) << c.what;
    }
}

} // namespace
