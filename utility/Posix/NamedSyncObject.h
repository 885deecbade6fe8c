#pragma once
// The shared state of a named event or of a named semaphore of a maximum
// above 1, which processes open by name: a FIFO whose bytes are the count
// (a semaphore's count, 1 for a set event), beside a guard file that holds
// the object's kind and parameter and whose lock keeps the changes of the
// count apart.
//
// - Waiting: the FIFO's descriptor becomes readable while a count is there,
//   so the handle layer polls it like any other object; taking one count is
//   reading one byte, which only one reader gets.
// - Adding (ReleaseSemaphore, SetEvent) holds the guard's lock while it
//   compares the count with the maximum and writes, so the maximum holds
//   across processes.
// - Life: every handle holds a shared lock on the FIFO. An opener that finds
//   no such lock (no handle open anywhere, or only ones of crashed
//   processes) makes the object anew with its initial count; the last handle
//   to close removes both files. Like the system's objects, the count lives
//   as long as a handle is open, and a semaphore's counts that a crashed
//   process took stay taken (the named semaphore of maximum 1 is a lock
//   file instead, LockFileSemaphore.h, which a crash always frees).
// - Files: .kvx-<name>.fifo and .kvx-<name>.sync ('/' and '\' in the name
//   become '_') in the user's own folder of named objects
//   (NamedObjectFolder), mode 0600, never opened through a link; a file of
//   another owner is refused. An object is its user's only.
// - A count stays below the FIFO's size less a page (61,440 with the usual
//   64 KiB): releases past it fail as past the maximum.

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "compat/WinTypes.h"
#include "utility/Posix/Handle.h"
#include "utility/Posix/SystemError.h"

// The folder of the user's named objects, where only the user can make
// files: $XDG_RUNTIME_DIR when it is an absolute path to a folder of the
// user's that others cannot enter; else "<temporary folder>/.kvx-<user id>"
// ($TMPDIR, else /tmp), made with mode 0700 when missing and used only while
// it is a folder (not a link) of the user's with no access for others.
// Empty, errno EACCES, when there is none: another user made that folder
// first, or it was opened to others.
std::string NamedObjectFolder();

// The path of a file of a named object: <folder>/.kvx-<name><suffix>; empty
// (errno set) without a folder.
std::string NamedObjectPath(const wchar_t* name, const char* suffix);

// Opens the file of a named object without following a link, creating it
// with the mode (past the umask) when missing. A file of another owner is
// refused (EACCES), as is an empty path. -1 with errno on failure.
int OpenNamedObjectFile(const std::string& path, int access, mode_t mode);

class CNamedSyncObject {
public:
    enum class Kind : uint32_t { Semaphore = 1, Event = 2 };

    // Opens the object of the name, making it when no process has it open:
    // a new object takes the kind, the parameter (a semaphore's maximum, an
    // event's manual-reset flag) and the initial count; an open one keeps
    // its own, and existed tells which happened. Null with the last error:
    // ERROR_INVALID_HANDLE when the name is taken by an object of the other
    // kind, ERROR_ACCESS_DENIED for an event of another user or a file of
    // another type in the way, ERROR_INVALID_PARAMETER for an initial count
    // past the FIFO's size.
    static std::unique_ptr<CNamedSyncObject> Open(const wchar_t* name, Kind kind, LONG parameter, LONG initialCount,
                                                  bool& existed);
    // Closes; the last handle of the object anywhere removes its files.
    ~CNamedSyncObject();
    CNamedSyncObject(const CNamedSyncObject&) = delete;
    CNamedSyncObject& operator=(const CNamedSyncObject&) = delete;

    // Readable while the count is above 0.
    int Descriptor() const { return m_fifo; }
    LONG Parameter() const { return m_parameter; }

    // Takes one count: false when there was none.
    bool TakeOne();
    // Whether the count is above 0, without taking anything.
    bool HasCount() const;
    // Takes every count there is.
    void TakeAll();
    // Adds count when the count stays at most limit (and within the FIFO's
    // size): previousCount (optional) gets the count before. False with
    // ERROR_TOO_MANY_POSTS, nothing added, when it would pass.
    bool Add(LONG count, LONG limit, LONG* previousCount);

private:
    CNamedSyncObject(int guard, int fifo, std::string guardPath, std::string fifoPath, LONG parameter);
    LONG CountNow() const;
    bool WriteCounts(LONG count);
    bool LockGuard();
    void UnlockGuard();

    int m_guard;
    int m_fifo;
    std::string m_guardPath;
    std::string m_fifoPath;
    LONG m_parameter;
    LONG m_capacity;
    // The process that opened it: a child made by fork shares the
    // descriptors and their locks, so it never removes the files.
    pid_t m_owner;
    // Threads of this process sharing the object share the guard's lock.
    std::mutex m_mutex;
};

// A handle of the handle class (CNamedEventHandle, CNamedSemaphoreHandle)
// over an opened object: the last error then tells whether the object was
// open already (ERROR_ALREADY_EXISTS) or made (0). Null, with the last
// error, for a null object or when the handle cannot be made.
template <class HandleClass>
HANDLE NewNamedObjectHandle(std::unique_ptr<CNamedSyncObject> object, bool existed) {
    if (!object) return nullptr;
    HandleClass* handleObject = new (std::nothrow) HandleClass(std::move(object));
    if (!handleObject) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE handle = NewHandle(handleObject);
    if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
