// The write-ahead log found beside a data file at the start: the file's own
// log (a session that crashed or was killed) goes into the file; a log that
// is not the file's own (another data file's, a plain SQLite database's, a
// later session's beside a restored backup) is never applied, but kept
// under a name of its own; a file that Open refuses stays as it was, and so
// does the log beside it.

#include <signal.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "DataBaseFixture.h"
#include "SqliteDataBase.h"
#include "testing/OtherFileUser.h"

using namespace dbtest;

namespace {

// Stores lists "<prefix> 1" ... each of words pairs, as the list editor
// saves them; false when a write failed.
bool WriteLists(CAbstractDataBase& db, const std::wstring& prefix, int lists, int words)
{
    for (int l = 1; l <= lists; ++l) {
        VocabularyListRecord list;
        const std::wstring name = prefix + L" " + std::to_wstring(l);
        list.name = name.c_str();
        list.fromLanguage = kEnglish;
        list.toLanguage = kGerman;
        if (db.Transaction(TRANSACTION_BEGIN) != DATABASE_OK || db.CreateVocabularyList(list) <= 0)
            return false;
        for (int w = 0; w < words; ++w) {
            const std::wstring text = name + L" word " + std::to_wstring(w);
            WordKeyRecord word;
            word.text = text.c_str();
            word.language = kEnglish;
            MeaningRecord meaning;
            meaning.text = (text + L" Wort").c_str();
            meaning.language = kGerman;
            if (db.AddMeaning(word, meaning, 0) != DATABASE_OK)
                return false;
            WordLinkRecord link;
            link.listId = list.id;
            link.wordId = word.id;
            link.meaningId = meaning.id;
            if (db.AddListEntry(link, 0) != DATABASE_OK)
                return false;
        }
        if (db.Transaction(TRANSACTION_COMMIT) != DATABASE_OK)
            return false;
    }
    return true;
}

// A data file with the lists, written by a session that closed it.
void WriteClosedFile(const std::wstring& path, const std::wstring& prefix, int lists, int words)
{
    CSqliteDataBase db(nullptr, nullptr);
    ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
    ASSERT_TRUE(WriteLists(db, prefix, lists, words));
}

// What a session that stored the lists and then ended without its close
// (a crash, a kill) leaves beside the file: a child stores them and ends
// at once.
void WriteAndCrash(const std::wstring& path, const std::wstring& prefix, int lists, int words)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* db = new CSqliteDataBase(nullptr, nullptr);
        _exit(db->Open({1, 0}, path.c_str()) == DATABASE_OK && WriteLists(*db, prefix, lists, words) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A session of ours that stores the lists and, once every write was
// acknowledged, is killed (SIGKILL) before it closes anything. first (may
// be empty) runs in the child before the session.
void WriteAndKill(const std::wstring& path, const std::wstring& prefix, int lists, int words,
                  const std::function<void()>& first = {})
{
    int channel[2] = {-1, -1};
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        if (first)
            first();
        auto* db = new CSqliteDataBase(nullptr, nullptr);
        const bool written = db->Open({1, 0}, path.c_str()) == DATABASE_OK && WriteLists(*db, prefix, lists, words);
        if (write(channel[1], written ? "w" : "f", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(channel[1]);
    char acknowledged = 0;
    const bool told = read(channel[0], &acknowledged, 1) == 1;
    close(channel[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(told && acknowledged == 'w') << "the session's writes failed";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// How many lists named prefix... the data file alone holds (a copy of it
// without the log beside it).
std::string ListsInFileAlone(const std::string& file, const std::string& prefix)
{
    kvxtest::TempFolder elsewhere;
    elsewhere.WriteFile("alone.pkv", kvxtest::TempFolder::ReadFile(file));
    return RawValue(elsewhere.Sub("alone.pkv"),
                    ("SELECT count(*) FROM vocab_list WHERE name LIKE '" + prefix + " %'").c_str());
}

// A child process that runs first, waits while the test looks at the files,
// then runs then and ends without closing anything (as a crash would); the
// child's status is whether both returned true.
class PausedChild {
public:
    PausedChild(const std::function<bool()>& first, const std::function<bool()>& then)
    {
        if (pipe(m_paused) != 0 || pipe(m_goOn) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            char go = 0;
            const bool ok = first() && write(m_paused[1], "p", 1) == 1 && read(m_goOn[0], &go, 1) == 1 && then();
            _exit(ok ? 0 : 1);
        }
    }
    ~PausedChild()
    {
        for (int fd : {m_paused[0], m_paused[1], m_goOn[0], m_goOn[1]})
            if (fd >= 0)
                close(fd);
    }

    // Waits until first has run in the child; false when it failed.
    bool Paused()
    {
        char signal = 0;
        return m_child > 0 && read(m_paused[0], &signal, 1) == 1;
    }
    // Lets the child go on and waits for its end; true when both parts did.
    bool Finish()
    {
        int status = 0;
        return write(m_goOn[1], "g", 1) == 1 && waitpid(m_child, &status, 0) == m_child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    // Kills the child (SIGKILL) where it waits; true when it ended so.
    bool Kill()
    {
        int status = 0;
        return kill(m_child, SIGKILL) == 0 && waitpid(m_child, &status, 0) == m_child && WIFSIGNALED(status) &&
               WTERMSIG(status) == SIGKILL;
    }

private:
    int m_paused[2] = {-1, -1};
    int m_goOn[2] = {-1, -1};
    pid_t m_child = -1;
};

// The log a plain SQLite database (not a data file) leaves at file + "-wal".
void WritePlainSqliteLog(const std::string& file)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "CREATE TABLE vocab_list (id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO vocab_list (name) VALUES ('not a word list')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(raw);
    ASSERT_GT(std::filesystem::file_size(file + "-wal"), 4096u);
}

// The lists of the file as "name (count)", sorted, and how many of the
// searched words it knows.
std::vector<std::wstring> Lists(CAbstractDataBase& db)
{
    std::vector<std::wstring> lists;
    for (const auto& row : Rows(db, db.QueryVocabularyLists(LIST_QUERY_ALL, L"")))
        lists.push_back(row.at(1) + L" (" + row.at(4) + L")");
    std::sort(lists.begin(), lists.end());
    return lists;
}

std::vector<std::wstring> ExpectedLists(const std::wstring& prefix, int lists, int words)
{
    std::vector<std::wstring> expected;
    for (int l = 1; l <= lists; ++l)
        expected.push_back(prefix + L" " + std::to_wstring(l) + L" (" + std::to_wstring(words) + L")");
    std::sort(expected.begin(), expected.end());
    return expected;
}

// The names in the folder besides the data file and its own companions.
std::vector<std::string> OtherFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("Quenzel.pkv", 0) != 0 || name == "Quenzel.pkv" || name == "Quenzel.pkv-wal" ||
            name == "Quenzel.pkv-shm" || name == "Quenzel.pkv-session")
            continue;
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> OtherFiles(const kvxtest::TempFolder& folder)
{
    return OtherFiles(folder.Path());
}

std::vector<std::wstring> Joined(std::vector<std::wstring> lists, const std::vector<std::wstring>& more)
{
    lists.insert(lists.end(), more.begin(), more.end());
    std::sort(lists.begin(), lists.end());
    return lists;
}

} // namespace

TEST(DataBaseLeftLog, ALogThatIsNotTheFilesOwnIsKeptAsideAndNeverApplied)
{
    struct Case {
        const char* name;
        // Puts the stray log at file + "-wal" (folder: the test's folder).
        std::function<void(const kvxtest::TempFolder& folder, const std::string& file)> stray;
    } cases[] = {
        {"another data file's log",
         [](const kvxtest::TempFolder& folder, const std::string& file) {
             WriteAndCrash(folder.WSub("other.pkv"), L"Other", 7, 20);
             std::filesystem::copy_file(folder.Sub("other.pkv-wal"), file + "-wal");
         }},
        {"another data file's log with its companions",
         [](const kvxtest::TempFolder& folder, const std::string& file) {
             WriteAndCrash(folder.WSub("other.pkv"), L"Other", 7, 20);
             for (const char* suffix : {"-wal", "-shm", "-session"})
                 if (std::filesystem::exists(folder.Sub("other.pkv") + suffix))
                     std::filesystem::copy_file(folder.Sub("other.pkv") + suffix, file + suffix);
         }},
        {"a plain SQLite database's log",
         [](const kvxtest::TempFolder& folder, const std::string& file) {
             WritePlainSqliteLog(folder.Sub("plain.db"));
             std::filesystem::copy_file(folder.Sub("plain.db-wal"), file + "-wal");
         }},
        // A data file restored from a backup where a later session of the
        // same file crashed: that session's log belongs to the later file.
        {"the log of a later session beside a restored backup",
         [](const kvxtest::TempFolder& folder, const std::string& file) {
             const std::string backup = kvxtest::TempFolder::ReadFile(file);
             WriteAndCrash(kvxtest::Widen(file), L"Later", 3, 20);
             ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
             folder.WriteFile("Quenzel.pkv", backup);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvxtest::TempFolder folder;
        const std::wstring path = folder.WSub("Quenzel.pkv");
        const std::string file = folder.Sub("Quenzel.pkv");
        WriteClosedFile(path, L"Mine", 10, 20);
        ASSERT_FALSE(std::filesystem::exists(file + "-wal"));
        c.stray(folder, file);
        const std::string strayLog = kvxtest::TempFolder::ReadFile(file + "-wal");
        ASSERT_GT(strayLog.size(), 4096u);

        {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
            EXPECT_EQ(Lists(db), ExpectedLists(L"Mine", 10, 20));
            db.SetLanguagePair({kEnglish, kGerman});
            size_t words = 0;
            for (int l = 1; l <= 10; ++l)
                words += Rows(db, db.Search((L"Mine " + std::to_wstring(l) + L" word ").c_str(),
                                            SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0))
                             .size();
            EXPECT_EQ(words, 200u);
            // The log was kept whole under a name of its own, in the folder.
            const std::string kept = kvxtest::Narrow(Text(db.GetStrayLogPath()));
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(std::filesystem::path(kept).parent_path(), std::filesystem::path(folder.Path()));
            EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kept) == strayLog) << "the kept log differs";
            EXPECT_EQ(db.IsStrayLogForeign(), 1);
            EXPECT_EQ(OtherFiles(folder), std::vector<std::string>{std::filesystem::path(kept).filename().string()});
            // Writes go on into the file.
            EXPECT_TRUE(WriteLists(db, L"New", 1, 3));
        }
        EXPECT_EQ(RawValue(file, "PRAGMA integrity_check"), "ok");
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
        std::vector<std::wstring> expected = ExpectedLists(L"Mine", 10, 20);
        expected.push_back(L"New 1 (3)");
        EXPECT_EQ(Lists(db), expected);
    }
}

// Beside a missing or empty data file (made fresh then) a log cannot be
// the file's own; it is kept aside, not deleted.
TEST(DataBaseLeftLog, ALogBesideAMissingOrEmptyDataFileIsKeptAside)
{
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        kvxtest::TempFolder folder;
        const std::string file = folder.Sub("Quenzel.pkv");
        WritePlainSqliteLog(folder.Sub("plain.db"));
        std::filesystem::copy_file(folder.Sub("plain.db-wal"), file + "-wal");
        if (empty)
            folder.WriteFile("Quenzel.pkv", "");
        const std::string strayLog = kvxtest::TempFolder::ReadFile(file + "-wal");
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, folder.WSub("Quenzel.pkv").c_str()), DATABASE_OK);
        EXPECT_FALSE(db.GetLanguages(0).empty());
        const std::string kept = kvxtest::Narrow(Text(db.GetStrayLogPath()));
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kept) == strayLog) << "the kept log differs";
    }
}

