#include "OnlineServices/Sendrix/FtpFileFind.h"

#include <sys/socket.h>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <string>

#include "OnlineServices/Sendrix/AbstractFtpConnection.h"
#include "OnlineServices/Sendrix/Archive.h"
#include "OnlineServices/Sendrix/FtpConnection.h"
#include "OnlineServices/Sendrix/FtpFileFindData.h"
#include "OnlineServices/Sendrix/FtpListParser.h"
#include "OnlineServices/Sendrix/FtpPath.h"
#include "OnlineServices/Sendrix/SFtpConnection.h"
#include "OnlineServices/Sendrix/SSLSocket.h"
#include "OnlineServices/Sendrix/SocketFile.h"
#include "OnlineServices/Sendrix/StreamErrors.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"
#include "utility/PathName.h"

namespace {

const char kSourceFile[] = ".\\FtpFileFind";
const wchar_t kLogSource[] = L".\\FtpFileFind";
const wchar_t kOnline[] = L"ONLINE";

constexpr int kSocketFailed = -2;
constexpr int kConnectionLost = -3;
constexpr int kArchiveBufferSize = 4096;
constexpr int kFolderBufferSize = 260;

int64_t SystemClock() { return (int64_t)time(nullptr); }

// Thrown when the server refused a listing while its data was awaited.
constexpr int kListingRefused = -1000;

// The phrases of a server that refuses the listing of an empty folder
// ("550 No files found."), compared without regard to case. Any other
// refusal is a failure: a folder that may hold entries is not taken for
// an empty one.
const wchar_t* const kEmptyFolderReplies[] = {L"no files found", L"directory is empty", L"folder is empty"};

bool SaysEmptyFolder(const CBasicString& reply) {
    CBasicString text = reply;
    text.MakeLower();
    for (const wchar_t* phrase : kEmptyFolderReplies)
        if (text.Find(phrase) >= 0) return true;
    return false;
}

// One line of a listing, up to its LF (a CR right before it dropped):
// false at the end of the data. A line longer than the limit is read to
// its end all the same, so that no part of it starts another line; whole
// tells whether it was kept whole. bytes counts the bytes read; the line
// ends early once they pass kFtpListingMaxBytes. Before the reader waits
// for more data, ready is asked whether to go on (false throws
// kListingRefused).
bool ReadListingLine(CArchive& archive, std::string& line, bool& whole, size_t& bytes,
                     const std::function<bool()>& ready) {
    line.clear();
    whole = true;
    try {
        for (;;) {
            if (bytes > kFtpListingMaxBytes) break;
            if (archive.Buffered() == 0 && !ready()) throw kListingRefused;
            char ch = (char)archive.ReadByte();
            ++bytes;
            if (ch == '\n') break;
            if (line.size() < kFtpListingLineLimit) line += ch;
            else whole = false;
        }
    } catch (int code) {
        if (code != kArchiveEndOfFile) throw;
        if (line.empty() && whole) return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

CFtpFileFind::ClockFunction g_clock = SystemClock;

} // namespace

void CFtpFileFind::SetClockForTests(ClockFunction clock) { g_clock = clock ? clock : SystemClock; }

CFtpFileFind::CFtpFileFind(CAbstractConnection* connection)
    : CBasicFileFind(0), m_ftpData(new CFtpFileFindData), m_connection(dynamic_cast<CAbstractFtpConnection*>(connection)) {
    m_pathFlags |= kPathFlagForwardSlash;
    m_data = m_ftpData;
    m_ftpData->connection = m_connection;
}

CFtpFileFind::~CFtpFileFind() = default;

CAbstractLog* CFtpFileFind::Log() {
    CFtpConnection* ftp = m_connection ? m_connection->AsFtpConnection() : nullptr;
    if (ftp) return ftp->GetLog();
    CSFtpConnection* sftp = m_connection ? m_connection->AsSFtpConnection() : nullptr;
    return sftp ? sftp->GetLog() : nullptr;
}

void CFtpFileFind::LogPatternEvent(int code, const wchar_t* pattern, int line) {
    CFtpConnection* ftp = m_connection ? m_connection->AsFtpConnection() : nullptr;
    CAbstractLog* log = ftp ? ftp->GetLog() : nullptr;
    if (!log) return;
    if (pattern) log->LogEventFormat(kLogSource, line, kOnline, code, pattern);
    else log->LogEvent(code, kOnline, kLogSource, line);
}

const wchar_t* CFtpFileFind::GetFileURL() {
    if (!m_data->current.IsValid() || m_data->root.IsEmpty()) {
        m_data->scratch.Empty();
        return m_data->scratch.GetString();
    }
    CBasicString root = m_data->root;
    int length = root.GetLength();
    while (length > 0 && (root.GetAt(length - 1) == L'/' || root.GetAt(length - 1) == L'\\')) --length;
    m_data->scratch = root.Left(length) + L"/" + m_data->current.GetFileName();
    return m_data->scratch.GetString();
}

void CFtpFileFind::Clear() {
    m_ftpData->current = CBasicFileFindInfo();
    m_ftpData->listing.Clear();
    m_ftpData->position = 0;
}

void CFtpFileFind::Close() {
    CBasicFileFind::Close();
    m_ftpData->listing.Clear();
    m_ftpData->CloseListing();
}

void CFtpFileFind::AddEntry(const CBasicFileFindInfo& record) { m_ftpData->listing.Add(record); }

bool CFtpFileFind::ListingFull() { return m_ftpData->listing.Full(); }

int CFtpFileFind::FindFirst(const wchar_t* pattern, DWORD flags) {
    int request = (int)(flags & 1);
    return FindFirstInFolder(pattern, request ? &request : nullptr);
}

int CFtpFileFind::FindFirstInFolder(const wchar_t* pattern, int* flags) {
    bool usable = m_connection != nullptr && pattern != nullptr;
    ReportAssertion(usable, kSourceFile, __LINE__);
    m_ftpData->listed = false;
    m_ftpData->tooLong = false;
    m_ftpData->finalReply = 0;
    if (!usable) return 0;
    Close();
    int result = 1;
    CBasicString path = NormaliseFtpPath(pattern);
    bool singleEntry = false;
    int slash = path.ReverseFind(L'/');
    if (slash < 0) {
        wchar_t folder[kFolderBufferSize];
        if (m_connection->GetCurrentDirectory(folder, kFolderBufferSize)) m_data->root = folder;
        else result = 0;
    } else {
        m_data->root = path.Left(slash + 1);
        singleEntry = path.CompareNoCase(L"/") != 0 && path.GetAt(path.GetLength() - 1) != L'*';
        CFtpConnection* ftp = m_connection->AsFtpConnection();
        if (flags && (*flags & 1) && ftp) {
            if (!ftp->SetCurrentDirectory(m_data->root.GetString())) {
                *flags |= 2;
                result = 0;
            }
            if (!ftp->SetCurrentDirectory(m_data->root.GetString())) result = 0;
        }
    }
    CBasicString command = L"LIST " + m_data->root;
    const bool tried = result && m_connection->IsRunning();
    bool opened = tried && OpenListing(command.GetString()) >= 0;
    CFtpConnection* ftp = m_connection->AsFtpConnection();
    // A server may refuse the listing of an empty folder, saying so, before
    // the transfer starts: that folder is listed, and empty.
    const bool emptyFolder = tried && !opened && ftp && ftp->GetDataCommandReply() == 550 && [ftp] {
        CBasicString reply;
        ftp->GetLastReply(reply);
        return SaysEmptyFolder(reply);
    }();
    if (opened) {
        LogPatternEvent(6, nullptr, __LINE__);
        if (!ReadListing()) {
            LogPatternEvent(-9, pattern, __LINE__);
            result = 0;
        }
    } else if (emptyFolder) {
        ftp->SetLastResult(0);
        result = 0;
    } else {
        // A listing the server refused or could not deliver is the peer's
        // doing, not a broken invariant: the log events say what failed.
        LogPatternEvent(-4, nullptr, __LINE__);
        LogPatternEvent(-9, pattern, __LINE__);
        result = 0;
    }
    m_ftpData->CloseListing();
    // The transfer's final reply is read whenever an FTP listing started
    // (unless it came while the data was awaited), so that the control
    // connection stays in step.
    // A listing stopped by the running flag is not whole either.
    bool whole = emptyFolder || (opened && result && m_connection->IsRunning());
    if (opened && ftp) {
        const bool good = m_ftpData->finalReply ? m_ftpData->finalReply > 0 : ftp->Command(L"", 0) != 0;
        if (!good) {
            // A second preliminary reply is no error code of its own.
            if (ftp->GetLastError() >= 0) ftp->SetLastResult(kSocketFailed);
            if (result) LogPatternEvent(-9, pattern, __LINE__);
            result = 0;
            whole = false;
        }
    }
    CFtpListing& listing = m_ftpData->listing;
    m_ftpData->tooLong = listing.Full();
    m_ftpData->listed = whole && !m_ftpData->tooLong;
    if (m_ftpData->tooLong) {
        // A listing past its bounds is refused whole: it is no folder that
        // holds only what was read.
        if (CAbstractLog* log = Log())
            log->LogEventFormat(kLogSource, __LINE__, kOnline, 8, ListingTooLongText(m_data->root).GetString());
        if (CSFtpConnection* sftp = m_connection->AsSFtpConnection()) sftp->SetLastResult(kSocketFailed);
        else if (ftp) ftp->SetLastResult(kSocketFailed);
        result = 0;
    }
    CBasicString filter = GetFileTitleFromPath(path.GetString());
    filter.Remove(L'*');
    if (!result || listing.Size() == 0) {
        Clear();
        return 0;
    }
    listing.Order();
    listing.KeepPrefix(filter);
    m_ftpData->position = 0;
    if (listing.Size() == 0) {
        m_ftpData->current = CBasicFileFindInfo();
        return 0;
    }
    listing.Get(0, m_ftpData->current);
    if (singleEntry && !FindFile(path.GetString())) result = 0;
    return result;
}

ListingOutcome CFtpFileFind::ListFolder(const CBasicString& folder, CFtpListing& entries) {
    entries.Clear();
    FindFirst((folder + L"/*").GetString(), 0);
    const ListingOutcome outcome = m_ftpData->tooLong  ? ListingOutcome::kTooLong
                                   : m_ftpData->listed ? ListingOutcome::kListed
                                                       : ListingOutcome::kFailed;
    std::swap(entries, m_ftpData->listing);
    entries.DropDots();
    Close();
    return outcome;
}

int CFtpFileFind::FindNext() {
    const size_t count = m_ftpData->listing.Size();
    if (m_ftpData->position >= count) return 0;
    ++m_ftpData->position;
    if (m_ftpData->position < count) {
        m_ftpData->listing.Get(m_ftpData->position, m_ftpData->current);
        return 1;
    }
    m_ftpData->current = CBasicFileFindInfo();
    return 0;
}

CBasicFileFindInfo* CFtpFileFind::FindFile(const wchar_t* path) {
    ReportAssertion(path != nullptr, kSourceFile, __LINE__);
    if (!path) return nullptr;
    CBasicString full = NormaliseFtpPath(path);
    int slash = full.ReverseFind(L'/');
    ReportAssertion(slash >= 0, kSourceFile, __LINE__);
    if (slash < 0) return nullptr;
    CBasicString folder = full.Left(slash);
    const CBasicString& root = m_data->root;
    const CFtpListing& listing = m_ftpData->listing;
    bool listedAlready = !root.IsEmpty() && !folder.IsEmpty() && listing.Size() != 0 &&
                         root.Left(folder.GetLength()).CompareNoCase(folder.GetString()) == 0;
    if (!listedAlready) {
        CBasicString pattern = (folder.IsEmpty() ? CBasicString(L"") : folder) + L"/*";
        if (!FindFirstInFolder(pattern.GetString(), nullptr)) return nullptr;
    }
    CBasicString name = full.MidToEnd(slash + 1);
    // A file of that name first, then a folder.
    for (int wantFolder = 0; wantFolder < 2; ++wantFolder) {
        for (size_t i = 0; i < listing.Size(); ++i) {
            if (listing.IsFolder(i) == (wantFolder != 0) && wcscmp(listing.Name(i), name.GetString()) == 0) {
                m_ftpData->position = i;
                listing.Get(i, m_ftpData->current);
                return GetFindInfo();
            }
        }
    }
    return nullptr;
}

int CFtpFileFind::OpenListing(const wchar_t* command) {
    CFtpConnection* ftp = m_connection ? m_connection->AsFtpConnection() : nullptr;
    ReportAssertion(ftp != nullptr, kSourceFile, __LINE__);
    if (!ftp) return kConnectionLost;
    m_ftpData->CloseListing();
    m_ftpData->dataSocket = new (std::nothrow) CSSLSocket(ftp->GetLog());
    bool made = m_ftpData->dataSocket && m_ftpData->dataSocket->Create(0, SOCK_STREAM, nullptr);
    if (!made) {
        m_ftpData->CloseListing();
        return kSocketFailed;
    }
    int result = ftp->OpenDataConnection(m_ftpData->dataSocket, command);
    if (result < 0) return result;
    m_ftpData->socketFile = CreateSocketFile(m_ftpData->dataSocket, 1);
    m_ftpData->archive = m_ftpData->socketFile ? CreateArchive(m_ftpData->socketFile, 3, kArchiveBufferSize, nullptr)
                                               : nullptr;
    if (!m_ftpData->archive) {
        ftp->SetLastResult(kSocketFailed);
        return kSocketFailed;
    }
    return result;
}

int CFtpFileFind::ReadListing() {
    bool usable = m_ftpData->archive != nullptr && m_connection != nullptr && m_connection->IsConnected();
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return 0;
    int64_t now = g_clock();
    std::string line;
    line.reserve(kFtpListingLineLimit);
    size_t lines = 0;
    size_t bytes = 0;
    // While the data is awaited the control connection is watched: a final
    // reply that refuses the listing (or one out of step) ends it at once,
    // whether or not the server ends the data connection; a good one lets
    // the data be read to its end.
    CFtpConnection* ftp = m_connection->AsFtpConnection();
    const std::function<bool()> ready = [this, ftp] {
        if (!ftp || m_ftpData->finalReply) return true;
        if (ftp->WaitForDataOrReply(m_ftpData->dataSocket) != 2) return true;
        m_ftpData->finalReply = ftp->Command(L"", 0) ? 1 : -1;
        return m_ftpData->finalReply > 0;
    };
    try {
        while (m_connection->IsRunning()) {
            bool whole = true;
            if (!ReadListingLine(*m_ftpData->archive, line, whole, bytes, ready)) return 1;
            // Past the lines and bytes a listing may take it is refused, and
            // closing the data connection ends what the server sends.
            if (++lines > kFtpListingMaxLines || bytes > kFtpListingMaxBytes) {
                m_ftpData->listing.Refuse();
                return 1;
            }
            // A name is taken whole or not at all: a line cut at the limit,
            // or one whose name holds a CR or a NUL (no later command could
            // name that entry, and a cut name would name another), gives no
            // entry.
            if (!whole || line.find_first_of(std::string("\r\0", 2)) != std::string::npos) continue;
            CBasicFileFindInfo record;
            if (ParseFtpListLine(line.data(), line.size(), record, now)) {
                record.SetValid(1);
                AddEntry(record);
                // Past its bounds the listing is not read on: closing the
                // data connection ends what the server sends.
                if (ListingFull()) return 1;
            }
        }
    } catch (int code) {
        if (code == kListingRefused) return 0;
        return code == kSocketReadFailed ? 1 : 0;
    } catch (...) {
        return 0;
    }
    return 1;
}
