/*
 * Exercises CBasicLog, which Init sets up from an INI file of event definitions and a log path. It
 * then writes time-stamped entries as UTF-16 behind a byte-order mark and passes some of them to
 * an observer. Before every test the fixture fixes the time through g_now and TestClock, gives its
 * RecordingObserver a string table for the definitions' ids, and calls Init on m_textLog with
 * verbose level 1. Tests compare the exact log bytes, the observer's messages and the assertion
 * reports. They also cover the twelve-hour time text, threads writing together, Init failures,
 * Copy and Move, and trimming into a history file under a named semaphore.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Pendrel/Core/BasicLog.h"
#include "Pendrel/Core/tests/LogTestSupport.h"
#include "testing/TempFolder.h"
#include "utility/Posix/Handle.h"
#include "utility/Posix/SemaphoreHandle.h"
#include "utility/tests/ReportCapture.h"

using kvxtest::ByteOrderMark;
using kvxtest::ObservedMessage;
using kvxtest::Utf16;

namespace {

namespace fs = std::filesystem;

// SetClock is handed &TestClock, a function with no state of its own, so the time it reports lives
// in this global; tests move time by assigning g_now.
CBasicDateTime g_now(2011, 3, 5, 13, 5, 9);
CBasicDateTime TestClock() { return g_now; }

// After the ';' comment and [TEST] header, each entry gives an id, a letter, the entry text and,
// after '#', an optional string id. Ids 1, 2 and 4 are defined and 3 is not; 500 and 501 match the
// observer's string table, and event 2 has no string id.
const char kDefinitions[] =
    "; test events\n"
    "[TEST]\n"
    "1:W=Disk full#500\n"
    "2:E=Plain event\n"
    "4:D=Count %d of %s#501\n";

class BasicLogTest : public ReportCapture {
protected:
    // g_now is reset here because some tests change it and the global outlives each test.
    void SetUp() override {
        ReportCapture::SetUp();
        g_now = CBasicDateTime(2011, 3, 5, 13, 5, 9);
        // The observer turns a string id into this text, which is why event 1 reaches it as 'The
        // disk is full.' while the file gets 'Disk full'.
        m_observer.strings = {{500, L"The disk is full."}, {501, L"%d %s counted."}};
        m_textLog.SetClock(&TestClock);
        m_folder.WriteFile("LogDef.ini", kDefinitions);
        ASSERT_EQ(m_textLog.Init(m_folder.WSub("LogDef.ini").c_str(), m_folder.WSub("log.txt").c_str(), 1, &m_observer),
                  0);
    }

    std::string LogBytes() const { return kvxtest::TempFolder::ReadFile(m_folder.Sub("log.txt")); }

    kvxtest::TempFolder m_folder;
    kvxtest::RecordingObserver m_observer;
    CBasicLog m_textLog;
};

// The fixed clock's 13:05:09 in the log's twelve-hour format.
const std::wstring kTime = L"01:05:09 PM";

// One call on a freshly initialised log: verbose is the level given to Init, written is the text
// expected after the byte-order mark, and observed and assertionLines say what the observer and
// the assertion reports must show.
struct OperationCase {
    const char* name;
    int verbose;
    std::function<int(CBasicLog&)> operation;
    int result;
    std::wstring written;
    std::vector<ObservedMessage> observed;
    std::vector<int> assertionLines;
};

TEST_F(BasicLogTest, OperationsWriteEntriesAndTellTheObserver) {
    // The cases fix these rules. A source file adds a tab-indented 'Source file' entry plus a
    // blank line, naming only the file part of a path with either slash. Events reach the observer
    // only with a string id, and a formatted event's arguments fill both the definition text and
    // the observer's string. Null text or category returns -1 with one assertion report, while an
    // empty one returns -1 without. Debug calls write at verbose 1 but not at 0 or 2, returning 0
    // either way. Raw text gets no time or line end.
    const OperationCase cases[] = {
        {"message", 1, [](CBasicLog& log) { return log.WriteMessage(L"Hello", LOG_ICON_WARNING); }, 0,
         kTime + L"\tHello\r\n", {{L"Hello", kTime, 2, 0}}, {}},
        {"empty message", 1, [](CBasicLog& log) { return log.WriteMessage(L"", LOG_ICON_WARNING); }, -1, L"", {}, {}},
        {"null message", 1, [](CBasicLog& log) { return log.WriteMessage(nullptr, LOG_ICON_WARNING); }, -1, L"", {},
         {152}},
        {"source message from a Windows-style path", 1,
         [](CBasicLog& log) { return log.WriteSourceMessage(L"Assert Failed!!!", L"D:\\src\\x\\Foo.cpp", 42); }, 0,
         kTime + L"\tAssert Failed!!!\r\n\t\tSource file: Foo.cpp, Line: 42\r\n\r\n", {}, {}},
        {"source message from a Linux path", 1,
         [](CBasicLog& log) { return log.WriteSourceMessage(L"x", L"/home/kvx/src/Bar.cpp", 7); }, 0,
         kTime + L"\tx\r\n\t\tSource file: Bar.cpp, Line: 7\r\n\r\n", {}, {}},
        {"source message without a source", 1,
         [](CBasicLog& log) { return log.WriteSourceMessage(L"Started", nullptr, 0); }, 0, kTime + L"\tStarted\r\n",
         {}, {}},
        {"formatted text", 1,
         [](CBasicLog& log) { return log.LogFormat(L".\\BasicFile", 12, 1, L"Value %d of %s", 5, L"x"); }, 0,
         kTime + L"\tValue 5 of x\r\n\t\tSource file: BasicFile, Line: 12\r\n\r\n", {}, {}},
        {"event with a string id", 1, [](CBasicLog& log) { return log.LogEvent(1, L"TEST", nullptr, 0); }, 0,
         kTime + L"\tDisk full\r\n", {{L"The disk is full.", kTime, 2, 500}}, {}},
        {"event without a string id", 1, [](CBasicLog& log) { return log.LogEvent(2, L"TEST", L"a.cpp", 3); }, 0,
         kTime + L"\tPlain event\r\n\t\tSource file: a.cpp, Line: 3\r\n\r\n", {}, {}},
        {"undefined event", 1, [](CBasicLog& log) { return log.LogEvent(3, L"TEST", nullptr, 0); }, -1, L"", {}, {}},
        {"event of an empty category", 1, [](CBasicLog& log) { return log.LogEvent(1, L"", nullptr, 0); }, -1, L"",
         {}, {}},
        {"event of a null category", 1, [](CBasicLog& log) { return log.LogEvent(1, nullptr, nullptr, 0); }, -1, L"",
         {}, {130}},
        {"formatted event", 1,
         [](CBasicLog& log) { return log.LogEventFormat(L"b.cpp", 9, L"TEST", 4, 7, L"files"); }, 0,
         kTime + L"\tCount 7 of files\r\n\t\tSource file: b.cpp, Line: 9\r\n\r\n", {{L"7 files counted.", kTime, 4, 501}},
         {}},
        {"formatted event of a null category", 1,
         [](CBasicLog& log) { return log.LogEventFormat(nullptr, 0, nullptr, 4, 7, L"files"); }, -1, L"", {}, {207}},
        {"debug event, verbose", 1, [](CBasicLog& log) { return log.DebugEvent(1, L"TEST", nullptr, 0); }, 0,
         kTime + L"\tDisk full\r\n", {}, {}},
        {"debug event of a null category", 1, [](CBasicLog& log) { return log.DebugEvent(1, nullptr, nullptr, 0); },
         -1, L"", {}, {254}},
        {"debug formatted event, verbose", 1,
         [](CBasicLog& log) { return log.DebugEventFormat(nullptr, 0, L"TEST", 4, 2, L"lists"); }, 0,
         kTime + L"\tCount 2 of lists\r\n", {{L"2 lists counted.", kTime, 4, 501}}, {}},
        {"debug formatted event of a null category", 1,
         [](CBasicLog& log) { return log.DebugEventFormat(nullptr, 0, nullptr, 4, 2, L"lists"); }, -1, L"", {},
         {289}},
        {"debug text, verbose", 1,
         [](CBasicLog& log) { return log.DebugFormat(nullptr, 0, 0, L"Ftp Command:   %s", L"PWD"); }, 0,
         kTime + L"\tFtp Command:   PWD\r\n", {}, {}},
        {"debug source message, verbose", 1,
         [](CBasicLog& log) { return log.DebugSourceMessage(L"trace", L"c.cpp", 1); }, 0,
         kTime + L"\ttrace\r\n\t\tSource file: c.cpp, Line: 1\r\n\r\n", {}, {}},
        {"debug event, not verbose", 0, [](CBasicLog& log) { return log.DebugEvent(1, L"TEST", nullptr, 0); }, 0,
         L"", {}, {}},
        {"debug formatted event, not verbose", 0,
         [](CBasicLog& log) { return log.DebugEventFormat(nullptr, 0, L"TEST", 4, 2, L"lists"); }, 0, L"", {}, {}},
        {"debug text, not verbose", 0, [](CBasicLog& log) { return log.DebugFormat(nullptr, 0, 0, L"x"); }, 0, L"",
         {}, {}},
        {"debug source message, not verbose", 0,
         [](CBasicLog& log) { return log.DebugSourceMessage(L"trace", nullptr, 0); }, 0, L"", {}, {}},
        {"verbose 2 is not verbose", 2, [](CBasicLog& log) { return log.DebugEvent(1, L"TEST", nullptr, 0); }, 0,
         L"", {}, {}},
        {"raw text", 1, [](CBasicLog& log) { return log.WriteRaw(L"raw"); }, 0, L"raw", {}, {}},
        {"empty raw text", 1, [](CBasicLog& log) { return log.WriteRaw(L""); }, -1, L"", {}, {}},
        {"null raw text", 1, [](CBasicLog& log) { return log.WriteRaw(nullptr); }, -1, L"", {}, {98}},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own log and observer so output from earlier cases cannot mix in; the
        // observer copies the fixture's string table.
        CBasicLog log;
        kvxtest::RecordingObserver observer;
        observer.strings = m_observer.strings;
        log.SetClock(&TestClock);
        std::string path = m_folder.Sub("case.txt");
        // Removing case.txt first limits the byte check to this case's output.
        fs::remove(path);
        ASSERT_EQ(log.Init(m_folder.WSub("LogDef.ini").c_str(), kvxtest::Widen(path).c_str(), c.verbose, &observer),
                  0);
        // Reports raised during Init are cleared, so only the operation's own reports are
        // compared.
        ReportCapture::m_log.Clear();
        EXPECT_EQ(c.operation(log), c.result);
        // Init already wrote the byte-order mark, so even a failed operation leaves exactly those
        // two bytes.
        EXPECT_EQ(kvxtest::TempFolder::ReadFile(path), ByteOrderMark() + Utf16(c.written));
        EXPECT_EQ(observer.Messages(), c.observed);
        EXPECT_EQ(AssertionLines(), c.assertionLines);
    }
}

// Hours 1 to 11 keep their number, 13 to 23 drop 12, and 0 and 12 print as 00: 13:05:09 gives
// 01:05:09 PM and 12:00:00 gives 00:00:00 PM. The observer receives the same time text as the
// file.
TEST_F(BasicLogTest, TimeIsOnATwelveHourClock) {
    const struct {
        int hour, minute, second;
        std::wstring text;
    } cases[] = {
        {13, 5, 9, L"01:05:09 PM"},
        {0, 30, 0, L"00:30:00 AM"},
        {12, 0, 0, L"00:00:00 PM"},
        {11, 59, 59, L"11:59:59 AM"},
        {23, 59, 59, L"11:59:59 PM"},
    };
    std::wstring expected;
    for (const auto& c : cases) {
        // Entries accumulate in the one log.txt, so the expected text grows with each case.
        g_now = CBasicDateTime(2011, 3, 5, c.hour, c.minute, c.second);
        EXPECT_EQ(m_textLog.WriteMessage(L"m", LOG_ICON_INFORMATION), 0);
        expected += c.text + L"\tm\r\n";
        EXPECT_EQ(m_observer.Messages().back().time, c.text);
    }
    EXPECT_EQ(LogBytes(), ByteOrderMark() + Utf16(expected));
}

// Without a clock of its own the log stamps entries with the local time of
// now, which it works out once a second: two entries in one second both
// hold the time the system gives (tried again when a second boundary falls
// in between).
TEST_F(BasicLogTest, TheDefaultClockIsTheLocalTimeNow) {
    // Up to five attempts: only an attempt whose before and after times match pins down the second
    // both entries must carry.
    for (int attempt = 0; attempt < 5; ++attempt) {
        CBasicLog log;
        ASSERT_EQ(log.Init(m_folder.WSub("LogDef.ini").c_str(), m_folder.WSub("other.txt").c_str(), 1, nullptr), 0);
        const CBasicString before = GetCurrentLocalTime().FormatTime();
        EXPECT_EQ(log.WriteMessage(L"a", LOG_ICON_INFORMATION), 0);
        EXPECT_EQ(log.WriteMessage(L"b", LOG_ICON_INFORMATION), 0);
        const CBasicString after = GetCurrentLocalTime().FormatTime();
        const std::string bytes = kvxtest::TempFolder::ReadFile(m_folder.Sub("other.txt"));
        // A second boundary fell within this attempt, so its entries could hold either time.
        if (before.Compare(after.GetString()) != 0) continue;
        const std::wstring time = before.GetString();
        EXPECT_EQ(bytes, ByteOrderMark() + Utf16(time + L"\ta\r\n" + time + L"\tb\r\n"));
        return;
    }
    FAIL() << "the clock's second changed during every attempt";
}

// Four threads share m_textLog. Odd lines go through LogFormat with a source, so each adds a
// 'Source file' entry and a blank line; even lines go through event 4 and also reach the observer.
// The log must come out as whole entries, none split or mixed, in any order.
TEST_F(BasicLogTest, LinesFromSeveralThreadsStayWhole) {
    constexpr int kThreads = 4;
    constexpr int kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 2) m_textLog.LogFormat(L"w.cpp", t, 1, L"thread %d line %d", t, i);
                else m_textLog.LogEventFormat(nullptr, 0, L"TEST", 4, i, (t == 0 ? L"a" : t == 1 ? L"b" : L"c"));
            }
        });
    for (std::thread& thread : threads) thread.join();

    std::string bytes = LogBytes();
    ASSERT_EQ(bytes.substr(0, 2), ByteOrderMark());
    // Skips the two-byte byte-order mark and decodes the rest into wide text.
    std::wstring text = Utf16LEToWide((const uint8_t*)bytes.data() + 2, bytes.size() - 2);
    std::multiset<std::wstring> entries;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        ASSERT_NE(end, std::wstring::npos);
        std::wstring line = text.substr(start, end - start);
        start = end + 2;
        // A source entry must be followed directly by its blank CRLF; another thread's entry
        // slipped in between fails here.
        if (line.rfind(L"\t\tSource file: w.cpp, Line: ", 0) == 0) {
            ASSERT_EQ(text.compare(start, 2, L"\r\n"), 0);
            start += 2;
            continue;
        }
        entries.insert(line);
    }
    // Every expected entry carries kTime, since the fixed clock never moves in this test.
    std::multiset<std::wstring> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) {
            std::wstring count = std::to_wstring(i);
            expected.insert(kTime + L"\t" +
                            (i % 2 ? L"thread " + std::to_wstring(t) + L" line " + count
                                   : L"Count " + count + L" of " + (t == 0 ? L"a" : t == 1 ? L"b" : L"c")));
        }
    EXPECT_EQ(entries, expected);
    // Only the even, event-based lines reach the observer: 4 threads times 1000 lines, halved,
    // gives 2000.
    EXPECT_EQ(m_observer.Messages().size(), (size_t)(kThreads * kLines / 2));
}

// Init returns -1 when the definition file is missing or defines no events; it then creates no log
// file, and writes fail.
TEST_F(BasicLogTest, InitNeedsDefinedEvents) {
    const struct {
        const char* name;
        std::optional<std::string> definitions;
    } cases[] = {
        {"missing definition file", std::nullopt},
        {"comments only", "; nothing\n[TEST]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_folder.Sub("defs.ini"));
        if (c.definitions) m_folder.WriteFile("defs.ini", *c.definitions);
        CBasicLog log;
        EXPECT_EQ(log.Init(m_folder.WSub("defs.ini").c_str(), m_folder.WSub("other.txt").c_str(), 1, nullptr), -1);
        EXPECT_FALSE(fs::exists(m_folder.Sub("other.txt")));
        EXPECT_EQ(log.WriteMessage(L"x", LOG_ICON_INFORMATION), -1);
    }
    CBasicLog log;
    // Before Init the log reports verbose level 1 and no observer.
    EXPECT_EQ(log.IsVerbose(), 1);
    EXPECT_EQ(log.GetUILog(), nullptr);
    EXPECT_EQ(log.Init(m_folder.WSub("LogDef.ini").c_str(), m_folder.WSub("other.txt").c_str(), 0, &m_observer), 0);
    EXPECT_EQ(log.IsVerbose(), 0);
    EXPECT_EQ(log.GetUILog(), &m_observer);
    // SetUILog returns the observer it replaces.
    EXPECT_EQ(log.SetUILog(nullptr), &m_observer);
    EXPECT_STREQ(log.GetLogFilePath(), m_folder.WSub("other.txt").c_str());
    // A successful Init creates the log holding just the byte-order mark.
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(m_folder.Sub("other.txt")), ByteOrderMark());
}

// CopyLogFile and MoveLogFile act as the file's Copy and Move: both targets hold the one entry,
// the log's path follows the move and log.txt is gone.
TEST_F(BasicLogTest, CopyAndMoveForwardToTheLogFile) {
    m_textLog.WriteMessage(L"one", LOG_ICON_INFORMATION);
    EXPECT_EQ(m_textLog.CopyLogFile(m_folder.WSub("copy.txt").c_str()), 0);
    EXPECT_EQ(m_textLog.MoveLogFile(m_folder.WSub("moved.txt").c_str()), 0);
    EXPECT_STREQ(m_textLog.GetLogFilePath(), m_folder.WSub("moved.txt").c_str());
    std::string expected = ByteOrderMark() + Utf16(kTime + L"\tone\r\n");
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(m_folder.Sub("copy.txt")), expected);
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(m_folder.Sub("moved.txt")), expected);
    EXPECT_FALSE(fs::exists(m_folder.Sub("log.txt")));
}

// TrimLogFile refuses a null or empty history path and a maximum of zero with -1; one of the three
// raises an assertion report, and none writes a history. A real trim waits for the semaphore named
// LogFileSemaphore: the test holds its single count and checks that no history appears. It then
// releases the count and expects the run appended with header and separator.
TEST_F(BasicLogTest, TrimmingWaitsForTheSemaphoreAndGivesItBack) {
    m_textLog.WriteMessage(L"run", LOG_ICON_INFORMATION);
    std::wstring history = m_folder.WSub("history.txt");
    EXPECT_EQ(m_textLog.TrimLogFile(nullptr, 3), -1);
    EXPECT_EQ(m_textLog.TrimLogFile(L"", 3), -1);
    EXPECT_EQ(m_textLog.TrimLogFile(history.c_str(), 0), -1);
    EXPECT_EQ(AssertionLines(), std::vector<int>{357});
    EXPECT_FALSE(fs::exists(m_folder.Sub("history.txt")));

    // A count-one semaphore under the name the trim waits on; taking it here makes the trim block.
    HANDLE held = CreateSemaphoreHandle(1, 1, L"LogFileSemaphore");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(WaitForSingleObject(held, 10000), WAIT_OBJECT_0);
    // Starts at 1 so the expected 0 can only come from the call itself.
    int result = 1;
    std::thread trimmer([&] { result = m_textLog.TrimLogFile(history.c_str(), 3); });
    // The pause gives the trimmer time to reach the wait; the history must still be absent while
    // the test holds the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(m_folder.Sub("history.txt")));
    ReleaseSemaphore(held, 1, nullptr);
    trimmer.join();
    EXPECT_EQ(result, 0);
    std::wstring hashes(70, L'#');
    // The history is the header, the log's one entry and a separator, the layout AppendToHistory
    // gives a run.
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(m_folder.Sub("history.txt")),
              ByteOrderMark() + Utf16(L"\r\n" + kTime + L"\trun\r\n" + hashes + L"\r\n" + hashes + L"\r\n\r\n"));

    // The log gave the semaphore back.
    EXPECT_EQ(WaitForSingleObject(held, 10000), WAIT_OBJECT_0);
    ReleaseSemaphore(held, 1, nullptr);
    CloseHandle(held);
}

} // namespace