// The usual crash: whatever a session stored before it ended without its
// close is in the file at the next start, from the first session of a
// fresh file on and after a start that found a log.
TEST(DataBaseLeftLog, TheFilesOwnLogGoesIntoTheFile)
{
    kvxtest::TempFolder folder;
    const std::wstring path = folder.WSub("Quenzel.pkv");
    const std::string file = folder.Sub("Quenzel.pkv");
    std::vector<std::wstring> expected;
    struct Round {
        const wchar_t* prefix;
        bool closed; // the session closed the file
    } rounds[] = {{L"First", false}, {L"Second", false}, {L"Third", true}, {L"Fourth", false}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(kvxtest::Narrow(round.prefix));
        if (round.closed) {
            WriteClosedFile(path, round.prefix, 2, 10);
        } else {
            WriteAndCrash(path, round.prefix, 2, 10);
            ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
        }
        for (const std::wstring& list : ExpectedLists(round.prefix, 2, 10))
            expected.push_back(list);
        std::sort(expected.begin(), expected.end());
        {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
            EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
            EXPECT_EQ(Lists(db), expected);
            EXPECT_TRUE(OtherFiles(folder).empty());
        }
        // The close emptied the log into the file and removed it, and the
        // companion with it.
        for (const char* suffix : {"-wal", "-shm", "-session"})
            EXPECT_FALSE(std::filesystem::exists(file + suffix)) << suffix;
    }
}

