/*
 * Exercises CBasicLogFile, a log file that holds UTF-16 text behind a byte-order mark, puts each
 * write on disk at once and deletes its file when the object goes away. Each test works in a fresh
 * temporary folder and reads files back as raw bytes. Inner blocks end a log's life so the test
 * can then check what stays on disk. Open must not reuse a foreign file, Copy and Move must leave
 * the log usable, and AppendToHistory rewrites a history file that keeps a bounded number of runs
 * split by 140 '#'. Failing calls return -1, and the assertion reports they raise are compared
 * through AssertionLines.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pendrel/Core/BasicLogFile.h"
#include "Pendrel/Core/tests/LogTestSupport.h"
#include "testing/TempFolder.h"
#include "utility/Posix/Folders.h"
#include "utility/tests/ReportCapture.h"
#include "utility/tests/TextPattern.h"

using kvxtest::ByteOrderMark;
using kvxtest::Utf16;

namespace {

namespace fs = std::filesystem;

// Each test gets its own m_folder, so names like log.txt never clash between tests; the helpers
// read whole files as bytes for exact comparisons.
class BasicLogFileTest : public ReportCapture {
protected:
    // Narrows a path the log reports, needed when Open chose a name of its own instead of the
    // requested one.
    std::string ReadPath(const CBasicString& path) const { return kvxtest::TempFolder::ReadFile(kvxtest::Narrow(path.GetString())); }
    std::string Read(const std::string& name) const { return kvxtest::TempFolder::ReadFile(m_folder.Sub(name)); }
    // Counts regular files only, so folders a test creates are ignored; zero after a log is gone
    // shows that neither the log nor a temporary copy stayed behind.
    int FileCount() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_folder.Path())) count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    kvxtest::TempFolder m_folder;
};

TEST_F(BasicLogFileTest, WritesUtf16WithAByteOrderMark) {
    CBasicLogFile file;
    EXPECT_FALSE(file.IsOpen());
    // Before Open a write returns -1, and the later read shows it left nothing behind.
    EXPECT_EQ(file.Write(L"early"), -1);
    ASSERT_EQ(file.Open(m_folder.WSub("log.txt").c_str()), 0);
    EXPECT_TRUE(file.IsOpen());
    // Open writes the byte-order mark right away, so a log with no entries is two bytes long
    // rather than empty.
    EXPECT_EQ(Read("log.txt"), ByteOrderMark());

    EXPECT_EQ(file.Write(L"A\u00E9\U0001F600\r\n"), 0);
    // Empty and null text both return -1 and add no bytes, as the final comparison proves.
    EXPECT_EQ(file.Write(L""), -1);
    EXPECT_EQ(file.Write(nullptr), -1);
    // Every write is on disk at once; the character beyond U+FFFF takes a
    // surrogate pair.
    EXPECT_EQ(Read("log.txt"), ByteOrderMark() + std::string("A\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0", 12));
}

// When the requested name already exists, Open returns 0 but writes to a fresh name in the same
// folder, KVX plus four hex digits with a .txt extension. The foreign file keeps its bytes, only
// the generated file is deleted on destruction, and the detour raises no assertion report.
TEST_F(BasicLogFileTest, NeverTakesOverAnotherFile) {
    m_folder.WriteFile("log.txt", "someone else's file");
    std::wstring logPath;
    {
        CBasicLogFile file;
        ASSERT_EQ(file.Open(m_folder.WSub("log.txt").c_str()), 0);
        // GetPath gives the name actually used; it is kept past the block so the deletion can be
        // checked.
        logPath = file.GetPath().GetString();
        EXPECT_TRUE(MatchesHexPattern(kvxtest::Narrow(logPath), m_folder.Path() + "/KVX####.txt"))
            << kvxtest::Narrow(logPath);
        EXPECT_EQ(file.Write(L"x"), 0);
        EXPECT_EQ(ReadPath(file.GetPath()), ByteOrderMark() + Utf16(L"x"));
    }
    EXPECT_EQ(Read("log.txt"), "someone else's file");
    EXPECT_FALSE(fs::exists(kvxtest::Narrow(logPath)));
    EXPECT_TRUE(AssertionLines().empty());
}

// A name reserved by MakeTempFileName in the folder is used as is: the log keeps exactly that
// path, writes its byte-order mark there and deletes it at the end, leaving the folder empty.
TEST_F(BasicLogFileTest, TakesOverANameReservedForIt) {
    CBasicString reserved = MakeTempFileName(m_folder.WPath().c_str(), L"txt");
    ASSERT_FALSE(reserved.IsEmpty());
    {
        CBasicLogFile file;
        ASSERT_EQ(file.Open(reserved.GetString()), 0);
        EXPECT_EQ(file.GetPath().Compare(reserved.GetString()), 0);
        EXPECT_EQ(ReadPath(reserved), ByteOrderMark());
    }
    EXPECT_EQ(FileCount(), 0);
}

// Open into a folder that does not exist returns -1 and raises one assertion report, yet GetPath
// still holds the requested path. Since the log never created that file, its destructor must leave
// alone a file that appears there later.
TEST_F(BasicLogFileTest, AFailedOpenLeavesNothingToDelete) {
    std::wstring path = m_folder.WSub("missing/log.txt");
    {
        CBasicLogFile file;
        EXPECT_EQ(file.Open(path.c_str()), -1);
        EXPECT_EQ(AssertionLines(), std::vector<int>{74});
        EXPECT_EQ(file.GetPath().Compare(path.c_str()), 0);
        // A failed Open leaves the log closed, so writes are refused.
        EXPECT_EQ(file.Write(L"x"), -1);
        // The folder appears with a file of that name made by someone else.
        fs::create_directories(m_folder.Sub("missing"));
        m_folder.WriteFile("missing/log.txt", "keep");
    }
    EXPECT_EQ(Read("missing/log.txt"), "keep");
}

// Copy takes a snapshot: text written after it reaches only the log, and the copy survives the
// log's deletion.
TEST_F(BasicLogFileTest, ACopyStaysWhenTheLogGoes) {
    {
        CBasicLogFile file;
        ASSERT_EQ(file.Open(m_folder.WSub("log.txt").c_str()), 0);
        file.Write(L"one\r\n");
        EXPECT_EQ(file.Copy(m_folder.WSub("copy.txt").c_str()), 0);
        file.Write(L"two\r\n");
        EXPECT_EQ(Read("copy.txt"), ByteOrderMark() + Utf16(L"one\r\n"));
        EXPECT_EQ(Read("log.txt"), ByteOrderMark() + Utf16(L"one\r\ntwo\r\n"));

        // Copying the log onto itself, by another spelling of its path,
        // must not empty it.
        EXPECT_EQ(file.Copy(m_folder.WSub("./log.txt").c_str()), 0);
        EXPECT_EQ(Read("log.txt"), ByteOrderMark() + Utf16(L"one\r\ntwo\r\n"));
        // A missing target folder makes Copy return -1 with one assertion report, and the log is
        // unchanged.
        EXPECT_EQ(file.Copy(m_folder.WSub("nofolder/copy.txt").c_str()), -1);
        EXPECT_EQ(AssertionLines(), std::vector<int>{208});
    }
    // Destruction removes only the log's own file, not copies made from it.
    EXPECT_FALSE(fs::exists(m_folder.Sub("log.txt")));
    EXPECT_EQ(Read("copy.txt"), ByteOrderMark() + Utf16(L"one\r\n"));
}

// Moving onto the current path, spelled either way, returns 0 and changes nothing. A failed Move
// returns -1 and leaves the log writable at its old name. A successful Move updates GetPath,
// removes the old name and sends later writes to the new file, which is then the one deleted.
TEST_F(BasicLogFileTest, MovedLogGoesOnAtItsNewPlace) {
    {
        CBasicLogFile file;
        ASSERT_EQ(file.Open(m_folder.WSub("log.txt").c_str()), 0);
        file.Write(L"one\r\n");
        EXPECT_EQ(file.Move(m_folder.WSub("log.txt").c_str()), 0);
        EXPECT_EQ(file.Move(m_folder.WSub("./log.txt").c_str()), 0);
        EXPECT_EQ(Read("log.txt"), ByteOrderMark() + Utf16(L"one\r\n"));

        EXPECT_EQ(file.Move(m_folder.WSub("nofolder/moved.txt").c_str()), -1);
        // After the failed Move the log still writes to log.txt.
        EXPECT_EQ(file.Write(L"two\r\n"), 0);
        EXPECT_EQ(Read("log.txt"), ByteOrderMark() + Utf16(L"one\r\ntwo\r\n"));

        EXPECT_EQ(file.Move(m_folder.WSub("moved.txt").c_str()), 0);
        EXPECT_EQ(file.GetPath().Compare(m_folder.WSub("moved.txt").c_str()), 0);
        EXPECT_FALSE(fs::exists(m_folder.Sub("log.txt")));
        EXPECT_EQ(file.Write(L"three\r\n"), 0);
        EXPECT_EQ(Read("moved.txt"), ByteOrderMark() + Utf16(L"one\r\ntwo\r\nthree\r\n"));
    }
    EXPECT_EQ(FileCount(), 0);
}

// The bytes of history files.
std::string Header() { return ByteOrderMark() + Utf16(L"\r\n"); }
// Two lines of 70 '#' plus a blank line: 140 '#' in all, the count that closes a run.
std::string Separator() {
    std::wstring hashes(70, L'#');
    return Utf16(hashes + L"\r\n" + hashes + L"\r\n\r\n");
}
// One run as it sits in a history file: its text followed by a separator.
std::string HistoryRun(const std::wstring& text) { return Utf16(text) + Separator(); }
// 140 '#' in lines of the given length, each ended by the given text.
std::wstring HashLines(size_t length, const std::wstring& end) {
    std::wstring text;
    // For a length of 35, n takes 0, 35, 70 and 105, giving four lines and 140 '#'; for 140 the
    // loop runs once.
    for (size_t n = 0; n < 140; n += length) text += std::wstring(length, L'#') + end;
    return text;
}
// Three runs whose separators are laid out otherwise: one line of 140 '#',
// four lines of 35 ended by LF alone, and 140 '#' with no line end at all.
std::string OtherLayouts() {
    // With Header() in front, these bytes hold three complete runs, r1, r2 and r3, each closed by
    // 140 '#' however the hashes are split.
    return Utf16(L"r1\r\n" + HashLines(140, L"\r\n") + L"r2\r\n" + HashLines(35, L"\n") + L"r3\r\n" +
                 HashLines(140, L""));
}
// 139 '#' over two lines: no separator.
std::string AlmostSeparator() { return Utf16(std::wstring(69, L'#') + L"\r\n" + std::wstring(70, L'#') + L"\r\n"); }

// AppendToHistory appends the log's text as a new run and keeps at most maxRuns runs, the new one
// included, so maxRuns 3 keeps the last two old runs. The result always starts with the byte-order
// mark and CRLF header, even when the old file lacked them or was missing. A run ends right after
// the 140th '#' in a row; CR and LF do not break the count, any other character resets it, and
// bytes after the last such point are a partial run that is dropped.
TEST_F(BasicLogFileTest, HistoryKeepsTheLastRuns) {
    const std::string newRun = HistoryRun(L"new\r\n");
    const struct {
        const char* name;
        std::optional<std::string> history;
        int maxRuns;
        int result;
        std::string expected;
    } cases[] = {
        {"new file", std::nullopt, 3, 0, Header() + newRun},
        {"fewer runs than kept", Header() + HistoryRun(L"r1\r\n"), 3, 0, Header() + HistoryRun(L"r1\r\n") + newRun},
        {"three runs plus one with a maximum of three",
         Header() + HistoryRun(L"r1\r\n") + HistoryRun(L"r2\r\n") + HistoryRun(L"r3\r\n"), 3, 0,
         Header() + HistoryRun(L"r2\r\n") + HistoryRun(L"r3\r\n") + newRun},
        {"a maximum of one", Header() + HistoryRun(L"r1\r\n") + HistoryRun(L"r2\r\n"), 1, 0, Header() + newRun},
        {"no byte-order mark", HistoryRun(L"r1\r\n"), 3, 0, Header() + HistoryRun(L"r1\r\n") + newRun},
        {"no byte-order mark, a maximum of one", HistoryRun(L"r1\r\n"), 1, 0, Header() + newRun},
        {"trailing partial run", Header() + HistoryRun(L"r1\r\n") + Utf16(L"cut off"), 3, 0,
         Header() + HistoryRun(L"r1\r\n") + newRun},
        {"separator across a block boundary", Header() + HistoryRun(std::wstring(1000, L'a')) + HistoryRun(L"r2\r\n"),
         2, 0, Header() + HistoryRun(L"r2\r\n") + newRun},
        {"139 '#' inside a run",
         Header() + HistoryRun(L"r1\r\n") + Utf16(L"b\r\n") + AlmostSeparator() + HistoryRun(L"end\r\n"), 2, 0,
         Header() + Utf16(L"b\r\n") + AlmostSeparator() + HistoryRun(L"end\r\n") + newRun},
        {"139 '#' at the end", Header() + HistoryRun(L"r1\r\n") + Utf16(L"x") + AlmostSeparator(), 3, 0,
         Header() + HistoryRun(L"r1\r\n") + newRun},
        {"a run whose last line ends in '#' moves the separator by its hashes",
         Header() + HistoryRun(L"r1 #") + HistoryRun(L"r2 ##"), 3, 0,
         Header() + HistoryRun(L"r1 #") + Utf16(L"r2 ##") +
             Utf16(std::wstring(70, L'#') + L"\r\n" + std::wstring(68, L'#')) + newRun},
        {"a run ending in '#' dropped", Header() + HistoryRun(L"r1 #") + HistoryRun(L"r2\r\n"), 2, 0,
         Header() + Utf16(L"#\r\n\r\n") + HistoryRun(L"r2\r\n") + newRun},
        {"any 140 '#' make a separator, also inside a run",
         Header() + HistoryRun(L"r1\r\n") + HistoryRun(L"a\r\n" + std::wstring(160, L'#') + L"\r\nb\r\n"), 2, 0,
         Header() + HistoryRun(std::wstring(20, L'#') + L"\r\nb\r\n") + newRun},
        {"separators laid out otherwise, three runs kept", Header() + OtherLayouts(), 3, 0,
         Header() + Utf16(L"r2\r\n" + HashLines(35, L"\n") + L"r3\r\n" + std::wstring(140, L'#')) + newRun},
        {"separators laid out otherwise, all kept", Header() + OtherLayouts(), 4, 0,
         Header() + OtherLayouts() + newRun},
        {"a maximum of zero", Header() + HistoryRun(L"r1\r\n"), 0, -1, Header() + HistoryRun(L"r1\r\n")},
    };
    // Example, 'a run ending in # dropped': 'r1 #' plus its separator reaches 140 hashes 69 into
    // the second hash line. The leftover '#', CRLF and blank line therefore open the second run,
    // and with maxRuns 2 only that run is kept.
    CBasicLogFile file;
    ASSERT_EQ(file.Open(m_folder.WSub("log.txt").c_str()), 0);
    // One log serves every case; its text 'new\r\n' becomes the new run each time and is not
    // consumed by the append.
    ASSERT_EQ(file.Write(L"new\r\n"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own history bytes, or with no file when the case has none.
        fs::remove(m_folder.Sub("history.txt"));
        if (c.history) m_folder.WriteFile("history.txt", *c.history);
        // maxRuns 0 leaves no room for the new run, so that case returns -1 and its history stays
        // as it was.
        EXPECT_EQ(file.AppendToHistory(m_folder.WSub("history.txt").c_str(), c.maxRuns), c.result);
        // The folder then holds log.txt and history.txt; only a failed call with no prior history
        // leaves the log alone, hence 2 or 1.
        EXPECT_EQ(Read("history.txt"), c.expected);
        // No temporary file stays behind.
        EXPECT_EQ(FileCount(), c.result == 0 || c.history ? 2 : 1);
    }
    EXPECT_TRUE(AssertionLines().empty());
}

// A file named after the history with a suffix like .Ab12Cd counts as a copy left by an
// interrupted append, and the next successful append removes it; history.txt.keep is left. With
// maxRuns 1 the old run r1 is dropped.
TEST_F(BasicLogFileTest, AKilledAppendLeavesNoCopyForLong) {
    m_folder.WriteFile("history.txt", Header() + HistoryRun(L"r1\r\n"));
    m_folder.WriteFile("history.txt.Ab12Cd", "a copy left by a killed append");
    m_folder.WriteFile("history.txt.keep", "not one of ours");
    CBasicLogFile file;
    ASSERT_EQ(file.Open(m_folder.WSub("log.txt").c_str()), 0);
    ASSERT_EQ(file.Write(L"new\r\n"), 0);
    EXPECT_EQ(file.AppendToHistory(m_folder.WSub("history.txt").c_str(), 1), 0);
    EXPECT_FALSE(fs::exists(m_folder.Sub("history.txt.Ab12Cd")));
    EXPECT_TRUE(fs::exists(m_folder.Sub("history.txt.keep")));
    EXPECT_EQ(Read("history.txt"), Header() + HistoryRun(L"new\r\n"));
}

// Processes started at one moment with one log path each get a file of
// their own: none writes into another's file or deletes it.
TEST_F(BasicLogFileTest, ProcessesStartedTogetherGetFilesOfTheirOwn) {
    constexpr int kProcesses = 8;
    // start releases every child at once. report carries each child's log path back to the parent.
    // hold keeps the children, and so their log files, alive until the parent has read those
    // files.
    int start[2], report[2], hold[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(hold), 0);
    std::vector<pid_t> children;
    const std::wstring path = m_folder.WSub("log.txt");
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child closes the ends it does not use. Closing its copy of hold[1] matters:
        // otherwise its own write end would keep read(hold[0]) from ever returning end-of-file.
        if (pid == 0) {
            close(start[1]);
            close(report[0]);
            close(hold[1]);
            // Each failing step returns a distinct code from 2 to 5, which the parent sees through
            // WEXITSTATUS.
            auto run = [&]() {
                char go;
                // Blocks until the parent writes; the parent writes one byte per child, and each
                // child reads exactly one.
                if (read(start[0], &go, 1) != 1) return 2;
                CBasicLogFile file;
                // Indexes 0 to 7 are one digit, so each file ends up as the byte-order mark plus
                // one UTF-16 unit, as checked below.
                if (file.Open(path.c_str()) != 0 || file.Write(std::to_wstring(i).c_str()) != 0) return 3;
                std::string line = kvxtest::Narrow(file.GetPath().GetString()) + "\n";
                if (write(report[1], line.data(), line.size()) != (ssize_t)line.size()) return 4;
                // Stay until every process has its file; the log deletes it on its way out.
                if (read(hold[0], &go, 1) != 0) return 5;
                return 0;
            };
            // By the time run returns, the lambda's CBasicLogFile has been destroyed and its file
            // deleted; _exit then ends the forked copy without running atexit handlers or flushing
            // stdio buffers inherited from the parent.
            _exit(run());
        }
        children.push_back(pid);
    }
    // With its copy of report[1] closed, the read below returns 0 once every child has exited, so
    // a child that fails early ends the loop instead of blocking it.
    close(start[0]);
    close(report[1]);
    close(hold[0]);
    // One write releases all of them at once.
    ASSERT_EQ(write(start[1], std::string(kProcesses, 'g').data(), kProcesses), kProcesses);

    std::string paths;
    char buffer[4096];
    // Pipe reads can split or merge lines, so the newline count is taken again over everything
    // read so far.
    for (int lines = 0; lines < kProcesses;) {
        ssize_t got = read(report[0], buffer, sizeof(buffer));
        if (got <= 0) break;
        paths.append(buffer, (size_t)got);
        lines = (int)std::count(paths.begin(), paths.end(), '\n');
    }
    std::set<std::string> distinct;
    // Duplicate paths would collapse in the set, so a size of kProcesses means every child wrote
    // to a different file.
    for (size_t at = 0, end; (end = paths.find('\n', at)) != std::string::npos; at = end + 1)
        distinct.insert(paths.substr(at, end - at));
    EXPECT_EQ(distinct.size(), (size_t)kProcesses) << paths;
    // Each file holds its own process's text and nothing else.
    std::set<std::string> contents;
    // The files are read while the children still block on hold, because each is deleted only as
    // its child exits.
    for (const std::string& file : distinct) contents.insert(kvxtest::TempFolder::ReadFile(file));
    EXPECT_EQ(contents.size(), (size_t)kProcesses);
    // Two bytes of byte-order mark plus two for one digit: no file holds another process's text.
    for (const std::string& content : contents) EXPECT_EQ(content.size(), ByteOrderMark().size() + 2);

    // Closing hold[1], the last write end since each child closed its own, lets every child's read
    // see end-of-file and exit.
    close(start[1]);
    close(hold[1]);
    close(report[0]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Each child's log deleted its own file on the way out.
    EXPECT_EQ(FileCount(), 0);
}

// AppendToHistory needs an open log: both calls return -1, whether or not the history's folder
// exists, and one assertion report results in all.
TEST_F(BasicLogFileTest, HistoryNeedsALogAndAWritableFolder) {
    CBasicLogFile notOpen;
    EXPECT_EQ(notOpen.AppendToHistory(m_folder.WSub("history.txt").c_str(), 3), -1);
    EXPECT_EQ(notOpen.AppendToHistory(m_folder.WSub("nofolder/history.txt").c_str(), 3), -1);
    EXPECT_EQ(AssertionLines(), std::vector<int>{124});
}

} // namespace
