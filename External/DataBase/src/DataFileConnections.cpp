#include "DataFileConnections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "RecordText.h"
#include "Schema.h"
#include "SessionMark.h"
#include "utility/TextCodec.h"

namespace {

std::atomic<int> g_busyTimeoutMs{15000};
// The SQLite file layer of the data file (null: the default); tests put a
// layer of their own under it.
std::atomic<const char*> g_vfsName{nullptr};
// The page cache's limit in KiB for tests (0: the connections' own).
std::atomic<long long> g_cacheKib{0};

// Objects alive, for the thread-exit clean-up of open transactions.
std::mutex g_liveLock;
std::set<CDataFileConnections*> g_live;

// The objects in which this thread began a transaction.
struct ThreadTransactions {
    std::vector<CDataFileConnections*> objects;
    ~ThreadTransactions()
    {
        std::lock_guard<std::mutex> lock(g_liveLock);
        for (CDataFileConnections* object : objects)
            if (g_live.count(object))
                object->AbandonThreadTransaction(std::this_thread::get_id());
    }
};
thread_local ThreadTransactions t_transactions;

// Whether this process may read and write path (by its effective ids, as
// opening the file will be checked).
bool MayReadWrite(const std::string& path, int& error)
{
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return true;
    error = errno;
    return false;
}

bool IsPermissionError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Checks, before SQLite touches anything, that the data file (when it
// exists), its folder and the files of its write-ahead log can be written.
// A log file that an earlier read-only session left without write access
// (it takes the data file's mode) gets the data file's mode back when it is
// ours, so it cannot block this start or a later one.
int CheckWriteAccess(const std::string& file, const struct stat& status, bool exists)
{
    std::string folder = file.substr(0, file.find_last_of('/') + 1);
    if (folder.empty())
        folder.push_back('.');
    int error = 0;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return IsPermissionError(errno) ? DATABASE_READ_ONLY : DATABASE_STORAGE_FAILED;
    if (!exists)
        return DATABASE_OK;
    if (!MayReadWrite(file, error)) {
        if (error == EROFS || (IsPermissionError(error) && ::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) == 0))
            return DATABASE_READ_ONLY;
        return DATABASE_STORAGE_FAILED;
    }
    for (const char* suffix : {"-shm", "-wal"}) {
        std::string companion = file + suffix;
        struct stat companionStatus {};
        if (::lstat(companion.c_str(), &companionStatus) != 0)
            continue;
        if (!S_ISREG(companionStatus.st_mode))
            return DATABASE_STORAGE_FAILED;
        if (MayReadWrite(companion, error))
            continue;
        if (::chmod(companion.c_str(), (status.st_mode & 0666) | S_IRUSR | S_IWUSR) != 0 ||
            !MayReadWrite(companion, error))
            return DATABASE_READ_ONLY;
    }
    return DATABASE_OK;
}

// Where SQLite keeps the data file at path (UTF-8), and so its log and the
// log's index beside it: every symbolic link on the way followed, also a
// last one to a file that does not exist yet. False (errno set) for a link
// loop or a folder on the way that is missing or cannot be searched.
bool WhereSqliteKeepsTheFile(const std::string& path, std::string& resolved)
{
    std::string current = path;
    for (int links = 0; links < 64; ++links) {
        if (char* real = ::realpath(current.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
            return true;
        }
        if (errno != ENOENT)
            return false;
        struct stat status {};
        if (::lstat(current.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            std::vector<char> target(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 2);
            const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
            if (length <= 0 || static_cast<size_t>(length) >= target.size() - 1)
                return false;
            std::string next(target.data(), static_cast<size_t>(length));
            const size_t slash = current.find_last_of('/');
            if (next[0] != '/' && slash != std::string::npos)
                next = current.substr(0, slash + 1) + next;
            current = next;
            continue;
        }
        // A file still to be made: its folder must be there.
        const size_t slash = current.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : current.substr(0, slash);
        const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
        char* real = ::realpath(folder.c_str(), nullptr);
        if (!real)
            return false;
        resolved = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + name;
        std::free(real);
        return true;
    }
    errno = ELOOP;
    return false;
}

// Empties the write-ahead log into the data file and cuts it to nothing;
// false when that cannot be done now (no room for the file to grow, or a
// reader elsewhere still uses the log). Never waits for other connections.
bool EmptyLog(SqliteConnection& connection)
{
    sqlite3_busy_timeout(connection.Handle(), 0);
    int rc = sqlite3_wal_checkpoint_v2(connection.Handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(connection.Handle(), g_busyTimeoutMs.load());
    return rc == SQLITE_OK;
}

// Opens the data file on connection and checks it (a refused file gives
// its code), brings its layout up to date, empties the log into it and
// marks this session. logLeft: a log was found beside the file (and is
// applied, unless it was set aside); keepLogAtClose: a close of connection
// before the end must leave that log as it is. Throws SqlError.
int OpenAndCheck(std::unique_ptr<SqliteConnection>& connection, const std::string& file, bool logLeft,
                 bool keepLogAtClose)
{
    connection = std::make_unique<SqliteConnection>(file, true, g_busyTimeoutMs.load(), g_vfsName.load());
    if (keepLogAtClose)
        sqlite3_db_config(connection->Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to reading when the file cannot be written.
    if (sqlite3_db_readonly(connection->Handle(), "main") == 1)
        return DATABASE_READ_ONLY;
    int applicationId = 0, version = 0;
    int64_t tables = 0;
    {
        SqlStatement read(*connection, "PRAGMA application_id");
        if (read.Step())
            applicationId = read.Int(0);
    }
    {
        SqlStatement read(*connection, "PRAGMA user_version");
        if (read.Step())
            version = read.Int(0);
    }
    {
        SqlStatement read(*connection, "SELECT count(*) FROM sqlite_master");
        if (read.Step())
            tables = read.Int64(0);
    }
    bool fresh = applicationId == 0 && tables == 0;
    if (!fresh && applicationId != kDataFileApplicationId)
        return DATABASE_NOT_A_DATABASE;
    if (version > kDataFileVersion)
        return DATABASE_NEWER_VERSION;
    // The whole file is read for damage only when the last session did
    // not close it, so that a start takes the same time however large
    // the file is. (SQLite itself refuses a file shorter than its
    // header says, and the layout check below reads the schema; damage
    // inside a cleanly closed file is met when its pages are read.)
    if (!fresh && logLeft) {
        SqlStatement check(*connection, "PRAGMA quick_check");
        if (!check.Step() || check.Text(0) != L"ok")
            return DATABASE_NOT_A_DATABASE;
    }
    // A file of ours whose tables, columns or indexes were dropped.
    if (!fresh && !HasLayout(*connection, version))
        return DATABASE_NOT_A_DATABASE;
    connection->Execute("PRAGMA journal_mode = WAL");
    connection->Execute(ConnectionSettings(file, g_cacheKib.load()).c_str());
    if (version < kDataFileVersion) {
        connection->Execute("BEGIN IMMEDIATE");
        try {
            int current = 0;
            {
                SqlStatement read(*connection, "PRAGMA user_version");
                if (read.Step())
                    current = read.Int(0);
            }
            if (current < kDataFileVersion)
                CreateOrMigrate(*connection, current);
            MarkWrite(*connection);
            connection->Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    sqlite3_db_config(connection->Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // A log that the last session left goes into the file now, while
    // there is room, rather than at this session's close. Then the session
    // writes a mark of its own, so that a copy of the file taken before
    // differs from the file from now on, and an earlier version's file
    // gets its first linked mark; into the file alone when the log could
    // be emptied, else (another program reads the file) into the log,
    // which the marks link to the file as well. On a full disk nothing is
    // written: the next write marks the file.
    const bool emptied = EmptyLog(*connection);
    bool marked = version < kDataFileVersion;
    if (!marked) {
        try {
            connection->Execute("BEGIN IMMEDIATE");
            MarkWrite(*connection);
            connection->Execute("COMMIT");
            marked = true;
        } catch (const SqlError&) {
            sqlite3_exec(connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    if (emptied && marked && EmptyLog(*connection))
        RemoveOldCompanion(file);
    return DATABASE_OK;
}

// OpenAndCheck with its failures as the codes Open gives.
int TryOpenAndCheck(std::unique_ptr<SqliteConnection>& connection, const std::string& file, bool logLeft,
                    bool keepLogAtClose)
{
    try {
        return OpenAndCheck(connection, file, logLeft, keepLogAtClose);
    } catch (const SqlError& error) {
        int primary = error.code & 0xFF;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? DATABASE_NOT_A_DATABASE
                                                                      : DATABASE_STORAGE_FAILED;
    } catch (const std::bad_alloc&) {
        return DATABASE_FAILED;
    }
}

}  // namespace

// A storage failure as the code a write throws.
DATABASE_RESULT StorageResult(const SqlError& error)
{
    int primary = error.code & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return DATABASE_NOT_A_DATABASE;
    return DATABASE_STORAGE_FAILED;
}

// A refused row as the code a write returns.
int ConstraintResult(const SqlError& error)
{
    switch (error.code) {
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return DATABASE_NO_ROW;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return DATABASE_EXISTS;
    default:
        return DATABASE_INVALID_ARGUMENT;
    }
}

// After a write that failed for want of space (or of a working disk) was
// rolled back, the log may hold committed writes that the data file could
// not take (it has no room to grow) and the frames of the failed write.
// The log is emptied into the file and cut at once when that works (the
// file had free pages); else it keeps those writes beside the file until a
// later write or the next start finds room, and the close of the last
// connection empties and removes it when there is room then.
void CDataFileConnections::ReleaseLogSpace(SqliteConnection& connection, const SqlError& error)
{
    int primary = error.code & 0xFF;
    if (primary != SQLITE_FULL && primary != SQLITE_IOERR)
        return;
    m_logKept = true;
    if (!connection.InTransaction())
        EmptyKeptLog(connection);
}

void CDataFileConnections::EmptyKeptLog(SqliteConnection& connection)
{
    if (m_logKept.load() && EmptyLog(connection))
        m_logKept = false;
}

CDataFileConnections::CDataFileConnections()
{
    std::lock_guard<std::mutex> lock(g_liveLock);
    g_live.insert(this);
}

CDataFileConnections::~CDataFileConnections()
{
    {
        std::lock_guard<std::mutex> lock(g_liveLock);
        g_live.erase(this);
    }
    std::unique_lock<std::shared_mutex> open(m_openLock);
    CloseAll();
}

std::unique_ptr<SqliteConnection> CDataFileConnections::Connect()
{
    auto connection = std::make_unique<SqliteConnection>(m_path, false, g_busyTimeoutMs.load(), g_vfsName.load());
    connection->Execute(ConnectionSettings(m_path, g_cacheKib.load()).c_str());
    return connection;
}

void CDataFileConnections::CloseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        m_idle.clear();
        m_pinned.clear();
    }
    m_open = false;
}

void CDataFileConnections::AbandonThreadTransaction(std::thread::id thread)
{
    std::unique_ptr<SqliteConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        auto pinned = m_pinned.find(thread);
        if (pinned == m_pinned.end())
            return;
        connection = std::move(pinned->second);
        m_pinned.erase(pinned);
    }
    // The connection's destructor rolls the transaction back.
}

void CDataFileConnections::SetBusyTimeoutForTests(int milliseconds)
{
    g_busyTimeoutMs = milliseconds;
}

void CDataFileConnections::SetFileLayerForTests(const char* vfsName)
{
    g_vfsName = vfsName;
}

void CDataFileConnections::SetPageCacheForTests(long long kib)
{
    g_cacheKib = kib;
}

int CDataFileConnections::Open(const DATABASE_OPEN_OPTIONS& options, const wchar_t* path)
{
    std::unique_lock<std::shared_mutex> open(m_openLock);
    CloseAll();
    m_path.clear();
    m_widePath.Empty();
    m_strayLogPath.Empty();
    m_strayLogForeign = false;
    m_logKept = false;
    if (!path || !*path)
        return DATABASE_INVALID_ARGUMENT;
    // SQLite keeps the log beside the file that links lead to, not beside
    // a link: everything here goes by that file.
    std::string file;
    if (!WhereSqliteKeepsTheFile(WideToUtf8(Wide(path)), file))
        return DATABASE_STORAGE_FAILED;

    struct stat status {};
    bool exists = ::stat(file.c_str(), &status) == 0;
    // A folder on the way that cannot be searched, ...
    if (!exists && errno != ENOENT)
        return DATABASE_STORAGE_FAILED;
    if (exists && !S_ISREG(status.st_mode))
        return DATABASE_NOT_A_DATABASE;
    if (!exists && !options.createMissing)
        return DATABASE_STORAGE_FAILED;
    int access = CheckWriteAccess(file, status, exists);
    if (access != DATABASE_OK)
        return access;
    if (exists && status.st_size > 0) {
        // Any file that does not start as a SQLite file is refused untouched.
        char header[16] = {};
        std::ifstream in(file, std::ios::binary);
        if (!in.read(header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
            return DATABASE_NOT_A_DATABASE;
    }

    // The close of the last connection empties the write-ahead log into the
    // file and removes it. A log found beside the file means that the last
    // session ended without its close (a crash, a kill, a power cut), that
    // its close found no room on a full disk, or that another program has
    // the file open now; or else it is not the file's own (another file's,
    // or a later session's beside a copy of the file restored from a
    // backup), and such a log is never applied: it is moved aside before
    // SQLite, which applies any log it finds, opens the file. So is a log
    // whose owner nothing tells (one that no transaction of ours wrote in).
    // (SQLite deletes a log beside a missing or empty file.)
    struct stat logStatus {};
    const bool logLeft = ::lstat((file + "-wal").c_str(), &logStatus) == 0;
    const LeftLog left = logLeft ? JudgeLeftLog(file) : LeftLog::kNone;
    // A log whose owner nothing tells is not applied either, but kept aside
    // as one that may be the file's own.
    const bool setAside = left == LeftLog::kStray || left == LeftLog::kUnknown;
    bool foreign = left == LeftLog::kStray;
    std::string aside;
    if (setAside) {
        aside = SetStrayLogAside(file);
        if (aside.empty())
            return DATABASE_STORAGE_FAILED;
    }
    // A refused file keeps the log beside it as it was (the close must not
    // empty it into the file), and a stray log goes back to its name.
    std::unique_ptr<SqliteConnection> connection;
    int result = TryOpenAndCheck(connection, file, logLeft, logLeft && !setAside);
    if (result == DATABASE_NOT_A_DATABASE && left == LeftLog::kOwn) {
        // The log continues the file, yet with it the file is damaged (the
        // file itself was damaged since, or changed by a program that
        // writes no marks). The file alone is opened then, when it is
        // sound, and the log kept aside as one that may be its own.
        connection.reset();
        aside = SetStrayLogAside(file);
        foreign = false;
        if (!aside.empty() && TryOpenAndCheck(connection, file, true, false) == DATABASE_OK)
            result = DATABASE_OK;
    }
    if (result != DATABASE_OK) {
        connection.reset();
        if (!aside.empty())
            PutStrayLogBack(file, aside);
        return result;
    }
    m_path = file;
    m_widePath = path;
    m_strayLogPath = aside.empty() ? CBasicString() : CBasicString(Utf8ToWide(aside).c_str());
    m_strayLogForeign = !aside.empty() && foreign;
    std::lock_guard<std::mutex> lock(m_poolLock);
    m_idle.push_back(std::move(connection));
    m_open = true;
    return DATABASE_OK;
}

int CDataFileConnections::Transaction(int action)
{
    if (action != TRANSACTION_BEGIN && action != TRANSACTION_COMMIT)
        return DATABASE_INVALID_ARGUMENT;
    std::shared_lock<std::shared_mutex> open(m_openLock);
    if (!m_open)
        return DATABASE_NOT_OPEN;
    std::thread::id self = std::this_thread::get_id();
    std::unique_ptr<SqliteConnection> connection;
    if (action == TRANSACTION_BEGIN) {
        {
            std::lock_guard<std::mutex> lock(m_poolLock);
            if (m_pinned.count(self))
                return DATABASE_OK;
            if (!m_idle.empty()) {
                connection = std::move(m_idle.back());
                m_idle.pop_back();
            }
        }
        try {
            if (!connection)
                connection = Connect();
            connection->cacheAtBegin = connection->CacheBytes();
            connection->Execute("BEGIN IMMEDIATE");
            MarkWrite(*connection);
        } catch (const SqlError& error) {
            if (connection) {
                if (connection->InTransaction())
                    sqlite3_exec(connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
                std::lock_guard<std::mutex> lock(m_poolLock);
                m_idle.push_back(std::move(connection));
            }
            return StorageResult(error);
        }
        {
            std::lock_guard<std::mutex> lock(m_poolLock);
            m_pinned[self] = std::move(connection);
        }
        auto& objects = t_transactions.objects;
        if (std::find(objects.begin(), objects.end(), this) == objects.end())
            objects.push_back(this);
        return DATABASE_OK;
    }
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        auto pinned = m_pinned.find(self);
        if (pinned == m_pinned.end())
            return DATABASE_INVALID_ARGUMENT;
        connection = std::move(pinned->second);
        m_pinned.erase(pinned);
    }
    // A commit that fails, and a transaction that a storage failure rolled
    // back before the commit, are storage failures of the commit: nothing of
    // the transaction is kept, and the code is thrown as a write's is.
    int result = DATABASE_OK;
    if (connection->transactionLost || !connection->InTransaction()) {
        result = DATABASE_STORAGE_FAILED;
    } else {
        int rc = sqlite3_exec(connection->Handle(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            SqlError error{sqlite3_extended_errcode(connection->Handle())};
            result = StorageResult(error);
            if (connection->InTransaction())
                sqlite3_exec(connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            ReleaseLogSpace(*connection, error);
        }
    }
    if (result == DATABASE_OK)
        EmptyKeptLog(*connection);
    connection->transactionLost = false;
    connection->ReleaseCacheGrownSince(connection->cacheAtBegin);
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        m_idle.push_back(std::move(connection));
    }
    if (result != DATABASE_OK)
        throw static_cast<DATABASE_RESULT>(result);
    return result;
}

int CDataFileConnections::DeleteRow(const char* sql, int64_t id)
{
    return Write([&](SqliteConnection& connection) -> int {
        SqlStatement remove(connection, sql);
        remove.Bind(1, id);
        remove.Run();
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, kOneStatement);
}

bool CDataFileConnections::IsOpen()
{
    std::shared_lock<std::shared_mutex> open(m_openLock);
    return m_open;
}

CBasicString CDataFileConnections::GetPath()
{
    std::shared_lock<std::shared_mutex> open(m_openLock);
    return m_open ? m_widePath : CBasicString();
}

CBasicString CDataFileConnections::GetStrayLogPath()
{
    std::shared_lock<std::shared_mutex> open(m_openLock);
    return m_strayLogPath;
}

bool CDataFileConnections::IsStrayLogForeign()
{
    std::shared_lock<std::shared_mutex> open(m_openLock);
    return m_strayLogForeign;
}