// A log that another program is writing now (it has the file open, and it
// keeps no companion of ours) is the file's state as it is: it is neither
// moved nor lost.
TEST(DataBaseLeftLog, TheLogOfAProgramThatHasTheFileOpenStays)
{
    kvxtest::TempFolder folder;
    const std::wstring path = folder.WSub("Quenzel.pkv");
    const std::string file = folder.Sub("Quenzel.pkv");
    WriteClosedFile(path, L"Mine", 2, 5);
    sqlite3* raw = nullptr;
    PausedChild other(
        [&] {
            return sqlite3_open(file.c_str(), &raw) == SQLITE_OK &&
                   sqlite3_exec(raw,
                                "PRAGMA wal_autocheckpoint = 0; CREATE TABLE other_program (x);"
                                "INSERT INTO other_program VALUES (42)",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
        },
        [&] { return sqlite3_close(raw) == SQLITE_OK; });
    ASSERT_TRUE(other.Paused());
    ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
    {
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
        EXPECT_EQ(Lists(db), ExpectedLists(L"Mine", 2, 5));
        EXPECT_TRUE(OtherFiles(folder).empty());
    }
    ASSERT_TRUE(other.Finish());
    sqlite3* check = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &check), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(check, "SELECT x FROM other_program", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 42);
    sqlite3_finalize(statement);
    sqlite3_close(check);
}

