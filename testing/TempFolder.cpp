/*
 * Gives each test its own folder, made by mkdtemp under TMPDIR or /tmp and deleted with all its
 * contents by the destructor. RedirectHome saves the current HOME, XDG and registry variables in
 * m_savedEnv, then SetIsolatedEnvironment points them at subfolders. The destructor restores those
 * variables before it removes the folder.
 */
#include "testing/TempFolder.h"

#include "utility/TextCodec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace kvxtest {

namespace {

// mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable
// NUL-terminated buffer. An empty TMPDIR counts as unset.
std::string MakeTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvx-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::string(buf.data());
}

// Every variable SetIsolatedEnvironment sets, including XDG_RUNTIME_DIR, so the destructor can
// restore them all.
const char* const kRedirected[] = {"HOME",           "XDG_CONFIG_HOME",  "XDG_DATA_HOME",  "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME", "KVX_REGISTRY_DIR", "XDG_RUNTIME_DIR"};

} // namespace

std::wstring Widen(const std::string& utf8) { return Utf8ToWide(utf8); }

std::string Narrow(const std::wstring& wide) { return WideToUtf8(wide); }

void SetIsolatedEnvironment(const std::string& root) {
    const std::pair<const char*, const char*> dirs[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},  {"KVX_REGISTRY_DIR", "registry"},
    };
    for (const auto& [var, sub] : dirs) {
        std::string path = root + "/" + sub;
        fs::create_directories(path);
        setenv(var, path.c_str(), 1);
    }
    // The runtime folder, where the named events and semaphores live, is
    // its user's only.
    const std::string runtime = root + "/runtime";
    fs::create_directories(runtime);
    // replace sets exactly owner read, write and search, dropping any group or other bits the
    // umask left.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TempFolder::TempFolder() : m_path(MakeTempDir()) {}

TempFolder::~TempFolder() {
    // A variable that was unset before RedirectHome is unset again rather than left pointing into
    // the removed folder.
    for (const auto& [name, value] : m_savedEnv) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    // Each filesystem call takes ec, so a failure ends the walk or removal quietly instead of
    // throwing from a destructor.
    std::error_code ec;
    // Make read-only folders removable again before the recursive removal.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are skipped so folders outside the temporary one keep their permissions.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::wstring TempFolder::WPath() const { return Widen(m_path); }
std::string TempFolder::Sub(const std::string& name) const { return m_path + "/" + name; }
std::wstring TempFolder::WSub(const std::string& name) const { return Widen(Sub(name)); }

std::string TempFolder::WriteFile(const std::string& name, const std::string& bytes) const {
    std::string path = Sub(name);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return path;
}

// A missing file leaves the stream failed, so the iterator range is empty.
std::string TempFolder::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolder::RedirectHome() {
    for (const char* var : kRedirected) {
        // Only the first call records a value, so a second call cannot save the redirected paths
        // over the originals.
        if (m_savedEnv.count(var)) continue;
        const char* old = std::getenv(var);
        m_savedEnv[var] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    SetIsolatedEnvironment(m_path);
}

} // namespace kvxtest
