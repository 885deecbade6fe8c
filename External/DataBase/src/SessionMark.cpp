#include "SessionMark.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "utility/Posix/FileDescriptor.h"
#include "utility/Posix/SetAside.h"

namespace {

constexpr size_t kMarkSize = 16;
// The companion: this magic, the page (4 bytes, big-endian) and one or two
// marks.
const char kMagic[4] = {'K', 'V', 'X', 'M'};
constexpr size_t kHeaderSize = sizeof(kMagic) + 4;
// A log shorter than its header and one frame's header holds no frame.
constexpr off_t kLogHeaderAndFrameHeader = 32 + 24;
// The range of the data file on which every SQLite connection in WAL mode
// holds a shared lock while it is open (the lock page's shared bytes).
constexpr off_t kSharedLockStart = 0x40000000 + 2;
constexpr off_t kSharedLockLength = 510;

using Mark = std::vector<unsigned char>;

struct Companion {
    uint32_t page = 0;
    std::vector<Mark> marks;
};

std::string CompanionPath(const std::string& file)
{
    return file + "-session";
}

bool ReadExactly(int fd, void* buffer, size_t size, off_t offset)
{
    size_t got = 0;
    return ::lseek(fd, offset, SEEK_SET) == offset && ReadFully(fd, buffer, size, &got) && got == size;
}

bool ReadCompanion(const std::string& file, Companion& companion)
{
    int fd = ::open(CompanionPath(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char bytes[kHeaderSize + 2 * kMarkSize];
    struct stat status {};
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                (status.st_size == kHeaderSize + kMarkSize || status.st_size == kHeaderSize + 2 * kMarkSize) &&
                ReadExactly(fd, bytes, static_cast<size_t>(status.st_size), 0) &&
                std::memcmp(bytes, kMagic, sizeof(kMagic)) == 0;
    ::close(fd);
    if (!read)
        return false;
    companion.page = static_cast<uint32_t>(bytes[4]) << 24 | static_cast<uint32_t>(bytes[5]) << 16 |
                     static_cast<uint32_t>(bytes[6]) << 8 | bytes[7];
    for (size_t at = kHeaderSize; at < static_cast<size_t>(status.st_size); at += kMarkSize)
        companion.marks.emplace_back(bytes + at, bytes + at + kMarkSize);
    return companion.page > 0;
}

// Writes the companion in place and flushes it: the log is empty whenever
// it is written, so a companion cut short by a crash never meets a log.
bool WriteCompanion(const std::string& file, const Companion& companion)
{
    std::string bytes(kMagic, sizeof(kMagic));
    for (int shift : {24, 16, 8, 0})
        bytes.push_back(static_cast<char>(companion.page >> shift & 0xFF));
    for (const Mark& mark : companion.marks)
        bytes.append(mark.begin(), mark.end());
    const std::string path = CompanionPath(file);
    struct stat before {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && existed) {
        // One that cannot be written (left by another user, or not a file).
        ::unlink(path.c_str());
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return false;
    bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                   ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fdatasync(fd) == 0;
    ::close(fd);
    if (written && !existed) {
        // The new name itself must outlast a power cut.
        const std::string folder = file.substr(0, file.find_last_of('/') + 1);
        int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return written;
}

// Whether page (from 1) of the data file itself holds one of the marks.
bool FileHoldsMark(const std::string& file, const Companion& companion)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char size[2] = {};
    std::vector<unsigned char> page;
    bool read = ReadExactly(fd, size, sizeof size, 16);
    if (read) {
        // The page size; 1 stands for 65536.
        const size_t pageSize = size[0] == 0 && size[1] == 1 ? 65536 : (size_t{size[0]} << 8 | size[1]);
        page.resize(pageSize);
        read = pageSize >= 512 && ReadExactly(fd, page.data(), pageSize,
                                              static_cast<off_t>(companion.page - 1) * static_cast<off_t>(pageSize));
    }
    ::close(fd);
    if (!read)
        return false;
    for (const Mark& mark : companion.marks)
        if (::memmem(page.data(), page.size(), mark.data(), mark.size()))
            return true;
    return false;
}

// Whether a SQLite connection anywhere (this process too) has the file open
// now: each holds a shared lock on the lock page while it is open. An open
// file description lock conflicts with those locks whoever holds them.
bool FileInUse(const std::string& file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kSharedLockStart;
    probe.l_len = kSharedLockLength;
    const bool inUse = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

} // namespace

LeftLog JudgeLeftLog(const std::string& file)
{
    struct stat log {};
    if (::lstat((file + "-wal").c_str(), &log) != 0 || log.st_size < kLogHeaderAndFrameHeader)
        return LeftLog::kNone;
    Companion companion;
    if (ReadCompanion(file, companion) && FileHoldsMark(file, companion))
        return LeftLog::kOwn;
    return FileInUse(file) ? LeftLog::kInUse : LeftLog::kStray;
}

std::string SetStrayLogAside(const std::string& file)
{
    return MoveToStampedName(file + "-wal", file + "-wal.stray-");
}

void PutStrayLogBack(const std::string& file, const std::string& aside)
{
    MoveIfNameFree(aside, file + "-wal");
}

void MarkSession(SqliteConnection& connection, const std::string& file, bool (*emptyLog)(SqliteConnection&))
{
    try {
        Companion companion;
        Mark old;
        {
            SqlStatement find(connection,
                              "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'session_mark'");
            if (find.Step())
                companion.page = static_cast<uint32_t>(find.Int64(0));
        }
        if (companion.page == 0) {
            // Older files have no mark yet; the table is no part of the
            // layout that the file's version names.
            connection.Execute(
                "CREATE TABLE IF NOT EXISTS session_mark (id INTEGER PRIMARY KEY CHECK (id = 1), "
                "mark BLOB NOT NULL)");
            if (!emptyLog(connection))
                return;
            SqlStatement find(connection,
                              "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'session_mark'");
            if (find.Step())
                companion.page = static_cast<uint32_t>(find.Int64(0));
        } else {
            SqlStatement read(connection, "SELECT mark FROM session_mark WHERE id = 1");
            if (read.Step()) {
                std::vector<BYTE> bytes = read.Blob(0);
                if (bytes.size() == kMarkSize)
                    old.assign(bytes.begin(), bytes.end());
            }
        }
        if (companion.page == 0)
            return;
        Mark mark(kMarkSize);
        if (::getrandom(mark.data(), mark.size(), 0) != static_cast<ssize_t>(mark.size()))
            return;
        // The file holds the old mark until the new one is in it.
        if (!old.empty())
            companion.marks.push_back(old);
        companion.marks.push_back(mark);
        if (!WriteCompanion(file, companion))
            return;
        {
            SqlStatement store(connection, "INSERT OR REPLACE INTO session_mark (id, mark) VALUES (1, ?)");
            store.BindBlob(1, mark.data(), mark.size());
            store.Run();
        }
        if (emptyLog(connection)) {
            companion.marks.assign(1, mark);
            WriteCompanion(file, companion);
        }
    } catch (const SqlError&) {
        // The file and the companion stay as they were; a later session
        // marks it.
    }
}

void EndSession(const std::string& file)
{
    struct stat log {};
    if (::lstat((file + "-wal").c_str(), &log) != 0 && errno == ENOENT)
        ::unlink(CompanionPath(file).c_str());
}
