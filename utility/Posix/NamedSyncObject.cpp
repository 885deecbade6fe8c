/*
 * Keeps a count shared between processes as the bytes in a FIFO, beside a guard file whose
 * exclusive lock serializes opening, adding and closing. Open locks the guard and opens the FIFO.
 * If an exclusive non-blocking lock on the FIFO succeeds, it starts the object anew with its
 * header and initial bytes; otherwise it checks the stored header. It then takes a shared FIFO
 * lock and releases the guard. Waiters read bytes without the guard, while Add holds the process
 * mutex and the guard lock as it compares and writes; the destructor removes both files when its
 * FIFO lock can become exclusive.
 */
#include "utility/Posix/NamedSyncObject.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "utility/Posix/SystemError.h"
#include "utility/Posix/SystemText.h"

namespace {

// The guard file: this magic, the kind and the parameter.
const char kMagic[8] = {'K', 'V', 'X', 'S', 'Y', 'N', 'C', '1'};
// Written at offset 0 of the guard file by the opener that starts the object; later openers
// compare magic and kind and take the parameter from it.
struct StoredHeader {
    char magic[8];
    uint32_t kind;
    int32_t parameter;
};

// Bounds the retries of OpenLockedGuard and OpenNamedObjectFile when a file is removed or made
// between their calls.
constexpr int kOpenAttempts = 8;

// True only for a call that failed because a signal interrupted it, so callers repeat the call.
bool Retry(int result) { return result < 0 && errno == EINTR; }

int LockFile(int fd, int operation) {
    int result;
    while (Retry(result = flock(fd, operation))) {
    }
    return result;
}

// Whether the file is the user's own (a file of another user is never
// trusted, wherever it was found).
bool IsOwnFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_uid == geteuid();
}

