/*
 * Tests how the application object starts and ends: loading the database library, opening or
 * refusing the data file, and handling a stray write-ahead log beside it. It also covers reading
 * plugin settings, caching flag images, and storing settings when a second signal ends the
 * process. A handler installed in SetUp catches message boxes, records their text, caption and
 * flags, and answers IDOK, so no test blocks on a dialog and each can check exactly which messages
 * appeared. Several tests prepare the data folder with direct SQLite calls before a start, then
 * check the files and the registry after ExitInstance.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Pendrel/App/KVXEndSignals.h"
#include "Pendrel/App/WorkerThread.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXProgramEnd.h"
#include "Quenzel/App/QuenzelApp.h"
#include "testing/OtherFileUser.h"
#include "testing/TempFolder.h"
#include "utility/Posix/BasicRegistry.h"

namespace {

// Encodes a width by height image filled with one color as PNG bytes, the form the flag pictures
// take in language records.
std::vector<BYTE> Png(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

class QuenzelAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.RedirectHome();
        // Replaces real message boxes for the test's duration; every call is recorded in the three
        // parallel vectors and answered with IDOK.
        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString& text, const CBasicString& caption, UINT flags) {
            m_boxes.push_back(text);
            m_captions.push_back(caption);
            m_flags.push_back(flags);
            return IDOK;
        });
    }
    // Passing an empty handler removes the recording one, so it cannot outlive the fixture whose
    // vectors it writes.
    void TearDown() override { KVXSetMessageBoxHandler({}); }

    kvxtest::TempFolder m_home;
    kvxtest::TempFolder m_data;
    std::vector<CBasicString> m_boxes, m_captions;
    std::vector<UINT> m_flags;
};

} // namespace

TEST_F(QuenzelAppTest, AMissingDatabaseLibraryIsReportedAndEndsTheStartWithoutWritingSettings) {
    {
        CQuenzelApp app;
        app.SetDataBaseLibrary(L"/no/such/folder/libDataBase.so");
        app.SetDataFolder(m_data.WPath().c_str());
        // The library path does not exist, so loading fails before any data file is opened, and no
        // database object is set.
        EXPECT_FALSE(app.LoadDatabase());
        EXPECT_EQ(app.GetDataBase(), nullptr);
        app.ExitInstance();
    }
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::wstring text(m_boxes[0].GetString());
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the expected text while the system's wording after it may vary.
    EXPECT_EQ(text.rfind(L"Database DLL cannot be initialized. System error (126) ", 0), 0u) << text;
    EXPECT_STREQ(m_captions[0].GetString(), L"Quenzel");
    EXPECT_EQ(m_flags[0], 0x50010u);
    // The exit after the failed start left the stored settings alone.
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    // The default 12345 comes back only if no KnownColor value was ever written.
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"KnownColor", 12345), 12345u);
    EXPECT_FALSE(std::filesystem::exists(m_data.Sub("Quenzel.pkv")));
}

TEST_F(QuenzelAppTest, AStartOpensAFreshDataFileAndTheExitSavesTheSettings) {
    {
        CQuenzelApp app;
        // The global points at app only while it lives; it is reset right after ExitInstance.
        QuenzelSetApp(&app);
        app.SetDataBaseLibrary(L"DataBase.dll");
        app.SetDataFolder(m_data.WPath().c_str());
        ASSERT_TRUE(app.LoadDatabase());
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_TRUE(std::filesystem::exists(m_data.Sub("Quenzel.pkv")));
        ASSERT_NE(app.GetDataBase(), nullptr);
        EXPECT_FALSE(app.GetDataBase()->GetLanguages(0).empty());
        app.GetOptions().SetKnownColor(0x123456);
        app.ExitInstance();
        QuenzelSetApp(nullptr);
    }
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"KnownColor", 0), 0x123456u);
    // The default 99 is not returned, so the exit also stored the quiz window's position, with a
    // bottom of 0.
    EXPECT_EQ(registry.GetDWORD(L"WindowsPos\\Quiz", L"Bottom", 99), 0u);
}

// A log beside the data file that is not its own (here a plain SQLite
// database's) is never applied: the start goes on with the data file as it
// was, and a warning names the copy the log was kept in.
TEST_F(QuenzelAppTest, ALogThatIsNotTheDataFilesOwnIsKeptAsideAndTheUserIsToldWhere) {
    const std::string file = m_data.Sub("Quenzel.pkv");
    {
        CQuenzelApp app;
        app.SetDataBaseLibrary(L"DataBase.dll");
        app.SetDataFolder(m_data.WPath().c_str());
        // A first start creates the data file and closes it normally, so no log of its own lies
        // beside it.
        ASSERT_TRUE(app.LoadDatabase());
        app.ExitInstance();
    }
    const std::string plain = m_data.Sub("plain.db");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(plain.c_str(), &raw), SQLITE_OK);
    // The plain database gets a table and one row, written into its log.
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode = WAL; CREATE TABLE language (id, name); "
                           "INSERT INTO language VALUES (1, 'not a language')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // With checkpointing on close turned off, closing leaves the -wal file in place instead of
    // folding it into plain.db and deleting it.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(raw);
    // The other database's log is put where the data file's own log would be.
    std::filesystem::copy_file(plain + "-wal", file + "-wal");
    const std::string strayLog = kvxtest::TempFolder::ReadFile(file + "-wal");
    ASSERT_FALSE(strayLog.empty());

    CQuenzelApp app;
    app.SetDataBaseLibrary(L"DataBase.dll");
    app.SetDataFolder(m_data.WPath().c_str());
    ASSERT_TRUE(app.LoadDatabase());
    // More than 30 languages shows the data file was read as it was, not with the stray log's
    // single row applied.
    EXPECT_GT(app.GetDataBase()->GetLanguages(0).size(), 30u);
    const std::wstring kept(app.GetDataBase()->GetStrayLogPath().GetString());
    ASSERT_FALSE(kept.empty());
    // The copy the log was kept in holds the stray log byte for byte.
    EXPECT_TRUE(kvxtest::TempFolder::ReadFile(kvxtest::Narrow(kept)) == strayLog);
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::wstring text(m_boxes[0].GetString());
    EXPECT_NE(text.find(L"\"" + kvxtest::Widen(file) + L"\""), std::wstring::npos) << kvxtest::Narrow(text);
    EXPECT_NE(text.find(L"kept as \"" + kept + L"\""), std::wstring::npos) << kvxtest::Narrow(text);
    EXPECT_EQ(m_flags[0], 0x50030u);
    // The start goes on after the warning, so the settings are loaded.
    EXPECT_TRUE(app.IsSettingsLoaded());
    app.ExitInstance();
}

// A log that only another program wrote in (here a program that changed
// the data file and ended without its close) proves nothing about whose it
// is: it is kept aside unapplied too, and the warning says that Quenzel
// could not tell, not that it belongs to another file.
TEST_F(QuenzelAppTest, ALogWhoseOwnerCannotBeToldIsKeptAsideAndTheUserIsToldSo) {
    const std::string file = m_data.Sub("Quenzel.pkv");
    {
        CQuenzelApp app;
        app.SetDataBaseLibrary(L"DataBase.dll");
        app.SetDataFolder(m_data.WPath().c_str());
        ASSERT_TRUE(app.LoadDatabase());
        app.ExitInstance();
    }
    sqlite3* raw = nullptr;
    // Another program opens the data file itself and writes through its own connection.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE other_program (x); INSERT INTO other_program VALUES (1)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(raw);
    // The new table lies only in the log left beside the file, and nothing in that log ties it to
    // this program or to another file.
    ASSERT_TRUE(std::filesystem::exists(file + "-wal"));

    CQuenzelApp app;
    app.SetDataBaseLibrary(L"DataBase.dll");
    app.SetDataFolder(m_data.WPath().c_str());
    ASSERT_TRUE(app.LoadDatabase());
    const std::wstring kept(app.GetDataBase()->GetStrayLogPath().GetString());
    ASSERT_FALSE(kept.empty());
    // The log is kept aside but not called foreign, since its owner could not be told.
    EXPECT_EQ(app.GetDataBase()->IsStrayLogForeign(), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::wstring text(m_boxes[0].GetString());
    EXPECT_NE(text.find(L"could not tell whether it belongs"), std::wstring::npos) << kvxtest::Narrow(text);
    EXPECT_EQ(text.find(L"does not belong"), std::wstring::npos) << kvxtest::Narrow(text);
    EXPECT_NE(text.find(L"kept as \"" + kept + L"\""), std::wstring::npos) << kvxtest::Narrow(text);
    app.ExitInstance();
}

TEST_F(QuenzelAppTest, PluginsWithoutAStoredValueAreDisabled) {
    // The folder holds two plugin_ files and one other. The registry stores a value for
    // plugin_two.so and for plugin_gone.so, which has no file.
    kvxtest::TempFolder plugins;
    plugins.WriteFile("plugin_one.so", "x");
    plugins.WriteFile("plugin_two.so", "x");
    plugins.WriteFile("other.so", "x");
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    registry.SetDWORD(L"Settings", L"plugin_two.so", 1);
    registry.SetDWORD(L"Settings", L"plugin_gone.so", 1);
    CQuenzelApp app;
    app.SetDataBaseLibrary(L"DataBase.dll");
    app.SetDataFolder(m_data.WPath().c_str());
    app.GetOptions().SetPluginFolder(plugins.WPath().c_str());
    ASSERT_TRUE(app.LoadDatabase());
    const std::vector<PluginEntry> list = app.GetDataBase()->GetPlugins();
    // Only plugin_one.so and plugin_two.so are listed: other.so is not, and the stored value for
    // the missing plugin_gone.so adds no entry.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].fileName.GetString(), L"plugin_one.so");
    // Without a stored value a plugin is disabled, while plugin_two.so takes its stored 1.
    EXPECT_EQ(list[0].enabled, 0);
    EXPECT_STREQ(list[1].fileName.GetString(), L"plugin_two.so");
    EXPECT_EQ(list[1].enabled, 1);
    app.ExitInstance();
}

TEST_F(QuenzelAppTest, TheImageCacheKeepsTheFirstFlagOfAnIdAndSkipsEmptyPictures) {
    CQuenzelApp app;
    LanguageRecord red, blue, empty, broken;
    red.id = 3;
    red.picture = Png(4, 2, Qt::red);
    blue.id = 3;
    blue.picture = Png(6, 6, Qt::blue);
    empty.id = 4;
    broken.id = 5;
    broken.picture = {1, 2, 3};
    // Id 3 appears twice with different pictures; id 4 has no picture bytes, and id 5 has bytes
    // that do not decode.
    app.FillImageCache({red, blue, empty, broken});
    ASSERT_NE(app.FindFlag(3), nullptr);
    // The 4 by 2 red picture, the first seen for id 3, is kept; the later 6 by 6 blue one is
    // ignored.
    EXPECT_EQ(app.FindFlag(3)->size(), QSize(4, 2));
    EXPECT_EQ(app.FindFlag(3)->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(app.FindFlag(4), nullptr);
    EXPECT_EQ(app.FindFlag(5), nullptr);
    // Filling from an empty list leaves the cache empty, so a fill replaces the cache rather than
    // adding to it.
    app.FillImageCache({});
    EXPECT_TRUE(app.GetImageCache().empty());
}

namespace {

// Opens the file with plain SQLite, runs the statements and closes it, so the changes are on disk
// before the next start.
void RunSql(const std::string& file, const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

} // namespace

TEST_F(QuenzelAppTest, ADataFileThatDoesNotOpenIsReportedWithItsReasonAndTheStartFails) {
    // A data file with a word list, made by a start that worked.
    {
        CQuenzelApp app;
        app.SetDataBaseLibrary(L"DataBase.dll");
        app.SetDataFolder(m_data.WPath().c_str());
        // This working start leaves a full data file, and each case below starts from its bytes.
        ASSERT_TRUE(app.LoadDatabase());
        app.ExitInstance();
    }
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    // A known value stored before the failing starts; the last check proves none of them overwrote
    // it.
    registry.SetDWORD(L"Settings", L"KnownColor", 0xABCDEF);
    const std::string file = m_data.Sub("Quenzel.pkv");
    const std::string good = kvxtest::TempFolder::ReadFile(file);
    // The file is larger than 8192 bytes, so the 5000-byte cut in the first case removes real
    // content.
    ASSERT_GT(good.size(), 8192u);
    const std::string folder = m_data.Path();

    // Each case has a name for failure messages, a step that damages the file or folder after the
    // good bytes are restored, and the text the message must contain.
    struct Case {
        const char* name;
        std::function<void()> damage;
        const wchar_t* reason;
    } cases[] = {
        {"truncated", [&] { m_data.WriteFile("Quenzel.pkv", good.substr(0, 5000)); }, L"is damaged"},
        {"tables dropped", [&] { RunSql(file, "DROP TABLE list_entry"); }, L"is damaged"},
        {"read-only file", [&] { chmod(file.c_str(), 0444); }, L"is read-only"},
        {"read-only folder", [&] { chmod(folder.c_str(), 0555); }, L"is read-only"},
        {"folder not accessible", [&] { chmod(folder.c_str(), 0); }, L"data folder"},
    };
    for (const Case& c : cases) {
        // Restoring the good bytes first means each case damages a fresh copy, not the previous
        // case's result.
        m_data.WriteFile("Quenzel.pkv", good);
        c.damage();
        // The bytes after the damage, which the failed start must leave unchanged.
        const std::string before = kvxtest::TempFolder::ReadFile(file);
        // Cleared so the count below covers only this case's start.
        m_boxes.clear();
        m_flags.clear();
        {
            kvxtest::OtherFileUser user(folder);
            CQuenzelApp app;
            app.SetDataBaseLibrary(L"DataBase.dll");
            app.SetDataFolder(m_data.WPath().c_str());
            EXPECT_FALSE(app.LoadDatabase()) << c.name;
            EXPECT_FALSE(app.IsSettingsLoaded()) << c.name;
            app.ExitInstance();
        }
        // Permissions are put back before any ASSERT can end the test, so the next case can
        // rewrite the file and the temporary folder can be removed.
        chmod(folder.c_str(), 0700);
        chmod(file.c_str(), 0644);
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        const std::wstring text(m_boxes[0].GetString());
        EXPECT_NE(text.find(c.reason), std::wstring::npos) << c.name << ": " << kvxtest::Narrow(text);
        // Every message names the data folder's path.
        EXPECT_NE(text.find(kvxtest::Widen(folder)), std::wstring::npos) << c.name << ": " << kvxtest::Narrow(text);
        EXPECT_EQ(text.find(L"LogDef.ini"), std::wstring::npos) << c.name;
        EXPECT_EQ(m_flags[0], 0x50010u) << c.name;
        // Nothing was written into the file, and no log file was left behind.
        EXPECT_EQ(kvxtest::TempFolder::ReadFile(file), before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file + "-shm")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file + "-wal")) << c.name;
    }
    // The stored settings were not overwritten by the failed starts.
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"KnownColor", 0), 0xABCDEFu);
}

namespace {

// A job that holds on until its process ends.
class CHeldJob : public CWorkerThread {
protected:
    // pause returns after each caught signal and the loop goes back to waiting, so the job never
    // finishes on its own.
    DWORD RunInstance() override {
        for (;;) pause();
    }
};

} // namespace

// A second signal ends the program without waiting (KVXEndSignals.h). When
// no job runs, the data file closes as at a normal end: no log and no
// index are left beside it for the next start to take as a crash's and
// read the whole file for. While a job runs, the file stays as the job
// holds it. The settings are stored either way.
TEST_F(QuenzelAppTest, ASecondSignalClosesTheDataFileUnlessAJobHoldsIt) {
    // The child runs the test anew in a process of its own, with folders of
    // its own: it works on the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With the threadsafe style, the death test runs this test again from the start in a child
    // process that has its own temporary folders. The variables are set only in the parent and
    // hand the child the parent's data and registry folders.
    if (!std::getenv("KVX_TEST_PARENT_DATA")) {
        setenv("KVX_TEST_PARENT_DATA", m_data.Path().c_str(), 1);
        setenv("KVX_TEST_PARENT_REGISTRY", std::getenv("KVX_REGISTRY_DIR"), 1);
    }
    // Both the parent and the child read the parent's paths here.
    const std::string data = std::getenv("KVX_TEST_PARENT_DATA");
    const std::string registryFolder = std::getenv("KVX_TEST_PARENT_REGISTRY");
    const std::string file = data + "/Quenzel.pkv";
    // One child process per case: first with no job, then with a held job.
    for (const bool jobRunning : {false, true}) {
        SCOPED_TRACE(jobRunning ? "a job runs" : "no job");
        // The child loads the data file, sets a known color that differs per case, and installs
        // the end-signal catcher with a store for a forced end. It then raises SIGTERM twice: once
        // from the event loop, and again when a 10 ms timer sees the program ending. The second
        // signal is expected to kill it; the 60-second timer exits with 0 instead, which fails the
        // expectation.
        EXPECT_EXIT(
            {
                setenv("KVX_REGISTRY_DIR", registryFolder.c_str(), 1);
                CQuenzelApp app;
                QuenzelSetApp(&app);
                app.SetDataBaseLibrary(L"DataBase.dll");
                app.SetDataFolder(kvxtest::Widen(data).c_str());
                if (!app.LoadDatabase()) std::exit(2);
                app.GetOptions().SetKnownColor(jobRunning ? 0x222222 : 0x111111);
                CHeldJob job;
                if (jobRunning && !job.Start()) std::exit(3);
                CKVXEndSignals catcher;
                catcher.Install();
                catcher.SetForcedEndStore([&app] { app.StoreAtForcedEnd(); });
                // The second signal once the first was taken up.
                QTimer::singleShot(0, [] { raise(SIGTERM); });
                QTimer second;
                QObject::connect(&second, &QTimer::timeout, [&] {
                    // Waits until the first signal was taken up, so the second one is what forces
                    // the end.
                    if (!KVXIsProgramEnding()) return;
                    second.stop();
                    raise(SIGTERM);
                });
                second.start(10);
                QTimer::singleShot(60000, [] { std::exit(0); });
                QEventLoop().exec();
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGTERM), "");
        // Without a job the forced end closed the data file, leaving no -wal or -shm file; with a
        // job both stay.
        EXPECT_EQ(std::filesystem::exists(file + "-wal"), jobRunning);
        EXPECT_EQ(std::filesystem::exists(file + "-shm"), jobRunning);
        CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
        // The color the child set was stored in either case.
        EXPECT_EQ(registry.GetDWORD(L"Settings", L"KnownColor", 0), jobRunning ? 0x222222u : 0x111111u);
    }
    // Removed so that a later test in this process does not take the values as a sign that it runs
    // as a child.
    unsetenv("KVX_TEST_PARENT_DATA");
    unsetenv("KVX_TEST_PARENT_REGISTRY");
}
