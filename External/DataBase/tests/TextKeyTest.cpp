// The keys texts are matched by: full Unicode case folding, texts with NUL
// refused whole, and the keys of files of the former layout made again.

#include <sqlite3.h>

#include "DataBaseFixture.h"
#include "Schema.h"
#include "SqliteDataBase.h"
#include "TextFold.h"

using namespace dbtest;

namespace {

using Table = std::vector<std::vector<std::wstring>>;

// Builds the record that AddWord takes, with German as the language unless another is given;
// AddWord sets id, and the tests compare ids to learn whether two texts landed on one key.
WordKeyRecord Word(const std::wstring& text, int language = kGerman)
{
    WordKeyRecord word;
    word.text = CBasicString(text.c_str(), static_cast<int>(text.size()));
    word.language = language;
    return word;
}

}  // namespace

TEST(TextFold, FoldsCaseFullyAndKeepsWhatIsNoCharacter)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* folded;
    } cases[] = {
        {L"STRASSE", L"strasse"},
        {L"Straße", L"strasse"},
        {L"ΛΌΓΟΣ", L"λόγοσ"},
        {L"λόγος", L"λόγοσ"},
        {L"ǅemal", L"ǆemal"},
        {L"ﬁle", L"file"},
        {L"İ", L"i̇"},
        {L"Ａｂ", L"ａｂ"},
        {L"𐐀x", L"𐐨x"},  // beyond the basic plane
        {L"", L""},
    };
    // The failure message prints the input narrowed, so a failing case names its own text.
    for (const Case& c : cases)
        EXPECT_EQ(FoldText(std::wstring(c.text)), c.folded) << kvxtest::Narrow(c.text);
    // NUL and code units that are no character are kept as they stand.
    EXPECT_EQ(FoldText(std::wstring(L"A\0B", 3)), std::wstring(L"a\0b", 3));
    // A lone surrogate and a value past the last Unicode code point pass through unchanged while
    // the letters beside them still fold, so folding neither fails nor drops units on text that is
    // not valid Unicode.
    std::wstring odd = {L'X', static_cast<wchar_t>(0xD800), L'Ä', static_cast<wchar_t>(0x110000)};
    std::wstring oddFolded = {L'x', static_cast<wchar_t>(0xD800), L'ä', static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(FoldText(odd), oddFolded);
}

// AddWord gives texts that fold alike the same id, and prefix search, list lookup by name and
// history counting go by the same keys.
TEST_F(DataBaseTest, WordsListsAndSearchesMatchByFullCaseFolding)
{
    // same tells whether the typed text must reach the stored word's row. Accents are not stripped
    // (résumé stays apart from resume), and ß folds to ss, never to s, so strase stays apart from
    // straße.
    struct Pair {
        const wchar_t* stored;
        const wchar_t* typed;
        bool same;
    } pairs[] = {
        {L"STRASSE", L"straße", true},
        {L"ΛΌΓΟΣ", L"λόγος", true},
        {L"Über", L"üBER", true},
        {L"ﬁx", L"FIX", true},
        {L"resume", L"résumé", false},
        {L"strase", L"straße", false},
    };
    for (const Pair& pair : pairs) {
        WordKeyRecord stored = Word(pair.stored);
        ASSERT_EQ(db->AddWord(stored), DATABASE_OK);
        WordKeyRecord typed = Word(pair.typed);
        ASSERT_EQ(db->AddWord(typed), DATABASE_OK);
        // Equal ids mean the second AddWord found the first row by its key instead of inserting a
        // new one.
        EXPECT_EQ(typed.id == stored.id, pair.same) << kvxtest::Narrow(pair.stored) << " / " << kvxtest::Narrow(pair.typed);
    }
    db->SetLanguagePair({kGerman, kEnglish});
    std::vector<std::wstring> found;
    // The prefix STRAS folds to stras and matches both strase and STRASSE. straße shares STRASSE's
    // row, so it adds no third row; column 1 is the text as it was first stored.
    for (const auto& row : Rows(*db, db->Search(L"STRAS", SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0)))
        found.push_back(row.at(1));
    EXPECT_EQ(found, (std::vector<std::wstring>{L"strase", L"STRASSE"}));
    // The lower-case spelling with final sigma finds the upper-case word, so the exists search
    // answers 1.
    EXPECT_EQ(Rows(*db, db->Search(L"λόγος", SEARCH_TEXT_EXISTS, 0, 0)), (Table{{L"1"}}));

    // A list named Straße is found by STRASSE, so list names are keyed by the same folding.
    int64_t listId = MakeList(L"Straße", {{L"dog", L"Hund"}});
    Table lists = Rows(*db, db->QueryVocabularyLists(LIST_QUERY_ALL, L"STRASSE"));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][0], std::to_wstring(listId));

    // The two entries have different keys but texts that fold alike, so the count stays at 1:
    // history is matched by folded text.
    HistoryRecord first, again;
    first.key = L"20240101_100000";
    first.text = L"ΛΌΓΟΣ";
    again.key = L"20240102_100000";
    again.text = L"λόγος";
    ASSERT_EQ(db->AddHistoryEntry(first), DATABASE_OK);
    ASSERT_EQ(db->AddHistoryEntry(again), DATABASE_OK);
    int64_t count = 0;
    ASSERT_EQ(db->GetHistoryCount(1, count, 0, 0), DATABASE_OK);
    EXPECT_EQ(count, 1);
}