// A copy of the file taken while a session ran holds that session's mark,
// yet the log the session left when it crashed continues the file as it
// was later: emptied into the copy it gives a damaged file. Restored from
// such a backup, the copy opens alone with everything it held, and the log
// is kept aside whole, as a stray log is.
TEST(DataBaseLeftLog, ABackupTakenDuringASessionOpensAloneBesideThatSessionsLog)
{
    kvxtest::TempFolder folder;
    const std::wstring path = folder.WSub("Quenzel.pkv");
    const std::string file = folder.Sub("Quenzel.pkv");
    WriteClosedFile(path, L"Mine", 10, 20);
    // The session stores a list, waits while the backup is copied, then
    // stores many more (the log is emptied into the file and begun anew
    // meanwhile) and ends without its close.
    CSqliteDataBase* session = nullptr;
    PausedChild crash(
        [&] {
            session = new CSqliteDataBase(nullptr, nullptr);
            return session->Open({1, 0}, path.c_str()) == DATABASE_OK && WriteLists(*session, L"Before", 1, 20);
        },
        [&] { return WriteLists(*session, L"After", 120, 20); });
    ASSERT_TRUE(crash.Paused());
    const std::string backup = kvxtest::TempFolder::ReadFile(file);
    ASSERT_TRUE(crash.Finish());
    ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
    const std::string crashLog = kvxtest::TempFolder::ReadFile(file + "-wal");
    folder.WriteFile("Quenzel.pkv", backup);
    std::filesystem::remove(file + "-shm");

    {
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        std::vector<std::wstring> lists = Lists(db);
        for (const std::wstring& mine : ExpectedLists(L"Mine", 10, 20))
            EXPECT_NE(std::find(lists.begin(), lists.end(), mine), lists.end()) << kvxtest::Narrow(mine);
        const std::string kept = kvxtest::Narrow(Text(db.GetStrayLogPath()));
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kept) == crashLog) << "the kept log differs";
        EXPECT_EQ(db.IsStrayLogForeign(), 1);
        EXPECT_TRUE(WriteLists(db, L"New", 1, 3));
    }
    EXPECT_EQ(RawValue(file, "PRAGMA integrity_check"), "ok");
}

// A copy of the file taken while a session ran, before the session's log
// began anew, is the very state that log continues: restored beside the
// log of the session's crash it gets everything the session stored.
TEST(DataBaseLeftLog, ABackupTakenBeforeTheSessionsLogBeganAnewGetsThatLog)
{
    kvxtest::TempFolder folder;
    const std::wstring path = folder.WSub("Quenzel.pkv");
    const std::string file = folder.Sub("Quenzel.pkv");
    WriteClosedFile(path, L"Mine", 3, 10);
    CSqliteDataBase* session = nullptr;
    PausedChild crash(
        [&] {
            session = new CSqliteDataBase(nullptr, nullptr);
            return session->Open({1, 0}, path.c_str()) == DATABASE_OK && WriteLists(*session, L"Before", 1, 20);
        },
        [&] { return WriteLists(*session, L"After", 2, 20); });
    ASSERT_TRUE(crash.Paused());
    const std::string backup = kvxtest::TempFolder::ReadFile(file);
    ASSERT_TRUE(crash.Finish());
    ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
    folder.WriteFile("Quenzel.pkv", backup);
    std::filesystem::remove(file + "-shm");

    CSqliteDataBase db(nullptr, nullptr);
    ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
    EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
    EXPECT_EQ(Lists(db), Joined(Joined(ExpectedLists(L"Mine", 3, 10), ExpectedLists(L"Before", 1, 20)),
                                ExpectedLists(L"After", 2, 20)));
}

