// What the keyboard group holds for a layout, which level the modifiers
// choose, and the record of the group, without a display.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <string>

#include "Fenmarl/Fenmarl.h"
#include "GroupContent.h"
#include "GroupLevels.h"
#include "GroupRecord.h"
#include "Layouts.h"

namespace {

using fenmarl::GroupContent;
using fenmarl::GroupKey;
using fenmarl::GroupLevels;
using fenmarl::GroupPlan;

TEST(FenmarlGroupLevels, ModifiersChooseTheLevel)
{
    const GroupLevels levels(Mod5Mask, Mod3Mask);
    const struct {
        unsigned int mods;
        int level;
        unsigned int preserved;
    } cases[] = {
        {0, 0, 0},
        {ShiftMask, 1, 0},
        {LockMask, 2, 0},
        {ShiftMask | LockMask, 3, 0},
        {Mod5Mask, 4, 0},
        {ShiftMask | LockMask | Mod5Mask, 7, 0},
        // Ctrl or Alt: the key's own character, Ctrl and Alt seen as held
        {ControlMask, 8, ControlMask},
        {ControlMask | ShiftMask | LockMask, 9, ControlMask},
        {Mod1Mask, 8, Mod1Mask},
        {ControlMask | Mod5Mask, 8, ControlMask},
        // Alt with AltGr held stays translated
        {Mod1Mask | Mod5Mask, 4, Mod1Mask},
        // the selector chooses the extra levels whatever else is held
        {Mod3Mask, 10, 0},
        {Mod3Mask | ShiftMask | LockMask | Mod5Mask, 11, 0},
        {Mod3Mask | ControlMask, 10, 0},
        // modifiers the type does not read change nothing
        {Mod2Mask | Mod4Mask, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levels.LevelOf(c.mods), c.level) << std::hex << c.mods;
        EXPECT_EQ(levels.Preserved(c.mods), c.preserved) << std::hex << c.mods;
    }
    EXPECT_EQ(levels.Levels(), 12);
    // without a selector there are no extra levels
    EXPECT_EQ(GroupLevels(Mod5Mask, 0).Levels(), 10);
    EXPECT_EQ(GroupLevels(Mod5Mask, 0).LevelOf(Mod3Mask), 0);
}

TEST(FenmarlGroupLevels, LevelsShowTheColumnsOfTheKeyboardsState)
{
    // bit 0 Shift, bit 1 Caps Lock, bit 2 AltGr (the kana key on Japanese)
    const int columns[8] = {0, 2, 1, 3, 8, 10, 9, 11};
    for (int level = 0; level < 8; ++level) {
        EXPECT_EQ(GroupLevels::ColumnOfLevel(level, false, false), columns[level]) << level;
        EXPECT_EQ(GroupLevels::ColumnOfLevel(level, false, true), columns[level]) << level;
        EXPECT_EQ(GroupLevels::ColumnOfLevel(level, true, true), columns[level] + (level & 4 ? 4 : 0)) << level;
    }
}

st_KBImpl Layout(unsigned int id)
{
    st_KBImpl layout{};
    EXPECT_TRUE(fenmarl::FillLayout(id, layout)) << std::hex << id;
    return layout;
}

const GroupKey* KeyOf(const GroupPlan& plan, unsigned int scanCode)
{
    const unsigned int keycode = fenmarl::KeyCodeOfScan(scanCode);
    auto it =
        std::find_if(plan.keys.begin(), plan.keys.end(), [&](const GroupKey& key) { return key.keycode == keycode; });
    return it == plan.keys.end() ? nullptr : &*it;
}

bool OnLevels(const GroupPlan& plan, char32_t c)
{
    const unsigned long keysym = xkb_utf32_to_keysym(uint32_t(c));
    return std::any_of(plan.keys.begin(), plan.keys.end(), [&](const GroupKey& key) {
        return std::find(key.translated.begin(), key.translated.end(), keysym) != key.translated.end();
    });
}

bool OnExtras(const GroupPlan& plan, char32_t c)
{
    const unsigned long keysym = xkb_utf32_to_keysym(uint32_t(c));
    return std::any_of(plan.keys.begin(), plan.keys.end(), [&](const GroupKey& key) {
        return std::find(key.extras.begin(), key.extras.end(), keysym) != key.extras.end();
    });
}

TEST(FenmarlGroupContent, KeysHoldTheLayoutsCharactersByLevel)
{
    const GroupPlan russian = GroupContent::Of(0x419, Layout(0x419), false, 0, true);
    const GroupKey* q = KeyOf(russian, 16);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->translated[0], XKB_KEY_Cyrillic_shorti);
    EXPECT_EQ(q->translated[1], XKB_KEY_Cyrillic_SHORTI); // Shift
    EXPECT_EQ(q->translated[2], XKB_KEY_Cyrillic_SHORTI); // Caps Lock
    EXPECT_EQ(q->translated[3], XKB_KEY_Cyrillic_shorti); // both
    EXPECT_TRUE(russian.complete);
    for (size_t i = 1; i < russian.keys.size(); ++i)
        EXPECT_LT(russian.keys[i - 1].keycode, russian.keys[i].keycode);

    // German AltGr: the level with AltGr
    const GroupPlan german = GroupContent::Of(0x407, Layout(0x407), false, 0, true);
    ASSERT_NE(KeyOf(german, 16), nullptr);
    EXPECT_EQ(KeyOf(german, 16)->translated[4], XKB_KEY_at);
}

