#pragma once
// CDataFileConnections: the data file and the connections to it. Each call
// takes a connection of its own from a pool (so threads never share a
// connection at once); a thread's open transaction keeps its connection
// until the commit. The file runs in WAL mode, so readers never wait for a
// writer. Opening checks the file (access, header, layout) and brings an
// older layout up to date.
//
// The stores of words, lists and synchronisation run their statements
// through Write, Read and Query, which turn SQLite's failures into the
// component's result codes.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DataBase/AbstractDataBase.h"
#include "SessionMark.h"
#include "SqliteConnection.h"

// A storage failure as the code a write throws.
DATABASE_RESULT StorageResult(const SqlError& error);
// A refused row as the code a write returns.
int ConstraintResult(const SqlError& error);

// Whether the statement sql finds a row for id.
inline bool RowExists(SqliteConnection& connection, const char* sql, int64_t id)
{
    SqlStatement find(connection, sql);
    find.Bind(1, id);
    return find.Step();
}

class CDataFileConnections {
public:
    CDataFileConnections();
    ~CDataFileConnections();
    CDataFileConnections(const CDataFileConnections&) = delete;
    CDataFileConnections& operator=(const CDataFileConnections&) = delete;

    int Open(const DATABASE_OPEN_OPTIONS& options, const wchar_t* path);
    int Transaction(int action);
    bool IsOpen();
    // The path the file was opened with; empty while none is open.
    CBasicString GetPath();
    // Where the last Open kept a log beside the file that it did not apply;
    // empty when it found none.
    CBasicString GetStrayLogPath();
    // Whether that log is known not to continue the file (else nothing
    // told whose it is, and it may be the file's own).
    bool IsStrayLogForeign();
    // Rolls back and drops the transaction that thread left open (the
    // thread ended).
    void AbandonThreadTransaction(std::thread::id thread);
    // How long a write waits for another writer before it fails.
    static void SetBusyTimeoutForTests(int milliseconds);
    // The SQLite file layer (a registered VFS name) of the data files opened
    // from now on; null for the default.
    static void SetFileLayerForTests(const char* vfsName);
    // The page cache's limit (KiB) of the connections made from now on; 0
    // for the default.
    static void SetPageCacheForTests(long long kib);

    // A write of several statements runs in a savepoint (or a transaction
    // of its own); a write of one statement runs in the caller's
    // transaction or one of its own. Each transaction the component
    // begins marks the state it starts from (SessionMark). A write of
    // several statements whose body undoes its own steps when it gives a
    // code or meets a refused value runs in the caller's transaction
    // without a savepoint (which would copy every page the write changes
    // first); a storage failure in it then rolls that transaction back.
    enum WriteKind { kSteps, kOneStatement, kStepsUndoneByBody };
    template <class Body>
    int Write(Body&& body, WriteKind kind = kSteps);
    // A read of several statements sees one snapshot of the file.
    template <class Body>
    CAbstractRecordSet* Query(Body&& body, bool snapshot = false);
    template <class Body>
    int Read(Body&& body, bool snapshot = false);
    // Deletes the row of id by sql (one statement): DATABASE_NO_ROW when
    // there was none.
    int DeleteRow(const char* sql, int64_t id);

private:
    class Lease;

    std::unique_ptr<SqliteConnection> Connect();
    void CloseAll();
    // After a write that failed for want of space (or of a working disk)
    // was rolled back: the log is emptied into the data file when it can be
    // now, else once a later write or the close finds room.
    void ReleaseLogSpace(SqliteConnection& connection, const SqlError& error);
    // After a commit on connection: a log that a full disk kept is emptied
    // now that a write found room.
    void EmptyKeptLog(SqliteConnection& connection);

    std::shared_mutex m_openLock;  // shared by every call, exclusive for Open and the end
    bool m_open = false;
    std::string m_path;  // UTF-8
    CBasicString m_widePath;
    CBasicString m_strayLogPath;
    bool m_strayLogForeign = false;

    // Set while the log holds writes that a full disk kept out of the data
    // file (so the file alone is not whole).
    std::atomic<bool> m_logKept{false};

    std::mutex m_poolLock;
    std::vector<std::unique_ptr<SqliteConnection>> m_idle;
    std::unordered_map<std::thread::id, std::unique_ptr<SqliteConnection>> m_pinned;
};

