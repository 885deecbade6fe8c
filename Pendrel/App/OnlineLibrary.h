#pragma once
// COnlineLibrary: the online-services library of a program, loaded once by
// the framework object and handed to whoever makes its files, so that no
// window looks up the library's functions itself. It owns the module it
// holds and frees it when it is reset or destroyed.
//
// The framework names the library's file at the start and the library is
// loaded when it is first used (IsLoaded, GetModule, the HTTP files): it
// brings the network and TLS libraries with it, which no first window
// needs. Safe to use from several threads.

#include <mutex>

#include "Pendrel/PendrelApi.h"
#include "compat/WinTypes.h"
#include "utility/BasicString.h"

class CAbstractFile;
class CAbstractLog;

class PENDREL_API COnlineLibrary {
public:
    COnlineLibrary() = default;
    ~COnlineLibrary();
    COnlineLibrary(const COnlineLibrary&) = delete;
    COnlineLibrary& operator=(const COnlineLibrary&) = delete;

    // Takes the module (null or (HMODULE)-1: none), freeing the one held
    // before and forgetting a file named by LoadWhenUsed.
    void Reset(HMODULE module);
    // Frees the module held and names the library's file instead: it is
    // loaded at the first use. A file that then does not load is no module.
    void LoadWhenUsed(const CBasicString& path);
    // Whether the library is there (loaded now when it was named).
    bool IsLoaded() const;
    // The module, for those that hand it on (the update page, the HTML
    // view); null while none is loaded.
    HMODULE GetModule() const;

    // True when the library has the HTTP file functions.
    bool CanCreateHttpFile() const;
    // A new HTTP file of the library (url may be null), logging to log; null
    // without the library or when it makes none. Freed with DeleteHttpFile.
    CAbstractFile* CreateHttpFile(const wchar_t* url, CAbstractLog* log) const;
    // Nothing for a null file or without the library.
    void DeleteHttpFile(CAbstractFile* file) const;

private:
    // The module, after loading the named file the first time.
    HMODULE Module() const;

    mutable std::mutex m_lock;
    mutable HMODULE m_module = nullptr;
    mutable CBasicString m_path; // named, not loaded yet
};