// Bind and BindUtf8 both throw a refused-value SqlError for text with an embedded NUL, before the
// statement ever runs.
TEST_F(DataBaseTest, TextsWithNulNeverReachTheFile)
{
    // The program's texts end at their first NUL; the component's own
    // texts (a copy from the synchronisation service) can hold one, and
    // every statement refuses them before a key could be cut.
    SqliteConnection connection(kvxtest::Narrow(path), false, 1000);
    SqlStatement find(connection, "SELECT count(*) FROM word WHERE fold = ?1");
    // One text has the NUL in the middle and one is nothing but a NUL; both must be refused
    // wherever the NUL sits.
    for (const std::wstring& text : {std::wstring(L"ab\0c", 4), std::wstring(L"\0", 1)}) {
        try {
            find.Bind(1, text);
            ADD_FAILURE() << "bound";
        } catch (const SqlError& error) {
            EXPECT_TRUE(error.IsRefusedValue());
        }
        try {
            // The UTF-8 path gets the same bytes narrowed and must refuse them just as the wide
            // path does.
            find.BindUtf8(1, kvxtest::Narrow(text));
            ADD_FAILURE() << "bound";
        } catch (const SqlError& error) {
            EXPECT_TRUE(error.IsRefusedValue());
        }
    }
}

TEST_F(DataBaseTest, OpeningAFileOfTheFormerLayoutFoldsItsKeysAgainAndKeepsEveryRow)
{
    // The Greek word gets a language id of its own; the lower-case twin added after reopening uses
    // the same id, so both are looked up under one language.
    WordKeyRecord greek = Word(L"ΛΌΓΟΣ", 14);
    ASSERT_EQ(db->AddWord(greek), DATABASE_OK);
    WordKeyRecord upper = Word(L"STRASSE");
    ASSERT_EQ(db->AddWord(upper), DATABASE_OK);
    // The meaning Straße and the list name Maß get keys here that the SQL below overwrites with
    // the former keys.
    int64_t listId = MakeList(L"Maß", {{L"street", L"Straße"}}, kEnglish, kGerman);
    // The database object is closed first, so RunSql can rewrite the file on its own connection.
    db.reset();
    // The keys as the former layout made them (lower case by the simple
    // mapping), with a word that the former keys told apart from another.
    std::string file = kvxtest::Narrow(path);
    // These are the former keys, lower case by the simple mapping, so ß and final sigma stay as
    // they are. The inserted German word Straße keeps the key straße. Under full folding it would
    // collide with STRASSE's key strasse. The history row carries a former-style key too.
    RunSql(file,
           (std::string("UPDATE word SET fold = 'λόγοσ' WHERE text = 'ΛΌΓΟΣ';"
                        "UPDATE meaning SET fold = 'straße' WHERE text = 'Straße';"
                        "UPDATE vocab_list SET fold = 'maß' WHERE name = 'Maß';"
                        "INSERT INTO word(language_id, text, fold) VALUES (2, 'Straße', 'straße');"
                        "INSERT INTO history(id, key, text, fold) VALUES (1, 'k', 'Fuß', 'fuß');") +
            kBackToLayout2)
               .c_str());
    // Reopening must upgrade the file. A separate raw connection reads user_version to confirm it
    // now equals kDataFileVersion.
    Reopen();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version, 0), kDataFileVersion);
    sqlite3_finalize(version);
    sqlite3_close(raw);

    // After refolding, the lower-case spelling reaches the row added as ΛΌΓΟΣ.
    WordKeyRecord lower = Word(L"λόγος", 14);
    ASSERT_EQ(db->AddWord(lower), DATABASE_OK);
    EXPECT_EQ(lower.id, greek.id);
    // straße now folds to strasse and finds STRASSE's row, not the inserted Straße row.
    WordKeyRecord sharp = Word(L"straße");
    ASSERT_EQ(db->AddWord(sharp), DATABASE_OK);
    EXPECT_EQ(sharp.id, upper.id);
    // The word whose new key another word holds stays, with its own.
    EXPECT_EQ(Rows(*db, db->Search(L"Straße", SEARCH_TEXT_EXISTS, 0, 0)), (Table{{L"1"}}));
    // Read raw: the colliding row was neither deleted nor merged. It keeps its former key, because
    // the new one is already held by STRASSE.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* kept = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT fold FROM word WHERE text = 'Straße'", -1, &kept, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(kept, 0)), "straße");
    sqlite3_finalize(kept);
    sqlite3_close(raw);
    // The list key is refolded from maß to mass, so MASS finds the list.
    EXPECT_EQ(Rows(*db, db->QueryVocabularyLists(LIST_QUERY_ALL, L"MASS")).size(), 1u);
    // The list's single entry and its meaning text come through the upgrade unchanged.
    ASSERT_EQ(Words(listId).size(), 1u);
    EXPECT_EQ(Text(Words(listId)[0].meaningText), L"Straße");
    // FUSS folds to the refolded key of Fuß, so a second entry with another key still counts once:
    // history keys were refolded too.
    HistoryRecord foot;
    foot.key = L"k2";
    foot.text = L"FUSS";
    ASSERT_EQ(db->AddHistoryEntry(foot), DATABASE_OK);
    int64_t history = 0;
    ASSERT_EQ(db->GetHistoryCount(1, history, 0, 0), DATABASE_OK);
    EXPECT_EQ(history, 1);
}