// A file that Open refuses (here damaged inside, which the start finds
// because a log was left) stays byte for byte as it was, and so does the
// log beside it, its own or not.
TEST(DataBaseLeftLog, ARefusedFileAndTheLogBesideItStayAsTheyWere)
{
    kvxtest::TempFolder folder;
    const std::wstring path = folder.WSub("Quenzel.pkv");
    const std::string file = folder.Sub("Quenzel.pkv");
    {
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        ASSERT_EQ(db.Transaction(TRANSACTION_BEGIN), DATABASE_OK);
        for (int i = 0; i < 2000; ++i) {
            WordKeyRecord word;
            word.text = (L"word" + std::to_wstring(i) + std::wstring(200, L'x')).c_str();
            word.language = kEnglish;
            ASSERT_EQ(db.AddWord(word), DATABASE_OK);
        }
        ASSERT_EQ(db.Transaction(TRANSACTION_COMMIT), DATABASE_OK);
    }
    // A later session that stored a list (no words) and crashed.
    WriteAndCrash(path, L"Later", 1, 0);
    WritePlainSqliteLog(folder.Sub("plain.db"));
    const std::string ownLog = kvxtest::TempFolder::ReadFile(file + "-wal");
    const std::string strayLog = kvxtest::TempFolder::ReadFile(folder.Sub("plain.db-wal"));
    ASSERT_GT(ownLog.size(), 4096u);

    std::string damaged = kvxtest::TempFolder::ReadFile(file);
    ASSERT_GT(damaged.size(), 64u * 4096);
    // A page near the end, among the words or their index.
    const size_t page = (damaged.size() / 4096 - 3) * 4096;
    for (size_t i = page; i < page + 4096; ++i)
        damaged[i] = static_cast<char>(i * 13 + 5);

    for (const std::string* log : {&ownLog, &strayLog}) {
        SCOPED_TRACE(log == &ownLog ? "its own log" : "a stray log");
        folder.WriteFile("Quenzel.pkv", damaged);
        folder.WriteFile("Quenzel.pkv-wal", *log);
        std::filesystem::remove(file + "-shm");
        CSqliteDataBase db(nullptr, nullptr);
        EXPECT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_NOT_A_DATABASE);
        EXPECT_EQ(db.IsDictionaryOpen(), 0);
        EXPECT_TRUE(kvxtest::TempFolder::ReadFile(file) == damaged) << "the data file was changed";
        EXPECT_TRUE(kvxtest::TempFolder::ReadFile(file + "-wal") == *log) << "the log was changed";
        EXPECT_TRUE(OtherFiles(folder).empty());
    }
}

