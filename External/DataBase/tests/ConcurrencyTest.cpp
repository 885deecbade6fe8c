// Several threads and processes at one data file: no lost writes, no
// half-done writes, and storage failures that reach the caller as thrown
// DATABASE_RESULT codes, also through the loaded library.

#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "DataBaseFixture.h"
#include "SqliteDataBase.h"

using namespace dbtest;

namespace {

using Table = std::vector<std::vector<std::wstring>>;

// The record keeps the pointer it is given, so name must outlive the record's use.
VocabularyListRecord NewList(const wchar_t* name)
{
    VocabularyListRecord list;
    list.name = name;
    list.fromLanguage = kEnglish;
    list.toLanguage = kGerman;
    return list;
}

// Adds one pair to a list as the list editor does; returns the result of
// the entry.
int AddPair(CAbstractDataBase& db, int64_t listId, const std::wstring& word, const std::wstring& meaning)
{
    WordKeyRecord key;
    key.text = word.c_str();
    key.language = kEnglish;
    MeaningRecord mean;
    mean.text = meaning.c_str();
    mean.language = kGerman;
    // With flag 0, AddMeaning stores the word and the meaning and writes their ids back into key
    // and mean; the link below is built from those ids, so a failure returns before any entry is
    // tried.
    int rc = db.AddMeaning(key, mean, 0);
    if (rc != DATABASE_OK)
        return rc;
    WordLinkRecord link;
    link.listId = listId;
    link.wordId = key.id;
    link.meaningId = mean.id;
    return db.AddListEntry(link, 0);
}

}  // namespace

TEST_F(DataBaseTest, EightThreadsAddAndQueryWithoutLoss)
{
    // With kPairs 30, i % 3 == 0 picks i = 0, 3, …, 27, which is 10 shared words; every thread
    // adds all of them, and the search at the end expects exactly 10.
    constexpr int kThreads = 8;
    constexpr int kPairs = 30;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Sized before the threads start so that each thread writes only its own slot and the vector
    // is never reallocated under them.
    std::vector<int64_t> lists(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            VocabularyListRecord list = NewList((L"List " + std::to_wstring(t)).c_str());
            lists[t] = db->CreateVocabularyList(list);
            // Threads 0, 2, 4 and 6 hold a transaction open across all 30 pairs while threads 1,
            // 3, 5 and 7 write pair by pair, so both kinds of writer share the one object.
            bool batched = t % 2 == 0;  // half of them save in one transaction, as the list editor does
            if (batched && db->Transaction(TRANSACTION_BEGIN) != DATABASE_OK)
                ++failures;
            for (int i = 0; i < kPairs; ++i) {
                // Every thread stores the shared words too, so they meet on the same rows.
                std::wstring word = i % 3 == 0 ? L"Shared" + std::to_wstring(i) : L"w" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                // Words such as "w3_4" belong to one thread, while "Shared0" to "Shared27" are
                // written by all eight threads, so those adds race on the same word rows.
                if (AddPair(*db, lists[t], word, L"m" + std::to_wstring(i)) != DATABASE_OK)
                    ++failures;
                // Only a null set counts as a failure here; the rows are not read, and the set is
                // released at once.
                CAbstractRecordSet* found = db->Search(L"shared", SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0);
                if (!found)
                    ++failures;
                db->ReleaseRecordSet(found);
                CQueryOptions options;
                options.AllWords = 1;
                options.ListIds = {lists[t]};
                // After pair i the thread's own list must hold i + 1 entries, even while its
                // transaction is still open.
                CAbstractRecordSet* words = db->QueryWords(options);
                // Its own thread sees every pair it added so far.
                if (!words || words->GetCount() != i + 1)
                    ++failures;
                db->ReleaseRecordSet(words);
            }
            if (batched && db->Transaction(TRANSACTION_COMMIT) != DATABASE_OK)
                ++failures;
        });
    }
    // Every thread is joined before anything is checked; failures is atomic because all eight
    // threads increment it.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(Words(lists[t]).size(), static_cast<size_t>(kPairs)) << t;
    db->SetLanguagePair({kEnglish, kGerman});
    // Each shared word must come back once, not once for each of the eight threads that added it.
    EXPECT_EQ(Rows(*db, db->Search(L"shared", SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0)).size(), 10u);
    // Checked through a separate connection, so this sees only what was committed.
    EXPECT_EQ(RawValue(kvxtest::Narrow(path), "PRAGMA integrity_check"), "ok");
}

