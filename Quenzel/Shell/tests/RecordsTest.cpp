/*
 * Tests plain record and row types and the helpers around them: VocabularyListRecord's Reset and
 * Copy, GridRow's defaults, status flags and copying, the GridRowLess comparator and the
 * GridRowPrefix matcher. It also tests CVocabularyListCtrl's cell text and comparison by column.
 * Each test builds its records in memory and needs no fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DataBase/DataBaseRecords.h"
#include "Quenzel/Model/ShellRecords.h"
#include "Quenzel/Shared/VocabularyListCtrl.h"

namespace {

// Every field, reserved included, gets a non-zero value, so Reset and Copy show which fields they
// touch.
VocabularyListRecord Filled() {
    VocabularyListRecord r;
    r.id = 42;
    r.name = L"Animals";
    r.secondText = L"guid";
    r.fromLanguage = 3;
    r.toLanguage = 7;
    r.wordCount = 12;
    r.extra = 5;
    r.editable = 1;
    r.reserved = 9;
    return r;
}

// The id goes into the word cell's value, so the order after a sort can be read back.
GridRow Row(const wchar_t* word, const wchar_t* meaning, int id) {
    GridRow row;
    row.word.m_text = word;
    row.meaning.m_text = meaning;
    row.word.m_value = static_cast<ULONGLONG>(id);
    return row;
}

} // namespace

TEST(VocabularyListRecordTest, NewResetAndCopiedRecords) {
    const VocabularyListRecord fresh;
    EXPECT_EQ(fresh.editable, 1);  // a new record is editable
    VocabularyListRecord reset = Filled();
    reset.Reset();
    EXPECT_EQ(reset.id, 0);
    EXPECT_TRUE(reset.name.IsEmpty());
    EXPECT_TRUE(reset.secondText.IsEmpty());
    EXPECT_EQ(reset.fromLanguage + reset.toLanguage + reset.wordCount + reset.extra, 0);
    EXPECT_EQ(reset.editable, 0);   // a reset one is read-only
    EXPECT_EQ(reset.reserved, 9);   // the last int stays
    VocabularyListRecord copy;
    copy.reserved = 1;
    copy.Copy(Filled());
    EXPECT_EQ(copy.id, 42);
    EXPECT_STREQ(copy.name.GetString(), L"Animals");
    EXPECT_STREQ(copy.secondText.GetString(), L"guid");
    EXPECT_EQ(copy.fromLanguage, 3);
    EXPECT_EQ(copy.toLanguage, 7);
    EXPECT_EQ(copy.wordCount, 12);
    EXPECT_EQ(copy.extra, 5);
    EXPECT_EQ(copy.reserved, 1);   // not copied
}

TEST(GridRowTest, DefaultsMarksAndCopies) {
    GridRow row;
    EXPECT_EQ(row.imageIndex, -1);
    EXPECT_EQ(row.typeId, 1);
    EXPECT_EQ(row.flags, 0);
    row.SetStatusA();
    EXPECT_TRUE(row.IsStatusA());
    row.SetStatusB();
    EXPECT_TRUE(row.IsStatusB());
    EXPECT_FALSE(row.IsStatusA());
    row.SetMeaningHidden(true);
    row.SetSwapped();
    // After these calls the expected flags include GRIDROW_UNKNOWN next to the hidden-meaning and
    // swapped flags.
    EXPECT_EQ(row.flags, GRIDROW_UNKNOWN | GRIDROW_MEANING_HIDDEN | GRIDROW_SWAPPED);
    row.bytes = {1, 2, 3};
    row.fourth.m_text = L"de";
    const GridRow copy = row;
    EXPECT_EQ(copy.flags, row.flags);
    EXPECT_EQ(copy.bytes, row.bytes);
    EXPECT_STREQ(copy.fourth.m_text.GetString(), L"de");
}

TEST(GridRowTest, StableSortIgnoresCaseAndKeepsEqualRowsInOrder) {
    std::vector<GridRow> rows = {Row(L"b\u00E4r", L"bear", 1), Row(L"Apfel", L"apple", 2),
                                 Row(L"B\u00C4R", L"Bear", 3), Row(L"apfel", L"Apple", 4)};
    // Case folding makes "Apfel" and "apfel" equal, and likewise "bär" and "BÄR"; stable_sort
    // keeps each pair in input order, giving 2, 4, 1, 3.
    std::stable_sort(rows.begin(), rows.end(), GridRowLess(true, true));
    std::vector<ULONGLONG> order;
    for (const GridRow& r : rows) order.push_back(r.word.m_value);
    EXPECT_EQ(order, (std::vector<ULONGLONG>{2, 4, 1, 3}));
    // This comparator puts the bear pair first while each pair keeps its order, giving 1, 3, 2, 4.
    std::stable_sort(rows.begin(), rows.end(), GridRowLess(false, false));
    order.clear();
    for (const GridRow& r : rows) order.push_back(r.word.m_value);
    EXPECT_EQ(order, (std::vector<ULONGLONG>{1, 3, 2, 4}));
}

// The row comparator is ordinal: after folding case the code points decide,
// so an accented first letter goes after "z" (unlike the word lists'
// linguistic order).
TEST(GridRowTest, RowComparatorStaysOrdinal) {
    // "á" is U+00E1, above "z" at U+007A, so "zebra" sorts first.
    EXPECT_TRUE(GridRowLess(true, true)(Row(L"zebra", L"", 1), Row(L"\u00E1rva", L"", 2)));
    // "Á" folds to "á" and still sorts after "zebra".
    EXPECT_FALSE(GridRowLess(true, true)(Row(L"\u00C1rva", L"", 1), Row(L"zebra", L"", 2)));
}

TEST(GridRowTest, PrefixMatchesEitherWay) {
    const GridRow row = Row(L"Stra\u00DFe", L"street", 1);
    // A row matches when either text is a prefix of the other, ignoring case. So "str" and "STRAßE
    // und mehr" match, and so does the empty text, but "Strasse" does not, since "ß" is not read
    // as "ss". With byWord false, the meaning "street" is matched instead.
    struct Case {
        bool byWord;
        const wchar_t* text;
        bool match;
    } cases[] = {{true, L"str", true},        {true, L"STRA\u00DFE und mehr", true}, {true, L"", true},
                 {true, L"Strasse", false},   {false, L"STREET", true},               {false, L"streets", true},
                 {false, L"stream", false}};
    for (const Case& c : cases) EXPECT_EQ(GridRowPrefix(c.byWord, c.text)(row), c.match) << c.text;
}

TEST(VocabularyListCtrlTest, CellsAndOrderByColumn) {
    VocabularyListRecord a = Filled(), b = Filled();
    b.fromLanguage = 2;
    b.toLanguage = 9;
    b.name = L"animals zoo";
    b.wordCount = 100;
    // Column 0 shows the from-language id, column 2 the name and column 3 the word count.
    EXPECT_STREQ(CVocabularyListCtrl::CellText(a, 0).GetString(), L"3");
    EXPECT_STREQ(CVocabularyListCtrl::CellText(a, 2).GetString(), L"Animals");
    EXPECT_STREQ(CVocabularyListCtrl::CellText(a, 3).GetString(), L"12");
    // Column 0 compares from-languages, 3 against 2; column 1 compares to-languages, 7 against 9.
    EXPECT_GT(CVocabularyListCtrl::CompareRecords(a, b, 0, true), 0);
    EXPECT_LT(CVocabularyListCtrl::CompareRecords(a, b, 1, true), 0);
    EXPECT_LT(CVocabularyListCtrl::CompareRecords(a, b, 2, true), 0);
    // The last argument false reverses the name order.
    EXPECT_GT(CVocabularyListCtrl::CompareRecords(a, b, 2, false), 0);
    EXPECT_LT(CVocabularyListCtrl::CompareRecords(a, b, 3, true), 0);  // 12 before 100, as numbers
    // Column 7 has no order, so the records compare equal.
    EXPECT_EQ(CVocabularyListCtrl::CompareRecords(a, b, 7, true), 0);
}
