#pragma once
// The test fixture of the database component: a component object over a
// fresh data file in a temporary folder, with helpers that read sets and
// build lists as the program does.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataBase/AbstractDataBase.h"
#include "testing/TempFolder.h"

namespace dbtest {

// English and German of the seeded languages.
constexpr int kEnglish = 1;
constexpr int kGerman = 2;

std::wstring Text(const CBasicString& text);
// Runs sql on the data file file (UTF-8 path) through a connection of its
// own; a failure fails the test.
void RunSql(const std::string& file, const char* sql);
// The first column of the first row that sql gives on the data file file
// (UTF-8 path) through a connection of its own; empty when there is none.
std::string RawValue(const std::string& file, const char* sql);
// Every row of a set as its cells' texts (numbers written out), then frees
// it. A null set gives no rows.
std::vector<std::vector<std::wstring>> Rows(CAbstractDataBase& db, CAbstractRecordSet* set);

class DataBaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reopens the object over the same file.
    void Reopen();
    // A list of (word, meaning) pairs stored as the list editor saves a
    // new list: the list, then each row's word and meaning, then its entry.
    int64_t MakeList(const wchar_t* name, const std::vector<std::pair<std::wstring, std::wstring>>& pairs,
                     int from = kEnglish, int to = kGerman);
    // The entries of one list (all words).
    std::vector<WordRecord> Words(int64_t listId);
    std::vector<WordRecord> Words(const CQueryOptions& options);

    kvxtest::TempFolder folder;
    std::wstring path;
    std::unique_ptr<CAbstractDataBase> db;
};

// SQL that takes a file of the current layout back to layout 4, whose lists
// keep no word count and whose new entries are stamped by triggers.
constexpr const char* kBackToLayout4 =
    "DROP TRIGGER list_entry_uncounted; DROP TRIGGER list_entry_recounted;"
    "ALTER TABLE vocab_list DROP COLUMN word_count;"
    "CREATE TRIGGER list_entry_added AFTER INSERT ON list_entry WHEN NEW.changed = '' BEGIN"
    " UPDATE list_entry SET changed = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = NEW.id; END;"
    "CREATE TRIGGER list_entry_back AFTER INSERT ON list_entry BEGIN"
    " DELETE FROM sync_deleted WHERE (list_guid, word_language, word, meaning_language, meaning) IN"
    " (SELECT l.guid, w.language_id, w.fold, m.language_id, m.fold FROM vocab_list l, word w, meaning m"
    " WHERE l.id = NEW.list_id AND w.id = NEW.word_id AND m.id = NEW.meaning_id); END;"
    "PRAGMA user_version = 4;";

// SQL that takes a file of the current layout back to layout 2, without
// the word counts and what synchronisation's merge added in layout 4.
constexpr const char* kBackToLayout2 =
    "DROP TRIGGER list_entry_uncounted; DROP TRIGGER list_entry_recounted;"
    "ALTER TABLE vocab_list DROP COLUMN word_count;"
    "DROP TRIGGER vocab_list_added; DROP TRIGGER vocab_list_changed; DROP TRIGGER vocab_list_removed;"
    "DROP TRIGGER list_entry_changed;"
    "DROP TRIGGER list_entry_removed; DROP TRIGGER list_entry_moved; DROP TABLE sync_deleted;"
    "ALTER TABLE vocab_list DROP COLUMN changed; ALTER TABLE list_entry DROP COLUMN changed;"
    "PRAGMA user_version = 2;";

}  // namespace dbtest
