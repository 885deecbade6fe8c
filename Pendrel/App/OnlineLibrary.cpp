/*
 * Holds one dynamically loaded module behind a mutex. Reset and LoadWhenUsed replace what is held,
 * and every reader goes through Module, which does the deferred load on first use. So IsLoaded,
 * GetModule and the HTTP file functions all see the same module, looked up by symbol name at each
 * call.
 */
#include "Pendrel/App/OnlineLibrary.h"

#include "utility/Posix/Modules.h"

namespace {
typedef CAbstractFile* (*CreateHttpFileFunction)(const wchar_t*, CAbstractLog*);
typedef void (*DeleteHttpFileFunction)(CAbstractFile*);
} // namespace

COnlineLibrary::~COnlineLibrary() { Reset(nullptr); }

void COnlineLibrary::Reset(HMODULE module) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_path.Empty();
    // Passing the module already held keeps it loaded. A pending path is forgotten even then.
    if (module == m_module) return;
    if (m_module) FreeDynamicLibrary(m_module);
    m_module = module == reinterpret_cast<HMODULE>(-1) ? nullptr : module;
}

void COnlineLibrary::LoadWhenUsed(const CBasicString& path) {
    Reset(nullptr);
    std::lock_guard<std::mutex> lock(m_lock);
    m_path = path;
}

HMODULE COnlineLibrary::Module() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // The load happens under the lock, so concurrent first callers load the file once. The path is
    // emptied whether or not it loaded, so a failed file is not tried again.
    if (!m_module && !m_path.IsEmpty()) {
        HMODULE loaded = LoadDynamicLibrary(m_path.GetString());
        m_module = loaded == reinterpret_cast<HMODULE>(-1) ? nullptr : loaded;
        m_path.Empty();
    }
    return m_module;
}

bool COnlineLibrary::IsLoaded() const { return Module() != nullptr; }

HMODULE COnlineLibrary::GetModule() const { return Module(); }

bool COnlineLibrary::CanCreateHttpFile() const {
    HMODULE module = Module();
    return module && GetLibraryFunction(module, "CreateHttpFile") != nullptr;
}

CAbstractFile* COnlineLibrary::CreateHttpFile(const wchar_t* url, CAbstractLog* log) const {
    HMODULE module = Module();
    if (!module) return nullptr;
    auto create = reinterpret_cast<CreateHttpFileFunction>(GetLibraryFunction(module, "CreateHttpFile"));
    return create ? create(url, log) : nullptr;
}

void COnlineLibrary::DeleteHttpFile(CAbstractFile* file) const {
    // A null file returns before Module, so it never triggers the deferred load.
    HMODULE module = file ? Module() : nullptr;
    if (!module) return;
    if (auto destroy = reinterpret_cast<DeleteHttpFileFunction>(GetLibraryFunction(module, "DeleteHttpFile")))
        destroy(file);
}
