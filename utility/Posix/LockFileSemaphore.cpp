/*
 * Implements the per-user named semaphore as an flock() on a lock file. OpenLockFileSemaphore
 * opens and checks the file, wraps its descriptor in a CLockFileSemaphore and returns it as a
 * handle. TryAcquire and Release take and drop the lock under a mutex that keeps m_held in step
 * with the kernel lock.
 */
#include "utility/Posix/LockFileSemaphore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "utility/Posix/NamedSyncObject.h"
#include "utility/Posix/SystemError.h"

CLockFileSemaphore::CLockFileSemaphore(int fd) : m_fd(fd) {}

// Closing the descriptor also drops a lock this handle still holds.
CLockFileSemaphore::~CLockFileSemaphore() { close(m_fd); }

int CLockFileSemaphore::PollDescriptor() const { return -1; }

bool CLockFileSemaphore::TryAcquire() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held) return false;
    // A call interrupted by a signal is retried; a lock held elsewhere fails at once, without
    // waiting.
    while (flock(m_fd, LOCK_EX | LOCK_NB) < 0) {
        if (errno != EINTR) return false;
    }
    m_held = true;
    return true;
}

bool CLockFileSemaphore::Release(LONG count, LONG* previousCount) {
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_held || count != 1) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
    }
    if (flock(m_fd, LOCK_UN) < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    m_held = false;
    // The holder kept the count at 0, so 0 is the count before this release.
    if (previousCount) *previousCount = 0;
    return true;
}

std::string LockFilePathOfName(const wchar_t* name) { return NamedObjectPath(name, ".lock"); }

HANDLE OpenLockFileSemaphore(const wchar_t* name, bool available) {
    int fd = OpenNamedObjectFile(LockFilePathOfName(name), O_RDONLY, 0600);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    CLockFileSemaphore* semaphore = new (std::nothrow) CLockFileSemaphore(fd);
    if (!semaphore) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The result of TryAcquire is ignored: a semaphore taken elsewhere still yields an open handle
    // that does not hold it.
    if (!available) semaphore->TryAcquire();
    return NewHandle(semaphore);
}
