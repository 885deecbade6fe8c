#include "SessionMark.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "Schema.h"
#include "utility/Posix/FileDescriptor.h"
#include "utility/Posix/SetAside.h"

namespace {

constexpr size_t kMarkSize = 16;
using Mark = std::array<unsigned char, kMarkSize>;

// The row of session_mark that a transaction writes: this tag, the mark it
// found, its own mark. An earlier version wrote its mark alone.
const unsigned char kLinkTag[8] = {'K', 'V', 'X', 'L', 'I', 'N', 'K', '1'};
constexpr size_t kLinkSize = sizeof(kLinkTag) + 2 * kMarkSize;

// An earlier version's companion: this magic, the page (4 bytes,
// big-endian) and one or two marks.
const char kCompanionMagic[4] = {'K', 'V', 'X', 'M'};
constexpr size_t kCompanionHeaderSize = sizeof(kCompanionMagic) + 4;

// The log's header and each frame's header (the layout of SQLite's
// write-ahead log).
constexpr size_t kLogHeaderSize = 32;
constexpr size_t kFrameHeaderSize = 24;
constexpr uint32_t kLogMagic = 0x377f0682;
constexpr uint32_t kLogVersion = 3007000;

// The range of the data file on which every SQLite connection in WAL mode
// holds a shared lock while it is open (the lock page's shared bytes).
constexpr off_t kSharedLockStart = 0x40000000 + 2;
constexpr off_t kSharedLockLength = 510;

uint32_t BigEndian32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint32_t BigEndian16(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
}

bool ReadExactly(int fd, void* buffer, size_t size, off_t offset)
{
    size_t got = 0;
    return ::lseek(fd, offset, SEEK_SET) == offset && ReadFully(fd, buffer, size, &got) && got == size;
}

// The mark that a row of session_mark holds, and the one its transaction
// found (a row of an earlier version holds only its mark).
struct MarkRow {
    bool linked = false;
    Mark found{};
    Mark own{};
};

bool RowFromBlob(const unsigned char* blob, size_t size, MarkRow& row)
{
    if (size == kLinkSize && std::memcmp(blob, kLinkTag, sizeof(kLinkTag)) == 0) {
        row.linked = true;
        std::memcpy(row.found.data(), blob + sizeof(kLinkTag), kMarkSize);
        std::memcpy(row.own.data(), blob + sizeof(kLinkTag) + kMarkSize, kMarkSize);
        return true;
    }
    if (size == kMarkSize) {
        row.linked = false;
        std::memcpy(row.own.data(), blob, kMarkSize);
        return true;
    }
    return false;
}

// A SQLite variable-length integer at p (not past end).
bool ReadVarint(const unsigned char*& p, const unsigned char* end, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end)
            return false;
        const unsigned char byte = *p++;
        if (i == 8) {
            value = value << 8 | byte;
            return true;
        }
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return true;
}

// Reads page (a whole page of the file, not page 1) as the table
// session_mark: a leaf of one row whose row id is 1 and whose one column
// besides it is the mark.
bool ParseMarkPage(const unsigned char* page, size_t size, MarkRow& row)
{
    if (size < 512 || page[0] != 0x0D || BigEndian16(page + 3) != 1)
        return false;
    const size_t cell = BigEndian16(page + 8);
    if (cell < 10 || cell >= size)
        return false;
    const unsigned char* p = page + cell;
    const unsigned char* end = page + size;
    uint64_t payload = 0, rowId = 0;
    if (!ReadVarint(p, end, payload) || !ReadVarint(p, end, rowId) || rowId != 1 ||
        payload > static_cast<uint64_t>(end - p))
        return false;
    const unsigned char* record = p;
    const unsigned char* recordEnd = p + payload;
    uint64_t headerSize = 0, idType = 0, markType = 0;
    if (!ReadVarint(p, recordEnd, headerSize) || !ReadVarint(p, recordEnd, idType) ||
        !ReadVarint(p, recordEnd, markType))
        return false;
    if (p != record + headerSize || idType != 0 || markType < 12 || markType % 2 != 0)
        return false;
    const uint64_t length = (markType - 12) / 2;
    if (length != static_cast<uint64_t>(recordEnd - p))
        return false;
    return RowFromBlob(p, static_cast<size_t>(length), row);
}