// The log of a session that was killed after its writes were acknowledged
// goes into the file at the next start, whatever became of the companion
// file that an earlier version kept beside the data file (a cleaner, a
// backup restore or a tool that copies only some files): the file and its
// log prove by themselves that the log continues the file.
TEST(DataBaseLeftLog, TheFilesOwnLogGoesIntoTheFileWhateverBecameOfTheCompanion)
{
    struct Case {
        const char* name;
        // The session runs as another user in a shared (sticky) folder,
        // where a companion of the test's user may be neither written nor
        // replaced by it.
        bool unwritable;
        // Runs after the kill.
        std::function<void(const std::string& companion)> after;
    } cases[] = {
        {"deleted", false, [](const std::string& companion) { std::filesystem::remove(companion); }},
        {"emptied", false, [](const std::string& companion) { std::ofstream(companion, std::ios::trunc); }},
        {"damaged", false,
         [](const std::string& companion) {
             std::string bytes = kvxtest::TempFolder::ReadFile(companion);
             if (bytes.size() < 24)
                 bytes = std::string("KVXM\0\0\0\x05", 8) + std::string(16, 'x');
             for (size_t i = 8; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
             std::ofstream(companion, std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"replaced by a folder", false,
         [](const std::string& companion) {
             std::filesystem::remove(companion);
             std::filesystem::create_directories(companion + "/inside");
         }},
        {"unwritable", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvxtest::TempFolder folder;
        const std::wstring path = folder.WSub("Quenzel.pkv");
        const std::string file = folder.Sub("Quenzel.pkv");
        WriteClosedFile(path, L"Mine", 3, 10);
        std::function<void()> inChild;
        if (c.unwritable) {
            folder.WriteFile("Quenzel.pkv-session", std::string("KVXM\0\0\0\x05", 8) + std::string(16, 'x'));
            ASSERT_EQ(chmod((file + "-session").c_str(), 0444), 0);
            ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);
            inChild = [&folder, &file] {
                if (geteuid() != 0)
                    return;
                // The data file and the folder are the other user's, then
                // the folder and the companion go back to the test's.
                new kvxtest::OtherFileUser(folder.Path());
                const uid_t other = static_cast<uid_t>(setfsuid(0));
                setfsgid(0);
                if (chown(folder.Path().c_str(), 0, 0) != 0 || chmod(folder.Path().c_str(), 01777) != 0 ||
                    chown((file + "-session").c_str(), 0, 0) != 0)
                    _exit(2);
                setfsgid(other);
                setfsuid(other);
            };
        }
        WriteAndKill(path, L"Saved", 2, 100, inChild);
        // The saved lists are in the log only.
        ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
        ASSERT_EQ(ListsInFileAlone(file, "Saved"), "0");
        if (c.after)
            c.after(file + "-session");
        std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all);

        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
        EXPECT_EQ(Lists(db), Joined(ExpectedLists(L"Mine", 3, 10), ExpectedLists(L"Saved", 2, 100)));
        EXPECT_TRUE(OtherFiles(folder).empty());
    }
}

// Another program (a database browser, the sqlite3 shell) that wrote to the
// file and holds a read snapshot on its log while the program starts keeps
// the start from emptying the log. The log then holds that program's
// writes and the session's; after the session's crash, or its close while
// that program still held the file, the log is the file's own.
TEST(DataBaseLeftLog, ALogWrittenWhileAnotherProgramReadTheFileGoesIntoTheFile)
{
    struct Case {
        bool killed;      // else the session closed the file
        bool throughLink; // the program opens the file through a symbolic link
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        const bool killed = c.killed;
        SCOPED_TRACE(std::string(killed ? "the session was killed" : "the session closed the file") +
                     (c.throughLink ? ", through a link" : ""));
        kvxtest::TempFolder folder;
        const std::string file = folder.Sub("Quenzel.pkv");
        std::wstring path = folder.WSub("Quenzel.pkv");
        if (c.throughLink) {
            std::filesystem::create_symlink(file, folder.Sub("link.pkv"));
            path = folder.WSub("link.pkv");
        }
        WriteClosedFile(path, L"Mine", 2, 5);
        sqlite3* raw = nullptr;
        PausedChild reader(
            [&] {
                return sqlite3_open(file.c_str(), &raw) == SQLITE_OK &&
                       sqlite3_exec(raw,
                                    "PRAGMA wal_autocheckpoint = 0; CREATE TABLE other_program (x);"
                                    "INSERT INTO other_program VALUES (42);"
                                    "BEGIN; SELECT count(*) FROM vocab_list;",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
            },
            [] { return false; });
        ASSERT_TRUE(reader.Paused());
        ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
        if (killed) {
            WriteAndKill(path, L"Saved", 2, 100);
        } else {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
            ASSERT_TRUE(WriteLists(db, L"Saved", 2, 100));
        }
        ASSERT_TRUE(reader.Kill());
        ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
        ASSERT_EQ(ListsInFileAlone(file, "Saved"), "0");

        {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
            EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
            EXPECT_EQ(Lists(db), Joined(ExpectedLists(L"Mine", 2, 5), ExpectedLists(L"Saved", 2, 100)));
            EXPECT_TRUE(OtherFiles(folder).empty());
        }
        EXPECT_EQ(RawValue(file, "SELECT x FROM other_program"), "42");
    }
}

// SQLite keeps the log beside the file that a symbolic link leads to. The
// log there is judged wherever the file was opened from: its own goes into
// it, another file's is kept aside (beside it) and never applied.
TEST(DataBaseLeftLog, TheLogBesideTheFileThatALinkLeadsToIsJudged)
{
    struct Case {
        const char* name;
        bool own;           // the file's own log, else another data file's
        bool writtenByLink; // (own) the session opened the file through the link
        bool openedByLink;
    } cases[] = {
        {"its own log, written and opened through the link", true, true, true},
        {"its own log, written through the link, opened by its path", true, true, false},
        {"its own log, written by its path, opened through the link", true, false, true},
        {"another file's log, opened through the link", false, false, true},
        {"another file's log, opened by its path", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvxtest::TempFolder folder;
        std::filesystem::create_directories(folder.Sub("real"));
        std::filesystem::create_directories(folder.Sub("data"));
        const std::string file = folder.Sub("real/Quenzel.pkv");
        const std::string link = folder.Sub("data/Quenzel.pkv");
        std::filesystem::create_symlink("../real/Quenzel.pkv", link);
        const std::wstring written = kvxtest::Widen(c.writtenByLink ? link : file);
        const std::wstring opened = kvxtest::Widen(c.openedByLink ? link : file);
        WriteClosedFile(kvxtest::Widen(link), L"Mine", 3, 10);
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        std::string foreignLog;
        if (c.own) {
            WriteAndKill(written, L"Saved", 2, 100);
        } else {
            WriteAndKill(folder.WSub("real/other.pkv"), L"Other", 4, 20);
            std::filesystem::copy_file(folder.Sub("real/other.pkv-wal"), file + "-wal");
            foreignLog = kvxtest::TempFolder::ReadFile(file + "-wal");
        }
        ASSERT_GT(std::filesystem::file_size(file + "-wal"), 0u);
        EXPECT_FALSE(std::filesystem::exists(link + "-wal"));

        {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, opened.c_str()), DATABASE_OK);
            const std::string kept = kvxtest::Narrow(Text(db.GetStrayLogPath()));
            if (c.own) {
                EXPECT_TRUE(kept.empty());
                EXPECT_EQ(Lists(db), Joined(ExpectedLists(L"Mine", 3, 10), ExpectedLists(L"Saved", 2, 100)));
            } else {
                EXPECT_EQ(Lists(db), ExpectedLists(L"Mine", 3, 10));
                ASSERT_FALSE(kept.empty());
                EXPECT_EQ(std::filesystem::path(kept).parent_path(), std::filesystem::path(folder.Sub("real")));
                EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kept) == foreignLog) << "the kept log differs";
                EXPECT_EQ(db.IsStrayLogForeign(), 1);
            }
            EXPECT_TRUE(WriteLists(db, L"New", 1, 3));
        }
        // The lists stay as they were after the close, however the file is
        // opened.
        for (const std::string& again : {link, file}) {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, kvxtest::Widen(again).c_str()), DATABASE_OK);
            EXPECT_TRUE(Text(db.GetStrayLogPath()).empty());
            std::vector<std::wstring> expected = Joined(ExpectedLists(L"Mine", 3, 10), {L"New 1 (3)"});
            if (c.own)
                expected = Joined(expected, ExpectedLists(L"Saved", 2, 100));
            EXPECT_EQ(Lists(db), expected);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(OtherFiles(folder.Sub("data")), std::vector<std::string>{});
    }
}

