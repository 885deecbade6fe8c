/*
 * Serves a remote file over an SFTP connection found behind the abstract connection. Open enters
 * the file's folder, then sends the path and start position to open for reading or writing. Read
 * and Write move data in pieces of at most kSFtpMaxTransfer as request and reply pairs, and Close
 * sends the close request. Delete, CreateFolder and RemoveFolder send single path requests through
 * PathRequest, and CreateFolderLevels and RemoveFolderTree are driven with steps built from them.
 * Outcomes are kept in the connection's last result, which every call reads or resets.
 */
#include "OnlineServices/Sendrix/SFtpFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "OnlineServices/SFtpProtocol/SFtpMessages.h"
#include "OnlineServices/Sendrix/AbstractFtpConnection.h"
#include "OnlineServices/Sendrix/FtpPath.h"
#include "OnlineServices/Sendrix/SFtpConnection.h"
#include "OnlineServices/Sendrix/SFtpFileFind.h"
#include "OnlineServices/Sendrix/TextConversion.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\SFtpFile";
const wchar_t kLogSource[] = L".\\SFtpFile";
const wchar_t kOnline[] = L"ONLINE";
constexpr int kFolderBufferSize = 260;

CSFtpConnection* SFtpOf(CAbstractConnection* connection) {
    CAbstractFtpConnection* ftp = dynamic_cast<CAbstractFtpConnection*>(connection);
    // This is null when the connection is not an FTP connection or has no SFTP side.
    return ftp ? ftp->AsSFtpConnection() : nullptr;
}

std::string Narrow(const CBasicString& text) { return ToNarrowText(text.GetString()); }

} // namespace

CSFtpFile::CSFtpFile(CAbstractConnection* connection, DWORD access, const wchar_t* path)
    : CFtpFile(connection, access, path), m_sftp(SFtpOf(connection)) {
    SetLogSink(m_sftp ? m_sftp->GetLog() : nullptr);
}

void CSFtpFile::LogPath(int code, const CBasicString& path, int line) {
    if (GetLog()) GetLog()->LogEventFormat(kLogSource, line, kOnline, code, path.GetString());
}

int CSFtpFile::IsOpen() { return m_sftp && m_sftp->HasSocket() && m_open ? 1 : 0; }

int CSFtpFile::Open(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes) {
    bool usable = name != nullptr && m_sftp != nullptr;
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) {
        if (m_sftp) m_sftp->SetLastResult(-20);
        return -20;
    }
    // Only plain reading or plain writing is served; any other access gives -2.
    bool reading = access == GENERIC_READ;
    ReportAssertion(reading || access == GENERIC_WRITE, kSourceFile, __LINE__);
    if (!reading && access != GENERIC_WRITE) return -2;
    m_sftp->SetLastResult(0);
    SetAccess(access);
    CBasicString path = NormaliseFtpPath(name);
    SetPath(path);
    ReportAssertion(!path.IsEmpty(), kSourceFile, __LINE__);
    // An empty path gives -2 and a missing connection gives -3; both skip the folder change and
    // the open request.
    if (path.IsEmpty()) m_sftp->SetLastResult(-2);
    else if (!m_sftp->IsConnected()) m_sftp->SetLastResult(-3);
    // A path with a folder enters it first; a bare name is in the current one.
    CBasicString folder = TrimTrailingSlashes(path);
    // For example, "/a/b.txt" enters "/a/", "/x" enters "/", and a bare "b.txt" has no slash, so
    // the current folder stays.
    int slash = folder.ReverseFind(L'/');
    if (m_sftp->GetLastResult() == 0 && slash >= 0 && !m_sftp->SetCurrentDirectory(folder.Left(slash + 1).GetString()))
        m_sftp->SetLastResult(-1);
    if (m_sftp->GetLastResult() >= 0) {
        std::string data = Narrow(path);
        data.push_back('\0');
        LONGLONG position = GetPositionValue();
        if (position < 0) position = 0;
        // The start position follows the terminated path as 8 raw bytes in host order, and a
        // negative position is sent as 0.
        data.append(reinterpret_cast<const char*>(&position), 8);
        const DWORD code = reading ? kSFtpOpenRead : kSFtpOpenWrite;
        DWORD length = 0;
        if (!m_sftp->SendData(code, (DWORD)data.size(), data.data()) || !m_sftp->Receive(code, &length, nullptr))
            m_sftp->SetLastResult(-2);
    }
    if (m_sftp->GetLastResult() < 0) LogPath(reading ? -21 : -22, path, __LINE__);
    else m_open = 1;
    if (GetPositionValue() < 0) SetPositionValue(0);
    return m_sftp->GetLastResult();
}