// What the header of the data file says.
struct DataFileHeader {
    uint32_t pageSize = 0;
    uint32_t applicationId = 0;
};

bool ReadHeader(int fd, DataFileHeader& header)
{
    unsigned char bytes[100];
    if (!ReadExactly(fd, bytes, sizeof bytes, 0) || std::memcmp(bytes, "SQLite format 3", 16) != 0)
        return false;
    // 1 stands for 65536.
    header.pageSize = BigEndian16(bytes + 16) == 1 ? 65536 : BigEndian16(bytes + 16);
    header.applicationId = BigEndian32(bytes + 68);
    return header.pageSize >= 512;
}

// Reads page (from 1) of the data file itself (not through the log) as the
// table session_mark.
bool FileMarkRow(int fd, uint32_t pageSize, uint32_t page, MarkRow& row)
{
    std::vector<unsigned char> bytes(pageSize);
    return page > 1 && ReadExactly(fd, bytes.data(), bytes.size(), static_cast<off_t>(page - 1) * pageSize) &&
           ParseMarkPage(bytes.data(), bytes.size(), row);
}

// What the committed transactions of a log hold, as SQLite reads the log:
// frames count from the header on while each carries the header's salts
// and continues the checksum, up to the last frame that ends a transaction.
struct LogContents {
    bool committed = false;
    uint32_t pageSize = 0;
    // A page 1 in it that names another kind of file.
    bool otherKind = false;
    // The pages of session_mark in it, in the order they were written.
    std::vector<std::pair<uint32_t, MarkRow>> marks;
};

// Adds the checksum of bytes (a multiple of 8) to sums, reading its words
// in the order that the log's magic names.
void AddChecksum(bool bigEndianWords, const unsigned char* bytes, size_t size, uint32_t sums[2])
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t first, second;
        if (bigEndianWords) {
            first = BigEndian32(bytes + at);
            second = BigEndian32(bytes + at + 4);
        } else {
            first = static_cast<uint32_t>(bytes[at + 3]) << 24 | static_cast<uint32_t>(bytes[at + 2]) << 16 |
                    static_cast<uint32_t>(bytes[at + 1]) << 8 | bytes[at];
            second = static_cast<uint32_t>(bytes[at + 7]) << 24 | static_cast<uint32_t>(bytes[at + 6]) << 16 |
                     static_cast<uint32_t>(bytes[at + 5]) << 8 | bytes[at + 4];
        }
        sums[0] += first + sums[1];
        sums[1] += second + sums[0];
    }
}

