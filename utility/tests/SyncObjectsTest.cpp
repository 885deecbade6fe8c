/*
 * Tests a POSIX emulation of Win32-style semaphores, events and handles, inside one process,
 * across threads, and across forked processes that open the same name. Named semaphores with a
 * maximum of 1 rest on a lock file from LockFilePathOfName. Other named semaphores and named
 * events rest on a FIFO and a guard file from NamedObjectPath. Both fixtures build a name of their
 * own from the process id and the test name, and remove the object's files in TearDown. Forked
 * children report through their exit status, read by WaitForChild, and signal progress to the
 * parent over a pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ReportCapture.h"
#include "testing/TempFolder.h"
#include "utility/Posix/BasicEvent.h"
#include "utility/Posix/BasicSemaphore.h"
#include "utility/Posix/EventHandle.h"
#include "utility/Posix/Handle.h"
#include "utility/Posix/LockFileSemaphore.h"
#include "utility/Posix/NamedSyncObject.h"
#include "utility/Posix/ProcessHandle.h"
#include "utility/Posix/SemaphoreHandle.h"
#include "utility/Posix/Shell.h"
#include "utility/Posix/SystemError.h"

namespace {

using LockResult = std::pair<int, int>;

// A semaphore name of its own for each test, whose lock file is removed
// afterwards.
class NamedSemaphoreTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs apart and the test name keeps tests apart. The lock file
    // path comes from the same name, so TearDown can remove the file even when the test fails.
    void SetUp() override {
        m_name = L"KvxTest-" + std::to_wstring(getpid()) + L"-" +
                 kvxtest::Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_lockFile = LockFilePathOfName(m_name.c_str());
    }
    void TearDown() override { unlink(m_lockFile.c_str()); }

    std::wstring m_name;
    std::string m_lockFile;
};

// Returns 0 when read does not yield exactly one byte. Callers compare against a letter, so a
// failed read shows up as a mismatch.
char ReadByte(int fd) {
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
}

// Retries waitpid until it succeeds. The result is the exit code, or 128 plus the signal number in
// the way shells report it; for example, a SIGKILL of 9 gives 137.
int WaitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each of two processes adds 1 to a counter in a file 150 times while it holds the semaphore. The
// O_EXCL marker file makes overlap visible: the second process inside at the same time would get
// code 3. A total of 300 shows that no update was lost.
TEST_F(NamedSemaphoreTest, ForkedProcessesExcludeEachOther) {
    kvxtest::TempFolder folder;
    // The counter file starts as sizeof(int) zero bytes and holds a native int.
    const std::string counter = folder.WriteFile("counter", std::string(sizeof(int), '\0'));
    const std::string inside = folder.Sub("inside");
    const int rounds = 150;

    // Each failing step returns its own code (2, 3 or 4), so the parent's EXPECT shows which step
    // failed inside a child.
    auto work = [&]() -> int {
        // Each child opens its own handle after the fork; count 1 and maximum 1 select the
        // lock-file kind.
        CBasicSemaphore semaphore(1, 1, m_name.c_str());
        for (int i = 0; i < rounds; ++i) {
            if (semaphore.Lock(INFINITE) != WAIT_OBJECT_0) return 2;
            // Nobody else may be inside now.
            int marker = open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            if (marker < 0) return 3;
            close(marker);
            int fd = open(counter.c_str(), O_RDWR);
            int value = 0;
            // pread and pwrite at offset 0 avoid relying on a file offset between the read and the
            // write of the same value.
            if (pread(fd, &value, sizeof(value), 0) != (ssize_t)sizeof(value)) return 4;
            ++value;
            if (pwrite(fd, &value, sizeof(value), 0) != (ssize_t)sizeof(value)) return 4;
            close(fd);
            // The marker goes before Unlock, so the next holder's O_EXCL create can succeed.
            unlink(inside.c_str());
            semaphore.Unlock();
        }
        return 0;
    };

    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        // The child ends with work's result through _exit, which skips atexit handlers and the
        // flushing of stdio buffers copied from the parent.
        if (child == 0) _exit(work());
    }
    for (pid_t child : children) EXPECT_EQ(WaitForChild(child), 0);
    std::string bytes = kvxtest::TempFolder::ReadFile(counter);
    int value = 0;
    memcpy(&value, bytes.data(), sizeof(value));
    EXPECT_EQ(value, 2 * rounds);
}

// A process killed while it holds the semaphore must not leave it held. The pipe orders the steps:
// the parent checks only after the holder reports 'L'.
TEST_F(NamedSemaphoreTest, KilledHolderLeavesItFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        CBasicSemaphore semaphore(1, 1, m_name.c_str());
        // 'F' is sent when Lock fails, so the parent's ASSERT fails instead of the test going on
        // unordered.
        char state = semaphore.Lock(INFINITE) == WAIT_OBJECT_0 ? 'L' : 'F';
        if (write(ready[1], &state, 1) != 1) _exit(1);
        // The holder only sleeps, so it still holds the semaphore when SIGKILL ends it.
        for (;;) pause();
    }
    ASSERT_EQ(ReadByte(ready[0]), 'L');

    CBasicSemaphore semaphore(1, 1, m_name.c_str());
    ASSERT_NE(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(semaphore.Lock(0), WAIT_TIMEOUT);
    EXPECT_EQ(semaphore.Lock(30), WAIT_TIMEOUT);

    kill(holder, SIGKILL);
    // 128 + SIGKILL confirms that the holder died from the signal while holding, rather than
    // exiting.
    EXPECT_EQ(WaitForChild(holder), 128 + SIGKILL);
    // The long timeout only bounds a hang; the lock is expected to come free once the holder is
    // gone.
    EXPECT_EQ(semaphore.Lock(60000), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.Unlock(), 0);
    close(ready[0]);
    close(ready[1]);
}

// With a maximum of 1, the semaphore belongs to the handle that locked it. The same handle cannot
// take it twice, and another handle can neither take it nor release it.
TEST_F(NamedSemaphoreTest, EachHandleIsOneHolder) {
    CBasicSemaphore first(1, 1, m_name.c_str());
    CBasicSemaphore second(1, 1, m_name.c_str());
    ASSERT_EQ(first.Lock(0), WAIT_OBJECT_0);
    // Not a second time, neither through the same handle nor another one.
    EXPECT_EQ(first.Lock(0), WAIT_TIMEOUT);
    EXPECT_EQ(second.Lock(10), WAIT_TIMEOUT);
    // Only the holder releases.
    EXPECT_FALSE(ReleaseSemaphore(second.GetHandle(), 1, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(first.Unlock(), 0);
    EXPECT_EQ(second.Lock(0), WAIT_OBJECT_0);
    // At its maximum: the release fails quietly.
    EXPECT_EQ(first.Unlock(), 0);
    EXPECT_EQ(first.Lock(0), WAIT_TIMEOUT);
    second.Unlock();

    // Made with count 0, the new handle holds it.
    CBasicSemaphore taken(0, 1, m_name.c_str());
    EXPECT_EQ(first.Lock(0), WAIT_TIMEOUT);
    taken.Unlock();
    EXPECT_EQ(first.Lock(0), WAIT_OBJECT_0);
    first.Unlock();
}

// The lock file outlives the handle: after the close it is still a regular file with mode 0600.
// When a symlink takes its place, the constructor refuses the name, so GetHandle is null and Lock
// returns WAIT_FAILED.
TEST_F(NamedSemaphoreTest, LockFileIsItsUsersOnlyAndNeverALink) {
    {
        CBasicSemaphore semaphore(1, 1, m_name.c_str());
        ASSERT_NE(semaphore.GetHandle(), nullptr);
    }
    struct stat st;
    ASSERT_EQ(lstat(m_lockFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    kvxtest::TempFolder folder;
    std::string target = folder.WriteFile("target", "x");
    // The existing file is removed first, so that symlink can create the link at that path.
    unlink(m_lockFile.c_str());
    ASSERT_EQ(symlink(target.c_str(), m_lockFile.c_str()), 0);
    CBasicSemaphore refused(1, 1, m_name.c_str());
    EXPECT_EQ(refused.GetHandle(), nullptr);
    EXPECT_EQ(refused.Lock(0), WAIT_FAILED);
}

// Named events and named semaphores of a maximum above 1: a name of its own
// for each test; every handle is closed by the end of the test, so the
// object's files must be gone.
class NamedObjectTest : public ::testing::Test {
protected:
    // A named object has two files, the FIFO and the guard; both paths are kept so TearDown can
    // check them.
    void SetUp() override {
        m_name = L"KvxTest-" + std::to_wstring(getpid()) + L"-" +
                 kvxtest::Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_fifo = NamedObjectPath(m_name.c_str(), ".fifo");
        m_guard = NamedObjectPath(m_name.c_str(), ".sync");
    }
    // Each test closes every handle by its end, so both files must be gone. They are unlinked
    // anyway, so a failing test leaves nothing behind for later runs.
    void TearDown() override {
        struct stat st;
        EXPECT_NE(lstat(m_fifo.c_str(), &st), 0) << m_fifo;
        EXPECT_NE(lstat(m_guard.c_str(), &st), 0) << m_guard;
        unlink(m_fifo.c_str());
        unlink(m_guard.c_str());
    }

    // Runs work in a child process, which ends with its result.
    template <typename Work>
    static pid_t Child(Work work) {
        pid_t pid = fork();
        if (pid == 0) _exit(work());
        return pid;
    }

    std::wstring m_name;
    std::string m_fifo;
    std::string m_guard;
};

// A one-way channel between the two processes of a test.
struct Channel {
    // When pipe fails, both ends are -1, so Send and Receive fail instead of using stray
    // descriptors.
    Channel() {
        if (pipe(ends) != 0) ends[0] = ends[1] = -1;
    }
    ~Channel() {
        close(ends[0]);
        close(ends[1]);
    }
    bool Send(char c) const { return write(ends[1], &c, 1) == 1; }
    char Receive() const { return ReadByte(ends[0]); }
    int ends[2];
};

// Returns the full st_mode, type bits included, or 0 when the path does not exist; tests use 0 to
// mean the file is gone. lstat makes a symlink report itself.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The creator gets ERROR_SUCCESS, and a second opener gets ERROR_ALREADY_EXISTS together with the
// creator's count and maximum (0 and 3). The child's release of 2 returns a previous count of 0; a
// further 2 would make 4, which is above 3. The parent then takes exactly two counts, and a
// release of 3 from 0 reaches the maximum exactly.
TEST_F(NamedObjectTest, SemaphoreCountsAreSharedWithAnotherProcess) {
    CBasicSemaphore semaphore(0, 3, m_name.c_str());
    ASSERT_NE(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    Channel released;
    pid_t child = Child([&]() -> int {
        // The counts the other process made it with hold, not these.
        CBasicSemaphore other(2, 10, m_name.c_str());
        if (!other.GetHandle() || GetLastError() != ERROR_ALREADY_EXISTS) return 2;
        if (other.Lock(0) != WAIT_TIMEOUT) return 3;
        LONG previous = -1;
        if (!ReleaseSemaphore(other.GetHandle(), 2, &previous) || previous != 0) return 4;
        // Past the maximum of 3.
        if (ReleaseSemaphore(other.GetHandle(), 2, &previous) || GetLastError() != ERROR_TOO_MANY_POSTS) return 5;
        return released.Send('R') ? 0 : 6;
    });
    // The 'R' arrives only after both releases, so the parent's Lock calls see the child's counts.
    ASSERT_EQ(released.Receive(), 'R');
    EXPECT_EQ(WaitForChild(child), 0);
    EXPECT_EQ(semaphore.Lock(0), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.Lock(0), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.Lock(0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore.GetHandle(), 3, &previous));
    EXPECT_EQ(previous, 0);
}

// The child sleeps in Lock on its own handle until the parent's Unlock, and then sets the
// automatic event. In LockAny's result, the first value 1 is done's position when the local
// semaphore counts as 0. The second value 2 means that another object, not the semaphore itself,
// was signalled.
TEST_F(NamedObjectTest, WaitersInOneProcessWakeWhenAnotherSignals) {
    const std::wstring eventName = m_name + L"-event";
    CBasicSemaphore semaphore(0, 2, m_name.c_str());
    CBasicEvent done(0, 0, eventName.c_str());
    ASSERT_TRUE(semaphore.GetHandle() && done.GetHandle());
    Channel waiting;
    pid_t child = Child([&]() -> int {
        CBasicSemaphore mine(0, 2, m_name.c_str());
        CBasicEvent finished(0, 0, eventName.c_str());
        if (!mine.GetHandle() || !finished.GetHandle() || !waiting.Send('W')) return 2;
        // Asleep in poll until the other process releases.
        if (mine.Lock(60000) != WAIT_OBJECT_0) return 3;
        return finished.Unlock() == 1 ? 0 : 4;
    });
    ASSERT_EQ(waiting.Receive(), 'W');
    EXPECT_EQ(semaphore.Unlock(), 0);
    // The named event wakes a wait for any of several objects.
    CBasicSemaphore local(0, 1, nullptr);
    CAbstractSync* others[] = {&done};
    EXPECT_EQ(local.LockAny(others, 1, 60000), LockResult(1, 2));
    EXPECT_EQ(WaitForChild(child), 0);
    // The automatic event let this one waiter through; the child took the count.
    EXPECT_EQ(WaitForSingleObject(done.GetHandle(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(semaphore.Lock(0), WAIT_TIMEOUT);
}

// In CBasicEvent, the first argument is the initial state and the second selects manual reset. The
// child's own arguments are ignored for existing names: reply is not set, although it asked for a
// set event.
TEST_F(NamedObjectTest, EventsKeepTheirResetModeAcrossProcesses) {
    const std::wstring automaticName = m_name + L"-automatic";
    CBasicEvent manual(0, 1, m_name.c_str());
    CBasicEvent automatic(0, 0, automaticName.c_str());
    ASSERT_TRUE(manual.GetHandle() && automatic.GetHandle());
    pid_t child = Child([&]() -> int {
        // The modes and states the other process made them with hold.
        CBasicEvent go(1, 0, m_name.c_str());
        CBasicEvent reply(1, 1, automaticName.c_str());
        if (!go.GetHandle() || !reply.GetHandle()) return 2;
        if (WaitForSingleObject(reply.GetHandle(), 0) != WAIT_TIMEOUT) return 3;
        if (WaitForSingleObject(go.GetHandle(), 60000) != WAIT_OBJECT_0) return 4;
        // Set twice, it still lets one waiter through.
        return reply.Unlock() == 1 && reply.Unlock() == 1 ? 0 : 5;
    });
    // For an event, Unlock sets it and returns 1; this releases the child waiting on go.
    EXPECT_EQ(manual.Unlock(), 1);
    // Both sets are done when the child has ended.
    EXPECT_EQ(WaitForChild(child), 0);
    // Two sets of the automatic event let exactly one wait through.
    EXPECT_EQ(WaitForSingleObject(automatic.GetHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic.GetHandle(), 0), WAIT_TIMEOUT);
    // The manual event stays set for every waiter until it is cleared.
    EXPECT_EQ(WaitForSingleObject(manual.GetHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual.GetHandle(), 0), WAIT_OBJECT_0);
    // Lock on an event clears it at once and returns 1, even with INFINITE.
    EXPECT_EQ(manual.Lock(INFINITE), 1u);
    EXPECT_EQ(WaitForSingleObject(manual.GetHandle(), 0), WAIT_TIMEOUT);
}

// A named object exists while any handle to it is open, and it goes away with the last one.
TEST_F(NamedObjectTest, TheObjectLivesWhileAHandleIsOpen) {
    {
        CBasicSemaphore first(2, 4, m_name.c_str());
        ASSERT_NE(first.GetHandle(), nullptr);
        // The user's only, and a FIFO indeed.
        EXPECT_TRUE(S_ISFIFO(ModeOf(m_fifo)));
        EXPECT_EQ(ModeOf(m_fifo) & 0777, 0600u);
        EXPECT_EQ(ModeOf(m_guard) & 0777, 0600u);
        {
            // second joins the existing object (count 2, maximum 4) and not its own (0, 9). Two
            // locks take both counts, so a third times out. A release of 4 reaches the maximum, so
            // one more fails.
            CBasicSemaphore second(0, 9, m_name.c_str());
            EXPECT_EQ(second.Lock(0), WAIT_OBJECT_0);
            EXPECT_EQ(first.Lock(0), WAIT_OBJECT_0);
            EXPECT_EQ(second.Lock(0), WAIT_TIMEOUT);
            EXPECT_TRUE(ReleaseSemaphore(second.GetHandle(), 4, nullptr));
            EXPECT_FALSE(ReleaseSemaphore(first.GetHandle(), 1, nullptr));
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
        }
        EXPECT_EQ(ModeOf(m_fifo) & 0777, 0600u);
    }
    // The last handle took the object with it.
    EXPECT_EQ(ModeOf(m_fifo), 0u);
    EXPECT_EQ(ModeOf(m_guard), 0u);

    // A process that holds the only handle is killed: the next one to open
    // the name makes it anew.
    Channel opened;
    pid_t holder = Child([&]() -> int {
        CBasicSemaphore semaphore(5, 5, m_name.c_str());
        if (!semaphore.GetHandle() || !opened.Send('O')) return 2;
        for (;;) pause();
    });
    ASSERT_EQ(opened.Receive(), 'O');
    kill(holder, SIGKILL);
    EXPECT_EQ(WaitForChild(holder), 128 + SIGKILL);
    // ERROR_SUCCESS and an initial count of 1 show that a new object was made; the dead holder's
    // count of 5 is gone.
    CBasicSemaphore fresh(1, 5, m_name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(fresh.Lock(0), WAIT_OBJECT_0);
    EXPECT_EQ(fresh.Lock(0), WAIT_TIMEOUT);

    // So is an event.
    const std::wstring eventName = m_name + L"-event";
    CBasicEvent event(1, 1, eventName.c_str());
    // The event's files appear with the same 0600 mode under the event's own name.
    EXPECT_EQ(ModeOf(NamedObjectPath(eventName.c_str(), ".fifo")) & 0777, 0600u);
    EXPECT_EQ(ModeOf(NamedObjectPath(eventName.c_str(), ".sync")) & 0777, 0600u);
}

// A name made as a semaphore cannot be opened as an event, and a name made as an event cannot be
// opened as a semaphore; both fail with ERROR_INVALID_HANDLE.
TEST_F(NamedObjectTest, ANameServesOneKindAndNoLink) {
    {
        CBasicSemaphore semaphore(0, 2, m_name.c_str());
        ASSERT_NE(semaphore.GetHandle(), nullptr);
        CBasicEvent event(0, 1, m_name.c_str());
        EXPECT_EQ(event.GetHandle(), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
    {
        CBasicEvent event(0, 1, m_name.c_str());
        ASSERT_NE(event.GetHandle(), nullptr);
        EXPECT_EQ(CreateSemaphoreHandle(0, 2, m_name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
    kvxtest::TempFolder folder;
    std::string target = folder.WriteFile("target", "x");
    // A symlink in the guard's place makes the semaphore refuse the name, and the unchanged "x"
    // shows nothing was written through the link.
    ASSERT_EQ(symlink(target.c_str(), m_guard.c_str()), 0);
    CBasicSemaphore refused(0, 2, m_name.c_str());
    EXPECT_EQ(refused.GetHandle(), nullptr);
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(target), "x");
    // Removes the link, so TearDown finds the guard path empty.
    unlink(m_guard.c_str());
}

// An unnamed semaphore with maximum 2: a release of 2 from 0 reports 0, and one more fails with
// ERROR_TOO_MANY_POSTS. Unlock at the maximum returns 0 and does not fail.
TEST(Semaphore, CountsUpToItsMaximum) {
    CBasicSemaphore semaphore(0, 2, nullptr);
    EXPECT_EQ(semaphore.Lock(0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore.GetHandle(), 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore.GetHandle(), 1, &previous));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(semaphore.Unlock(), 0);  // at the maximum: no effect, no failure
    EXPECT_EQ(semaphore.Lock(0), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.Lock(0), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.Lock(0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(semaphore.GetHandle(), 1, &previous));
    EXPECT_EQ(previous, 0);

    // An initial count of 3 above a maximum of 2 gives no handle.
    EXPECT_EQ(CreateSemaphoreHandle(3, 2, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphoreHandle(0, 0, L""), nullptr);
}

TEST(Semaphore, WaitingThreadIsReleased) {
    CBasicSemaphore semaphore(0, 1, L"");
    // 0xDEAD stays in result if the waiter never returns from Lock. Unlock may come before or
    // after the waiter starts; either way the INFINITE wait succeeds.
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = semaphore.Lock(INFINITE); });
    semaphore.Unlock();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore.Lock(0), WAIT_TIMEOUT);
}

// Two Unlocks give two counts to four waiters, each with a 300 ms timeout. Exactly two waiters
// succeed and the other two time out, so one count never wakes more than one waiter.
TEST(Semaphore, OneCountGoesToOneOfManyWaiters) {
    CBasicSemaphore semaphore(0, 10, nullptr);
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (semaphore.Lock(300) == WAIT_OBJECT_0) ++taken;
        });
    semaphore.Unlock();
    semaphore.Unlock();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(taken.load(), 2);
}

// In LockAny's pair, the first value is the signalled object's position, with the semaphore itself
// as 0, or -1 for the semaphore itself or for none. The second value is 0 on timeout, 1 when the
// semaphore itself was taken, 2 when another object was, and -1 on failure.
TEST(Semaphore, LockAnyResults) {
    CBasicSemaphore semaphore(0, 1, nullptr);
    CBasicEvent manual(0, 1, nullptr), automatic(1, 0, nullptr);
    CAbstractSync* others[] = {&manual, &automatic};

    EXPECT_EQ(semaphore.LockAny(nullptr, 0, 20), LockResult(-1, 0));
    // automatic was made already set and sits at position 2.
    EXPECT_EQ(semaphore.LockAny(others, 2, 0), LockResult(2, 2));
    // The automatic event let one waiter through and is clear again.
    EXPECT_EQ(semaphore.LockAny(others, 2, 0), LockResult(-1, 0));
    manual.Unlock();
    EXPECT_EQ(semaphore.LockAny(others, 2, 0), LockResult(1, 2));
    // The lowest signalled index wins: the semaphore itself.
    semaphore.Unlock();
    EXPECT_EQ(semaphore.LockAny(others, 2, 0), LockResult(-1, 1));
    // The manual event stays set after the previous wait took it, so it is found again.
    EXPECT_EQ(semaphore.LockAny(others, 2, 0), LockResult(1, 2));

    // An event whose name a semaphore holds is not made.
    const std::wstring name = L"KvxTest-" + std::to_wstring(getpid()) + L"-LockAnyResults";
    CBasicSemaphore holder(0, 2, name.c_str());
    CBasicEvent broken(0, 1, name.c_str());
    ASSERT_EQ(broken.GetHandle(), nullptr);
    CAbstractSync* withBroken[] = {&broken};
    // Any object without a handle fails the whole wait, and so does a null array with a nonzero
    // count.
    EXPECT_EQ(semaphore.LockAny(withBroken, 1, 0), LockResult(-1, -1));
    EXPECT_EQ(semaphore.LockAny(nullptr, 1, 0), LockResult(-1, -1));
    // others holds only two entries, so a count of MAXIMUM_WAIT_OBJECTS has to be rejected on the
    // count alone.
    EXPECT_EQ(semaphore.LockAny(others, MAXIMUM_WAIT_OBJECTS, 0), LockResult(-1, -1));
}

TEST(Semaphore, WithoutHandleEverythingFails) {
    // An initial count above the maximum makes no semaphore.
    CBasicSemaphore semaphore(3, 2, nullptr);
    EXPECT_EQ(semaphore.GetHandle(), nullptr);
    EXPECT_EQ(semaphore.Lock(0), WAIT_FAILED);
    EXPECT_EQ(semaphore.Lock(INFINITE), WAIT_FAILED);
    EXPECT_EQ(semaphore.LockAny(nullptr, 0, 0), LockResult(-1, -1));
    // Unlock returns 0 without a handle, the same as at the maximum.
    EXPECT_EQ(semaphore.Unlock(), 0);
}

// Captures reports through ReportCapture, which provides AssertionLines and m_log.
class SyncReports : public ReportCapture {};

// Both calls return 0, but only the semaphore's call records an assertion report.
TEST_F(SyncReports, NotSupportedReportsOnlyForTheSemaphore) {
    CBasicSemaphore semaphore(1, 1, nullptr);
    CBasicEvent event(0, 0, nullptr);
    EXPECT_EQ(semaphore.NotSupported(1, 2), 0);
    EXPECT_EQ(event.NotSupported(1, 2), 0);
    EXPECT_EQ(AssertionLines(), std::vector<int>{199});
    EXPECT_EQ(m_log.Entries()[0].sourceFile, L".\\Windows\\BasicWinSync");
}

// CreateEventHandle takes the manual-reset flag first and the initial state second, the reverse of
// CBasicEvent's order. So here manual starts clear and automatic starts set.
TEST(Event, ResetModes) {
    HANDLE manual = CreateEventHandle(TRUE, FALSE);
    HANDLE automatic = CreateEventHandle(FALSE, TRUE);
    ASSERT_TRUE(manual && automatic);

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Set twice, it still lets one waiter through.
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 10), WAIT_TIMEOUT);

    HANDLE both[] = {manual, automatic};
    SetEvent(automatic);
    // A wait for any object reports the automatic event at index 1; a wait for all objects is not
    // supported and fails with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);

    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_TRUE(CloseHandle(automatic));
}

// TakeEvent clears an event and reports whether it was set, in both reset modes. A set event
// therefore returns true once and false after that.
TEST(Event, TakeResetsAndTellsWhetherItWasSignalled) {
    HANDLE manual = CreateEventHandle(TRUE, TRUE);
    HANDLE automatic = CreateEventHandle(FALSE, FALSE);
    ASSERT_TRUE(manual && automatic);
    EXPECT_TRUE(TakeEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(TakeEvent(manual));
    SetEvent(automatic);
    SetEvent(automatic);
    EXPECT_TRUE(TakeEvent(automatic));
    EXPECT_FALSE(TakeEvent(automatic));
    // Nothing else is an event.
    EXPECT_FALSE(TakeEvent(nullptr));
    HANDLE semaphore = CreateSemaphoreHandle(1, 1, nullptr);
    ASSERT_TRUE(semaphore);
    EXPECT_FALSE(TakeEvent(semaphore));
    // TakeEvent on the semaphore took no count, so the wait still finds it available.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    for (HANDLE handle : {manual, automatic, semaphore}) CloseHandle(handle);
}

// The first call times out after 20 ms with neither event set. With second set, a zero timeout
// returns index 1 at once.
TEST(Event, SpinWaitEndsOnASignalDuringOrAfterTheSpinOrOnTime) {
    HANDLE first = CreateEventHandle(TRUE, FALSE);
    HANDLE second = CreateEventHandle(FALSE, FALSE);
    ASSERT_TRUE(first && second);
    HANDLE both[] = {first, second};
    EXPECT_EQ(SpinWaitForMultipleObjects(2, both, 200, 20), WAIT_TIMEOUT);
    SetEvent(second);
    EXPECT_EQ(SpinWaitForMultipleObjects(2, both, 200, 0), WAIT_OBJECT_0 + 1);
    // Set while the waiter spins, and once it sleeps.
    for (int delayMs : {0, 30}) {
        std::thread setter([first, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            SetEvent(first);
        });
        // With no delay and a very large spin, the set comes during the spin. With a 30 ms delay
        // and a spin of 100, it comes after the spin, while the waiter sleeps.
        EXPECT_EQ(SpinWaitForMultipleObjects(2, both, delayMs ? 100 : 1000000, INFINITE), WAIT_OBJECT_0) << delayMs;
        setter.join();
        // first is manual-reset, so it is cleared for the next round.
        ResetEvent(first);
    }
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    HANDLE event = CreateEventHandle(FALSE, FALSE);
    std::thread setter([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

// An event's state lives with its descriptor, and a forked child keeps that state. The child wraps
// dup'ed copies of the descriptors, and the two events carry one wake each way.
TEST(Event, SharedWithAChildProcess) {
    HANDLE toChild = CreateEventHandle(FALSE, FALSE);
    HANDLE toParent = CreateEventHandle(TRUE, FALSE);
    int childEnd = GetHandleDescriptor(toChild), parentEnd = GetHandleDescriptor(toParent);
    pid_t child = fork();
    if (child == 0) {
        // The reset flag passed to AdoptEventDescriptor matches the one each event was created
        // with: automatic for toChild and manual for toParent.
        HANDLE in = AdoptEventDescriptor(dup(childEnd), FALSE);
        HANDLE out = AdoptEventDescriptor(dup(parentEnd), TRUE);
        bool ok = WaitForSingleObject(in, 60000) == WAIT_OBJECT_0 && SetEvent(out);
        _exit(ok ? 0 : 1);
    }
    SetEvent(toChild);
    EXPECT_EQ(WaitForSingleObject(toParent, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForChild(child), 0);
    CloseHandle(toChild);
    CloseHandle(toParent);
}

TEST(Event, BasicEventLockClearsUnlockSets) {
    CBasicEvent event(1, 1, nullptr);
    ASSERT_NE(event.GetHandle(), nullptr);
    EXPECT_EQ(WaitForSingleObject(event.GetHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Lock(INFINITE), 1u);  // clears at once, never waits
    EXPECT_EQ(WaitForSingleObject(event.GetHandle(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(event.Unlock(), 1);
    EXPECT_EQ(WaitForSingleObject(event.GetHandle(), 0), WAIT_OBJECT_0);
    // LockAny on an event fails with (-1, -1), even with no other objects.
    EXPECT_EQ(event.LockAny(nullptr, 0, 0), LockResult(-1, -1));
}

// Null and INVALID_HANDLE_VALUE fail every call. SetEvent on a semaphore fails with
// ERROR_INVALID_HANDLE. A count of 0, or of one above MAXIMUM_WAIT_OBJECTS, fails
// WaitForMultipleObjects.
TEST(Handle, InvalidHandlesFail) {
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(SetEvent(nullptr));
    HANDLE semaphore = CreateSemaphoreHandle(1, 1, nullptr);
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForMultipleObjects(0, &semaphore, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, &semaphore, FALSE, 0), WAIT_FAILED);
    CloseHandle(semaphore);
}

// A handle is a number in the handle table, not the object's address: once
// closed it names nothing, and a second close or any use fails instead of
// reaching a freed object.
TEST(Handle, ClosedHandleIsInvalidForEveryKind) {
    // The lambdas capture nothing, so they convert to the plain function pointer in create.
    struct Kind {
        const char* name;
        HANDLE (*create)();
    };
    const Kind kinds[] = {
        {"event", [] { return CreateEventHandle(TRUE, TRUE); }},
        {"semaphore", [] { return CreateSemaphoreHandle(1, 1, nullptr); }},
        {"process", [] { return OpenCurrentProcessHandle(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        HANDLE handle = kind.create();
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(GetHandleObject(handle), nullptr);
        EXPECT_TRUE(CloseHandle(handle));

        // The error is cleared before each call, so ERROR_INVALID_HANDLE must come from that call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        EXPECT_EQ(GetHandleDescriptor(handle), -1);
    }
    // A new handle never takes the number of a closed one.
    HANDLE first = CreateEventHandle(TRUE, FALSE);
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = CreateEventHandle(TRUE, FALSE);
    EXPECT_NE(second, first);
    // The stale first number reaches nothing, not even second's event.
    EXPECT_FALSE(SetEvent(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST(Handle, UnknownHandleIsInvalid) {
    // The address of an object is no handle, and neither is a made-up number.
    int object = 0;
    // The address of a local and two arbitrary numbers; none of them is in the handle table.
    HANDLE unknown[] = {&object, (HANDLE)(uintptr_t)0x4, (HANDLE)(uintptr_t)0x7FFFFFFC};
    for (HANDLE handle : unknown) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetEvent(handle));
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    }
}

TEST(Handle, FactoriesMakeWorkingObjects) {
    // The factories return heap objects that the caller owns and deletes here through
    // CAbstractSync pointers.
    CBasicSemaphore* semaphore = CreateBasicSemaphore(1, 1, nullptr);
    CBasicEvent* event = CreateBasicEvent(0, 1, nullptr);
    ASSERT_TRUE(semaphore && event);
    EXPECT_EQ(semaphore->Lock(0), WAIT_OBJECT_0);
    EXPECT_EQ(event->Unlock(), 1);
    CAbstractSync* objects[] = {semaphore, event};
    for (CAbstractSync* object : objects) delete object;
}

} // namespace
