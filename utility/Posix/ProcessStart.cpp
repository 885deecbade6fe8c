#include "utility/Posix/ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "utility/Posix/ProcessHandle.h"
#include "utility/Posix/SystemError.h"

extern char** environ;

namespace {

std::vector<char*> ArgumentPointers(const std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Spawn attributes: an empty signal mask and SIGPIPE at its default.
void SetSpawnSignals(posix_spawnattr_t* attributes) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Writes errno to the pipe and ends; only async-signal-safe calls.
[[noreturn]] void ReportChildFailure(int pipeFd) {
    int err = errno;
    ssize_t ignored = write(pipeFd, &err, sizeof(err));
    (void)ignored;
    _exit(127);
}

// In a forked child: runs the program with an empty signal mask and
// SIGPIPE at its default, or writes errno to the pipe and ends. Only
// async-signal-safe calls.
[[noreturn]] void ExecInChild(const std::string& program, const std::vector<char*>& argv, int errorFd) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), argv.data(), environ);
    ReportChildFailure(errorFd);
}

// In a forked child: closes every descriptor but keep (openMax bounds them
// where the system cannot close a range). Only async-signal-safe calls.
void CloseAllBut(int keep, int openMax) {
    const bool closed = (keep == 0 || close_range(0, static_cast<unsigned>(keep) - 1, 0) == 0) &&
                        close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0;
    if (closed) return;
    for (int fd = 0; fd < openMax; ++fd)
        if (fd != keep) close(fd);
}

// The starting side of a start through a middle process (one that ends at
// once): closes the error pipe's write end, waits for the middle process
// and reads the error the start wrote, if any. Nothing arrives when the
// program runs: the pipe closes at exec. True once the program runs; false
// with the last error when it could not be started.
bool AwaitStart(pid_t middle, int forkError, int errorPipe[2]) {
    close(errorPipe[1]);
    if (middle < 0) {
        close(errorPipe[0]);
        SetLastErrorFromErrno(forkError);
        return false;
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t n;
    while ((n = read(errorPipe[0], &childError, sizeof(childError))) < 0 && errno == EINTR) {
    }
    close(errorPipe[0]);
    if (n == (ssize_t)sizeof(childError)) {
        SetLastErrorFromErrno(childError);
        return false;
    }
    return true;
}

} // namespace

HANDLE StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder, const std::vector<int>& inherited) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // A descriptor duplicated onto itself loses close-on-exec in the child only.
    for (int fd : inherited) posix_spawn_file_actions_adddup2(&actions, fd, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetSpawnSignals(&attributes);
    std::vector<char*> argv = ArgumentPointers(arguments);
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        SetLastErrorFromErrno(err);
        return nullptr;
    }
    HANDLE process = AdoptChildProcess(pid);
    if (!process) {
        // Without a handle nobody could wait for it.
        DWORD error = GetLastError();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        SetLastError(error);
    }
    return process;
}

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = ArgumentPointers(arguments);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Two forks: the middle process ends at once, so the program is
    // nobody's child here and never stays a zombie.
    pid_t middle = fork();
    if (middle == 0) {
        close(errorPipe[0]);
        pid_t grandchild = fork();
        if (grandchild < 0) ReportChildFailure(errorPipe[1]);
        if (grandchild > 0) _exit(0);
        ExecInChild(program, argv, errorPipe[1]);
    }
    return AwaitStart(middle, errno, errorPipe);
}

int StartWatchedProcess(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = ArgumentPointers(arguments);
    int errorPipe[2];
    int endPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) < 0) {
        SetLastErrorFromErrno(errno);
        return -1;
    }
    if (pipe2(endPipe, O_CLOEXEC) < 0) {
        SetLastErrorFromErrno(errno);
        close(errorPipe[0]);
        close(errorPipe[1]);
        return -1;
    }
    // As for a detached program, the middle process ends at once; the
    // watcher it leaves behind waits for the program and is nobody's child
    // here either. Only async-signal-safe calls after the fork.
    const long openMax = sysconf(_SC_OPEN_MAX);
    pid_t middle = fork();
    if (middle == 0) {
        close(errorPipe[0]);
        close(endPipe[0]);
        pid_t watcher = fork();
        if (watcher < 0) ReportChildFailure(errorPipe[1]);
        if (watcher > 0) _exit(0);
        // Its own child is waited for, whatever this process did with
        // SIGCHLD; a reader that is gone is no reason to be killed.
        signal(SIGCHLD, SIG_DFL);
        signal(SIGPIPE, SIG_IGN);
        pid_t child = fork();
        if (child < 0) ReportChildFailure(errorPipe[1]);
        if (child == 0) ExecInChild(program, argv, errorPipe[1]);
        // The watcher keeps its end of the end pipe only: any other
        // descriptor of this process (the display connection, a lock, a
        // socket) would stay open for as long as the program runs. Its copy
        // of the error pipe goes too, before the start is told.
        CloseAllBut(endPipe[1], openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
        ssize_t ignored = write(endPipe[1], &code, sizeof(code));
        (void)ignored;
        _exit(0);
    }
    const int forkError = errno;
    close(endPipe[1]);
    // The watcher closes its copy of the error pipe (with every other
    // descriptor it inherited) before it waits.
    if (!AwaitStart(middle, forkError, errorPipe)) {
        close(endPipe[0]);
        return -1;
    }
    return endPipe[0];
}

std::string FindProgramOnPath(const std::string& name) {
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return name;
    const char* path = getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = folders.find(':', start);
        // An empty entry is the current folder.
        std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (candidate.empty()) candidate.push_back('.');
        candidate.append("/").append(name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}