TEST_F(DataBaseTest, TransactionLeftOpenByAnEndedThreadIsRolledBack)
{
    // An ASSERT failure inside the lambda ends only the lambda, not the test. The thread begins a
    // transaction and ends without committing it.
    std::thread worker([&] {
        ASSERT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_OK);
        VocabularyListRecord list = NewList(L"Never committed");
        ASSERT_GT(db->CreateVocabularyList(list), 0);
    });
    worker.join();
    // The list made in the ended thread's open transaction is expected to be gone.
    EXPECT_TRUE(Rows(*db, db->QueryVocabularyLists(LIST_QUERY_ALL, L"")).empty());
    // The file is free for the next writer.
    VocabularyListRecord list = NewList(L"Next");
    EXPECT_GT(db->CreateVocabularyList(list), 0);
}

TEST_F(DataBaseTest, WriterThatWaitsTooLongThrowsAndLeavesNothing)
{
    // The timeout setter is static, so it is set before Reopen, and the object opened afterwards
    // runs with a 50 ms wait.
    CSqliteDataBase::SetBusyTimeoutForTests(50);
    Reopen();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(kvxtest::Narrow(path).c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on a second connection and keeps it until the COMMIT
    // below, so every write through db must wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    WordKeyRecord word;
    word.text = L"blocked";
    word.language = kEnglish;
    // AddWord reports the storage failure by throwing a DATABASE_RESULT, not by returning one.
    try {
        db->AddWord(word);
        ADD_FAILURE() << "no throw";
    } catch (DATABASE_RESULT result) {
        EXPECT_EQ(result, DATABASE_STORAGE_FAILED);
    }
    // Transaction returns the same code instead of throwing it.
    EXPECT_EQ(db->Transaction(TRANSACTION_BEGIN), DATABASE_STORAGE_FAILED);
    // Readers go on meanwhile.
    EXPECT_EQ(Rows(*db, db->QueryMeanTypes()).size(), 4u);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Put back because the setting is static and would otherwise carry over into later tests.
    CSqliteDataBase::SetBusyTimeoutForTests(15000);
    // A SEARCH_TEXT_EXISTS set is a single row holding 0 or 1; 0 shows the thrown AddWord stored
    // nothing.
    EXPECT_EQ(Rows(*db, db->Search(L"blocked", SEARCH_TEXT_EXISTS, 0, 0)), (Table{{L"0"}}));
    EXPECT_EQ(db->AddWord(word), DATABASE_OK);
}

TEST(DataBaseCrash, KilledWriterLeavesEveryCommittedRowAndASoundFile)
{
    kvxtest::TempFolder folder;
    std::wstring path = folder.WSub("Quenzel.pkv");
    // The child writes 'c' after each of its 20 committed lists and 'B' once 3000 uncommitted
    // pairs are in; the parent counts these bytes.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // The child opens its own object over the file and does not use the fixture.
        CSqliteDataBase db(nullptr, nullptr);
        if (db.Open({1, 0}, path.c_str()) != DATABASE_OK)
            _exit(3);
        for (int i = 0; i < 20; ++i) {
            VocabularyListRecord list = NewList((L"Committed " + std::to_wstring(i)).c_str());
            if (db.CreateVocabularyList(list) <= 0 || AddPair(db, list.id, L"w" + std::to_wstring(i), L"m") != 0)
                _exit(4);
            if (write(channel[1], "c", 1) != 1)
                _exit(5);
        }
        // A large write that is never committed.
        db.Transaction(TRANSACTION_BEGIN);
        VocabularyListRecord big = NewList(L"Interrupted");
        db.CreateVocabularyList(big);
        // This loop has no exit, so the child ends only through the parent's SIGKILL, in the
        // middle of its open transaction.
        for (int i = 0;; ++i) {
            // A meaning of more than 200 characters makes the uncommitted transaction large.
            AddPair(db, big.id, L"big" + std::to_wstring(i), std::wstring(200, L'x') + std::to_wstring(i));
            if (i == 3000 && write(channel[1], "B", 1) != 1)
                _exit(6);
        }
    }
    close(channel[1]);
    int committed = 0;
    char signal = 0;
    // Reading stops at the first byte other than 'c', or at end of file when the child has closed
    // the pipe by exiting.
    while (read(channel[0], &signal, 1) == 1 && signal == 'c')
        ++committed;
    close(channel[0]);
    // signal is 'B' only if the child reached the uncommitted write; any other value means it
    // exited first.
    ASSERT_EQ(signal, 'B') << "the writer ended early after " << committed << " commits";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(committed, 20);

    std::string file = kvxtest::Narrow(path);
    EXPECT_EQ(RawValue(file, "PRAGMA integrity_check"), "ok");
    CSqliteDataBase db(nullptr, nullptr);
    ASSERT_EQ(db.Open({1, 0}, path.c_str()), DATABASE_OK);
    Table lists = Rows(db, db.QueryVocabularyLists(LIST_QUERY_ALL, L""));
    ASSERT_EQ(lists.size(), 20u);
    // Column 4 of each list row is expected to read 1, matching the single pair committed with
    // that list.
    for (const auto& row : lists)
        EXPECT_EQ(row[4], L"1") << kvxtest::Narrow(row[1]);
    db.SetLanguagePair({kEnglish, kGerman});
    // None of the words added in the killed transaction may be found.
    EXPECT_TRUE(Rows(db, db.Search(L"big", SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0)).empty());
}

