/*
 * Adapts a named semaphore to the handle layer: a wait reads one byte of the shared FIFO, and a
 * release adds bytes up to the maximum kept as the object's parameter.
 */
#include "utility/Posix/NamedSemaphoreHandle.h"

#include "utility/Posix/SystemError.h"

CNamedSemaphoreHandle::CNamedSemaphoreHandle(std::unique_ptr<CNamedSyncObject> object) : m_object(std::move(object)) {}

CNamedSemaphoreHandle::~CNamedSemaphoreHandle() = default;

int CNamedSemaphoreHandle::PollDescriptor() const { return m_object->Descriptor(); }

bool CNamedSemaphoreHandle::TryAcquire() { return m_object->TakeOne(); }

bool CNamedSemaphoreHandle::Release(LONG count, LONG* previousCount) {
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With maximum 5 and count 3, a release of 3 compares 3 > 5 - 3, fails with
    // ERROR_TOO_MANY_POSTS and adds nothing.
    return m_object->Add(count, m_object->Parameter(), previousCount);
}

HANDLE OpenNamedSemaphore(const wchar_t* name, LONG initialCount, LONG maximumCount) {
    bool existed = false;
    std::unique_ptr<CNamedSyncObject> object =
        CNamedSyncObject::Open(name, CNamedSyncObject::Kind::Semaphore, maximumCount, initialCount, existed);
    return NewNamedObjectHandle<CNamedSemaphoreHandle>(std::move(object), existed);
}