// A link that leads nowhere it could end, a link to a file still to be made,
// and a link to a file in a folder that cannot be written.
TEST(DataBaseLeftLog, ALinkLoopAFileStillToBeMadeAndAReadOnlyFolderBehindALink)
{
    kvxtest::TempFolder folder;
    std::filesystem::create_directories(folder.Sub("real"));
    std::filesystem::create_symlink("loop-b.pkv", folder.Sub("loop-a.pkv"));
    std::filesystem::create_symlink("loop-a.pkv", folder.Sub("loop-b.pkv"));
    {
        CSqliteDataBase db(nullptr, nullptr);
        EXPECT_EQ(db.Open({1, 0}, folder.WSub("loop-a.pkv").c_str()), DATABASE_STORAGE_FAILED);
    }
    // The file is made where the link leads, with its log files beside it.
    std::filesystem::create_symlink("real/Quenzel.pkv", folder.Sub("Quenzel.pkv"));
    WriteAndKill(folder.WSub("Quenzel.pkv"), L"Saved", 1, 10);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Sub("real/Quenzel.pkv")));
    EXPECT_TRUE(std::filesystem::exists(folder.Sub("real/Quenzel.pkv-wal")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Sub("Quenzel.pkv")));
    {
        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, folder.WSub("Quenzel.pkv").c_str()), DATABASE_OK);
        EXPECT_EQ(Lists(db), ExpectedLists(L"Saved", 1, 10));
    }
    // The folder that holds the file (not the link's) must take the log.
    const std::string before = kvxtest::TempFolder::ReadFile(folder.Sub("real/Quenzel.pkv"));
    ASSERT_EQ(chmod(folder.Sub("real").c_str(), 0555), 0);
    {
        kvxtest::OtherFileUser user(folder.Path());
        CSqliteDataBase db(nullptr, nullptr);
        EXPECT_EQ(db.Open({1, 0}, folder.WSub("Quenzel.pkv").c_str()), DATABASE_READ_ONLY);
    }
    ASSERT_EQ(chmod(folder.Sub("real").c_str(), 0700), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Sub("real/Quenzel.pkv-wal")));
    EXPECT_TRUE(kvxtest::TempFolder::ReadFile(folder.Sub("real/Quenzel.pkv")) == before);
}

