/*
 * Runs one SFTP session: a socket to the host, through the FTP proxy when one is set, and a
 * CSFtpIpc agent over a message layer bound to that socket. Connect must go in order: socket, then
 * binding to the message layer, then agent start, then login; any failure closes what was built.
 * Each later request sends a code with its data through the agent and waits for the reply of the
 * same code. m_result keeps the last outcome, and the file and finder classes read and set it
 * through this connection. Close detaches and deletes the socket first, then the agent.
 */
#include "OnlineServices/Sendrix/SFtpConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "OnlineServices/SFtpProtocol/SFtpMessages.h"
#include "OnlineServices/Sendrix/AbstractFtpProxyProfile.h"
#include "OnlineServices/Sendrix/AbstractOnlineProfile.h"
#include "OnlineServices/Sendrix/FtpPath.h"
#include "OnlineServices/Sendrix/SFtpIpc.h"
#include "OnlineServices/Sendrix/SFtpLoginData.h"
#include "OnlineServices/Sendrix/SSLSocket.h"
#include "OnlineServices/Sendrix/TextConversion.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"

namespace {

// Name of the source used in assertion reports and log events.
const char kSourceFile[] = ".\\SFtpConnection";
const wchar_t kLogSource[] = L".\\SFtpConnection";
const wchar_t kOnline[] = L"ONLINE";
// Size of the buffer used when only a round trip for the current folder is needed.
constexpr int kFolderBufferSize = 260;

// The agent's SSH traffic is mostly small messages (read requests, window
// updates) that the server must have before it sends on. Without this, the
// kernel holds a small send back until the previous one is acknowledged,
// which the server delays: a download then waits tens of milliseconds at a
// time, and took twice as long.
void SendSmallMessagesAtOnce(CAbstractSocket* socket) {
    int on = 1;
    // The result is not checked; if the call fails, the socket keeps its default behaviour.
    setsockopt((int)socket->GetHandle(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

CSFtpConnection::CSFtpConnection(CAbstractOnlineProfile* profile, CAbstractProxyProfile* proxyProfile,
                                 CAbstractLog* log, CAbstractCertificateHandler* handler)
    : m_log(log), m_handler(handler), m_messages(log, handler) {
    // A kind of 0 means no proxy. Any other kind needs an FTP proxy profile, or m_ftpProxy stays
    // null and Connect refuses with -20.
    m_proxyType = proxyProfile ? proxyProfile->GetKind() : 0;
    if (m_proxyType != 0) m_ftpProxy = dynamic_cast<CAbstractFtpProxyProfile*>(proxyProfile);
    Connect(profile);
}

CSFtpConnection::~CSFtpConnection() { Close(); }

void CSFtpConnection::LogEvent(int code, int line) {
    if (m_log) m_log->LogEvent(code, kOnline, kLogSource, line);
}

int CSFtpConnection::Connect(CAbstractOnlineProfile* profile) {
    bool usable = profile != nullptr && m_log != nullptr && (m_proxyType == 0 || m_ftpProxy != nullptr);
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return m_result = -20;
    m_result = 0;
    m_log->LogEventFormat(kLogSource, __LINE__, kOnline, 1, profile->GetHost());

    // With nothrow, an allocation that fails gives null, which is reported as -2, the same as a
    // socket that cannot be created.
    m_socket = new (std::nothrow) CSSLSocket(m_log);
    if (!m_socket || !m_socket->Create(0, SOCK_STREAM, nullptr)) {
        m_result = -2;
    } else {
        if (m_proxyType != 0) m_socket->SetProxy(m_ftpProxy);
        if (!m_socket->Connect(profile->GetHost(), (unsigned)profile->GetPort())) m_result = -3;
    }
    // A socket that failed is deleted here, before any agent exists.
    if (m_result != 0) {
        Close();
        LogEvent(-3, __LINE__);
        return m_result;
    }
    LogEvent(2, __LINE__);
    SendSmallMessagesAtOnce(m_socket);
    // The message layer must have the socket before the agent is built on it.
    m_messages.SetSocket(m_socket);

    m_ipc = new (std::nothrow) CSFtpIpc(&m_messages);
    if (!m_ipc || !m_ipc->Start()) {
        LogEvent(-16, __LINE__);
        LogEvent(-15, __LINE__);
        m_result = -3;
    } else {
        std::string login =
            MakeSFtpLoginData(profile->GetHost(), profile->GetPort(), profile->GetUserName(), profile->GetPassword());
        DWORD length = 0;
        // A login that cannot be sent gives -1, and a login that gets no reply gives -3.
        if (!SendData(kSFtpLogin, (DWORD)login.size(), login.data())) m_result = -1;
        else if (!Receive(kSFtpLogin, &length, nullptr)) m_result = -3;
        LogEvent(m_result != 0 ? -15 : 15, __LINE__);
    }
    // Event 5 is logged on failure and event 0 otherwise.
    LogEvent(m_result < 0 ? 5 : 0, __LINE__);
    if (m_result != 0) Close();
    // Only a fully successful connect counts as logged on, since any nonzero result has already
    // closed the connection.
    m_loggedOn = m_result >= 0;
    return m_result;
}

void CSFtpConnection::Close() {
    if (m_socket) {
        // The socket is detached before it is deleted, so the message layer holds no pointer to a
        // freed socket.
        m_messages.SetSocket(nullptr);
        delete m_socket;
        m_socket = nullptr;
        LogEvent(13, __LINE__);
    }
    delete m_ipc;  // ends the agent
    m_ipc = nullptr;
    m_loggedOn = 0;
}

int CSFtpConnection::HasSocket() { return m_socket && m_socket->IsValid() ? 1 : 0; }

// Being connected needs both a login and a valid socket.
int CSFtpConnection::IsConnected() { return m_loggedOn && HasSocket() ? 1 : 0; }

int CSFtpConnection::GetProtocol() { return 4; }

CAbstractProxyProfile* CSFtpConnection::GetProxyProfile() { return m_ftpProxy; }

void CSFtpConnection::SetMakingFolder(bool making) { m_messages.SetMakingFolder(making); }

int CSFtpConnection::CheckConnection() {
    bool connected = IsConnected() != 0;
    ReportAssertion(connected, kSourceFile, __LINE__);
    if (!connected) return 0;
    LogEvent(14, __LINE__);
    wchar_t folder[kFolderBufferSize];
    // Asking for the current folder works as a full round trip through the agent.
    if (GetCurrentDirectory(folder, kFolderBufferSize)) return 1;
    LogEvent(-14, __LINE__);
    return 0;
}

int CSFtpConnection::SendString(DWORD code, const char* text) {
    if (!text) {
        m_result = -20;
        return 0;
    }
    // A missing agent and a send that fails both give -3.
    if (!m_ipc || !m_ipc->SendString(code, text)) {
        m_result = -3;
        return 0;
    }
    return 1;
}

int CSFtpConnection::SendData(DWORD code, DWORD length, const void* data) {
    if (length && !data) {
        m_result = -20;
        return 0;
    }
    if (!m_ipc || !m_ipc->SendRequest(code, length, data)) {
        m_result = -3;
        return 0;
    }
    return 1;
}

int CSFtpConnection::Receive(DWORD code, DWORD* length, void* buffer) {
    // Without an agent this fails with 0 and leaves m_result as it is.
    return m_ipc ? m_ipc->ReceiveReply(code, length, buffer) : 0;
}

int CSFtpConnection::GetCurrentDirectory(wchar_t* buffer, int size) {
    ReportAssertion(buffer != nullptr && size > 0, kSourceFile, __LINE__);
    if (!IsConnected()) {
        m_result = -3;
        return 0;
    }
    if (!buffer || size <= 0) {
        m_result = -20;
        return 0;
    }
    // The buffer has one more zero than the reply may fill, so strlen always finds an end.
    std::vector<char> reply((size_t)size + 1, 0);
    DWORD length = (DWORD)size;
    if (!SendData(kSFtpCurrentFolder, 0, nullptr)) return 0;
    if (!Receive(kSFtpCurrentFolder, &length, reply.data())) {
        m_result = -1;
        return 0;
    }
    CBasicString folder = FromNarrowText(reply.data(), strlen(reply.data()));
    // wcsncpy leaves the copy unterminated when the folder is size characters or longer, so the
    // last place is set to zero and at most size - 1 characters are kept.
    wcsncpy(buffer, folder.GetString(), (size_t)size);
    buffer[size - 1] = 0;
    return 1;
}

int CSFtpConnection::SetCurrentDirectory(const wchar_t* path) {
    bool connected = IsConnected() != 0;
    ReportAssertion(connected, kSourceFile, __LINE__);
    if (!connected) {
        m_result = -3;
        return 0;
    }
    if (!path) {
        m_result = -20;
        return 0;
    }
    DWORD length = 0;
    // The path is normalised and narrowed before it goes to the agent.
    if (!SendString(kSFtpChangeFolder, ToNarrowText(NormaliseFtpPath(path).GetString()).c_str())) return 0;
    if (!Receive(kSFtpChangeFolder, &length, nullptr)) {
        m_result = -1;
        return 0;
    }
    return 1;
}

int CSFtpConnection::Rename(const wchar_t* oldPath, const wchar_t* newPath) {
    ReportAssertion(oldPath != nullptr && newPath != nullptr, kSourceFile, __LINE__);
    bool connected = IsConnected() != 0;
    ReportAssertion(connected, kSourceFile, __LINE__);
    if (!connected) {
        m_result = -3;
        return 0;
    }
    if (!oldPath || !newPath) {
        m_result = -20;
        return 0;
    }
    // Both paths go in one message, each ending in a zero, old path first: "a" and "b" give
    // "a\0b\0", 4 bytes.
    std::string data = ToNarrowText(NormaliseFtpPath(oldPath).GetString());
    data.push_back('\0');
    data += ToNarrowText(NormaliseFtpPath(newPath).GetString());
    data.push_back('\0');
    DWORD length = 0;
    if (!SendData(kSFtpRename, (DWORD)data.size(), data.data())) return 0;
    if (!Receive(kSFtpRename, &length, nullptr)) {
        m_result = -1;
        return 0;
    }
    return 1;
}
