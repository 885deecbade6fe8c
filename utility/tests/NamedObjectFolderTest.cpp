// Where named events and semaphores live: in a folder where only their user
// can make files, and never in files of another user.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "testing/TempFolder.h"
#include "utility/Posix/BasicEvent.h"
#include "utility/Posix/BasicSemaphore.h"
#include "utility/Posix/NamedSyncObject.h"
#include "utility/Posix/SystemError.h"

namespace {

constexpr uid_t kNobody = 65534;

// Sets (or, with nullopt, removes) an environment variable until the end of
// the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::wstring TestName(const char* tag) { return L"KvxTest-" + std::to_wstring(getpid()) + L"-" + kvxtest::Widen(tag); }

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Opens the three kinds of named object under name: an event, a semaphore
// that counts (a FIFO) and one of maximum 1 (a lock file); whileOpen runs
// while they are open. Each gives the last error of its open (0 when it
// was made), or -1 when it opened but did not work.
struct Opened {
    DWORD event, counting, lock;
};

Opened OpenAllKinds(const std::wstring& name, const std::function<void()>& whileOpen = {}) {
    constexpr DWORD kBroken = (DWORD)-1;
    const std::wstring countingName = name + L"-counting", lockName = name + L"-lock";
    CBasicEvent event(0, 1, name.c_str());
    Opened result{GetLastError(), 0, 0};
    CBasicSemaphore counting(1, 2, countingName.c_str());
    result.counting = GetLastError();
    CBasicSemaphore lock(1, 1, lockName.c_str());
    result.lock = lock.GetHandle() ? 0 : GetLastError();
    if (event.GetHandle() && (event.Unlock() != 1 || WaitForSingleObject(event.GetHandle(), 0) != WAIT_OBJECT_0))
        result.event = kBroken;
    if (counting.GetHandle() && counting.Lock(0) != WAIT_OBJECT_0) result.counting = kBroken;
    if (lock.GetHandle() && lock.Lock(0) != WAIT_OBJECT_0) result.lock = kBroken;
    if (!event.GetHandle() && result.event == 0) result.event = kBroken;
    if (!counting.GetHandle() && result.counting == 0) result.counting = kBroken;
    if (whileOpen) whileOpen();
    if (lock.GetHandle()) lock.Unlock();
    return result;
}

} // namespace