// Device and inode together identify a file, so a guard unlinked and remade at the same path
// compares unequal.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The guard file, locked: opened (made when missing) and locked, then
// checked to be still the file at the path, since the last handle of an
// object removes it while others may wait for its lock.
int OpenLockedGuard(const std::string& path, mode_t mode) {
    // A guard unlinked by a closing last handle while this opener waited for its lock fails the
    // path check, and the loop opens the new file; after 8 such losses it fails with EAGAIN.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = OpenNamedObjectFile(path, O_RDWR, mode);
        if (fd < 0) return -1;
        struct stat opened, named;
        if (LockFile(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0) {
            // A file of another type at the guard's path is refused as EACCES instead of being
            // used.
            if (!S_ISREG(opened.st_mode)) {
                close(fd);
                errno = EACCES;
                return -1;
            }
            if (stat(path.c_str(), &named) == 0 && SameFile(opened, named)) return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The FIFO, opened for reading and writing (so it never blocks and never
// ends), made when missing. The caller holds the guard.
int OpenFifo(const std::string& path, mode_t mode) {
    // Opening with O_RDWR keeps a writer on the FIFO, so the open never waits for a peer and an
    // empty FIFO reads as EAGAIN rather than end of file.
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means the FIFO appeared after the first open failed, so the second open still
        // proceeds.
        if (mkfifo(path.c_str(), mode) != 0 && errno != EEXIST) return -1;
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        // Past the creator's umask.
        if (fd >= 0) fchmod(fd, mode);
    }
    if (fd < 0) return -1;
    struct stat st;
    // Whatever was found or made must be a FIFO owned by this user; anything else is EACCES.
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

} // namespace

std::string NamedObjectFolder() {
    const uid_t user = geteuid();
    struct stat st;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // lstat does not follow a link, so a link named by the variable is not taken as the folder;
    // all 077 mode bits must be clear.
    if (runtime && runtime[0] == '/' && lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user &&
        (st.st_mode & 077) == 0)
        return runtime;
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder =
        std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/.kvx-" + std::to_string(user);
    // EEXIST is accepted, and the lstat below decides whether the existing entry may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    // Made by someone else first, or opened to others since: not used.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user || (st.st_mode & 077) != 0) {
        errno = EACCES;
        return std::string();
    }
    return folder;
}

std::string NamedObjectPath(const wchar_t* name, const char* suffix) {
    const std::string folder = NamedObjectFolder();
    if (folder.empty()) return folder;
    std::string file = ToSystemText(name);
    // Separators become '_' so the name stays one file inside the folder; "a/b" and "a_b" thus
    // name the same object.
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    return folder + "/.kvx-" + file + suffix;
}

int OpenNamedObjectFile(const std::string& path, int access, mode_t mode) {
    if (path.empty()) {
        errno = EACCES;
        return -1;
    }
    // An existing file is opened first; on ENOENT it is created exclusively, and EEXIST from that
    // means another process made it in between, so the loop tries the plain open again.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = open(path.c_str(), access | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (IsOwnFile(fd)) return fd;
            close(fd);
            errno = EACCES;
            return -1;
        }
        if (errno != ENOENT) return -1;
        fd = open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // A file made here with O_CREAT | O_EXCL is this process's own, so it needs no
            // ownership check; fchmod sets the mode past the umask.
            fchmod(fd, mode);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

CNamedSyncObject::CNamedSyncObject(int guard, int fifo, std::string guardPath, std::string fifoPath, LONG parameter)
    : m_guard(guard),
      m_fifo(fifo),
      m_guardPath(std::move(guardPath)),
      m_fifoPath(std::move(fifoPath)),
      m_parameter(parameter),
      m_owner(getpid()) {
    const long page = sysconf(_SC_PAGESIZE);
    const int size = fcntl(fifo, F_GETPIPE_SZ);
    // A FIFO whose first page is partly read may hold a page less.
    m_capacity = size > page ? (LONG)(size - page) : 0;
}

std::unique_ptr<CNamedSyncObject> CNamedSyncObject::Open(const wchar_t* name, Kind kind, LONG parameter,
                                                         LONG initialCount, bool& existed) {
    existed = false;
    const mode_t mode = 0600;
    // Both paths are empty when there is no folder, and OpenNamedObjectFile then fails with
    // EACCES.
    std::string guardPath = NamedObjectPath(name, ".sync");
    std::string fifoPath = NamedObjectPath(name, ".fifo");
    int guard = OpenLockedGuard(guardPath, mode);
    if (guard < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    // The FIFO is opened only while the guard is locked, so no closer can unlink it between the
    // two opens.
    int fifo = OpenFifo(fifoPath, mode);
    if (fifo < 0) {
        SetLastErrorFromErrno(errno);
        close(guard);
        return nullptr;
    }
    std::unique_ptr<CNamedSyncObject> object(new (std::nothrow)
                                                 CNamedSyncObject(guard, fifo, guardPath, fifoPath, parameter));
    if (!object) {
        close(fifo);
        close(guard);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // Without a handle anywhere the object is made anew.
    const bool fresh = LockFile(fifo, LOCK_EX | LOCK_NB) == 0;
    bool usable = true;
    if (fresh) {
        // Bytes left by handles of crashed processes are drained before the initial count is
        // written.
        object->TakeAll();
        StoredHeader header{};
        memcpy(header.magic, kMagic, sizeof(kMagic));
        header.kind = (uint32_t)kind;
        header.parameter = parameter;
        if (initialCount > object->m_capacity) {
            SetLastError(ERROR_INVALID_PARAMETER);
            usable = false;
        } else if (pwrite(guard, &header, sizeof(header), 0) != (ssize_t)sizeof(header) ||
                   ftruncate(guard, sizeof(header)) != 0 || !object->WriteCounts(initialCount)) {
            SetLastErrorFromErrno(errno);
            usable = false;
        }
    } else {
        existed = true;
        StoredHeader header{};
        // A short file, another magic or the other kind means the name holds a different object,
        // reported as ERROR_INVALID_HANDLE.
        if (pread(guard, &header, sizeof(header), 0) != (ssize_t)sizeof(header) ||
            memcmp(header.magic, kMagic, sizeof(kMagic)) != 0 || header.kind != (uint32_t)kind) {
            SetLastError(ERROR_INVALID_HANDLE);
            usable = false;
        }
        // The stored parameter replaces the caller's, so an existing semaphore keeps its maximum
        // and an existing event its reset mode.
        object->m_parameter = header.parameter;
    }
    // Every handle holds the FIFO shared while it is open.
    if (usable && LockFile(fifo, LOCK_SH) != 0) {
        SetLastErrorFromErrno(errno);
        usable = false;
    }
    // The guard is unlocked before either return so the next opener or closer can proceed.
    LockFile(guard, LOCK_UN);
    // Returning null destroys the object. For a fresh one, its own FIFO lock lets the destructor
    // remove both files, while for an existing one the other handles' shared locks keep them.
    if (!usable) return nullptr;
    return object;
}

CNamedSyncObject::~CNamedSyncObject() {
    // Only the opening process may remove the files. The guard lock keeps an opener from taking a
    // shared FIFO lock between the check below and the unlinks.
    if (getpid() == m_owner && LockFile(m_guard, LOCK_EX) == 0) {
        // The last handle anywhere takes the FIFO exclusively.
        if (LockFile(m_fifo, LOCK_EX | LOCK_NB) == 0) {
            unlink(m_fifoPath.c_str());
            unlink(m_guardPath.c_str());
        }
    }
    close(m_fifo);
    // Closing the guard releases its lock, after the files are gone.
    close(m_guard);
}

bool CNamedSyncObject::TakeOne() {
    char token;
    ssize_t n;
    // The FIFO does not block, so an empty one fails with EAGAIN and this returns false; a byte
    // read by one process is gone for every other.
    while (Retry(n = read(m_fifo, &token, 1))) {
    }
    return n == 1;
}

bool CNamedSyncObject::HasCount() const { return CountNow() > 0; }

void CNamedSyncObject::TakeAll() {
    char tokens[4096];
    for (;;) {
        // Reads until the FIFO is empty (EAGAIN) or the read fails.
        ssize_t n = read(m_fifo, tokens, sizeof(tokens));
        if (Retry(n)) continue;
        if (n <= 0) return;
    }
}

LONG CNamedSyncObject::CountNow() const {
    int count = 0;
    // FIONREAD gives the bytes waiting in the FIFO; a failed ioctl counts as 0.
    return ioctl(m_fifo, FIONREAD, &count) == 0 ? (LONG)count : 0;
}

bool CNamedSyncObject::WriteCounts(LONG count) {
    static const char kTokens[4096] = {};
    while (count > 0) {
        // Writes at most 4,096 zero bytes per call, so a count of 10,000 takes writes of 4,096,
        // 4,096 and 1,808; a write that fails or writes nothing returns false.
        ssize_t n = write(m_fifo, kTokens, std::min<size_t>((size_t)count, sizeof(kTokens)));
        if (Retry(n)) continue;
        if (n <= 0) return false;
        count -= (LONG)n;
    }
    return true;
}

bool CNamedSyncObject::LockGuard() {
    // The mutex comes first because a flock lock belongs to the open file, so threads sharing
    // m_guard would not exclude each other through flock alone.
    m_mutex.lock();
    if (LockFile(m_guard, LOCK_EX) == 0) return true;
    SetLastErrorFromErrno(errno);
    m_mutex.unlock();
    return false;
}

void CNamedSyncObject::UnlockGuard() {
    LockFile(m_guard, LOCK_UN);
    m_mutex.unlock();
}

bool CNamedSyncObject::Add(LONG count, LONG limit, LONG* previousCount) {
    if (!LockGuard()) return false;
    const LONG present = CountNow();
    bool added = false;
    // The bound is the smaller of limit and capacity. For an event that is already set, Add(1, 1)
    // compares 1 > 1 - 1 and fails with ERROR_TOO_MANY_POSTS.
    if (count > std::min(limit, m_capacity) - present) {
        SetLastError(ERROR_TOO_MANY_POSTS);
    } else if (!WriteCounts(count)) {
        SetLastErrorFromErrno(errno);
    } else {
        // present was read under the guard lock, so it is the count just before these bytes in
        // every process.
        if (previousCount) *previousCount = present;
        added = true;
    }
    UnlockGuard();
    return added;
}
