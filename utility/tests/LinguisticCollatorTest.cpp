/*
 * Checks that CLinguisticCollator orders words as readers of each language expect, both through
 * Compare and through SortKey, and that the ordinal case-blind order differs for every word list.
 * Further tests cover folding case while keeping accents, null strings, locale names with and
 * without Hungarian rules, code units beyond the basic plane and invalid values, and the collator
 * for the user's own locale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "utility/LinguisticCollator.h"
#include "utility/UnicodeCase.h"

namespace {

struct LanguageCase {
    const char* locale;
    // Shuffled words, and the order a reader of the language expects.
    std::vector<std::wstring> words;
    std::vector<std::wstring> sorted;
};

// Each list mixes accented, cased and language-specific letters, so only the language's rules give
// the expected order.
const LanguageCase kLanguages[] = {
    {"hu_HU.UTF-8",
     {L"tankhajó", L"árukötég", L"fiziológia", L"félszegség", L"csak", L"cukor", L"Zsák", L"zab"},
     // Hungarian: "cs" and "zs" are letters of their own after "c" and "z".
     {L"árukötég", L"cukor", L"csak", L"félszegség", L"fiziológia", L"tankhajó", L"zab", L"Zsák"}},
    {"de_DE.UTF-8",
     {L"Zucker", L"Öl", L"Äpfel", L"Ofen", L"apfel", L"Übung", L"Uhr"},
     {L"apfel", L"Äpfel", L"Ofen", L"Öl", L"Übung", L"Uhr", L"Zucker"}},
    {"el_GR.UTF-8",
     {L"φως", L"ύπνος", L"πόλη", L"όμορφος", L"Άνθρωπος", L"βήτα"},
     {L"Άνθρωπος", L"βήτα", L"όμορφος", L"πόλη", L"ύπνος", L"φως"}},
    {"ru_RU.UTF-8", {L"яблоко", L"ёлка", L"Жук", L"ель", L"арбуз"}, {L"арбуз", L"ёлка", L"ель", L"Жук", L"яблоко"}},
};

// The vector is taken by value, so the table stays unsorted; stable_sort keeps equal words in
// their input order.
std::vector<std::wstring> SortedBy(std::vector<std::wstring> words, const CLinguisticCollator& collator) {
    std::stable_sort(words.begin(), words.end(), [&collator](const std::wstring& a, const std::wstring& b) {
        return collator.Compare(a.c_str(), b.c_str()) < 0;
    });
    return words;
}

std::vector<std::wstring> SortedByKeys(std::vector<std::wstring> words, const CLinguisticCollator& collator) {
    std::stable_sort(words.begin(), words.end(), [&collator](const std::wstring& a, const std::wstring& b) {
        // Sort keys compared with < must order words exactly as Compare does.
        return collator.SortKey(a.c_str()) < collator.SortKey(b.c_str());
    });
    return words;
}

TEST(LinguisticCollator, AccentedLettersSortBesideTheirBaseLettersInEachLanguage) {
    for (const LanguageCase& language : kLanguages) {
        SCOPED_TRACE(language.locale);
        const CLinguisticCollator collator(language.locale);
        ASSERT_TRUE(collator.IsLinguistic());
        EXPECT_EQ(SortedBy(language.words, collator), language.sorted);
        EXPECT_EQ(SortedByKeys(language.words, collator), language.sorted);
        // The ordinal order puts the accented words after the plain ones.
        std::vector<std::wstring> ordinal = language.words;
        std::stable_sort(ordinal.begin(), ordinal.end(), [](const std::wstring& a, const std::wstring& b) {
            return CompareTextNoCase(a.c_str(), b.c_str()) < 0;
        });
        // Each list must sort differently under the ordinal order, or it would not test the
        // language rules at all.
        EXPECT_NE(ordinal, language.sorted);
    }
}

TEST(LinguisticCollator, IgnoresCaseButNotAccents) {
    const CLinguisticCollator collator("de_DE.UTF-8");
    EXPECT_EQ(collator.Compare(L"Apfel", L"aPFEL"), 0);
    EXPECT_EQ(collator.SortKey(L"Apfel"), collator.SortKey(L"aPFEL"));
    // Greek capitals and small letters with matching accents compare equal even across the final
    // sigma.
    EXPECT_EQ(collator.Compare(L"ΆΝΘΡΩΠΟΣ", L"άνθρωπος"), 0);
    EXPECT_LT(collator.Compare(L"Apfel", L"Äpfel"), 0);
    EXPECT_GT(collator.Compare(L"Äpfel", L"Apfel"), 0);
    // A null string counts as empty: equal to "" and before any text.
    EXPECT_EQ(collator.Compare(nullptr, L""), 0);
    EXPECT_LT(collator.Compare(nullptr, L"a"), 0);
    EXPECT_LT(collator.SortKey(nullptr), collator.SortKey(L"a"));
}

TEST(LinguisticCollator, TheLanguageDecidesWhereItsOwnLettersGo) {
    // The common rules know no Hungarian "cs": "csak" before "cukor".
    for (const char* locale : {"", "C", "POSIX", "en_US.UTF-8"}) {
        const CLinguisticCollator common(locale);
        EXPECT_LT(common.Compare(L"csak", L"cukor"), 0) << locale;
        EXPECT_LT(common.Compare(L"árukötég", L"tankhajó"), 0) << locale;
    }
    // A modifier suffix or a bare language code still selects the Hungarian rules.
    for (const char* locale : {"hu_HU.UTF-8", "hu_HU.UTF-8@euro", "hu"})
        EXPECT_GT(CLinguisticCollator(locale).Compare(L"csak", L"cukor"), 0) << locale;
}

TEST(LinguisticCollator, CharactersBeyondTheBasicPlaneAndBadValuesSortWithoutHarm) {
    const CLinguisticCollator collator("");
    const wchar_t emoji[] = {L'a', static_cast<wchar_t>(0x1F600), 0};
    // The bad string holds values that are not valid characters; they must still compare and
    // produce a repeatable key.
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(collator.Compare(emoji, emoji), 0);
    EXPECT_NE(collator.Compare(emoji, bad), 0);
    EXPECT_LT(collator.Compare(L"a", emoji), 0);
    EXPECT_EQ(collator.SortKey(bad), collator.SortKey(bad));
}

TEST(LinguisticCollator, TheUserCollatorFollowsTheUsersLocale) {
    // The test programs run with the locale their environment gives; the
    // user's collator is linguistic whatever it is.
    EXPECT_TRUE(CLinguisticCollator::ForUser().IsLinguistic());
    // The free comparison functions are expected to give linguistic, case-blind results under the
    // user's locale.
    EXPECT_LT(CompareTextLinguistic(L"árukötég", L"tankhajó"), 0);
    EXPECT_EQ(CompareTextLinguistic(L"ÁRU", L"áru"), 0);
}

} // namespace
