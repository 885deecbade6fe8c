// Storage faults injected under the component: a full file system (a file
// layer with a small budget of bytes), a failing commit, a transaction lost
// to a failure, files and folders that cannot be written, and data files
// whose tables were dropped. After each the data file is whole and holds
// every write that was acknowledged, and nothing of the rest.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "DataBaseFixture.h"
#include "DiskBudgetVfs.h"
#include "SqliteDataBase.h"
#include "testing/OtherFileUser.h"

using namespace dbtest;

namespace {

using Table = std::vector<std::vector<std::wstring>>;

int64_t FileSize(const std::string& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

WordKeyRecord EnglishWord(const std::wstring& text)
{
    WordKeyRecord word;
    word.text = text.c_str();
    word.language = kEnglish;
    return word;
}

// The result a write threw, or what it gave.
template <class Call>
int Outcome(Call&& call)
{
    try {
        return call();
    } catch (DATABASE_RESULT result) {
        return result == DATABASE_OK ? DATABASE_FAILED : result;
    }
}

bool Stored(CAbstractDataBase& db, const std::wstring& text)
{
    return Rows(db, db.Search(text.c_str(), SEARCH_TEXT_EXISTS, 0, 0)) == Table{{L"1"}};
}

// The component over a data file on a small file system.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSqliteDataBase::SetFileLayerForTests(disk.Name());
        db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
        ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
    }
    void TearDown() override
    {
        db.reset();
        CSqliteDataBase::SetFileLayerForTests(nullptr);
        CSqliteDataBase::SetPageCacheForTests(0);
    }
    // The data file opened again with SQLite's own small page cache, so
    // that a long transaction's pages reach the log before its commit.
    void ReopenWithASmallCache()
    {
        db.reset();
        CSqliteDataBase::SetPageCacheForTests(2048);
        db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
        ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
    }
    // The data file as another program finds it afterwards: whole, and
    // opened by a component on the ordinary file layer.
    std::unique_ptr<CSqliteDataBase> ReopenOnTheDisk()
    {
        db.reset();
        CSqliteDataBase::SetFileLayerForTests(nullptr);
        EXPECT_EQ(RawValue(file, "PRAGMA integrity_check"), "ok");
        auto reopened = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
        EXPECT_EQ(reopened->Open({1, 0}, path.c_str()), DATABASE_OK);
        return reopened;
    }

    DiskBudgetVfs disk{"kvx-small-disk"};
    kvxtest::TempFolder folder;
    std::wstring path = folder.WSub("Quenzel.pkv");
    std::string file = folder.Sub("Quenzel.pkv");
    std::unique_ptr<CSqliteDataBase> db;
};

}  // namespace