void ReadLog(int fd, uint32_t applicationId, LogContents& contents)
{
    unsigned char header[kLogHeaderSize];
    if (!ReadExactly(fd, header, sizeof header, 0))
        return;
    const uint32_t magic = BigEndian32(header);
    const uint32_t pageSize = BigEndian32(header + 8);
    if ((magic & ~1u) != kLogMagic || BigEndian32(header + 4) != kLogVersion || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return;
    const bool bigEndianWords = magic & 1;
    uint32_t sums[2] = {0, 0};
    AddChecksum(bigEndianWords, header, 24, sums);
    if (sums[0] != BigEndian32(header + 24) || sums[1] != BigEndian32(header + 28))
        return;
    contents.pageSize = pageSize;
    std::vector<unsigned char> frame(kFrameHeaderSize + pageSize);
    std::vector<std::pair<uint32_t, MarkRow>> pending;
    bool pendingOtherKind = false;
    for (off_t at = kLogHeaderSize; ReadExactly(fd, frame.data(), frame.size(), at);
         at += static_cast<off_t>(frame.size())) {
        const uint32_t page = BigEndian32(frame.data());
        if (page == 0 || std::memcmp(frame.data() + 8, header + 16, 8) != 0)
            break;
        AddChecksum(bigEndianWords, frame.data(), 8, sums);
        AddChecksum(bigEndianWords, frame.data() + kFrameHeaderSize, pageSize, sums);
        if (sums[0] != BigEndian32(frame.data() + 16) || sums[1] != BigEndian32(frame.data() + 20))
            break;
        const unsigned char* data = frame.data() + kFrameHeaderSize;
        MarkRow row;
        if (page == 1)
            pendingOtherKind = pendingOtherKind || BigEndian32(data + 68) != applicationId;
        else if (ParseMarkPage(data, pageSize, row))
            pending.emplace_back(page, row);
        // The frame that ends a transaction holds the file's size after it.
        if (BigEndian32(frame.data() + 4) != 0) {
            contents.committed = true;
            contents.otherKind = contents.otherKind || pendingOtherKind;
            contents.marks.insert(contents.marks.end(), pending.begin(), pending.end());
            pending.clear();
            pendingOtherKind = false;
        }
    }
}

struct Companion {
    uint32_t page = 0;
    std::vector<Mark> marks;
};

std::string CompanionPath(const std::string& file)
{
    return file + "-session";
}

bool ReadCompanion(const std::string& file, Companion& companion)
{
    int fd = ::open(CompanionPath(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char bytes[kCompanionHeaderSize + 2 * kMarkSize];
    struct stat status {};
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                (status.st_size == kCompanionHeaderSize + kMarkSize ||
                 status.st_size == kCompanionHeaderSize + 2 * kMarkSize) &&
                ReadExactly(fd, bytes, static_cast<size_t>(status.st_size), 0) &&
                std::memcmp(bytes, kCompanionMagic, sizeof(kCompanionMagic)) == 0;
    ::close(fd);
    if (!read)
        return false;
    companion.page = BigEndian32(bytes + 4);
    for (size_t at = kCompanionHeaderSize; at < static_cast<size_t>(status.st_size); at += kMarkSize) {
        Mark mark;
        std::memcpy(mark.data(), bytes + at, kMarkSize);
        companion.marks.push_back(mark);
    }
    return companion.page > 1;
}

// Whether a SQLite connection anywhere (this process too) has the file open
// now: each holds a shared lock on the lock page while it is open. An open
// file description lock conflicts with those locks whoever holds them.
bool FileInUse(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kSharedLockStart;
    probe.l_len = kSharedLockLength;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

LeftLog Judge(int fileFd, int logFd, const std::string& file)
{
    if (FileInUse(fileFd))
        return LeftLog::kInUse;
    DataFileHeader header;
    // Beside a missing or empty file (or one that is no SQLite file) the
    // log cannot continue it.
    const bool fileRead = ReadHeader(fileFd, header);
    LogContents log;
    ReadLog(logFd, fileRead ? header.applicationId : kDataFileApplicationId, log);
    if (!log.committed)
        return LeftLog::kNone;
    if (!fileRead || log.pageSize != header.pageSize || log.otherKind)
        return LeftLog::kStray;

    // The page of session_mark: where the log's linked transactions wrote.
    uint32_t page = 0;
    for (const auto& mark : log.marks)
        if (mark.second.linked) {
            page = mark.first;
            break;
        }
    Companion companion;
    const bool companionRead = ReadCompanion(file, companion);
    if (page == 0 && companionRead)
        page = companion.page;
    if (page == 0)
        return LeftLog::kUnknown;
    MarkRow held;
    const bool marked = FileMarkRow(fileFd, header.pageSize, page, held);
    // Copying the log into the file took the mark's page along: the file
    // holds a mark that a transaction of this log wrote.
    const MarkRow* first = nullptr;
    for (const auto& mark : log.marks) {
        if (mark.first != page)
            continue;
        if (!first)
            first = &mark.second;
        if (marked && mark.second.own == held.own)
            return LeftLog::kOwn;
    }
    // The log's first transaction on that page found the file as it is.
    if (first && first->linked) {
        if (marked && first->found == held.own)
            return LeftLog::kOwn;
        // The file holds another mark, or none where the log began on a
        // marked file: it is not the state the log continues.
        return marked || first->found != Mark{} ? LeftLog::kStray : LeftLog::kUnknown;
    }
    // A log of an earlier version: its companion names the mark its session
    // found in the file.
    if (companionRead && marked && !held.linked && page == companion.page)
        for (const Mark& mark : companion.marks)
            if (mark == held.own)
                return LeftLog::kOwn;
    return LeftLog::kUnknown;
}

} // namespace

LeftLog JudgeLeftLog(const std::string& file)
{
    struct stat status {};
    if (::lstat((file + "-wal").c_str(), &status) != 0 ||
        status.st_size < static_cast<off_t>(kLogHeaderSize + kFrameHeaderSize))
        return LeftLog::kNone;
    const int logFd = ::open((file + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A log that cannot be read cannot be judged: SQLite then fails on it.
    if (logFd < 0)
        return LeftLog::kUnknown;
    // O_RDWR: the lock probe needs a file open for writing.
    const int fileFd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    LeftLog left = LeftLog::kStray;
    if (fileFd >= 0) {
        left = Judge(fileFd, logFd, file);
        ::close(fileFd);
    }
    ::close(logFd);
    return left;
}

std::string SetStrayLogAside(const std::string& file)
{
    return MoveToStampedName(file + "-wal", file + "-wal.stray-");
}

void PutStrayLogBack(const std::string& file, const std::string& aside)
{
    MoveIfNameFree(aside, file + "-wal");
}

void MarkWrite(SqliteConnection& connection)
{
    MarkRow found;
    bool table = true;
    try {
        SqlStatement read(connection, "SELECT mark FROM session_mark WHERE id = 1");
        if (read.Step()) {
            const std::vector<BYTE> blob = read.Blob(0);
            RowFromBlob(blob.data(), blob.size(), found);
        }
    } catch (const SqlError& error) {
        // A file that no session of this or the earlier version marked.
        if ((error.code & 0xFF) != SQLITE_ERROR)
            throw;
        table = false;
    }
    if (!table)
        connection.Execute(
            "CREATE TABLE IF NOT EXISTS session_mark (id INTEGER PRIMARY KEY CHECK (id = 1), "
            "mark BLOB NOT NULL)");
    Mark own;
    if (::getrandom(own.data(), own.size(), GRND_NONBLOCK) != static_cast<ssize_t>(own.size()))
        sqlite3_randomness(static_cast<int>(own.size()), own.data());
    unsigned char link[kLinkSize];
    std::memcpy(link, kLinkTag, sizeof(kLinkTag));
    std::memcpy(link + sizeof(kLinkTag), found.own.data(), kMarkSize);
    std::memcpy(link + sizeof(kLinkTag) + kMarkSize, own.data(), kMarkSize);
    {
        // The same size each time: SQLite writes the row over itself.
        SqlStatement update(connection, "UPDATE session_mark SET mark = ? WHERE id = 1");
        update.BindBlob(1, link, sizeof link);
        update.Run();
    }
    if (connection.Changes() == 0) {
        SqlStatement insert(connection, "INSERT INTO session_mark (id, mark) VALUES (1, ?)");
        insert.BindBlob(1, link, sizeof link);
        insert.Run();
    }
}

void RemoveOldCompanion(const std::string& file)
{
    const std::string path = CompanionPath(file);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    Companion companion;
    if (ReadCompanion(file, companion)) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DataFileHeader header;
        MarkRow held;
        const bool earlier =
            ReadHeader(fd, header) && FileMarkRow(fd, header.pageSize, companion.page, held) && !held.linked;
        ::close(fd);
        if (earlier)
            return;
    }
    ::unlink(path.c_str());
}
