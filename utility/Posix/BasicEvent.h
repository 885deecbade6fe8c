#pragma once
// An event, unnamed for the threads of one process, or named and shared by
// the processes of the user (NamedEventHandle.h). Lock clears it and Unlock
// sets it. When the event cannot be made the handle stays null.

#include "utility/AbstractSync.h"

class CBasicEvent : public CAbstractSync {
public:
    CBasicEvent(int initialState, int manualReset, const wchar_t* name);
    ~CBasicEvent() override;
    CBasicEvent(const CBasicEvent&) = delete;
    CBasicEvent& operator=(const CBasicEvent&) = delete;

    // Clears the event (the time is not used): 1, or 0 when that fails.
    DWORD Lock(DWORD milliseconds) override;
    // (-1, -1): an event waits for nothing else.
    std::pair<int, int> LockAny(CAbstractSync** others, int count, DWORD milliseconds) override;
    int NotSupported(DWORD first, DWORD second) override;
    // Sets the event: 1, or 0 when that fails.
    int Unlock() override;
    HANDLE GetHandle() override;

private:
    HANDLE m_handle;
};