// The folder: the user's runtime folder when it is safe, else a folder of
// the user's own in the temporary folder, made closed to others; a folder
// that others could enter or that is a link is not used.
TEST(NamedObjectFolder, IsTheUsersOwnAndClosedToOthers) {
    kvxtest::TempFolder base;
    const std::string runtime = base.Sub("runtime"), temporary = base.Sub("tmp");
    const std::string fallback = temporary + "/.kvx-" + std::to_string(geteuid());
    struct Case {
        const char* name;
        std::optional<std::string> runtime; // XDG_RUNTIME_DIR
        mode_t runtimeMode;
        std::function<void()> prepare;
        std::string folder; // where the objects live; empty: refused
    } cases[] = {
        {"safe runtime folder", runtime, 0700, {}, runtime},
        {"runtime folder open to others", runtime, 0755, {}, fallback},
        {"no runtime folder", std::nullopt, 0700, {}, fallback},
        {"relative runtime folder", std::string("runtime"), 0700, {}, fallback},
        {"own folder opened to others", std::nullopt, 0700, [&] { chmod(fallback.c_str(), 0777); }, ""},
        {"own folder a link", std::nullopt, 0700,
         [&] {
             std::filesystem::create_directory(base.Sub("elsewhere"));
             chmod(base.Sub("elsewhere").c_str(), 0700);
             std::filesystem::remove_all(fallback);
             symlink(base.Sub("elsewhere").c_str(), fallback.c_str());
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(runtime);
        std::filesystem::remove_all(temporary);
        std::filesystem::create_directories(runtime);
        std::filesystem::create_directories(temporary);
        chmod(runtime.c_str(), c.runtimeMode);
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnv temporaryEnv("TMPDIR", temporary);
        if (c.prepare) {
            mkdir(fallback.c_str(), 0700);
            c.prepare();
        }
        const std::wstring name = TestName(c.name);
        if (c.folder.empty()) {
            EXPECT_EQ(NamedObjectFolder(), "");
            const Opened opened = OpenAllKinds(name);
            EXPECT_EQ(opened.event, (DWORD)ERROR_ACCESS_DENIED);
            EXPECT_EQ(opened.counting, (DWORD)ERROR_ACCESS_DENIED);
            EXPECT_EQ(opened.lock, (DWORD)ERROR_ACCESS_DENIED);
            if (std::filesystem::exists(base.Sub("elsewhere"))) {
                EXPECT_TRUE(std::filesystem::is_empty(base.Sub("elsewhere"))) << "nothing made through the link";
            }
            continue;
        }
        EXPECT_EQ(NamedObjectFolder(), c.folder);
        const std::string file = c.folder + "/.kvx-" + kvxtest::Narrow(name);
        const Opened opened = OpenAllKinds(name, [&] {
            // The object's files are there, the user's only.
            EXPECT_EQ(ModeOf(file + ".sync") & 0777, 0600u);
            EXPECT_TRUE(S_ISFIFO(ModeOf(file + ".fifo")));
            EXPECT_EQ(ModeOf(file + ".fifo") & 0777, 0600u);
            EXPECT_EQ(ModeOf(file + "-counting.fifo") & 0777, 0600u);
            EXPECT_EQ(ModeOf(file + "-lock.lock") & 0777, 0600u);
        });
        EXPECT_EQ(opened.event, 0u);
        EXPECT_EQ(opened.counting, 0u);
        EXPECT_EQ(opened.lock, 0u);
        EXPECT_EQ(ModeOf(c.folder) & 07777, 0700u);
        // Nothing in the temporary folder besides the user's own folder.
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            EXPECT_EQ(entry.path().string(), fallback);
        unlink((file + "-lock.lock").c_str());
    }
}

namespace {

// Runs steps as the user nobody in a child process: the child runs step i
// when the parent calls Next() for the i-th time (the first at once) and
// reports back; it ends after the last.
class OtherUserProcess {
public:
    explicit OtherUserProcess(std::vector<std::function<bool()>> steps) {
        if (pipe(m_go) != 0 || pipe(m_done) != 0) return;
        m_pid = fork();
        if (m_pid != 0) return;
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        char c = 0;
        for (auto& step : steps) {
            if (read(m_go[0], &c, 1) != 1) _exit(3);
            const char result = step() ? 'y' : 'n';
            if (write(m_done[1], &result, 1) != 1) _exit(4);
        }
        _exit(0);
    }
    ~OtherUserProcess() {
        for (int fd : {m_go[0], m_go[1], m_done[0], m_done[1]}) close(fd);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    // Lets the child run its next step: whether it succeeded.
    bool Next() {
        char c = 'g';
        return m_pid > 0 && write(m_go[1], &c, 1) == 1 && read(m_done[0], &c, 1) == 1 && c == 'y';
    }

private:
    int m_go[2] = {-1, -1}, m_done[2] = {-1, -1};
    pid_t m_pid = -1;
};

// Makes a file of the named object kind at path as the current user, open
// to everybody, as a squatter would.
bool MakeOpenFile(const std::string& path, bool fifo) {
    if (fifo ? mkfifo(path.c_str(), 0666) != 0 : close(open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666)) != 0)
        return false;
    return chmod(path.c_str(), 0666) == 0;
}

} // namespace

// Another local user who makes an object's files first (where the objects
// lived before, in /tmp, or in the folder this user would make) can neither
// set this user's event nor hold this user's semaphore, and files of
// another owner are never opened.
TEST(NamedObjectFolder, FilesOfAnotherUserAreNeverUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    std::optional<kvxtest::TempFolder> made;
    {
        // A temporary folder every user may write in, as /tmp is.
        ScopedEnv inTmp("TMPDIR", std::string("/tmp"));
        made.emplace();
    }
    const kvxtest::TempFolder& shared = *made;
    ASSERT_EQ(chmod(shared.Path().c_str(), 01777), 0);
    ScopedEnv temporaryEnv("TMPDIR", shared.Path());
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", std::nullopt);
    const std::string ownFolder = shared.Path() + "/.kvx-0";

    // Where named objects lived before: /tmp/.kvx-<name>.*, made first by
    // the other user, open to all; the other user holds the lock file.
    {
        const std::wstring name = TestName("squatted");
        const std::string old = "/tmp/.kvx-" + kvxtest::Narrow(name);
        // The other user's files go again whatever the outcome.
        struct Remove {
            std::string old;
            ~Remove() {
                for (const char* suffix : {".sync", ".fifo", "-lock.lock"}) unlink((old + suffix).c_str());
            }
        } remove{old};
        int heldLock = -1;
        OtherUserProcess squatter({
            [&] {
                heldLock = -1;
                if (!MakeOpenFile(old + ".sync", false) || !MakeOpenFile(old + ".fifo", true) ||
                    !MakeOpenFile(old + "-lock.lock", false))
                    return false;
                heldLock = open((old + "-lock.lock").c_str(), O_RDONLY);
                return heldLock >= 0 && flock(heldLock, LOCK_EX) == 0;
            },
            // Sets the event through the FIFO it made.
            [&] {
                int fifo = open((old + ".fifo").c_str(), O_WRONLY | O_NONBLOCK);
                const bool written = fifo >= 0 && write(fifo, "x", 1) == 1;
                close(fifo);
                return written;
            },
            [&] { return true; },
        });
        ASSERT_TRUE(squatter.Next());
        CBasicEvent event(0, 1, name.c_str());
        ASSERT_NE(event.GetHandle(), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "the other user's object was opened";
        const std::wstring lockName = name + L"-lock";
        CBasicSemaphore lock(1, 1, lockName.c_str());
        EXPECT_EQ(lock.Lock(0), (DWORD)WAIT_OBJECT_0) << "the other user holds this user's semaphore";
        squatter.Next();
        EXPECT_EQ(WaitForSingleObject(event.GetHandle(), 0), (DWORD)WAIT_TIMEOUT) << "the other user set the event";
        lock.Unlock();
        squatter.Next();
    }

    // The folder this user would make, made first by the other user (open
    // to all, with the object's files): refused.
    {
        const std::wstring name = TestName("folder taken");
        const std::string file = ownFolder + "/.kvx-" + kvxtest::Narrow(name);
        std::filesystem::remove_all(ownFolder);
        OtherUserProcess squatter({[&] {
            return mkdir(ownFolder.c_str(), 0777) == 0 && chmod(ownFolder.c_str(), 0777) == 0 &&
                   MakeOpenFile(file + ".sync", false) && MakeOpenFile(file + ".fifo", true) &&
                   MakeOpenFile(file + "-counting.sync", false) && MakeOpenFile(file + "-counting.fifo", true) &&
                   MakeOpenFile(file + "-lock.lock", false);
        }});
        ASSERT_TRUE(squatter.Next());
        const Opened opened = OpenAllKinds(name);
        EXPECT_EQ(opened.event, (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(opened.counting, (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(opened.lock, (DWORD)ERROR_ACCESS_DENIED);
        std::filesystem::remove_all(ownFolder);
    }

    // A runtime folder of the other user's: not used; this user's own
    // folder serves.
    {
        const std::string theirs = shared.Sub("their-runtime");
        OtherUserProcess squatter({[&] { return mkdir(theirs.c_str(), 0700) == 0; }});
        ASSERT_TRUE(squatter.Next());
        ScopedEnv theirRuntime("XDG_RUNTIME_DIR", theirs);
        EXPECT_EQ(NamedObjectFolder(), ownFolder);
        const Opened opened = OpenAllKinds(TestName("their runtime"));
        EXPECT_EQ(opened.event, 0u);
        EXPECT_EQ(opened.counting, 0u);
        EXPECT_EQ(opened.lock, 0u);
    }

    // Files of another owner inside this user's own folder: refused.
    {
        const std::wstring name = TestName("foreign file");
        const std::string file = ownFolder + "/.kvx-" + kvxtest::Narrow(name);
        ASSERT_EQ(NamedObjectFolder(), ownFolder);
        for (const char* suffix : {".sync", "-counting.sync", "-lock.lock"}) {
            ASSERT_TRUE(MakeOpenFile(file + suffix, false));
            ASSERT_EQ(chown((file + suffix).c_str(), kNobody, kNobody), 0);
        }
        const Opened opened = OpenAllKinds(name);
        EXPECT_EQ(opened.event, (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(opened.counting, (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(opened.lock, (DWORD)ERROR_ACCESS_DENIED);
        // A FIFO of another owner beside a guard of the user's own.
        for (const char* suffix : {".sync", "-counting.sync"}) unlink((file + suffix).c_str());
        ASSERT_TRUE(MakeOpenFile(file + ".fifo", true));
        ASSERT_EQ(chown((file + ".fifo").c_str(), kNobody, kNobody), 0);
        CBasicEvent event(0, 1, name.c_str());
        EXPECT_EQ(event.GetHandle(), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    }
}