// A copy of the file shares its history up to the copy. Once a session
// wrote to the copy, the copy's log does not continue the file (nor the
// file's log the copy), though both hold the same lists up to then.
TEST(DataBaseLeftLog, TheLogOfACopyDoesNotContinueTheFileItWasCopiedFrom)
{
    for (bool fileOpenedSince : {false, true}) {
        SCOPED_TRACE(fileOpenedSince ? "the file was opened after the copy" : "the file is as it was copied");
        kvxtest::TempFolder folder;
        const std::wstring path = folder.WSub("Quenzel.pkv");
        const std::string file = folder.Sub("Quenzel.pkv");
        WriteClosedFile(path, L"Mine", 3, 10);
        std::filesystem::create_directories(folder.Sub("copy"));
        std::filesystem::copy_file(file, folder.Sub("copy/Quenzel.pkv"));
        if (fileOpenedSince) {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        }
        WriteAndKill(folder.WSub("copy/Quenzel.pkv"), L"Copied", 2, 20);
        std::filesystem::copy_file(folder.Sub("copy/Quenzel.pkv-wal"), file + "-wal");
        const std::string copyLog = kvxtest::TempFolder::ReadFile(file + "-wal");

        CSqliteDataBase db(nullptr, nullptr);
        ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
        EXPECT_EQ(Lists(db), ExpectedLists(L"Mine", 3, 10));
        const std::string kept = kvxtest::Narrow(Text(db.GetStrayLogPath()));
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kept) == copyLog) << "the kept log differs";
        EXPECT_EQ(db.IsStrayLogForeign(), 1);
    }
}

// A log in which no transaction of this version wrote: an earlier version
// kept the mark it found in the file in the companion "-session", and its
// log goes into the file while the file still holds that mark. Without the
// companion (and so for a log that only another program wrote in) nothing
// tells whose the log is: it is kept aside, and told as such, not as
// another file's.
TEST(DataBaseLeftLog, ALogOfAnEarlierVersionGoesInByItsCompanionElseItsOwnerIsUnknown)
{
    for (bool companion : {true, false}) {
        SCOPED_TRACE(companion ? "with its companion" : "without a companion");
        kvxtest::TempFolder folder;
        const std::wstring path = folder.WSub("Quenzel.pkv");
        const std::string file = folder.Sub("Quenzel.pkv");
        WriteClosedFile(path, L"Mine", 2, 5);
        // The file as an earlier version's session marked it, and what that
        // session wrote before it ended without its close.
        const std::string mark = "0123456789abcdef";
        RunSql(file, ("UPDATE session_mark SET mark = CAST('" + mark + "' AS BLOB)").c_str());
        const uint32_t page = static_cast<uint32_t>(
            std::stoul(RawValue(file, "SELECT rootpage FROM sqlite_master WHERE name = 'session_mark'")));
        std::string companionBytes("KVXM");
        for (int shift : {24, 16, 8, 0})
            companionBytes.push_back(static_cast<char>(page >> shift & 0xFF));
        companionBytes += mark;
        if (companion)
            folder.WriteFile("Quenzel.pkv-session", companionBytes);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "PRAGMA wal_autocheckpoint = 0; CREATE TABLE earlier_write (x);"
                               "INSERT INTO earlier_write VALUES (7)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(raw);
        const std::string log = kvxtest::TempFolder::ReadFile(file + "-wal");
        ASSERT_GT(log.size(), 4096u);

        {
            CSqliteDataBase db(nullptr, nullptr);
            ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
            EXPECT_EQ(Lists(db), ExpectedLists(L"Mine", 2, 5));
            const std::string kept = kvxtest::Narrow(Text(db.GetStrayLogPath()));
            if (companion) {
                EXPECT_TRUE(kept.empty());
            } else {
                ASSERT_FALSE(kept.empty());
                EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kept) == log) << "the kept log differs";
                EXPECT_EQ(db.IsStrayLogForeign(), 0);
            }
            // The file holds a mark of this version now: the companion names
            // nothing any more.
            EXPECT_FALSE(std::filesystem::exists(file + "-session"));
        }
        EXPECT_EQ(RawValue(file, "SELECT count(*) FROM sqlite_master WHERE name = 'earlier_write'"),
                  companion ? "1" : "0");
    }
}
