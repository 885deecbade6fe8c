#pragma once
// A named semaphore of a maximum above 1, shared by every process of every
// user that opens the name (NamedSyncObject.h). Waits take one count; a
// release adds counts up to the maximum that the object was made with.

#include <memory>

#include "utility/Posix/Handle.h"
#include "utility/Posix/NamedSyncObject.h"

class CNamedSemaphoreHandle : public CHandle {
public:
    explicit CNamedSemaphoreHandle(std::unique_ptr<CNamedSyncObject> object);
    ~CNamedSemaphoreHandle() override;

    int PollDescriptor() const override;
    bool TryAcquire() override;
    bool Release(LONG count, LONG* previousCount) override;

private:
    std::unique_ptr<CNamedSyncObject> m_object;
};

// Opens the named semaphore, making it with the initial and maximum count
// when no process has it open (the last error is then 0; ERROR_ALREADY_EXISTS
// when it was open already, whose counts it keeps). Null with the last
// error when it cannot be opened (NamedSyncObject.h).
HANDLE OpenNamedSemaphore(const wchar_t* name, LONG initialCount, LONG maximumCount);
