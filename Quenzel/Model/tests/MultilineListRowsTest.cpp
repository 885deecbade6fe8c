/*
 * Checks CMultilineListRows against the rules its header states, using GoogleTest. The tests cover
 * sorting below the heading row in linguistic order, shown and loaded texts surviving compact
 * storage, marking with its counters and status images, clicks, letter search, item heights and
 * colours, and storing rows in a vocabulary list through a database component loaded into a
 * temporary folder. Rows are built by Row and read back through GetRow, CopyRow or LoadedText. The
 * last test applies a seeded series of adds, changes, stores, deletions and sorts both to the rows
 * and to a plain vector of GridRow, and requires the two to agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "DataBase/AbstractDataBase.h"
#include "DataBase/DataBaseResult.h"
#include "Quenzel/Model/MultilineListRows.h"
#include "testing/DataBaseComponent.h"
#include "testing/TempFolder.h"
#include "utility/LinguisticCollator.h"

namespace {

// The loaded texts (m_secondText) start equal to the shown ones and the ids default to 0; tests
// that need a differing loaded text overwrite m_secondText afterwards.
GridRow Row(const wchar_t* word, const wchar_t* meaning, ULONGLONG wordId = 0, ULONGLONG meaningId = 0) {
    GridRow row;
    row.word.m_text = row.word.m_secondText = word;
    row.meaning.m_text = row.meaning.m_secondText = meaning;
    row.word.m_value = wordId;
    row.meaning.m_value = meaningId;
    return row;
}

// Gives the current word text of every row, heading included, in row order. GetRow is dereferenced
// unchecked, which holds because i stays below GetRowCount.
std::vector<std::wstring> Words(const CMultilineListRows& rows) {
    std::vector<std::wstring> words;
    for (int i = 0; i < rows.GetRowCount(); ++i) words.emplace_back(rows.GetRow(i)->word.m_text.GetString());
    return words;
}

} // namespace

TEST(MultilineListRowsTest, SortingKeepsTheHeadingFirstAndIgnoresCaseBothWays) {
    CMultilineListRows rows;
    rows.AddHeadingRow(L"English", L"German");
    rows.AddRow(Row(L"cherry", L"Kirsche"));
    rows.AddRow(Row(L"Apple", L"Apfel"));
    rows.AddRow(Row(L"banana", L"Banane"));

    // The heading "English" would sort after "cherry", yet it stays at row 0.
    ASSERT_TRUE(rows.Sort(0, true));
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"English", L"Apple", L"banana", L"cherry"}));
    // The meanings descending are Kirsche, Banane, Apfel, so the words come out cherry, banana,
    // Apple.
    ASSERT_TRUE(rows.Sort(1, false));  // by meaning, descending
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"English", L"cherry", L"banana", L"Apple"}));

    // The heading click: another column starts ascending, the same column
    // turns the direction over.
    EXPECT_TRUE(rows.SortByHeadingClick(0));
    // Column 0 differs from the sorted column 1, so the click sorts ascending and cherry ends
    // last.
    EXPECT_TRUE(rows.IsSortAscending());
    EXPECT_EQ(Words(rows).back(), L"cherry");
    EXPECT_TRUE(rows.SortByHeadingClick(0));
    // A second click on the same column turns the direction over to descending.
    EXPECT_FALSE(rows.IsSortAscending());
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"English", L"cherry", L"banana", L"Apple"}));
    EXPECT_EQ(rows.GetSortedColumn(), 0);
}

// The list editor, the learning view and its print show the words in the
// user's language's order: accented letters beside their base letters, not
// after "z"; words that differ only in case keep their order.
TEST(MultilineListRowsTest, AccentedWordsSortBesideTheirBaseLetters) {
    // Ablak and ablak compare equal when case is ignored, so they must keep the order they were
    // added in.
    CMultilineListRows rows;
    rows.AddHeadingRow(L"Hungarian", L"Russian");
    rows.AddRow(Row(L"tankhajó", L"танкер"));
    rows.AddRow(Row(L"árukötég", L"ёлка"));
    rows.AddRow(Row(L"fiziológia", L"физиология"));
    rows.AddRow(Row(L"félszegség", L"ель"));
    rows.AddRow(Row(L"Ablak", L"яблоко"));
    rows.AddRow(Row(L"ablak", L"арбуз"));

    ASSERT_TRUE(rows.Sort(0, true));
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"Hungarian", L"Ablak", L"ablak", L"árukötég", L"félszegség",
                                                      L"fiziológia", L"tankhajó"}));
    // Descending is not a reversal: the equal pair still comes out as Ablak, ablak, now after all
    // the others.
    ASSERT_TRUE(rows.Sort(0, false));
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"Hungarian", L"tankhajó", L"fiziológia", L"félszegség",
                                                      L"árukötég", L"Ablak", L"ablak"}));
    ASSERT_TRUE(rows.Sort(1, true));
    std::vector<std::wstring> meanings;
    for (int i = 1; i < rows.GetRowCount(); ++i) meanings.emplace_back(rows.GetRow(i)->meaning.m_text.GetString());
    // The expected order puts ё with е rather than after я, so ёлка comes before ель by their
    // later letters.
    EXPECT_EQ(meanings, (std::vector<std::wstring>{L"арбуз", L"ёлка", L"ель", L"танкер", L"физиология", L"яблоко"}));
}

// A loaded text is kept apart only where it differs from the shown one:
// every way out of the rows still gives both texts as they were given.
TEST(MultilineListRowsTest, RowsGiveBothTextsBackWhetherOrNotTheyDiffer) {
    // Each case gives the shown and loaded text of both sides; the never-loaded case has empty
    // loaded texts.
    struct Case {
        const wchar_t *word, *loadedWord, *meaning, *loadedMeaning;
    };
    const Case cases[] = {
        {L"house", L"house", L"Haus", L"Haus"},      // as loaded
        {L"houses", L"house", L"Haus", L"Haus"},     // the word edited
        {L"tree", L"tree", L"Baume", L"Baum"},       // the meaning edited
        {L"Tree", L"tree", L"", L"Baum"},            // case only; a side emptied
        {L"new", L"", L"neu", L""},                  // never loaded
        {L"", L"", L"", L""},
    };
    // Both ways in, AddRow copying each row and AddRows taking the vector, must give the texts
    // back alike.
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "added together" : "added one by one");
        CMultilineListRows rows;
        rows.AddHeadingRow(L"English", L"German");
        std::vector<GridRow> given;
        for (const Case& c : cases) {
            GridRow row = Row(c.word, c.meaning, 7, 8);
            row.word.m_secondText = c.loadedWord;
            row.meaning.m_secondText = c.loadedMeaning;
            given.push_back(row);
        }
        if (together) {
            // AddRows takes its rows, so a copy is moved in and given stays intact for the checks.
            std::vector<GridRow> taken = given;
            rows.AddRows(std::move(taken));
        } else {
            for (const GridRow& row : given) rows.AddRow(row);
        }
        // One heading row plus one row per case.
        ASSERT_EQ(rows.GetRowCount(), static_cast<int>(std::size(cases)) + 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const int index = static_cast<int>(i) + 1;
            SCOPED_TRACE(index);
            GridRow copy;
            ASSERT_TRUE(rows.CopyRow(index, copy));
            EXPECT_STREQ(copy.word.m_text.GetString(), c.word);
            EXPECT_STREQ(copy.word.m_secondText.GetString(), c.loadedWord);
            EXPECT_STREQ(copy.meaning.m_text.GetString(), c.meaning);
            EXPECT_STREQ(copy.meaning.m_secondText.GetString(), c.loadedMeaning);
            // Row set the word id to 7, and it must survive compaction as the texts do.
            EXPECT_EQ(copy.word.m_value, 7u);
            CBasicString loaded;
            ASSERT_TRUE(rows.LoadedText(index, 0, loaded));
            EXPECT_STREQ(loaded.GetString(), c.loadedWord);
            ASSERT_TRUE(rows.LoadedText(index, 1, loaded));
            EXPECT_STREQ(loaded.GetString(), c.loadedMeaning);
            EXPECT_STREQ(rows.GetRow(index)->word.m_text.GetString(), c.word);
        }
        CBasicString none;
        // The rows run from 0 to the number of cases, so this index is one past the last row and
        // LoadedText answers false.
        EXPECT_FALSE(rows.LoadedText(static_cast<int>(std::size(cases)) + 1, 0, none));
    }
}

// A change of a row sees and keeps both texts, and the loaded texts move
// with their rows when the rows are sorted or one is deleted.
TEST(MultilineListRowsTest, ChangedSortedAndDeletedRowsKeepTheirLoadedTexts) {
    CMultilineListRows rows;
    rows.AddHeadingRow(L"English", L"German");
    rows.AddRow(Row(L"cherry", L"Kirsche"));
    rows.AddRow(Row(L"apple", L"Apfel"));
    rows.AddRow(Row(L"banana", L"Banane"));

    // An edit of the shown word: the loaded one stays.
    ASSERT_TRUE(rows.ChangeRow(1, [](GridRow& row) {
        // ChangeRow hands over the whole row, so the loaded word is visible inside the change.
        EXPECT_STREQ(row.word.m_secondText.GetString(), L"cherry");
        row.word.m_text = L"Cherry tree";
    }));
    // A save makes the shown meaning the loaded one.
    ASSERT_TRUE(rows.ChangeRow(2, [](GridRow& row) {
        row.meaning.m_text = L"Apfelbaum";
        // Making the loaded meaning equal to the shown one leaves a single form for the compact
        // row to keep.
        row.meaning.m_secondText = row.meaning.m_text;
    }));
    // There is no row 9, so ChangeRow must return false without calling the change.
    EXPECT_FALSE(rows.ChangeRow(9, [](GridRow&) { ADD_FAILURE() << "no row 9"; }));

    // Ignoring case, "Cherry tree" sorts after banana and moves from row 1 to row 3, taking its
    // loaded word and meaning along.
    ASSERT_TRUE(rows.Sort(0, true));
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"English", L"apple", L"banana", L"Cherry tree"}));
    GridRow row;
    ASSERT_TRUE(rows.CopyRow(3, row));
    EXPECT_STREQ(row.word.m_secondText.GetString(), L"cherry");
    EXPECT_STREQ(row.meaning.m_secondText.GetString(), L"Kirsche");
    ASSERT_TRUE(rows.CopyRow(1, row));
    EXPECT_STREQ(row.meaning.m_text.GetString(), L"Apfelbaum");
    EXPECT_STREQ(row.meaning.m_secondText.GetString(), L"Apfelbaum");
    EXPECT_STREQ(row.word.m_secondText.GetString(), L"apple");

    // Deleting banana at row 2 moves "Cherry tree" up to row 2, still with its loaded text.
    ASSERT_TRUE(rows.DeleteRow(2));
    ASSERT_TRUE(rows.CopyRow(2, row));
    EXPECT_STREQ(row.word.m_text.GetString(), L"Cherry tree");
    EXPECT_STREQ(row.word.m_secondText.GetString(), L"cherry");
}

TEST(MultilineListRowsTest, OneWordBesidesTheHeadingDoesNotSort) {
    CMultilineListRows rows;
    rows.AddHeadingRow(L"Zulu", L"German");
    rows.AddRow(Row(L"apple", L"Apfel"));
    // Sort needs the heading and two more rows; with a single word it returns false and leaves the
    // order alone.
    EXPECT_FALSE(rows.Sort(0, true));
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"Zulu", L"apple"}));
}

TEST(MultilineListRowsTest, ResetKeepsOnlyTheHeadingRow) {
    CMultilineListRows rows;
    rows.AddHeadingRow(L"English", L"German");
    rows.AddRow(Row(L"a", L"b"));
    const uint64_t generation = rows.GetLayoutGeneration();
    rows.ResetContent();
    EXPECT_EQ(Words(rows), (std::vector<std::wstring>{L"English"}));
    // A reset counts as a layout change, unlike appending rows.
    EXPECT_NE(rows.GetLayoutGeneration(), generation);
    EXPECT_TRUE(rows.SetFirstRowTexts(L"French", L"Dutch"));
    CBasicString loaded;
    // SetFirstRowTexts sets the loaded texts as well, so column 1 of row 0 now reads as the new
    // second name.
    ASSERT_TRUE(rows.LoadedText(0, 1, loaded));
    EXPECT_STREQ(loaded.GetString(), L"Dutch");

    CMultilineListRows plain;
    plain.AddRow(Row(L"a", L"b"));
    EXPECT_FALSE(plain.SetFirstRowTexts(L"x", L"y"));  // row 0 is no heading
    plain.ResetContent();
    // Without a heading row, a reset keeps nothing.
    EXPECT_EQ(plain.GetRowCount(), 0);
}

TEST(MultilineListRowsTest, MarkStepsKeepTheCountsTheStatusAndTheImage) {
    CMultilineListRows rows;
    // Status images are given only in the learning mode, so the mode is set before any row is
    // added.
    rows.SetMode(MULTILINE_MODE_LEARNING);
    rows.AddHeadingRow(L"English", L"German");
    GridRow learned = Row(L"two", L"zwei");
    learned.statusCount = 4;
    rows.AddRow(Row(L"one", L"eins"));
    rows.AddRow(learned);
    EXPECT_EQ(rows.GetRow(0)->imageIndex, -1);  // never on the heading
    EXPECT_EQ(rows.GetRow(1)->imageIndex, 0);
    // Count 4 is held at 2, the last of kStatusImageCount 3 images.
    EXPECT_EQ(rows.GetRow(2)->imageIndex, 2);   // held within the three images
    // Total 2 with one known and one unknown: the steps treat row 2, whose count is above 0, as
    // the known one.
    rows.SetCounters(2, 1, 1);

    // Each step: the row, known or unknown, then the row's count and flags
    // and the counters.
    struct Step {
        int row;
        bool known;
        int count;
        bool isKnown;
        // The expected known counter; the unknown counter is checked as 2 minus it.
        int64_t knownRows;
        int image;
        bool changed;
    } steps[] = {
        {1, true, 1, true, 2, 1, true},    // a new word becomes known: one more known row
        {1, true, 1, true, 2, 1, false},   // already known: skipped
        {1, false, 0, false, 1, 0, true},  // unknown again
        {1, false, 0, false, 1, 0, false}, // already unknown: skipped
        {2, true, 5, true, 1, 2, true},    // a known word counts on (its count was above 0)
        {2, false, 0, false, 0, 0, true},
        {2, true, 1, true, 1, 1, true},
    };
    // Marking known adds 1 to the count and marking unknown sets it to 0. The counters move only
    // when a count crosses between 0 and above 0: on row 2, going from 4 to 5 leaves them, while 5
    // to 0 and 0 to 1 move them.
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "row " << step.row << (step.known ? " known" : " unknown"));
        const auto result = rows.Mark({step.row}, step.known);
        const std::optional<GridRow> row = rows.GetRow(step.row);
        EXPECT_EQ(result.changed, step.changed);
        // lastIndex names the row asked for, even when nothing changed.
        EXPECT_EQ(result.lastIndex, step.row);
        EXPECT_EQ(row->statusCount, step.count);
        EXPECT_EQ(row->IsStatusA(), step.isKnown);
        EXPECT_EQ(row->IsStatusB(), !step.isKnown);
        EXPECT_EQ(rows.GetKnownCount(), step.knownRows);
        EXPECT_EQ(rows.GetUnknownCount(), 2 - step.knownRows);
        EXPECT_EQ(row->imageIndex, step.image);
    }
    // Any mark that changed a row has set the modified flag.
    EXPECT_TRUE(rows.IsModified());

    // Known and unknown by turns never lifts the count above 5.
    for (int i = 0; i < 12; ++i) rows.Mark({2}, i % 2 == 0);
    EXPECT_LE(rows.GetRow(2)->statusCount, CMultilineListRows::kMaxStatusCount);

    // An index out of range is skipped; a stopped job ends the mark.
    const auto skipped = rows.Mark({7, 1}, true);
    // Row 7 does not exist and is skipped; lastIndex is 1, the last row asked for.
    EXPECT_EQ(skipped.lastIndex, 1);
    // running answers false before the first row, so no row is marked.
    const auto stopped = rows.Mark({1, 2}, false, [] { return false; });
    EXPECT_FALSE(stopped.changed);
}

TEST(MultilineListRowsTest, TheClickActionShowsAHiddenMeaningElseTurnsTheMark) {
    CMultilineListRows rows;
    rows.AddRow(Row(L"one", L"eins"));
    // The default mode is the editor, where a click does nothing.
    EXPECT_EQ(rows.ClickAction(0, 0), CMultilineListRows::CLICK_NOTHING);  // not the learning mode

    rows.SetMode(MULTILINE_MODE_LEARNING);
    rows.SetMeaningsHidden(true);
    // A hidden meaning in column 1 is shown first, and the mark is left alone.
    EXPECT_EQ(rows.ClickAction(0, 1), CMultilineListRows::CLICK_SHOWED_MEANING);
    EXPECT_FALSE(rows.GetRow(0)->IsMeaningHidden());
    // Once the meaning is shown, the same click marks the unmarked row known.
    EXPECT_EQ(rows.ClickAction(0, 1), CMultilineListRows::CLICK_MARKED);
    EXPECT_TRUE(rows.GetRow(0)->IsStatusA());
    // A click on column 0 of a known row marks it unknown.
    EXPECT_EQ(rows.ClickAction(0, 0), CMultilineListRows::CLICK_MARKED);
    EXPECT_TRUE(rows.GetRow(0)->IsStatusB());
}

TEST(MultilineListRowsTest, ALetterFindsTheFirstRowBelowTheHeadingOrNone) {
    CMultilineListRows rows;
    rows.AddHeadingRow(L"Bulgarian", L"German");
    rows.AddRow(Row(L"apple", L"Apfel"));
    rows.AddRow(Row(L"Banana", L"Banane"));
    // The heading "Bulgarian" starts with B, but row 0 is skipped, so b finds Banana at row 2.
    EXPECT_EQ(rows.FindRowStartingWith(L'b', 0), 2);
    // Column 1 searches the meanings: Apfel at row 1, matched ignoring case.
    EXPECT_EQ(rows.FindRowStartingWith(L'A', 1), 1);
    EXPECT_EQ(rows.FindRowStartingWith(L'z', 0), -1);
}

TEST(MultilineListRowsTest, HeightsAndColoursFollowTheRules) {
    struct {
        int word, meaning, height;
    } heights[] = {{10, 12, 30}, {16, 60, 66}, {200, 20, 206}, {400, 10, 255}, {0, 0, 30}};
    for (const auto& c : heights) EXPECT_EQ(CMultilineListRows::ItemHeight(c.word, c.meaning), c.height);
    // The widths fit half of what is left after the scroll bar and, with an image, the 28 of
    // kStatusImageWidth, less 8: 400/2-8 is 192 and (400-28)/2-8 is 178.
    EXPECT_EQ(CMultilineListRows::ColumnWidth(400, 0, false), 192);
    EXPECT_EQ(CMultilineListRows::ColumnWidth(400, 0, true), 178);

    CMultilineListRows::Colors colors;
    // Every colour differs, so each expectation shows which one TextColor chose.
    colors.normal = RGB(1, 1, 1);
    colors.known = RGB(0, 128, 0);
    colors.unknown = RGB(255, 0, 0);
    colors.windowText = RGB(2, 2, 2);
    GridRow known = Row(L"a", L"b");
    known.SetStatusA();
    known.statusCount = 2;
    GridRow linked = Row(L"a", L"b");
    linked.linkId = 5;
    GridRow unknown = Row(L"a", L"b");
    unknown.SetStatusB();
    EXPECT_EQ(CMultilineListRows::TextColor(known, MULTILINE_MODE_LEARNING, colors), colors.known);
    EXPECT_EQ(CMultilineListRows::TextColor(unknown, MULTILINE_MODE_LEARNING, colors), colors.unknown);
    EXPECT_EQ(CMultilineListRows::TextColor(Row(L"a", L"b"), MULTILINE_MODE_LEARNING, colors), colors.windowText);
    // In the dictionary mode a linked row is blue, whatever the Colors hold.
    EXPECT_EQ(CMultilineListRows::TextColor(linked, MULTILINE_MODE_DICTIONARY, colors), RGB(0, 0, 255));
    EXPECT_EQ(CMultilineListRows::TextColor(known, MULTILINE_MODE_DICTIONARY, colors), colors.known);
    // In the dictionary mode an unknown mark has no colour of its own, so the row takes the normal
    // colour.
    EXPECT_EQ(CMultilineListRows::TextColor(unknown, MULTILINE_MODE_DICTIONARY, colors), colors.normal);
    // The plain mode uses the window text colour, even for a known row.
    EXPECT_EQ(CMultilineListRows::TextColor(known, MULTILINE_MODE_PLAIN, colors), colors.windowText);
    EXPECT_EQ(CMultilineListRows::TextColor(known, MULTILINE_MODE_EDITOR, colors), colors.normal);
}

// Adding rows to a stored list, over the database component loaded as the
// program loads it.
class MultilineListRowsDataBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test at once when the component could not be loaded, printing its error.
        ASSERT_NE(m_component.Get(), nullptr) << m_component.Error();
        m_db = m_component.Get();
        const std::vector<LanguageRecord> languages = m_db->GetLanguages(0);
        // The words go in the first language and their meanings in the second, matching the list's
        // from and to languages.
        ASSERT_GE(languages.size(), 2u);
        for (const wchar_t* word : {L"house", L"tree"}) {
            WordKeyRecord key;
            key.text = word;
            key.language = languages[0].id;
            MeaningRecord meaning;
            meaning.text = CBasicString(word) + L"-meaning";
            meaning.language = languages[1].id;
            // AddMeaning fills key.id and meaning.id, which become the row's word and meaning ids.
            ASSERT_EQ(m_db->AddMeaning(key, meaning, 0), DATABASE_OK);
            m_rows.push_back(Row(key.text.GetString(), meaning.text.GetString(), static_cast<ULONGLONG>(key.id),
                                 static_cast<ULONGLONG>(meaning.id)));
        }
        m_list.name = L"Animals";
        m_list.fromLanguage = languages[0].id;
        m_list.toLanguage = languages[1].id;
        // A positive result means the list was made; m_list.id serves as the list id from here on.
        ASSERT_GT(m_db->CreateVocabularyList(m_list), 0);
    }

    // Members are built in declaration order, so the folder exists before the component opens its
    // file inside it, and it is destroyed only after the component.
    kvxtest::TempFolder m_folder;
    kvxtest::DataBaseComponent m_component{KVX_DATABASE_LIBRARY, m_folder.WSub("Quenzel.pkv")};
    CAbstractDataBase* m_db = nullptr;
    std::vector<GridRow> m_rows;
    VocabularyListRecord m_list;
};

TEST_F(MultilineListRowsDataBaseTest, AddingToAListStoresNewRowsAndAnswersExistsWhenAllWereThere) {
    int added = -1;
    // A new entry gives success with one row added.
    EXPECT_EQ(CMultilineListRows::AddRowsToList(*m_db, m_list.id, {m_rows[0]}, L"2026-12-10", added), DATABASE_OK);
    EXPECT_EQ(added, 1);
    // The same row again: the list holds it already.
    EXPECT_EQ(CMultilineListRows::AddRowsToList(*m_db, m_list.id, {m_rows[0]}, L"2026-12-10", added),
              DATABASE_EXISTS);
    // added is set to 0 rather than left at 1 from the call before.
    EXPECT_EQ(added, 0);
    // One old and one new row: success, one added.
    EXPECT_EQ(CMultilineListRows::AddRowsToList(*m_db, m_list.id, m_rows, L"2026-12-10", added), DATABASE_OK);
    EXPECT_EQ(added, 1);

    WordLinkRecord link;
    link.listId = m_list.id;
    link.wordId = static_cast<int64_t>(m_rows[1].word.m_value);
    link.meaningId = static_cast<int64_t>(m_rows[1].meaning.m_value);
    // Looks up the second row's entry in the list by its word and meaning ids, filling link.
    ASSERT_EQ(m_db->UpdateListEntry(link, kListEntryLookUp), DATABASE_OK);
    EXPECT_EQ(link.statusCount, 0);
    EXPECT_STREQ(link.enteredDate.GetString(), L"2026-12-10");
}

// The rows kept compact give back every row as it was given, whatever
// adds, changes, stores, deletions and sorts came between: checked against
// the same steps on plain rows.
TEST(MultilineListRowsTest, CompactRowsAgreeWithPlainRowsThroughEveryChange) {
    CMultilineListRows rows;
    std::vector<GridRow> plain;
    rows.AddHeadingRow(L"English", L"German");
    GridRow heading;
    ASSERT_TRUE(rows.CopyRow(0, heading));
    plain.push_back(heading);
    const wchar_t* const texts[] = {L"", L"a", L"Haus", L"house", L"Stra\u00DFe", L"\U0001F600 smile",
                                    L"a long meaning of several words"};
    // A fixed seed makes the series of steps the same in every run, so a failure repeats.
    unsigned seed = 7;
    auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        // A linear congruential step; the upper bits are used because the low bits of such a
        // generator cycle with short periods.
        return (seed >> 16) % below;
    };
    // The texts include an empty one, ß, a character outside the basic plane and a long text, so
    // text lengths vary widely.
    auto text = [&] { return texts[next(static_cast<unsigned>(std::size(texts)))]; };
    auto same = [](const GridRow& a, const GridRow& b) {
        return a.word.m_value == b.word.m_value && a.meaning.m_value == b.meaning.m_value &&
               a.word.m_text.Compare(b.word.m_text.GetString()) == 0 &&
               a.word.m_secondText.Compare(b.word.m_secondText.GetString()) == 0 &&
               a.meaning.m_text.Compare(b.meaning.m_text.GetString()) == 0 &&
               a.meaning.m_secondText.Compare(b.meaning.m_secondText.GetString()) == 0 &&
               a.dateText.Compare(b.dateText.GetString()) == 0 && a.flags == b.flags && a.linkId == b.linkId &&
               a.statusCount == b.statusCount && a.statusChanged == b.statusChanged && a.typeId == b.typeId;
    };
    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(plain.size());
        // Always a row below the heading. When only the heading exists this is 1, out of range,
        // but every branch that uses it checks count first.
        const int index = 1 + static_cast<int>(next(static_cast<unsigned>(std::max(1, count - 1))));
        // Adds take two of the six outcomes, so the list grows while deletions shrink it.
        switch (next(6)) {
        case 0:
        case 1: {
            GridRow row = Row(text(), text(), next(3), next(3));
            // Half of the added rows get a loaded word that differs from the shown one, so both
            // forms are kept.
            row.word.m_secondText = next(2) ? row.word.m_text.GetString() : text();
            row.dateText = next(2) ? L"2026-12-10" : L"";
            row.linkId = next(5);
            row.statusCount = static_cast<int>(next(6));
            row.typeId = static_cast<int>(next(4));
            row.statusChanged = static_cast<int>(next(2));
            rows.AddRow(row);
            plain.push_back(row);
            break;
        }
        case 2:
            if (count > 1) {
                const wchar_t* changed = text();
                // Only the shown meaning changes, so the shown and loaded meanings may now differ.
                rows.ChangeRow(index, [&](GridRow& row) { row.meaning.m_text = changed; });
                plain[static_cast<size_t>(index)].meaning.m_text = changed;
            }
            break;
        case 3:
            if (count > 1) {
                // Meaning id 0 leaves the meaning id as it was; the plain row mirrors what
                // SetStored promises: word id, link, loaded texts taken from the shown ones, and
                // the status counted as saved.
                rows.SetStored(index, 11, 0, 42);
                GridRow& row = plain[static_cast<size_t>(index)];
                row.word.m_value = 11;
                row.linkId = 42;
                row.word.m_secondText = row.word.m_text;
                row.meaning.m_secondText = row.meaning.m_text;
                row.statusChanged = 0;
            }
            break;
        case 4:
            if (count > 2) {
                // The same index twice plus another in 1..count-1, which may equal it; DeleteRows
                // must drop repeats and count each row once.
                const std::vector<int> gone = {index, index, 1 + (index % (count - 1))};
                const int deleted = rows.DeleteRows(gone);
                std::vector<int> unique = gone;
                std::sort(unique.begin(), unique.end());
                unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
                EXPECT_EQ(deleted, static_cast<int>(unique.size()));
                // Erasing from the highest index down keeps the lower indexes pointing at the same
                // rows.
                for (auto it = unique.rbegin(); it != unique.rend(); ++it) plain.erase(plain.begin() + *it);
            }
            break;
        default:
            // Sort needs at least three rows.
            if (count > 2) {
                rows.Sort(0, true);
                // The plain rows are sorted stably below the heading by CompareTextLinguistic on
                // the current word, which Sort must match, ties included.
                std::stable_sort(plain.begin() + 1, plain.end(), [](const GridRow& a, const GridRow& b) {
                    return CompareTextLinguistic(a.word.m_text.GetString(), b.word.m_text.GetString()) < 0;
                });
            }
            break;
        }
        // The counts must agree after every step; the full contents are compared once at the end.
        ASSERT_EQ(rows.GetRowCount(), static_cast<int>(plain.size()));
    }
    for (int i = 0; i < rows.GetRowCount(); ++i) {
        GridRow row;
        ASSERT_TRUE(rows.CopyRow(i, row));
        EXPECT_TRUE(same(row, plain[static_cast<size_t>(i)])) << i;
    }
    rows.ResetContent();
    // The heading survives the reset, so one row remains.
    EXPECT_EQ(rows.GetRowCount(), 1);
}
