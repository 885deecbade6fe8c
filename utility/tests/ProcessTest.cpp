/*
 * Tests the POSIX layer that starts and watches programs. RunCommand gives a handle that can be
 * waited on, asked for its exit code and terminated. OpenWithShell, PlaySoundFile and
 * StartWatchedProcess start helpers found on PATH; a watched start hands back a descriptor that
 * yields the exit code. ShellDelete, environment expansion and file type names are covered too.
 * FakePrograms puts a folder of shell scripts first on PATH; the scripts record their arguments in
 * files, and WaitForFile polls for those files because the started programs are detached. The
 * ProcessTest fixture inherits ReportCapture, whose m_log and AssertionLines collect what the code
 * under test logged or asserted.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ReportCapture.h"
#include "testing/TempFolder.h"
#include "utility/Posix/EventHandle.h"
#include "utility/Posix/Folders.h"
#include "utility/Posix/Handle.h"
#include "utility/Posix/Modules.h"
#include "utility/Posix/ProcessHandle.h"
#include "utility/Posix/ProcessStart.h"
#include "utility/Posix/Shell.h"
#include "utility/Posix/SystemError.h"

namespace {

using kvxtest::Narrow;
using kvxtest::TempFolder;
using kvxtest::Widen;

// A missing file gives an empty vector, since the stream fails at the first getline; each line
// comes back without its newline.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits (a minute at most) for a file that a detached program writes.
bool WaitForFile(const std::string& path) {
    // 6000 tries of 10 ms make the minute. A file counts only once it has bytes, and
    // FakePrograms::Add renames a finished .part file into place, so a wait never ends on
    // half-written output.
    for (int i = 0; i < 6000; ++i) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Puts fake programs first on PATH for the test's duration.
class FakePrograms {
public:
    // The folder goes first, so its scripts shadow real programs of the same name. An unset PATH
    // is kept as an empty string, and the destructor sets PATH back to that text.
    explicit FakePrograms(const TempFolder& folder) : m_folder(folder.Sub("bin")) {
        std::filesystem::create_directories(m_folder);
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_folder + ":" + m_oldPath).c_str(), 1);
    }
    ~FakePrograms() { setenv("PATH", m_oldPath.c_str(), 1); }
    // A script that writes its arguments, one per line, into output.
    void Add(const std::string& name, const std::string& output) {
        std::string script = m_folder + "/" + name;
        // The arguments are written to output.part and then renamed to output, so a reader that
        // finds output sees all of it.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << output << ".part'\nmv '" << output
                              << ".part' '" << output << "'\n";
        // Mode 0755 lets the script be run when it is looked up along PATH.
        chmod(script.c_str(), 0755);
    }
    // A script that runs the shell's command (the program's arguments are
    // $1 ...).
    void AddScript(const std::string& name, const std::string& command) {
        std::string script = m_folder + "/" + name;
        // The command becomes the script's second line verbatim, so $1 and the rest are the
        // program's arguments.
        std::ofstream(script) << "#!/bin/sh\n" << command << "\n";
        chmod(script.c_str(), 0755);
    }

private:
    std::string m_folder;
    std::string m_oldPath;
};

class ProcessTest : public ReportCapture {
protected:
    TempFolder m_folder;
};

TEST_F(ProcessTest, RunCommandStartsAWaitableChildBesideTheProgram) {
    std::string out = m_folder.Sub("args.txt");
    // The line uses the quoting of a Windows command line: a quoted word keeps its space, \" gives
    // a literal quote, and two spaces still separate just two arguments. The test expects the
    // recorded lines "two words", a"b and plain, and an exit code of 3 from the argument 3.
    std::wstring line = L"\"kvx_test_child.exe\" " + Widen(out) + L" 3 \"two words\" a\\\"b  plain";
    HANDLE process = RunCommand(line.c_str());
    ASSERT_NE(process, nullptr);
    EXPECT_GT(GetProcessId(process), 0u);
    // The wait is bounded at 60000 ms, so a child that never ends fails the test instead of
    // hanging it.
    EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 3u);
    // Signalled for good once ended.
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(process));

    // The first recorded line is compared with the text of GetProgramFolder minus its last
    // character.
    std::string folder = Narrow(GetProgramFolder().GetString());
    std::vector<std::string> expected = {folder.substr(0, folder.size() - 1), "two words", "a\"b", "plain"};
    EXPECT_EQ(ReadLines(out), expected);
}

TEST_F(ProcessTest, RunningChildCanBeTerminated) {
    // With these arguments the child keeps running, as the STILL_ACTIVE exit code and the 20 ms
    // timeout below show.
    HANDLE process = RunCommand(L"kvx_test_child - sleep");
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 20), WAIT_TIMEOUT);

    // A process ending wakes a wait for several objects.
    HANDLE event = CreateEventHandle(TRUE, FALSE);
    // The process is at index 1, so WAIT_OBJECT_0 + 1 shows that its end woke the wait, and not
    // the event, which nothing sets.
    HANDLE both[] = {event, process};
    EXPECT_TRUE(TerminateProcess(process, 7));
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60000), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 7u);
    // Terminating a process that has already ended fails. Asking an event for an exit code fails
    // with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(TerminateProcess(process, 1));
    EXPECT_FALSE(GetExitCodeProcess(event, &code));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    CloseHandle(event);
    CloseHandle(process);
}

TEST_F(ProcessTest, ClosedRunningChildIsReapedLater) {
    HANDLE process = RunCommand(L"kvx_test_child - sleep");
    ASSERT_NE(process, nullptr);
    // The pid is read before CloseHandle, because the handle is gone afterwards.
    pid_t pid = (pid_t)GetProcessId(process);
    CloseHandle(process);
    // Still running and still this process's child.
    EXPECT_EQ(kill(pid, 0), 0);
    kill(pid, SIGKILL);
    siginfo_t info;
    // WNOWAIT confirms the child has ended but leaves it unreaped, so the reaping must come from
    // the code under test.
    ASSERT_EQ(waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT), 0);

    // Starting and waiting for another child must also reap the one whose handle was closed;
    // otherwise waitpid below would still find it.
    HANDLE next = RunCommand(L"kvx_test_child - 0");
    ASSERT_NE(next, nullptr);
    WaitForSingleObject(next, 60000);
    CloseHandle(next);
    // errno is cleared so that ECHILD can only come from this waitpid.
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, RunCommandFailuresAreLogged) {
    const struct {
        const wchar_t* line;
        DWORD code;
    } cases[] = {
        {L"\"no-such-tool.exe\" -x", ERROR_FILE_NOT_FOUND},
        {L"\"unclosed -x", ERROR_PATH_NOT_FOUND},
        {L"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        m_log.Clear();
        EXPECT_EQ(RunCommand(c.line), nullptr);
        auto entries = m_log.Entries();
        // Each failure writes exactly one level-1 LogFormat entry. Its text embeds the command
        // line, the error number and the system's text for that error.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].call, kvxtest::LogCall::LogFormat);
        EXPECT_EQ(entries[0].level, 1);
        EXPECT_EQ(entries[0].sourceFile, L".\\Windows\\BasicAPI");
        EXPECT_EQ(entries[0].text, L"Failed to execute command (" + std::wstring(c.line) + L") with system error: (" +
                                       std::to_wstring(c.code) + L") " + GetSystemErrorText(c.code).GetString());
    }
}

TEST_F(ProcessTest, OpenWithShellAndPlaySoundStartTheirPrograms) {
    FakePrograms programs(m_folder);
    programs.Add("xdg-open", m_folder.Sub("opened"));
    programs.Add("aplay", m_folder.Sub("played"));
    std::string document = m_folder.WriteFile("list of words.txt", "x");

    // OpenWithShell returns 1 once the opener has started, and the path with spaces reaches the
    // script as a single argument. A missing file returns 0.
    EXPECT_EQ(OpenWithShell(Widen(document).c_str()), 1);
    ASSERT_TRUE(WaitForFile(m_folder.Sub("opened")));
    EXPECT_EQ(ReadLines(m_folder.Sub("opened")), std::vector<std::string>{document});
    EXPECT_EQ(OpenWithShell(m_folder.WSub("missing.txt").c_str()), 0);

    EXPECT_EQ(PlaySoundFile(Widen(document).c_str()), 1);
    ASSERT_TRUE(WaitForFile(m_folder.Sub("played")));
    // PlaySoundFile passes -q ahead of the file. Called with nullptr it still returns 1.
    EXPECT_EQ(ReadLines(m_folder.Sub("played")), (std::vector<std::string>{"-q", document}));
    EXPECT_EQ(PlaySoundFile(nullptr), 1);

    // Without an opener on PATH nothing starts.
    setenv("PATH", m_folder.Sub("empty").c_str(), 1);
    // PATH now names only a folder with no opener in it, so nothing is found to start.
    EXPECT_EQ(OpenWithShell(Widen(document).c_str()), 0);
}

// A watched opener tells how it ended, with the system's error for its
// exit code; the program that watches need not wait for it.
TEST_F(ProcessTest, AWatchedOpenerTellsItsExitCode) {
    FakePrograms programs(m_folder);
    std::string document = m_folder.WriteFile("help.html", "<html></html>");
    const struct {
        const char* command;
        int code;
        DWORD error;
    } cases[] = {
        {"exit 0", 0, ERROR_SUCCESS},
        {"exit 2", 2, ERROR_FILE_NOT_FOUND},
        {"exit 4", 4, ERROR_NO_ASSOCIATION},
        {"exit 1", 1, ERROR_OPEN_FAILED},
        {"kill -9 $$", 128 + SIGKILL, ERROR_OPEN_FAILED},
    };
    for (const auto& c : cases) {
        programs.AddScript("xdg-open", c.command);
        // The value starts at -2 so that ASSERT_GE proves OpenWithShell wrote a descriptor.
        int ending = -2;
        ASSERT_EQ(OpenWithShell(Widen(document).c_str(), &ending), 1) << c.command;
        ASSERT_GE(ending, 0) << c.command;
        int code = -1;
        ssize_t n;
        // The read is retried on EINTR. The descriptor carries exactly one int, the opener's exit
        // code.
        while ((n = read(ending, &code, sizeof(code))) < 0 && errno == EINTR) {
        }
        close(ending);
        ASSERT_EQ(n, (ssize_t)sizeof(code)) << c.command;
        EXPECT_EQ(code, c.code) << c.command;
        EXPECT_EQ(OpenerExitError(code), c.error) << c.command;
    }
    // A missing file or opener starts nothing and gives no descriptor.
    int ending = 0;
    EXPECT_EQ(OpenWithShell(m_folder.WSub("missing.html").c_str(), &ending), 0);
    // On failure the descriptor is set to -1 even though the caller passed 0.
    EXPECT_EQ(ending, -1);
    setenv("PATH", m_folder.Sub("empty").c_str(), 1);
    EXPECT_EQ(OpenWithShell(Widen(document).c_str(), &ending), 0);
    EXPECT_EQ(ending, -1);
}

// The watcher beside a watched program keeps none of the starting
// process's descriptors: the display connection, a lock or a socket of the
// program that opened a file would stay open for as long as the opened
// program runs (a browser for hours), after the program itself ended.
TEST_F(ProcessTest, AWatchedProgramsWatcherHoldsNoneOfOurDescriptors) {
    int probe[2];
    // The probe's write end is close-on-exec. A watcher that kept a copy of it would stop the
    // reader below from seeing POLLHUP once the test closes its own copy.
    ASSERT_EQ(pipe2(probe, O_CLOEXEC), 0);
    // The program tells its process id here and then runs until killed.
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    // Only the read end is close-on-exec. The write end must reach the shell under the number
    // written into the script.
    fcntl(told[0], F_SETFD, FD_CLOEXEC);
    // In sh -c, $$ is the shell's pid, and exec sleep keeps that pid, so the number read back is
    // the pid of the running program.
    const std::string script = "echo $$ >&" + std::to_string(told[1]) + "; exec sleep 600";
    const int ending = StartWatchedProcess("/bin/sh", {"sh", "-c", script});
    // The test's own write end is closed, so the read below gets end of file if the program dies
    // without writing.
    close(told[1]);
    ASSERT_GE(ending, 0);
    // The buffer is zeroed and the read stops one byte short, so atoi always sees terminated text.
    char digits[32] = {};
    ssize_t n;
    while ((n = read(told[0], digits, sizeof digits - 1)) < 0 && errno == EINTR) {
    }
    close(told[0]);
    const pid_t program = static_cast<pid_t>(std::atoi(digits));
    ASSERT_GT(program, 0);

    // Ours was the last write end: the reader sees the end at once.
    close(probe[1]);
    pollfd watch{probe[0], POLLIN, 0};
    // A timeout of 0 makes poll report the pipe's state at once without blocking.
    EXPECT_EQ(poll(&watch, 1, 0), 1);
    EXPECT_NE(watch.revents & POLLHUP, 0);
    close(probe[0]);

    kill(program, SIGTERM);
    int code = -1;
    while ((n = read(ending, &code, sizeof(code))) < 0 && errno == EINTR) {
    }
    close(ending);
    ASSERT_EQ(n, (ssize_t)sizeof(code));
    // The program was ended by SIGTERM, so the watcher reports 128 + SIGTERM.
    EXPECT_EQ(code, 128 + SIGTERM);
}

TEST_F(ProcessTest, ShellDeleteRemovesTreesButNeverFollowsLinks) {
    std::string outside = m_folder.WriteFile("outside/keep.txt", "keep");
    m_folder.WriteFile("tree/sub/file.txt", "x");
    ASSERT_EQ(symlink(m_folder.Sub("outside").c_str(), m_folder.Sub("tree/sub/link").c_str()), 0);

    // A second argument of 0 deletes for good. The link inside the tree is removed as a link, so
    // the file it points to survives.
    EXPECT_EQ(ShellDelete(m_folder.WSub("tree").c_str(), 0), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Sub("tree")));
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(outside), "keep");
    // Deleting a path that is already gone still returns 1 and asserts nothing. An empty path
    // returns 0 and produces one assertion line.
    EXPECT_EQ(ShellDelete(m_folder.WSub("tree").c_str(), 0), 1);  // missing
    EXPECT_TRUE(AssertionLines().empty());
    EXPECT_EQ(ShellDelete(L"", 0), 0);
    EXPECT_EQ(AssertionLines().size(), 1u);
}

TEST_F(ProcessTest, ShellDeleteToRecycleBinMovesIntoTheTrash) {
    m_folder.RedirectHome();
    std::string file = m_folder.WriteFile("work/old list.csv", "data");
    std::string second = m_folder.WriteFile("other/old list.csv", "more");
    // A second argument of 1 moves the file to the trash. Both files share a name, so the second
    // lands as "old list.csv 2".
    EXPECT_EQ(ShellDelete(Widen(file).c_str(), 1), 1);
    EXPECT_EQ(ShellDelete(Widen(second).c_str(), 1), 1);
    EXPECT_FALSE(std::filesystem::exists(file));

    std::string trash = m_folder.Sub("data/Trash");
    EXPECT_EQ(TempFolder::ReadFile(trash + "/files/old list.csv"), "data");
    EXPECT_EQ(TempFolder::ReadFile(trash + "/files/old list.csv 2"), "more");
    // The .trashinfo holds three lines: the header, the original path with its space written as
    // %20, and a DeletionDate, of which only the key is checked.
    std::vector<std::string> info = ReadLines(trash + "/info/old list.csv.trashinfo");
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0], "[Trash Info]");
    EXPECT_EQ(info[1], "Path=" + m_folder.Sub("work/old%20list.csv"));
    EXPECT_EQ(info[2].compare(0, 13, "DeletionDate="), 0);
}

// Variables are written %NAME% and matched without regard to case. Unset names and stray or
// doubled % signs stay as they are, and the UTF-8 value comes back as wide text.
TEST(ExpandEnvironment, ReplacesKnownVariables) {
    setenv("KVX_EXPAND_ONE", "value", 1);
    setenv("KVX_EXPAND_UTF8", "\xC3\xA9t\xC3\xA9", 1);
    unsetenv("KVX_EXPAND_UNSET");
    const struct {
        const wchar_t* source;
        const wchar_t* expanded;
    } cases[] = {
        {L"%KVX_EXPAND_ONE%", L"value"},
        {L"a %kvx_expand_one% b", L"a value b"},
        {L"%KVX_EXPAND_UTF8%", L"\u00E9t\u00E9"},
        {L"%KVX_EXPAND_UNSET%\\x", L"%KVX_EXPAND_UNSET%\\x"},
        {L"100%", L"100%"},
        {L"a%%b", L"a%%b"},
        {L"%KVX_EXPAND_ONE%%KVX_EXPAND_ONE%", L"valuevalue"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        wchar_t target[64];
        int needed = ExpandEnvironmentText(c.source, target, 64);
        // The return value is the length of the result including its terminator: "value" gives 6.
        EXPECT_EQ(needed, (int)wcslen(c.expanded) + 1) << c.source;
        EXPECT_STREQ(target, c.expanded);
    }
    wchar_t small[4] = {L'k', 0};
    // "value!" needs 7 with its terminator, which is more than the 4 available, so 7 comes back
    // and the buffer keeps "k". A null target of size 0 just measures, and a null source gives 0.
    EXPECT_EQ(ExpandEnvironmentText(L"%KVX_EXPAND_ONE%!", small, 4), 7);
    EXPECT_STREQ(small, L"k");
    EXPECT_EQ(ExpandEnvironmentText(L"abc", nullptr, 0), 4);
    EXPECT_EQ(ExpandEnvironmentText(nullptr, small, 4), 0);
}

TEST(Shell, FileTypeNamesAndOldSystemCalls) {
    // The type name is the last extension in capitals plus " File". A dot in a folder name does
    // not count, and a name without an extension, or null, gives "File".
    EXPECT_STREQ(GetFileTypeName(L"/data/list.csv").GetString(), L"CSV File");
    EXPECT_STREQ(GetFileTypeName(L"archive.tar.gz").GetString(), L"GZ File");
    EXPECT_STREQ(GetFileTypeName(L"/data.d/README").GetString(), L"File");
    EXPECT_STREQ(GetFileTypeName(nullptr).GetString(), L"File");
    EXPECT_EQ(RegisterForRestart(), 1);
    EXPECT_EQ(CreateShutdownBlockReason(nullptr, nullptr), 1);
    EXPECT_EQ(DestroyShutdownBlockReason(nullptr), 1);
}

} // namespace
