/*
 * Helpers shared by the database tests: they turn record sets into string tables, run SQL straight
 * on the data file through a separate SQLite connection, and give each test a fresh
 * CSqliteDataBase over a new file in a temporary folder. Rows and Words both walk a set with IsEOF
 * and MoveNext and then hand it back through ReleaseRecordSet, so the caller must not touch the
 * set afterwards. MakeList and Words use only the object's public interface, so list rows are
 * built the same way the program builds them. RunSql and RawValue open the file themselves, so
 * they see only what the object has committed.
 */
#include "DataBaseFixture.h"

#include <sqlite3.h>

#include "SqliteDataBase.h"

namespace dbtest {

std::wstring Text(const CBasicString& text)
{
    // The length is passed, so the copy keeps every character up to GetLength and does not stop at
    // a terminator.
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

void RunSql(const std::string& file, const char* sql)
{
    sqlite3* raw = nullptr;
    // ASSERT in a void function only returns early; the test goes on, marked as failed.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

std::string RawValue(const std::string& file, const char* sql)
{
    sqlite3* raw = nullptr;
    std::string value;
    // If open fails, value stays empty; sqlite3_close and sqlite3_finalize on null handles are
    // harmless, so the cleanup below runs either way.
    if (sqlite3_open(file.c_str(), &raw) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(raw);
    return value;
}

std::vector<std::vector<std::wstring>> Rows(CAbstractDataBase& db, CAbstractRecordSet* set)
{
    std::vector<std::vector<std::wstring>> rows;
    if (!set)
        return rows;
    for (; !set->IsEOF(); set->MoveNext()) {
        std::vector<std::wstring> row;
        // Columns are tried in order until one accepts none of the three reads, which is taken as
        // the end of the row. A number is tried first, so integer cells come out as digits, and a
        // blob is shown only by its size, as "<3 bytes>" for example.
        for (int column = 0;; ++column) {
            CBasicString text;
            int64_t number = 0;
            if (set->GetInt64(column, number) == DATABASE_OK) {
                row.push_back(std::to_wstring(number));
            } else if (set->GetText(column, text) == DATABASE_OK) {
                row.push_back(Text(text));
            } else {
                DWORD size = 0;
                if (set->GetBlob(column, nullptr, size) != DATABASE_OK)
                    break;
                row.push_back(L"<" + std::to_wstring(size) + L" bytes>");
            }
        }
        rows.push_back(row);
    }
    // The set is freed here, so callers pass it straight from a query.
    db.ReleaseRecordSet(set);
    return rows;
}

void DataBaseTest::SetUp()
{
    path = folder.WSub("Quenzel.pkv");
    // Each test gets a new object over a new file in its own temporary folder.
    db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
    ASSERT_EQ(db->Open(DATABASE_OPEN_OPTIONS{1, 0}, path.c_str()), DATABASE_OK);
}

void DataBaseTest::TearDown()
{
    // Closes the object while the temporary folder still exists.
    db.reset();
}

void DataBaseTest::Reopen()
{
    // The new object is opened before the assignment destroys the old one, so for a moment two
    // objects hold the file.
    db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
    ASSERT_EQ(db->Open(DATABASE_OPEN_OPTIONS{1, 0}, path.c_str()), DATABASE_OK);
}

int64_t DataBaseTest::MakeList(const wchar_t* name, const std::vector<std::pair<std::wstring, std::wstring>>& pairs,
                               int from, int to)
{
    VocabularyListRecord list;
    list.name = name;
    list.fromLanguage = from;
    list.toLanguage = to;
    // The whole list is written in one transaction.
    EXPECT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
    int64_t listId = db->CreateVocabularyList(list);
    EXPECT_GT(listId, 0);
    for (const auto& pair : pairs) {
        WordKeyRecord word;
        word.text = pair.first.c_str();
        word.language = from;
        MeaningRecord meaning;
        meaning.text = pair.second.c_str();
        meaning.language = to;
        meaning.type = 1;
        EXPECT_EQ(db->AddMeaning(word, meaning, 0), DATABASE_OK);
        WordLinkRecord link;
        link.listId = listId;
        link.wordId = word.id;
        link.meaningId = meaning.id;
        link.enteredDate = L"2024-01-10";
        link.statusDate = L"2024-01-10";
        // A pair already in the list is found by the look-up, and only a missing one is added, so
        // a repeated pair does not get a second entry.
        if (db->UpdateListEntry(link, kListEntryLookUp) == DATABASE_NO_ROW) {
            EXPECT_EQ(db->AddListEntry(link, 0), DATABASE_OK);
        }
    }
    EXPECT_EQ(db->Transaction(TRANSACTION_COMMIT), DATABASE_OK);
    return listId;
}

std::vector<WordRecord> DataBaseTest::Words(int64_t listId)
{
    CQueryOptions options;
    options.AllWords = 1;
    options.ListIds.push_back(listId);
    return Words(options);
}

std::vector<WordRecord> DataBaseTest::Words(const CQueryOptions& options)
{
    std::vector<WordRecord> words;
    CAbstractRecordSet* set = db->QueryWords(options);
    EXPECT_NE(set, nullptr);
    if (!set)
        return words;
    for (; !set->IsEOF(); set->MoveNext()) {
        WordRecord word;
        // Every row is read through ReadWord, which the tests expect to refuse a set that is not a
        // word set.
        EXPECT_EQ(db->ReadWord(set, word), DATABASE_OK);
        words.push_back(word);
    }
    db->ReleaseRecordSet(set);
    return words;
}

}  // namespace dbtest