TEST(FenmarlGroupContent, DeadKeysTypeTheirKeysymAndTheirCompositionsWaitOnTheExtraLevels)
{
    const st_KBImpl french = Layout(0x40C);
    const GroupPlan plain = GroupContent::Of(0x40C, french, false, 0, true);
    // the key right of P: dead circumflex plain, dead diaeresis shifted
    const GroupKey* dead = KeyOf(plain, 26);
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->translated[0], XKB_KEY_dead_circumflex);
    EXPECT_EQ(dead->translated[1], XKB_KEY_dead_diaeresis);
    // its own character, typed alone after it, has a level of its own or an
    // extra one; no composition has one while no dead key waits
    EXPECT_TRUE(OnLevels(plain, U'¨') != OnExtras(plain, U'¨'));
    EXPECT_FALSE(OnExtras(plain, U'ê'));

    const GroupPlan waiting = GroupContent::Of(0x40C, french, false, u'^', true);
    EXPECT_TRUE(OnExtras(waiting, U'ê'));
    EXPECT_TRUE(OnExtras(waiting, U'Ê'));
    EXPECT_EQ(OnExtras(waiting, U'¨'), OnExtras(plain, U'¨')) << "the static characters keep their levels";
    EXPECT_TRUE(waiting.complete);
    // without extra levels nothing finds a place
    EXPECT_FALSE(GroupContent::Of(0x40C, french, false, u'^', false).complete);
}

TEST(FenmarlGroupContent, EveryLayoutsExtraCharactersFitWithItsLargestDeadKey)
{
    size_t count = 0;
    const fenmarl::LayoutEntry* const* offered = fenmarl::OfferedLayouts(count);
    ASSERT_GT(count, 50u);
    for (size_t i = 0; i < count; ++i) {
        const unsigned int id = offered[i]->id;
        const st_KBImpl layout = Layout(id);
        EXPECT_TRUE(GroupContent::Of(id, layout, false, 0, true).complete) << std::hex << id;
        for (const st_KBDeadKey* dead = layout.deadKeys; dead && dead->deadChar; ++dead)
            EXPECT_TRUE(GroupContent::Of(id, layout, false, dead->deadChar, true).complete)
                << std::hex << id << " " << dead->deadChar;
    }
}

TEST(FenmarlGroupContent, SeveralCharactersOfAKeyAndTheKanaOfTheKanaKey)
{
    // a key whose plain column types lam and alef: the key types lam, and
    // alef, which no key has, waits on an extra level for the click
    st_KBImpl layout{};
    layout.keyCount = 1;
    layout.columns = 1;
    layout.keys[0].scanCode = 48;
    layout.keys[0].chars[0] = KB_CHARS_2;
    const st_KBChars2 pairs[] = {{{0x644, 0x627}, 48 * 256u}, {}};
    const st_KBLookup lookup[] = {{48 * 256u, 0}, {}};
    layout.chars2 = pairs;
    layout.lookup2 = lookup;
    EXPECT_EQ(GroupContent::TextOf(layout, layout.keys[0], 0), U"\u0644\u0627");
    const GroupPlan lamAlef = GroupContent::Of(1, layout, false, 0, true);
    ASSERT_EQ(lamAlef.keys.size(), 1u);
    EXPECT_EQ(lamAlef.keys[0].translated[0], XKB_KEY_Arabic_lam);
    EXPECT_TRUE(OnExtras(lamAlef, U'\u0627'));

    // Japanese: the kana key's levels hold hiragana, or katakana
    const st_KBImpl japanese = Layout(KB_LAYOUT_JAPANESE);
    const GroupPlan hiraganaPlan = GroupContent::Of(KB_LAYOUT_JAPANESE, japanese, false, 0, true);
    const GroupPlan katakanaPlan = GroupContent::Of(KB_LAYOUT_JAPANESE, japanese, true, 0, true);
    const GroupKey* hiragana = KeyOf(hiraganaPlan, 30);
    const GroupKey* katakana = KeyOf(katakanaPlan, 30);
    ASSERT_NE(hiragana, nullptr);
    ASSERT_NE(katakana, nullptr);
    EXPECT_EQ(hiragana->translated[0], katakana->translated[0]);
    EXPECT_EQ(xkb_keysym_to_utf32(uint32_t(hiragana->translated[4])) + 0x60,
              xkb_keysym_to_utf32(uint32_t(katakana->translated[4])));
}

TEST(FenmarlGroupRecord, ReadsBackWhatItWroteAndRefusesOtherValues)
{
    fenmarl::GroupRecord record;
    record.host = 7;
    record.process = 1234;
    record.group = 1;
    record.lockedGroup = 0;
    record.lockedMods = Mod5Mask;
    record.type = 28;
    record.keys = {{38, 0x01, 0}, {24, 0x81, 0x10}};
    fenmarl::GroupRecord back;
    ASSERT_TRUE(fenmarl::GroupRecord::Decode(record.Encode(), back));
    EXPECT_EQ(back.Encode(), record.Encode());

    const std::vector<long> bad[] = {
        {},                                // nothing
        {7, 1234, 1, 0, 0},                // short
        {7, 1234, 4, 0, 0, 28},            // no such group
        {7, 1234, 1, 0, 0, 28, 38},        // a key cut short
        {7, 1234, 1, 0, 0, 28, 300, 1, 0}, // no such key code
    };
    for (const auto& values : bad)
        EXPECT_FALSE(fenmarl::GroupRecord::Decode(values, back)) << values.size();
}

} // namespace
