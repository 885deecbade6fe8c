#include "utility/Posix/NamedSemaphoreHandle.h"

#include <new>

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
    return m_object->Add(count, m_object->Parameter(), previousCount);
}

HANDLE OpenNamedSemaphore(const wchar_t* name, LONG initialCount, LONG maximumCount) {
    bool existed = false;
    std::unique_ptr<CNamedSyncObject> object =
        CNamedSyncObject::Open(name, CNamedSyncObject::Kind::Semaphore, maximumCount, initialCount, existed);
    if (!object) return nullptr;
    CNamedSemaphoreHandle* semaphore = new (std::nothrow) CNamedSemaphoreHandle(std::move(object));
    if (!semaphore) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE handle = NewHandle(semaphore);
    if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
