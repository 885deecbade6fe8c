/*
 * Adapts a named event to the handle layer over a shared FIFO whose count is 0 (clear) or 1 (set).
 * The object's parameter, 1 for manual reset, decides whether a wait leaves the byte in place.
 */
#include "utility/Posix/NamedEventHandle.h"

#include "utility/Posix/SystemError.h"

CNamedEventHandle::CNamedEventHandle(std::unique_ptr<CNamedSyncObject> object) : m_object(std::move(object)) {}

CNamedEventHandle::~CNamedEventHandle() = default;

int CNamedEventHandle::PollDescriptor() const { return m_object->Descriptor(); }

// A manual-reset event is only tested, so every waiter passes; an automatic-reset one reads the
// byte, so only one waiter gets through.
bool CNamedEventHandle::TryAcquire() { return m_object->Parameter() ? m_object->HasCount() : m_object->TakeOne(); }

bool CNamedEventHandle::Signal() {
    // An event that is set already stays set.
    return m_object->Add(1, 1, nullptr) || GetLastError() == ERROR_TOO_MANY_POSTS;
}

bool CNamedEventHandle::Unsignal() {
    m_object->TakeAll();
    return true;
}

HANDLE OpenNamedEvent(const wchar_t* name, BOOL manualReset, BOOL initialState) {
    bool existed = false;
    std::unique_ptr<CNamedSyncObject> object =
        CNamedSyncObject::Open(name, CNamedSyncObject::Kind::Event, manualReset ? 1 : 0, initialState ? 1 : 0, existed);
    return NewNamedObjectHandle<CNamedEventHandle>(std::move(object), existed);
}
