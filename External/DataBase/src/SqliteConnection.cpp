#include "SqliteConnection.h"

#include "utility/TextCodec.h"

namespace {

const char* const kFixedSettings = "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY;"
                                   " PRAGMA journal_size_limit = 1048576;";

// The page cache of a connection grows with the data file up to this.
constexpr long long kMaxCacheBytes = 32LL * 1024 * 1024;

// A call that grew the cache by more than this gives the cache back at its
// end.
constexpr long long kReleaseAfterGrowth = 4LL * 1024 * 1024;

// Wide texts up to this many characters are bound from room the statement
// keeps.
constexpr size_t kKeptTextRoom = 1024;

// SQLite counts the memory it holds under a lock of its own at every
// allocation unless told not to; nothing here reads the count, and the lock
// cost a twentieth of a large import. The setting is SQLite's for the whole
// process and only takes before SQLite first starts: where something else
// started it already, it stays as it is.
void LeaveMemoryUncounted()
{
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)done;
}

}  // namespace

std::string ConnectionSettings(const std::string& path, long long cacheKib)
{
    (void)path;
    std::string settings = kFixedSettings;
    settings += " PRAGMA cache_size = -" + std::to_string(cacheKib > 0 ? cacheKib : kMaxCacheBytes / 1024) + ";";
    settings += " PRAGMA mmap_size = 0;";
    return settings;
}

SqliteConnection::SqliteConnection(const std::string& path, bool create, int busyTimeoutMs, const char* vfs)
{
    LeaveMemoryUncounted();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, vfs);
    if (rc != SQLITE_OK) {
        int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqlError{code};
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second.statement);
    if (m_db) {
        if (InTransaction())
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
}

long long SqliteConnection::CacheBytes() const
{
    int current = 0, highest = 0;
    if (sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) != SQLITE_OK)
        return 0;
    return current;
}

void SqliteConnection::ReleaseCacheGrownSince(long long since)
{
    if (CacheBytes() - since > kReleaseAfterGrowth)
        sqlite3_db_release_memory(m_db);
}

void SqliteConnection::Fail(int code)
{
    throw SqlError{code == SQLITE_OK ? SQLITE_ERROR : code};
}

void SqliteConnection::Execute(const char* sql)
{
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(sqlite3_extended_errcode(m_db));
}

void SqliteConnection::Run(const char* sql)
{
    SqlStatement statement(*this, sql);
    statement.Run();
}

CachedStatement& SqliteConnection::Prepare(const char* sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        Fail(sqlite3_extended_errcode(m_db));
    CachedStatement& cached = m_statements[sql];
    cached.statement = statement;
    return cached;
}

SqlStatement::SqlStatement(SqliteConnection& connection, const char* sql)
    : m_connection(connection), m_cached(connection.Prepare(sql)), m_statement(m_cached.statement)
{
}

SqlStatement::~SqlStatement()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

SqlStatement& SqlStatement::Bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        m_connection.Fail(sqlite3_extended_errcode(m_connection.Handle()));
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, std::wstring_view text)
{
    if (text.find(L'\0') != std::wstring_view::npos)
        throw SqlError{SQLITE_MISMATCH};
    // Long texts are rare: SQLite copies them rather than the statement
    // keeping their room for good.
    if (m_textCount == m_cached.texts.size() || text.size() > kKeptTextRoom)
        return BindUtf8(index, WideToUtf8(text.data(), text.size()));
    std::string& utf8 = m_cached.texts[m_textCount++];
    AssignUtf8(utf8, text.data(), text.size());
    if (sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        m_connection.Fail(sqlite3_extended_errcode(m_connection.Handle()));
    return *this;
}

SqlStatement& SqlStatement::BindUtf8(int index, std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        throw SqlError{SQLITE_MISMATCH};
    // An empty view may have no characters at all, which SQLite would bind
    // as NULL rather than as the empty text.
    const char* characters = text.empty() ? "" : text.data();
    if (sqlite3_bind_text64(m_statement, index, characters, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        m_connection.Fail(sqlite3_extended_errcode(m_connection.Handle()));
    return *this;
}

SqlStatement& SqlStatement::BindBlob(int index, const void* bytes, size_t size)
{
    static const BYTE kNothing = 0;
    if (sqlite3_bind_blob64(m_statement, index, size ? bytes : &kNothing, size, SQLITE_TRANSIENT) != SQLITE_OK)
        m_connection.Fail(sqlite3_extended_errcode(m_connection.Handle()));
    return *this;
}

SqlStatement& SqlStatement::BindNull(int index)
{
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK)
        m_connection.Fail(sqlite3_extended_errcode(m_connection.Handle()));
    return *this;
}

bool SqlStatement::Step()
{
    int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    int code = sqlite3_extended_errcode(m_connection.Handle());
    sqlite3_reset(m_statement);
    m_connection.Fail(code);
}

void SqlStatement::Run()
{
    while (Step()) {
    }
}

int64_t SqlStatement::Int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::wstring SqlStatement::Text(int column) const
{
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!text)
        return std::wstring();
    return Utf8ToWide(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

std::vector<BYTE> SqlStatement::Blob(int column) const
{
    const BYTE* bytes = static_cast<const BYTE*>(sqlite3_column_blob(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    if (!bytes || size <= 0)
        return {};
    return std::vector<BYTE>(bytes, bytes + size);
}

int SqlStatement::ColumnCount() const
{
    return sqlite3_column_count(m_statement);
}

int SqlStatement::ColumnType(int column) const
{
    return sqlite3_column_type(m_statement, column);
}
