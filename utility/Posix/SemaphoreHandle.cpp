/*
 * Implements semaphores local to this process over an eventfd in semaphore mode, and sends named
 * ones to their own kinds according to the maximum. TryAcquire and Release change the eventfd
 * counter and the mirrored m_count together under m_mutex, so Release can check the maximum
 * against m_count before it writes.
 */
#include "utility/Posix/SemaphoreHandle.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "utility/Posix/LockFileSemaphore.h"
#include "utility/Posix/NamedSemaphoreHandle.h"
#include "utility/Posix/SystemError.h"

CSemaphoreHandle::CSemaphoreHandle(int fd, LONG count, LONG maximumCount)
    : m_fd(fd), m_count(count), m_maximumCount(maximumCount) {}

CSemaphoreHandle::~CSemaphoreHandle() { close(m_fd); }

int CSemaphoreHandle::PollDescriptor() const { return m_fd; }

bool CSemaphoreHandle::TryAcquire() {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t one;
    // The eventfd is non-blocking: at counter zero the read fails with EAGAIN and this returns
    // false. In semaphore mode each read takes exactly one, and only EINTR is retried.
    while (read(m_fd, &one, sizeof(one)) < 0) {
        if (errno != EINTR) return false;
    }
    --m_count;
    return true;
}

bool CSemaphoreHandle::Release(LONG count, LONG* previousCount) {
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The subtraction keeps count plus m_count from overflowing. With maximum 5 and count 4, a
    // release of 2 is refused because 2 > 1.
    if (count > m_maximumCount - m_count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
    }
    uint64_t added = (uint64_t)count;
    while (write(m_fd, &added, sizeof(added)) < 0) {
        if (errno != EINTR) {
            SetLastErrorFromErrno(errno);
            return false;
        }
    }
    if (previousCount) *previousCount = m_count;
    m_count += count;
    return true;
}

HANDLE CreateSemaphoreHandle(LONG initialCount, LONG maximumCount, const wchar_t* name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A named semaphore of maximum 1 becomes a lock file, given whether initialCount is 1; any
    // larger maximum goes to the named kind.
    if (name && *name) {
        if (maximumCount != 1) return OpenNamedSemaphore(name, initialCount, maximumCount);
        return OpenLockFileSemaphore(name, initialCount == 1);
    }
    // The eventfd counter starts at initialCount, so it agrees with m_count from the start.
    int fd = eventfd((unsigned)initialCount, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    CSemaphoreHandle* semaphore = new (std::nothrow) CSemaphoreHandle(fd, initialCount, maximumCount);
    if (!semaphore) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return NewHandle(semaphore);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previousCount) {
    CHandle* object = GetHandleObject(semaphore);
    return object && object->Release(count, previousCount) ? TRUE : FALSE;
}