TEST(DataBaseLibrary, ExportsWorkAndStorageFailuresCrossTheLibraryAsThrownResults)
{
    // RTLD_NOW resolves every symbol at load time; RTLD_LOCAL keeps the library's symbols away
    // from libraries loaded later.
    void* library = dlopen(KVX_DATABASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateDataBaseFunction>(dlsym(library, "CreateDataBase"));
    auto destroy = reinterpret_cast<DeleteDataBaseFunction>(dlsym(library, "DeleteDataBase"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);

    kvxtest::TempFolder folder;
    std::wstring path = folder.WSub("Quenzel.pkv");
    {
        // Objects are made and freed only through the library's own CreateDataBase and
        // DeleteDataBase.
        CAbstractDataBase* db = create(nullptr, nullptr, 0);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
        PronunciationRecord sound;
        sound.ownerId = 1;
        sound.sound = {1, 2, 3};
        // Owner 1 is committed before the fork; it must still be there after the child's failed
        // write.
        EXPECT_EQ(db->SavePronunciation(sound, nullptr), DATABASE_OK);
        destroy(db);
    }

    // A child whose files may not grow: the large write fails on the disk.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CAbstractDataBase* db = create(nullptr, nullptr, 0);
        if (!db || db->Open({1, 0}, path.c_str()) != DATABASE_OK)
            _exit(3);
        // The limit is the larger of the data file and its -wal file plus 64 KiB; for example,
        // with 40 KiB files the limit is 104 KiB, far below the 8 MiB sound.
        struct stat info {};
        stat(kvxtest::Narrow(path).c_str(), &info);
        std::string wal = kvxtest::Narrow(path) + "-wal";
        struct stat walInfo {};
        stat(wal.c_str(), &walInfo);
        // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing
        // the process, so the failure has to travel back through the library.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::max(info.st_size, walInfo.st_size) + 65536);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(4);
        PronunciationRecord sound;
        sound.ownerId = 2;
        sound.sound.assign(8 * 1024 * 1024, 0x5A);
        // Exit code 0 means the expected thrown code, 2 means another thrown code, and 1 means
        // nothing was thrown.
        int code = 1;
        try {
            db->SavePronunciation(sound, nullptr);
        } catch (DATABASE_RESULT result) {
            code = result == DATABASE_STORAGE_FAILED ? 0 : 2;
        }
        // _exit skips atexit handlers and static destructors, so the forked copy of the test
        // runner does not run them a second time.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    CAbstractDataBase* db = create(nullptr, nullptr, 0);
    ASSERT_EQ(db->Open({1, 0}, path.c_str()), DATABASE_OK);
    // Owner 1 is still there and owner 2 was never stored.
    EXPECT_EQ(Rows(*db, db->QueryPronunciations(1, 0)).size(), 1u);
    EXPECT_TRUE(Rows(*db, db->QueryPronunciations(2, 0)).empty());
    destroy(db);
    EXPECT_EQ(RawValue(kvxtest::Narrow(path), "PRAGMA integrity_check"), "ok");
    dlclose(library);
}