bool CSFtpFile::CanMove(const void* buffer, DWORD size, DWORD* done, DWORD access, int line) {
    // The access must match the mode the file was opened in.
    bool usable = buffer != nullptr && done != nullptr && size != 0 && IsOpen() && GetAccess() == access;
    ReportAssertion(usable, kSourceFile, line);
    if (!usable && m_sftp) m_sftp->SetLastResult(-20);
    // The count is zeroed even when the call is refused.
    if (done) *done = 0;
    return usable;
}

int CSFtpFile::Read(void* buffer, DWORD size, DWORD* done) {
    if (!CanMove(buffer, size, done, GENERIC_READ, __LINE__)) return -2;
    char* bytes = static_cast<char*>(buffer);
    DWORD count = 0;
    uint32_t want = size < kSFtpMaxTransfer ? size : kSFtpMaxTransfer;
    bool posted = false;  // the request for want is out already
    while (want != 0) {
        bool ok = posted || m_sftp->SendData(kSFtpRead, sizeof want, &want);
        // The next request goes out before this one's answer when it asks
        // the whole 4096 bytes whatever this one gives: the agent serves it
        // while this answer is taken.
        uint32_t next = 0;
        // Read-ahead is posted only when this request is full size and another full piece still
        // fits after it. Since an answer never exceeds its request, the request posted ahead
        // always fits the buffer. For example, with a size of 3 × kSFtpMaxTransfer, read-ahead is
        // posted for the first and second pieces, and the third piece is sent alone.
        if (ok && want == kSFtpMaxTransfer && size - count - want >= kSFtpMaxTransfer) {
            uint32_t ahead = kSFtpMaxTransfer;
            if (m_sftp->SendData(kSFtpRead, sizeof ahead, &ahead)) next = ahead;
            else ok = false;
        }
        // The length goes in as the room left and comes back as the bytes received.
        DWORD length = want;
        if (ok && !m_sftp->Receive(kSFtpRead, &length, bytes + count)) ok = false;
        // An answer of zero bytes is the end of the file: reading stops with what was read so far.
        if (!ok || length == 0) {
            // The answer to a request posted ahead is taken and dropped.
            if (next) {
                DWORD ignored = 0;
                m_sftp->Receive(kSFtpRead, &ignored, nullptr);
            }
            if (ok) break;
            LogPath(-5, GetPath(), __LINE__);
            m_sftp->SetLastResult(-2);
            return -2;
        }
        count += length;
        posted = next != 0;
        // The next amount is the request already posted, or else what is left, capped at
        // kSFtpMaxTransfer.
        want = posted ? next : (size - count < kSFtpMaxTransfer ? size - count : kSFtpMaxTransfer);
    }
    // The position moves by the bytes actually read.
    SetPositionValue(GetPositionValue() + count);
    *done = count;
    return 0;
}

int CSFtpFile::Write(const void* buffer, DWORD size, DWORD* done) {
    if (!CanMove(buffer, size, done, GENERIC_WRITE, __LINE__)) return -2;
    DWORD count = 0;
    for (;;) {
        // The last request carries nothing.
        DWORD piece = size - count < kSFtpMaxTransfer ? size - count : kSFtpMaxTransfer;
        uint32_t written = 0;
        DWORD length = sizeof written;
        if (!m_sftp->SendData(kSFtpWrite, piece, piece ? static_cast<const char*>(buffer) + count : nullptr) ||
            !m_sftp->Receive(kSFtpWrite, &length, &written)) {
            LogPath(-6, GetPath(), __LINE__);
            m_sftp->SetLastResult(-2);
            return -2;
        }
        if (written == 0) break;
        count += written;
    }
    SetPositionValue(GetPositionValue() + count);
    *done = count;
    return 0;
}