TEST_F(FullDiskTest, AFullDiskFailsTheWriteKeepsEveryAcknowledgedOneAndEmptiesTheLog)
{
    // Free pages inside the data file, as a file in use has them: the
    // committed words land there, so the log can be emptied into the file
    // while the disk is full.
    PronunciationRecord filler;
    filler.ownerId = 1;
    filler.sound.assign(512 * 1024, 0x11);
    ASSERT_EQ(db->SavePronunciation(filler, nullptr), DATABASE_OK);
    ASSERT_EQ(db->DeletePronunciation(filler.id), DATABASE_OK);
    ASSERT_EQ(RawValue(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    disk.SetBudget(disk.Used() + 96 * 1024);

    std::vector<std::wstring> acknowledged;
    std::wstring refused;
    for (int i = 0; i < 10000 && refused.empty(); ++i) {
        std::wstring text = L"word" + std::to_wstring(i) + std::wstring(400, L'x');
        WordKeyRecord word = EnglishWord(text);
        int result = Outcome([&] { return db->AddWord(word); });
        if (result == DATABASE_OK) {
            acknowledged.push_back(text);
        } else {
            EXPECT_EQ(result, DATABASE_STORAGE_FAILED);
            refused = text;
        }
    }
    ASSERT_FALSE(refused.empty()) << "the disk never filled";
    ASSERT_FALSE(acknowledged.empty());
    // The frames of the failed write do not keep the disk full.
    EXPECT_EQ(FileSize(file + "-wal"), 0);
    // The program goes on: reads work, and so do writes once there is room.
    EXPECT_TRUE(Stored(*db, acknowledged.back()));
    disk.SetBudget(-1);
    WordKeyRecord later = EnglishWord(L"later");
    EXPECT_EQ(db->AddWord(later), DATABASE_OK);

    auto reopened = ReopenOnTheDisk();
    for (const std::wstring& text : acknowledged)
        EXPECT_TRUE(Stored(*reopened, text)) << kvxtest::Narrow(text.substr(0, 12));
    EXPECT_FALSE(Stored(*reopened, refused));
    EXPECT_TRUE(Stored(*reopened, L"later"));
}

// A data file without free pages on a file system that fills up: the
// committed writes can reach the file only by growing it, and there is no
// room for that, so the log keeps them beside the file (the file alone is
// not whole then). Once there is room again the log is emptied into the
// file and cut: at the first write that succeeds, or at the next start
// after a close on the full disk. Then the data file alone holds every
// acknowledged write.
TEST_F(FullDiskTest, TheLogKeepsTheWritesWhileTheDiskIsFullAndIsEmptiedOnceThereIsRoom)
{
    for (bool roomInTheSession : {true, false}) {
        SCOPED_TRACE(roomInTheSession ? "room again in the session" : "room again at the next start");
        TearDown();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(file + suffix);
        SetUp();
        ASSERT_EQ(RawValue(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
        ASSERT_EQ(RawValue(file, "PRAGMA freelist_count"), "0");
        disk.SetBudget(disk.Used() + 96 * 1024);

        std::vector<std::wstring> acknowledged;
        std::wstring refused;
        for (int i = 0; i < 10000 && refused.empty(); ++i) {
            std::wstring text = L"word" + std::to_wstring(i) + std::wstring(400, L'x');
            WordKeyRecord word = EnglishWord(text);
            int result = Outcome([&] { return db->AddWord(word); });
            if (result == DATABASE_OK)
                acknowledged.push_back(text);
            else
                refused = text;
        }
        ASSERT_FALSE(refused.empty()) << "the disk never filled";
        ASSERT_FALSE(acknowledged.empty());
        EXPECT_TRUE(Stored(*db, acknowledged.back()));
        EXPECT_GT(FileSize(file + "-wal"), 0);

        if (roomInTheSession) {
            disk.SetBudget(-1);
            WordKeyRecord later = EnglishWord(L"later");
            EXPECT_EQ(db->AddWord(later), DATABASE_OK);
            acknowledged.push_back(L"later");
            EXPECT_EQ(FileSize(file + "-wal"), 0);
        } else {
            db.reset();
            EXPECT_GT(FileSize(file + "-wal"), 0);
            disk.SetBudget(-1);
            db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
            ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
            EXPECT_EQ(FileSize(file + "-wal"), 0);
        }
        // The data file alone, as a copy of it without its log finds it.
        folder.WriteFile("alone.pkv", kvxtest::TempFolder::ReadFile(file));
        CSqliteDataBase alone(nullptr, nullptr);
        ASSERT_EQ(alone.Open({1, 0}, folder.WSub("alone.pkv").c_str()), DATABASE_OK);
        for (const std::wstring& text : acknowledged)
            EXPECT_TRUE(Stored(alone, text)) << kvxtest::Narrow(text.substr(0, 12));
        EXPECT_FALSE(Stored(alone, refused));
        std::filesystem::remove(folder.Sub("alone.pkv"));
        db.reset();
        EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    }
}

TEST_F(FullDiskTest, AFailingCommitIsThrownAndLeavesNothingOfTheTransaction)
{
    ASSERT_EQ(RawValue(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    ASSERT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
    for (const wchar_t* text : {L"one", L"two", L"three"}) {
        WordKeyRecord word = EnglishWord(text);
        ASSERT_EQ(db->AddWord(word), DATABASE_OK);
    }
    // The transaction's pages reach the log only at the commit.
    disk.SetBudget(disk.Used());
    EXPECT_EQ(Outcome([&] { return db->Transaction(TRANSACTION_COMMIT); }), DATABASE_STORAGE_FAILED);
    disk.SetBudget(-1);
    EXPECT_FALSE(Stored(*db, L"one"));
    // The thread has no transaction left: the next write is its own.
    WordKeyRecord next = EnglishWord(L"next");
    EXPECT_EQ(db->AddWord(next), DATABASE_OK);
    EXPECT_EQ(db->Transaction(TRANSACTION_COMMIT), DATABASE_INVALID_ARGUMENT);

    auto reopened = ReopenOnTheDisk();
    for (const wchar_t* text : {L"one", L"two", L"three"})
        EXPECT_FALSE(Stored(*reopened, text)) << kvxtest::Narrow(text);
    EXPECT_TRUE(Stored(*reopened, L"next"));
}

TEST_F(FullDiskTest, ATransactionIsKeptWholeOrNotAtAllWhenAWriteInItMeetsAFullDisk)
{
    ReopenWithASmallCache();
    ASSERT_EQ(RawValue(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    ASSERT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
    WordKeyRecord first = EnglishWord(L"first");
    ASSERT_EQ(db->AddWord(first), DATABASE_OK);
    // A sound larger than the page cache goes to the log before the
    // commit, onto a disk without room.
    disk.SetBudget(disk.Used() + 64 * 1024);
    PronunciationRecord sound;
    sound.ownerId = 7;
    sound.sound.assign(6 * 1024 * 1024, 0x5A);
    EXPECT_EQ(Outcome([&] { return db->SavePronunciation(sound, nullptr); }), DATABASE_STORAGE_FAILED);
    disk.SetBudget(-1);
    WordKeyRecord second = EnglishWord(L"second");
    int secondResult = Outcome([&] { return db->AddWord(second); });
    int commit = Outcome([&] { return db->Transaction(TRANSACTION_COMMIT); });
    if (secondResult != DATABASE_OK) {
        EXPECT_EQ(secondResult, DATABASE_STORAGE_FAILED);
    }
    // The writes that were meant to be committed together are all kept
    // when the commit says so, and none when it failed.
    auto reopened = ReopenOnTheDisk();
    EXPECT_EQ(Stored(*reopened, L"first"), commit == DATABASE_OK);
    EXPECT_EQ(Stored(*reopened, L"second"), commit == DATABASE_OK && secondResult == DATABASE_OK);
    EXPECT_TRUE(Rows(*reopened, reopened->QueryPronunciations(7, 0)).empty());
}

// The list editor's save: words with their meanings in one transaction
// until the disk is full. A word whose meaning could not be stored is never
// kept without it, and the transaction is kept whole or not at all.
TEST_F(FullDiskTest, WordsAndMeaningsOfATransactionAreKeptWholeOrNotAtAllOnAFullDisk)
{
    ReopenWithASmallCache();
    ASSERT_EQ(RawValue(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    ASSERT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
    WordKeyRecord first = EnglishWord(L"first");
    ASSERT_EQ(db->AddWord(first), DATABASE_OK);
    disk.SetBudget(disk.Used() + 64 * 1024);
    std::vector<std::wstring> acknowledged;
    std::wstring refused;
    for (int i = 0; i < 20000 && refused.empty(); ++i) {
        std::wstring text = L"word" + std::to_wstring(i) + std::wstring(300, L'w');
        WordKeyRecord word = EnglishWord(text);
        MeaningRecord meaning;
        meaning.text = (L"Wort" + std::to_wstring(i) + std::wstring(300, L'm')).c_str();
        meaning.language = kGerman;
        int result = Outcome([&] { return db->AddMeaning(word, meaning, 0); });
        if (result == DATABASE_OK) {
            acknowledged.push_back(text);
        } else {
            EXPECT_EQ(result, DATABASE_STORAGE_FAILED);
            refused = text;
        }
    }
    ASSERT_FALSE(refused.empty()) << "the disk never filled";
    disk.SetBudget(-1);
    WordKeyRecord second = EnglishWord(L"second");
    int secondResult = Outcome([&] { return db->AddWord(second); });
    int commit = Outcome([&] { return db->Transaction(TRANSACTION_COMMIT); });

    auto reopened = ReopenOnTheDisk();
    const bool kept = commit == DATABASE_OK;
    EXPECT_EQ(Stored(*reopened, L"first"), kept);
    EXPECT_EQ(Stored(*reopened, L"second"), kept && secondResult == DATABASE_OK);
    for (const std::wstring& text : acknowledged)
        EXPECT_EQ(Stored(*reopened, text), kept) << kvxtest::Narrow(text.substr(0, 12));
    EXPECT_FALSE(Stored(*reopened, refused));
}

// A read that brought megabytes of pages into a connection's cache (a whole
// list, a large recording) gives them back when it ends, so that the
// program does not keep them after the window that asked has closed; the
// few pages of small reads stay, and reading them again reads nothing from
// the disk.
TEST_F(FullDiskTest, ABulkReadGivesItsPagesBackAndSmallReadsKeepTheirs)
{
    PronunciationRecord sound;
    sound.ownerId = 3;
    sound.sound.assign(6 * 1024 * 1024, 0x44);
    ASSERT_EQ(db->SavePronunciation(sound, nullptr), DATABASE_OK);
    PronunciationRecord small;
    small.ownerId = 4;
    small.sound.assign(2000, 0x45);
    ASSERT_EQ(db->SavePronunciation(small, nullptr), DATABASE_OK);
    db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
    ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
    struct Read {
        int64_t owner;
        int64_t atLeast; // bytes read from the disk by a second read
        int64_t atMost;
    };
    const Read reads[] = {{4, 0, 64 * 1024}, {3, 6 * 1024 * 1024, 8 * 1024 * 1024}};
    for (const Read& read : reads) {
        SCOPED_TRACE(read.owner);
        ASSERT_EQ(Rows(*db, db->QueryPronunciations(read.owner, 0)).size(), 1u);
        const int64_t before = disk.BytesRead();
        ASSERT_EQ(Rows(*db, db->QueryPronunciations(read.owner, 0)).size(), 1u);
        EXPECT_GE(disk.BytesRead() - before, read.atLeast);
        EXPECT_LE(disk.BytesRead() - before, read.atMost);
    }
    // So does a thread's long transaction once it is committed.
    ASSERT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
    PronunciationRecord written;
    written.ownerId = 5;
    written.sound.assign(6 * 1024 * 1024, 0x46);
    ASSERT_EQ(db->SavePronunciation(written, nullptr), DATABASE_OK);
    ASSERT_EQ(db->Transaction(TRANSACTION_COMMIT), DATABASE_OK);
    const int64_t before = disk.BytesRead();
    ASSERT_EQ(Rows(*db, db->QueryPronunciations(5, 0)).size(), 1u);
    EXPECT_GE(disk.BytesRead() - before, 6 * 1024 * 1024);
}

// What the program asks for at its start (opening the file, the
// languages, the lists with their word counts) reads the same few pages
// however large the file is: the whole file is read for damage only after
// a session that did not close it, and no list's entries are counted.
TEST_F(FullDiskTest, AStartReadsOnlyAFewPagesOfAFileThatWasClosed)
{
    ASSERT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
    VocabularyListRecord list;
    list.name = L"Large";
    list.fromLanguage = kEnglish;
    list.toLanguage = kGerman;
    const int64_t listId = db->CreateVocabularyList(list);
    ASSERT_GT(listId, 0);
    for (int i = 0; i < 30000; ++i) {
        WordKeyRecord word = EnglishWord(L"word " + std::to_wstring(i));
        MeaningRecord meaning;
        meaning.text = (L"Wort " + std::to_wstring(i)).c_str();
        meaning.language = kGerman;
        ASSERT_EQ(db->AddMeaning(word, meaning, 0), DATABASE_OK);
        WordLinkRecord link;
        link.listId = listId;
        link.wordId = word.id;
        link.meaningId = meaning.id;
        ASSERT_EQ(db->AddListEntry(link, 0), DATABASE_OK);
    }
    ASSERT_EQ(db->Transaction(TRANSACTION_COMMIT), DATABASE_OK);
    db.reset();
    ASSERT_FALSE(std::filesystem::exists(file + "-wal"));
    ASSERT_GT(FileSize(file), 4 * 1024 * 1024);

    db = std::make_unique<CSqliteDataBase>(nullptr, nullptr);
    const int64_t before = disk.BytesRead();
    ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
    EXPECT_FALSE(db->GetLanguages(0).empty());
    Table lists = Rows(*db, db->QueryVocabularyLists(LIST_QUERY_ALL, L""));
    EXPECT_LT(disk.BytesRead() - before, 128 * 1024);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][4], L"30000");
}

TEST_F(DataBaseTest, TheLogShrinksBackAfterALargeWrite)
{
    PronunciationRecord sound;
    sound.ownerId = 3;
    sound.sound.assign(6 * 1024 * 1024, 0x33);
    ASSERT_EQ(db->SavePronunciation(sound, nullptr), DATABASE_OK);
    ASSERT_GT(FileSize(kvxtest::Narrow(path) + "-wal"), 6 * 1024 * 1024);
    // The commit emptied the log into the file; the next write starts the
    // log again and cuts it.
    WordKeyRecord word = EnglishWord(L"small");
    ASSERT_EQ(db->AddWord(word), DATABASE_OK);
    EXPECT_LE(FileSize(kvxtest::Narrow(path) + "-wal"), 1024 * 1024);
}

namespace {

mode_t Mode(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(DataBaseTest, AFileThatCannotBeWrittenIsRefusedAsReadOnlyAndLeavesNoLogFiles)
{
    db.reset();
    std::string file = kvxtest::Narrow(path);
    ASSERT_EQ(RawValue(file, "PRAGMA journal_mode"), "wal");
    ASSERT_FALSE(std::filesystem::exists(file + "-shm"));
    std::string before = kvxtest::TempFolder::ReadFile(file);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    {
        kvxtest::OtherFileUser user(folder.Path());
        CSqliteDataBase readOnly(nullptr, nullptr);
        EXPECT_EQ(readOnly.Open({1, 0}, path.c_str()), DATABASE_READ_ONLY);
        EXPECT_EQ(readOnly.IsDictionaryOpen(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(file), before);

    // A folder that cannot be written takes no log files either.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    {
        kvxtest::OtherFileUser user(folder.Path());
        CSqliteDataBase readOnly(nullptr, nullptr);
        EXPECT_EQ(readOnly.Open({1, 0}, path.c_str()), DATABASE_READ_ONLY);
        EXPECT_EQ(readOnly.Open({1, 0}, folder.WSub("new.pkv").c_str()), DATABASE_READ_ONLY);
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Sub("new.pkv")));
}

TEST_F(DataBaseTest, LogFilesLeftWithoutWriteAccessDoNotBlockALaterStart)
{
    WordKeyRecord kept = EnglishWord(L"kept");
    ASSERT_EQ(db->AddWord(kept), DATABASE_OK);
    db.reset();
    std::string file = kvxtest::Narrow(path);
    // What a read-only session of an earlier version left behind: the
    // shared-memory file with the read-only mode of the data file then.
    folder.WriteFile("Quenzel.pkv-shm", std::string(32768, '\0'));
    ASSERT_EQ(chmod((file + "-shm").c_str(), 0444), 0);
    {
        kvxtest::OtherFileUser user(folder.Path());
        CSqliteDataBase writer(nullptr, nullptr);
        ASSERT_EQ(writer.Open({1, 0}, path.c_str()), DATABASE_OK);
        EXPECT_TRUE(Stored(writer, L"kept"));
        WordKeyRecord word = EnglishWord(L"saved");
        EXPECT_EQ(Outcome([&] { return writer.AddWord(word); }), DATABASE_OK);
    }
    EXPECT_TRUE(!std::filesystem::exists(file + "-shm") || (Mode(file + "-shm") & 0200));
    Reopen();
    EXPECT_TRUE(Stored(*db, L"saved"));
}

TEST(DataBaseOpen, RefusesADataFileWhoseTablesColumnsOrIndexesWereDropped)
{
    kvxtest::TempFolder folder;
    {
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, folder.WSub("good.pkv").c_str()), DATABASE_OK);
    }
    std::string good = kvxtest::TempFolder::ReadFile(folder.Sub("good.pkv"));
    ASSERT_FALSE(good.empty());
    const char* damages[] = {
        "DROP TABLE history",
        "DROP TABLE list_entry; DROP TABLE vocab_list",
        "DROP INDEX word_language_fold",
        "ALTER TABLE meaning DROP COLUMN type_id",
        "ALTER TABLE vocab_list RENAME TO lists",
    };
    for (const char* damage : damages) {
        folder.WriteFile("damaged.pkv", good);
        std::string file = folder.Sub("damaged.pkv");
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, damage, nullptr, nullptr, nullptr), SQLITE_OK) << damage << sqlite3_errmsg(raw);
        sqlite3_close(raw);
        std::string before = kvxtest::TempFolder::ReadFile(file);
        CSqliteDataBase db(nullptr, nullptr);
        EXPECT_EQ(db.Open({1, 0}, folder.WSub("damaged.pkv").c_str()), DATABASE_NOT_A_DATABASE) << damage;
        EXPECT_EQ(db.IsDictionaryOpen(), 0) << damage;
        EXPECT_EQ(kvxtest::TempFolder::ReadFile(file), before) << damage;
    }
}