// A connection for the length of one call: the thread's pinned one while
// it has a transaction open, else one from the pool.
class CDataFileConnections::Lease {
public:
    explicit Lease(CDataFileConnections& owner) : m_owner(owner)
    {
        {
            std::lock_guard<std::mutex> lock(owner.m_poolLock);
            auto pinned = owner.m_pinned.find(std::this_thread::get_id());
            if (pinned != owner.m_pinned.end()) {
                m_connection = pinned->second.get();
                m_pinned = true;
                return;
            }
            if (!owner.m_idle.empty()) {
                m_owned = std::move(owner.m_idle.back());
                owner.m_idle.pop_back();
            }
        }
        if (!m_owned)
            m_owned = owner.Connect();
        m_connection = m_owned.get();
        m_cacheAtStart = m_owned->CacheBytes();
    }
    ~Lease()
    {
        if (m_owned) {
            if (m_owned->InTransaction())
                sqlite3_exec(m_owned->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            m_owned->ReleaseCacheGrownSince(m_cacheAtStart);
            std::lock_guard<std::mutex> lock(m_owner.m_poolLock);
            m_owner.m_idle.push_back(std::move(m_owned));
        }
    }
    SqliteConnection& operator*() { return *m_connection; }

private:
    CDataFileConnections& m_owner;
    std::unique_ptr<SqliteConnection> m_owned;
    SqliteConnection* m_connection = nullptr;
    bool m_pinned = false;
    long long m_cacheAtStart = 0;
};

// Runs body(connection) as one atomic write: body gives 0 to keep its
// changes or a code to undo them; a storage failure undoes them and throws.
template <class Body>
int CDataFileConnections::Write(Body&& body, WriteKind kind)
{
    std::shared_lock<std::shared_mutex> open(m_openLock);
    if (!m_open)
        return DATABASE_NOT_OPEN;
    std::optional<Lease> lease;
    try {
        lease.emplace(*this);
    } catch (const SqlError& error) {
        throw StorageResult(error);
    }
    SqliteConnection& connection = **lease;
    // The thread's transaction was rolled back by a storage failure: a
    // write now would be committed on its own, apart from the writes the
    // caller meant to commit with it.
    if (connection.transactionLost)
        throw DATABASE_STORAGE_FAILED;
    const bool nested = connection.InTransaction();
    // A transaction of the write's own (also for one statement: each
    // transaction marks the state it starts from), or a savepoint in the
    // caller's.
    const bool own = !nested;
    const bool savepoint = kind == kSteps && nested;
    auto undo = [&]() {
        if (!connection.InTransaction())
            return;
        if (savepoint)
            sqlite3_exec(connection.Handle(), "ROLLBACK TO write_step; RELEASE write_step", nullptr, nullptr, nullptr);
        else if (own)
            sqlite3_exec(connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    };
    // A storage failure: the write is undone; when it took the thread's
    // transaction with it (or its steps cannot be undone alone), that
    // transaction is marked lost.
    auto fail = [&](const SqlError& error) {
        undo();
        if (nested && kind == kStepsUndoneByBody && connection.InTransaction())
            sqlite3_exec(connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (nested && !connection.InTransaction())
            connection.transactionLost = true;
        ReleaseLogSpace(connection, error);
        return StorageResult(error);
    };
    try {
        if (savepoint) {
            connection.Run("SAVEPOINT write_step");
        } else if (own) {
            connection.Run("BEGIN IMMEDIATE");
            MarkWrite(connection);
        }
    } catch (const SqlError& error) {
        throw fail(error);
    }
    int result;
    try {
        result = body(connection);
    } catch (const SqlError& error) {
        if (error.IsRefusedValue()) {
            undo();
            return ConstraintResult(error);
        }
        throw fail(error);
    } catch (const std::bad_alloc&) {
        // Undone as after a storage failure, and told as a failure.
        fail(SqlError{SQLITE_NOMEM});
        throw DATABASE_FAILED;
    }
    if (result != DATABASE_OK) {
        undo();
        return result;
    }
    try {
        if (own || savepoint)
            connection.Run(savepoint ? "RELEASE write_step" : "COMMIT");
    } catch (const SqlError& error) {
        throw fail(error);
    }
    if (!connection.InTransaction())
        EmptyKeptLog(connection);
    return DATABASE_OK;
}

// Runs body(connection) over one consistent view of the file; a failure
// gives null.
template <class Body>
CAbstractRecordSet* CDataFileConnections::Query(Body&& body, bool snapshot)
{
    CAbstractRecordSet* set = nullptr;
    int result = Read([&](SqliteConnection& connection) -> int {
        std::unique_ptr<CAbstractRecordSet> made(body(connection));
        if (!made)
            return DATABASE_INVALID_ARGUMENT;
        set = made.release();
        return DATABASE_OK;
    }, snapshot);
    if (result != DATABASE_OK) {
        delete set;
        return nullptr;
    }
    return set;
}

template <class Body>
int CDataFileConnections::Read(Body&& body, bool snapshot)
{
    std::shared_lock<std::shared_mutex> open(m_openLock);
    if (!m_open)
        return DATABASE_NOT_OPEN;
    try {
        Lease lease(*this);
        SqliteConnection& connection = *lease;
        bool own = snapshot && !connection.InTransaction();
        if (own)
            connection.Run("BEGIN");
        int result = body(connection);
        if (own)
            connection.Run("COMMIT");
        return result;
    } catch (const SqlError& error) {
        return error.IsRefusedValue() ? DATABASE_INVALID_ARGUMENT : StorageResult(error);
    } catch (const std::bad_alloc&) {
        return DATABASE_FAILED;
    }
}