int CSFtpFile::Close() {
    int result = 1;
    // Closing a file that is not open succeeds with 1.
    if (m_open) {
        DWORD length = 0;
        if (!m_sftp->SendData(kSFtpCloseFile, 0, nullptr) || !m_sftp->Receive(kSFtpCloseFile, &length, nullptr)) {
            m_sftp->SetLastResult(-2);
            result = 0;
        }
        m_open = 0;
    }
    // The position goes back to 0 on every close.
    SetPositionValue(0);
    return result;
}

int CSFtpFile::PathRequest(DWORD code, const std::string& path) {
    DWORD length = 0;
    m_sftp->SetLastResult(0);
    if (!m_sftp->SendString(code, path.c_str())) return 0;
    if (m_sftp->Receive(code, &length, nullptr)) return 1;
    // The agent refused it (a missing file, a folder not empty): -2, as an
    // FTP server's 550.
    m_sftp->SetLastResult(-2);
    return 0;
}

bool CSFtpFile::CanUsePath(const wchar_t* path, int line) {
    bool usable = path != nullptr && m_sftp != nullptr && m_sftp->IsConnected();
    // The result is set to -20 before the assertion is reported.
    if (!usable && m_sftp) m_sftp->SetLastResult(-20);
    ReportAssertion(usable, kSourceFile, line);
    return usable;
}

int CSFtpFile::Delete(const wchar_t* path) {
    if (!CanUsePath(path, __LINE__)) return 0;
    // The path goes as the caller gave it.
    return PathRequest(kSFtpDeleteFile, ToNarrowText(path));
}

int CSFtpFile::CreateFolder(const wchar_t* path) {
    // Bad arguments give -20, while a folder that cannot be made gives 0.
    if (!CanUsePath(path, __LINE__)) return -20;
    CBasicString folder = NormaliseFtpPath(path);
    // A folder that exists already is no error worth logging.
    m_sftp->SetMakingFolder(true);
    int result = CreateFolderLevels(
        folder, [this](const CBasicString& level) { return PathRequest(kSFtpMakeFolder, Narrow(level)) != 0; },
        [this](const CBasicString& level) {
            // The check remembers the current folder, tries to enter the level, then goes back.
            // The way back is not checked.
            wchar_t current[kFolderBufferSize];
            if (!m_sftp->GetCurrentDirectory(current, kFolderBufferSize) ||
                !m_sftp->SetCurrentDirectory(level.GetString()))
                return false;
            m_sftp->SetCurrentDirectory(current);
            return true;
        });
    m_sftp->SetMakingFolder(false);
    // A result of 2 means the folder was made, and 1 means it already existed.
    if (result) {
        // The levels that had to be tried first left their failure behind.
        m_sftp->SetLastResult(0);
        return result;
    }
    LogPath(-11, folder, __LINE__);
    LogPath(-7, folder, __LINE__);
    return 0;
}

int CSFtpFile::RemoveFolder(const wchar_t* path) {
    if (!CanUsePath(path, __LINE__)) return -20;
    // Trimming lets "/a/b/" and "/a/b" remove the same folder and gives JoinPath a clean base.
    CBasicString folder = TrimTrailingSlashes(NormaliseFtpPath(path));
    RemoveFolderSteps steps;
    steps.list = [this](const CBasicString& level, CFtpListing& entries) {
        // A new finder is built for each listing and dropped as soon as the listing is done.
        return CSFtpFileFind(m_sftp).ListFolder(level, entries);
    };
    steps.removeFile = [this](const CBasicString& file) { return Delete(file.GetString()); };
    steps.removeFolder = [this](const CBasicString& level) {
        // A connection that has dropped gives 0 even when the request itself was accepted.
        int removed = m_sftp->IsConnected();
        if (!PathRequest(kSFtpRemoveFolder, Narrow(level))) removed = 0;
        return removed;
    };
    RemoveLimit limit = RemoveLimit::kNone;
    int result = RemoveFolderTree(folder, steps, limit);
    if (limit != RemoveLimit::kNone) {
        // A listing that failed leaves its own error; the bounds leave -2.
        if (limit != RemoveLimit::kListingFailed || m_sftp->GetLastResult() >= 0) m_sftp->SetLastResult(-2);
        // Event 8 is logged with the limit's text as its argument.
        LogPath(8, RemoveLimitText(folder, limit), __LINE__);
    }
    return result;
}
