#pragma once
// A named event, shared by the processes of its user that open the name
// (NamedSyncObject.h): set while its FIFO holds a byte. A manual-reset
// event stays set until ResetEvent; an automatic-reset one lets one waiter
// through and is then clear again.

#include <memory>

#include "utility/Posix/Handle.h"
#include "utility/Posix/NamedSyncObject.h"

class CNamedEventHandle : public CHandle {
public:
    explicit CNamedEventHandle(std::unique_ptr<CNamedSyncObject> object);
    ~CNamedEventHandle() override;

    int PollDescriptor() const override;
    bool TryAcquire() override;
    bool Signal() override;
    bool Unsignal() override;

private:
    std::unique_ptr<CNamedSyncObject> m_object;
};

// Opens the named event, making it set or clear (initialState) and of the
// reset mode when no process has it open (the last error is then 0;
// ERROR_ALREADY_EXISTS when it was open already, whose state and mode it
// keeps). Null with the last error when it cannot be opened.
HANDLE OpenNamedEvent(const wchar_t* name, BOOL manualReset, BOOL initialState);
