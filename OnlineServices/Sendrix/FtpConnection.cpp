/*
 * Runs an FTP client's control connection and opens its data connections. Connect, called from the
 * constructor, opens the control socket (directly, through a socket proxy, or to an FTP proxy
 * gateway), reads the greeting, negotiates implicit or explicit TLS and walks the login table.
 * Each later command goes through SendCommand and ReadReply, which leave the last reply text in
 * m_reply and its code or a negative result in m_result, read through GetLastError.
 * OpenDataConnection sends PASV or PORT, then the transfer command, connects or accepts the data
 * socket and secures it with the control connection's TLS session; a reply read early during that
 * wait is held for the next ReadReply.
 */
#include "OnlineServices/Sendrix/FtpConnection.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <new>

#include "OnlineServices/Sendrix/AbstractFtpProfile.h"
#include "OnlineServices/Sendrix/AbstractFtpProxyProfile.h"
#include "OnlineServices/Sendrix/AbstractSocket.h"
#include "OnlineServices/Sendrix/Archive.h"
#include "OnlineServices/Sendrix/BasicSocket.h"
#include "OnlineServices/Sendrix/ExchangeDeadline.h"
#include "OnlineServices/Sendrix/FtpPath.h"
#include "OnlineServices/Sendrix/ReplyBound.h"
#include "OnlineServices/Sendrix/SSLSocket.h"
#include "OnlineServices/Sendrix/SocketFile.h"
#include "OnlineServices/Sendrix/TextConversion.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"

namespace {

// kSourceFile names this source to ReportAssertion; kLogSource and kOnline tag each log entry.
const char kSourceFile[] = ".\\FtpConnection";
const wchar_t kLogSource[] = L".\\FtpConnection";
const wchar_t kOnline[] = L"ONLINE";

// Negative results stored in m_result next to reply codes; MapFtpResult returns every negative
// value unchanged, so GetLastError hands these on as they are.
constexpr int kBadArgument = -20;
constexpr int kConnectionLost = -3;
constexpr int kSocketFailed = -2;
constexpr int kNotAReply = -1;
constexpr int kBadPassiveReply = -5;

// Buffer size given to both the reply reader archive and the command writer archive.
constexpr int kArchiveBufferSize = 4096;
// Most bytes read for one line; ReadRawLine's buffer holds one more for the terminator.
constexpr int kLineLimit = 520;

// Proxy types of the proxy profile: 0 none, 1 an FTP proxy gateway, the
// others socket-level proxies.
constexpr int kProxyTypeNone = 0;
constexpr int kProxyTypeGateway = 1;

// The login table: one row per FTP proxy login form; a state is an index
// into the row, where three integers stand: the command code, the next
// state after a 2xx reply and after a 3xx reply. -2 is logged on, -1 a
// failure.
constexpr int kLoggedOn = -2;
constexpr int kLoginFailed = -1;
constexpr int kLoginRows = 9;
constexpr int kLoginRowLength = 15;
// Row 0 traced: state 0 sends command 0 (USER user); a 230 reply moves to -2, logged on, while 331
// moves to state 3, which sends command 1 (PASS) and ends logged on after 2xx or failed after 3xx.
// States are multiples of three, and shorter rows are zero-filled past their last state.
const int kLoginTable[kLoginRows][kLoginRowLength] = {
    {0, -2, 3, 1, -2, -1},
    {3, 6, 3, 4, 6, -1, 5, 9, 9, 0, -2, 12, 1, -2, -1},
    {3, 6, 3, 4, 6, -1, 6, -2, 9, 1, -2, -1},
    {7, 3, 3, 0, -2, 6, 1, -2, -1},
    {3, 6, 3, 4, 6, -1, 0, -2, 9, 1, -2, -1},
    {6, -2, 3, 1, -2, -1},
    {8, 6, 3, 4, 6, -1, 0, -2, 9, 1, -2, -1},
    {9, -1, 3, 1, -2, 6, 2, -2, -1},
    {10, -2, 3, 11, -2, 6, 2, -2, -1},
};

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// True when the first three characters are ASCII digits; the length test comes first so GetAt
// stays in range, and the text after the digits is not checked.
bool StartsWithCode(const CBasicString& line) {
    return line.GetLength() >= 3 && IsDigit(line.GetAt(0)) && IsDigit(line.GetAt(1)) && IsDigit(line.GetAt(2));
}

// Precondition: StartsWithCode holds. For "226 Transfer complete" it gives 2*100 + 2*10 + 6 = 226.
int CodeOf(const CBasicString& line) {
    return (line.GetAt(0) - L'0') * 100 + (line.GetAt(1) - L'0') * 10 + (line.GetAt(2) - L'0');
}

CBasicString HostAndPort(const wchar_t* host, int port) {
    CBasicString text;
    text.Format(L"%s:%d", host, port);
    return text;
}

// Whether a TLS connection holds input already decrypted.
bool HoldsInput(CSSLSocket* socket) {
    SSL* tls = socket ? socket->GetTLSConnection() : nullptr;
    // Bytes counted by SSL_pending are already off the socket, so poll cannot report them; the
    // waits below check this before polling.
    return tls && SSL_pending(tls) > 0;
}

} // namespace

// Maps a reply code or stored result to 0 for success and a negative class for failure. E.g. 550
// gives -2, an unlisted 422 gives -3, 600 or 99 give -1, while negative results, 0 and unlisted
// codes from 100 to 399 such as 334 come back unchanged, so callers testing for a negative value
// treat them as success. Applying it twice gives the same value.
int MapFtpResult(int result) {
    switch (result) {
    case 110: case 125: case 150: case 200: case 211: case 212: case 213: case 214: case 215: case 220:
    case 221: case 225: case 226: case 227: case 230: case 250: case 257: case 331: case 332: case 350:
        return 0;
    case 120:
        return -4;
    case 202: case 502:
        return -5;
    case 421: case 425: case 426: case 530:
        return -3;
    case 450: case 451: case 452: case 550: case 551: case 552: case 553:
        return -2;
    case 500: case 501: case 503: case 504:
        return -1;
    case 532:
        return -6;
    default:
        // Other transient (4xx) and permanent (5xx) refusals, and codes no
        // server may send, are failures too; other good codes stay as they are.
        if (result >= 400 && result <= 499) return -3;
        if (result >= 500 || (result > 0 && result < 100)) return -1;
        return result;
    }
}

// Proxy settings are taken before Connect runs. m_ftpProxy is set only when the proxy profile is
// an FTP proxy profile; the outcome of the connection is read afterwards through IsConnected and
// GetLastError.
CFtpConnection::CFtpConnection(CAbstractFtpProfile* profile, CAbstractProxyProfile* proxyProfile, CAbstractLog* log,
                               CAbstractCertificateHandler* handler)
    : m_log(log), m_handler(handler) {
    if (proxyProfile) {
        m_proxyType = proxyProfile->GetKind();
        m_ftpProxy = dynamic_cast<CAbstractFtpProxyProfile*>(proxyProfile);
        if (m_ftpProxy) m_ftpProxyKind = m_ftpProxy->GetFtpLoginForm();
    }
    Connect(profile);
}

// Closes the sockets without sending QUIT; Quit does that.
CFtpConnection::~CFtpConnection() { Close(); }

// Gives 0 after a failed login or once the socket is closed.
int CFtpConnection::IsConnected() { return m_loggedOn && m_socket && m_socket->IsValid() ? 1 : 0; }

// m_result may hold a raw reply code, such as 550, or a negative result; both go through
// MapFtpResult.
int CFtpConnection::GetLastError() { return MapFtpResult(m_result); }

// Both log helpers do nothing without a log; the line argument marks the call site.
void CFtpConnection::LogEvent(int code, int line) {
    if (m_log) m_log->LogEvent(code, kOnline, kLogSource, line);
}

void CFtpConnection::LogEventText(int code, const wchar_t* text, int line) {
    if (m_log) m_log->LogEventFormat(kLogSource, line, kOnline, code, text);
}

// ---- sending and reading ----

int CFtpConnection::SendCommand(const wchar_t* command) {
    // Returns 1 or 0; only failures set m_result, so a success leaves the previous reply code
    // there.
    if (!command) {
        m_result = kBadArgument;
        return 0;
    }
    if (!m_writer) {
        m_result = kConnectionLost;
        return 0;
    }
    // Each FTP command line ends in CRLF.
    CBasicString line = CBasicString(command) + L"\r\n";
    try {
        m_writer->WriteString(line.GetString());
    } catch (...) {
        m_result = kConnectionLost;
        return 0;
    }
    return 1;
}

// Reads one control-connection line into m_reply, converting the narrow bytes to wide text; no
// reply code is checked here.
bool CFtpConnection::ReadRawLine() {
    char buffer[kLineLimit + 1];
    // Emptied first so that after a failed read m_reply is empty, which LogExchange shows as no
    // response.
    m_reply.Empty();
    if (!m_reader) return false;
    try {
        if (!m_reader->ReadString(buffer, kLineLimit)) return false;  // the server closed the connection
    } catch (...) {
        return false;
    }
    m_reply = FromNarrowText(buffer, strlen(buffer));
    return true;
}

int CFtpConnection::ReadLine() {
    if (!ReadRawLine()) {
        m_result = kConnectionLost;
        return 0;
    }
    // A line counts only with a three-digit code and at least one more character, so a bare "220"
    // sets kNotAReply.
    if (m_reply.GetLength() > 3 && StartsWithCode(m_reply)) {
        m_result = CodeOf(m_reply);
        return 1;
    }
    m_result = kNotAReply;
    return 0;
}

int CFtpConnection::ReadReply() {
    // m_replyHeld is set only by AcceptFromServer for a 2xx reply, so the held text skips the
    // range and multi-line checks below.
    if (m_replyHeld) {
        // The reply read while a data connection was awaited.
        m_replyHeld = false;
        m_result = StartsWithCode(m_reply) ? CodeOf(m_reply) : kNotAReply;
        return 1;
    }
    CExchangeDeadline deadline;
    if (!ReadLine()) return 0;
    int code = m_result;
    // Codes must lie in 101..599; anything else, such as 000 or 600, is no reply.
    if (code <= 100 || code >= 600) {
        m_result = kNotAReply;
        return 0;
    }
    // A fourth character other than '-' ends a single-line reply.
    if (m_reply.GetAt(3) != L'-') return 1;
    // A multi-line reply ends with the line that holds the first line's code
    // and a space; the lines between may carry any text, a code or none.
    // Past its bound of lines and bytes it is no reply.
    CReplyBound bound;
    // Each line's length plus two for its CRLF is charged against the bound, the first line
    // included.
    bound.Take((size_t)m_reply.GetLength() + 2);
    CBasicString collected = m_reply;
    for (;;) {
        if (!ReadRawLine()) {
            m_result = kConnectionLost;
            return 0;
        }
        if (!bound.Take((size_t)m_reply.GetLength() + 2)) {
            m_result = kNotAReply;
            return 0;
        }
        collected += L"\r\n";
        collected += m_reply;
        // E.g. "211-Features", " MDTM", "211 End" are joined with CRLF into one text with m_result
        // 211; an inner line "211-more" does not end it.
        bool last = StartsWithCode(m_reply) && CodeOf(m_reply) == code &&
                    (m_reply.GetLength() == 3 || m_reply.GetAt(3) == L' ');
        if (last) break;
    }
    m_reply = collected;
    m_result = code;
    return 1;
}

// An empty command sends nothing and only reads a reply, which is how the greeting is read. Any
// 2xx reply succeeds.
int CFtpConnection::SendAndCheck(const wchar_t* command) {
    if (!command) {
        m_result = kBadArgument;
        return 0;
    }
    if (*command && !SendCommand(command)) return 0;
    return ReadReply() && m_result / 100 == 2 ? 1 : 0;
}

// As SendAndCheck, but only the given code succeeds: CWD expecting 250 fails on 200.
int CFtpConnection::SendAndExpect(const wchar_t* command, int code) {
    if (!command) {
        m_result = kBadArgument;
        return 0;
    }
    if (*command && !SendCommand(command)) return 0;
    return ReadReply() && m_result == code ? 1 : 0;
}

// A failure is logged as event -12 and forces the exchange into the event log instead of the debug
// log, whatever asEvent was; CommandExpect follows the same rule.
int CFtpConnection::Command(const wchar_t* command, int asEvent) {
    int ok = SendAndCheck(command);
    if (!ok && m_log) {
        LogEvent(-12, __LINE__);
        asEvent = 1;
    }
    LogExchange(command, asEvent);
    return ok;
}

int CFtpConnection::CommandExpect(const wchar_t* command, int code, int asEvent) {
    int ok = SendAndExpect(command, code);
    if (!ok && m_log) {
        LogEvent(-12, __LINE__);
        asEvent = 1;
    }
    LogExchange(command, asEvent);
    return ok;
}

// Logs "command (reply)" with the whole reply text, multi-line replies included; an empty reply,
// left by a failed read, is shown as an error. Event 8 marks an empty command (a greeting read), 7
// any other; returns 1 in every case.
int CFtpConnection::LogExchange(const wchar_t* command, int asEvent) {
    if (!m_log) return 1;
    CBasicString shown = command ? command : L"";
    CBasicString text = shown + L" (" +
                        (m_reply.IsEmpty() ? CBasicString(L"ERROR: No response from server!!!") : m_reply) + L")";
    if (asEvent) LogEventText(shown.IsEmpty() ? 8 : 7, text.GetString(), __LINE__);
    else m_log->DebugFormat(kLogSource, __LINE__, 0, L"Ftp Command:   %s", text.GetString());
    return 1;
}

// ---- connecting and logging in ----

int CFtpConnection::OpenControlSocket(CAbstractFtpProfile* profile) {
    // Returns 0 or a negative result; each failure path calls Close, which frees whatever was made
    // so far.
    m_socket = new (std::nothrow) CSSLSocket(m_log);
    if (!m_socket || !m_socket->Create(0, SOCK_STREAM, nullptr)) {
        Close();
        return kSocketFailed;
    }
    // Socket-level proxies are handled by the socket; a gateway is instead connected to directly,
    // and the server is named later by the login commands.
    if (m_proxyType != kProxyTypeNone && m_proxyType != kProxyTypeGateway) m_socket->SetProxy(m_ftpProxy);
    bool gateway = m_proxyType == kProxyTypeGateway;
    const wchar_t* host = gateway ? m_ftpProxy->GetHost() : profile->GetHost();
    int port = gateway ? m_ftpProxy->GetPort() : profile->GetPort();
    if (!m_socket->Connect(host, (unsigned)port)) {
        Close();
        return kConnectionLost;
    }
    // Kept for DataHost, which under a socket proxy cannot learn the server from the peer address.
    m_controlHost = host ? host : L"";
    // The reader and writer archives both wrap one socket file over the socket; Close deletes them
    // before it.
    m_socketFile = CreateSocketFile(m_socket, 1);
    m_reader = m_socketFile ? CreateArchive(m_socketFile, 3, kArchiveBufferSize, nullptr) : nullptr;
    m_writer = m_socketFile ? CreateArchive(m_socketFile, 2, kArchiveBufferSize, nullptr) : nullptr;
    if (!m_reader || !m_writer) {
        Close();
        return kSocketFailed;
    }
    return 0;
}

// Turns the connected control socket into a TLS one. On success the server's certificate is stored
// in m_dataTrust, which SecureDataSocket passes to each data socket as its certificate handler.
int CFtpConnection::StartTls() {
    int result = 0;
    if (!m_socket->InitTLS(nullptr, m_handler) || !m_socket->Connect(nullptr, 0)) result = kConnectionLost;
    else m_dataTrust.TakeControlCertificate(m_socket);
    LogEvent(result >= 0 ? 12 : -8, __LINE__);
    return result;
}

int CFtpConnection::ProtectDataChannel() {
    // A server that needs no buffer size answers 502; that is accepted.
    int ok = Command(L"PBSZ 0", 0) || m_result == 502;
    // PROT P is sent only after PBSZ passed; a 502 for PBSZ is still logged as a failed command. A
    // refused PROT, such as 534, maps to -1.
    if (ok) ok = Command(L"PROT P", 0);
    return ok ? 0 : GetLastError();
}

int CFtpConnection::Connect(CAbstractFtpProfile* profile) {
    // Any proxy other than none needs the FTP proxy profile, because both the gateway login and
    // SetProxy read it.
    if (!profile || (m_proxyType != kProxyTypeNone && !m_ftpProxy)) {
        m_loggedOn = 0;
        m_result = kBadArgument;
        return kBadArgument;
    }
    m_protocol = profile->GetProtocol();
    m_passive = profile->GetPassive();
    if (m_log) {
        int port = profile->GetPort();
        CBasicString where = port == 21 ? CBasicString(profile->GetHost()) : HostAndPort(profile->GetHost(), port);
        LogEventText(1, where.GetString(), __LINE__);
    }
    // The login form indexes kLoginTable, so a value outside its rows is refused before any socket
    // opens.
    if (m_ftpProxyKind < 0 || m_ftpProxyKind >= kLoginRows) {
        m_result = kNotAReply;
        return kNotAReply;
    }

    int result = OpenControlSocket(profile);
    LogEvent(result >= 0 ? 2 : -3, __LINE__);
    if (result < 0) {
        m_result = result;
        return result;
    }
    // Protocol 1 is implicit TLS, where TLS starts before the greeting; 2 and 3 send AUTH SSL or
    // AUTH TLS after a plain greeting. Any other value runs without TLS.
    bool implicitTls = m_protocol == 1;
    bool explicitTls = m_protocol == 2 || m_protocol == 3;
    // Reads the greeting: an empty command sends nothing and logs as event 8.
    if (!implicitTls && !Command(L"", 1)) result = GetLastError();
    if (m_log && result >= 0) {
        if (m_proxyType == kProxyTypeGateway)
            LogEventText(16, HostAndPort(m_ftpProxy->GetHost(), m_ftpProxy->GetPort()).GetString(), __LINE__);
        else
            LogEvent(3, __LINE__);
    }
    if (result >= 0 && explicitTls) {
        const wchar_t* auth = m_protocol == 2 ? L"AUTH SSL" : L"AUTH TLS";
        SendAndCheck(auth);
        // 234 and 334 both open TLS; SendAndCheck's own verdict is ignored because 334 is not 2xx.
        // E.g. a 500 reply maps to -1.
        if (m_result != 234 && m_result != 334) {
            result = GetLastError();
            // A good reply of another kind does not open TLS either.
            if (result >= 0) result = kNotAReply;
        }
        LogExchange(auth, 1);
    }
    // Order: TLS handshake, then PBSZ and PROT for explicit TLS, the greeting over TLS for
    // implicit TLS, and last the login; a failure skips every later step.
    if (result >= 0 && (implicitTls || explicitTls)) result = StartTls();
    if (result >= 0 && explicitTls) result = ProtectDataChannel();
    if (result >= 0 && implicitTls && !Command(L"", 1)) result = GetLastError();
    // RunLogin closes the connection itself on failure; earlier failures are closed here.
    if (result >= 0) result = RunLogin(profile);
    else Close();

    LogEvent(result < 0 ? 5 : 0, __LINE__);
    m_result = result;
    // Only a completed login marks the connection as logged on.
    m_loggedOn = result >= 0 ? 1 : 0;
    return result;
}

// Returns the raw reply code, positive, or a negative result; display replaces the command in the
// log so passwords show as '*'.
int CFtpConnection::LoginExchange(const CBasicString& command, const CBasicString& display) {
    if (!SendCommand(command.GetString())) return kConnectionLost;
    int result = ReadReply() ? m_result : GetLastError();
    LogExchange(display.IsEmpty() ? command.GetString() : display.GetString(), 1);
    return result;
}

int CFtpConnection::RunLogin(CAbstractFtpProfile* profile) {
    // Walks the login form's row from state 0, sending one command per state until it reaches -2
    // or -1. Implicit TLS protects the data channel only here, after login; explicit TLS did so
    // before it.
    const int* row = kLoginTable[m_ftpProxyKind];
    CBasicString user = profile->GetUserName();
    CBasicString password = profile->GetPassword();
    CBasicString host = profile->GetHost();
    CBasicString proxyUser = m_ftpProxy ? m_ftpProxy->GetUserName() : L"";
    CBasicString proxyPassword = m_ftpProxy ? m_ftpProxy->GetPassword() : L"";
    int state = 0;
    for (;;) {
        CBasicString command, display;
        switch (row[state]) {
        case 0: command = L"USER " + user; break;
        case 1: command = L"PASS " + password; display = L"PASS *"; break;
        case 2: command = L"ACCT " + proxyPassword; display = L"ACCT *"; break;
        case 3: command = L"USER " + proxyUser; break;
        case 4: command = L"PASS " + proxyPassword; display = L"PASS *"; break;
        case 5: command = L"SITE " + host; break;
        case 6: command = L"USER " + user + L"@" + host; break;
        case 7: command = L"OPEN " + host; break;
        case 8: command = L"USER " + proxyUser + L"@" + profile->GetSecondAddress(); break;
        case 9: command = L"USER " + user + L"@" + host + L" " + proxyUser; break;
        case 10: command = L"USER " + user + L"@" + proxyUser + L"@" + host; break;
        case 11: command = L"PASS " + password + L"@" + proxyPassword; display = L"PASS *@*"; break;
        }
        int code = LoginExchange(command, display);
        // 1xx, 4xx and 5xx replies, or a failed send or read, end the login: negative results pass
        // through, positive refusals become kNotAReply.
        if (code < 200 || code > 399) {
            int result = code < 0 ? code : kNotAReply;
            LogEvent(-2, __LINE__);
            LogEventText(4, host.GetString(), __LINE__);
            Close();
            return result;
        }
        // 2xx takes the next state from the second slot, 3xx from the third. E.g. row 3 sends OPEN
        // host, then USER user from state 3 after either, and PASS from state 6 after a 3xx.
        state = row[state + (code < 300 ? 1 : 2)];
        if (state == kLoginFailed) {
            Close();
            return kConnectionLost;
        }
        if (state == kLoggedOn) {
            if (m_protocol != 1) return 0;
            int result = ProtectDataChannel();
            if (result < 0) Close();
            return result;
        }
    }
}

// ---- the logged-on connection ----

int CFtpConnection::CheckConnection() {
    // Sends PWD as a probe; any reply with a valid code counts, even a refusal, and only a lost or
    // garbled exchange returns 0.
    int open = IsConnected();
    ReportAssertion(open, kSourceFile, __LINE__);
    if (!open) return 0;
    LogEvent(14, __LINE__);
    if (SendCommand(L"PWD") && ReadReply()) return 1;
    LogEvent(-14, __LINE__);
    return 0;
}

// Asserts the caller's argument check, then sets m_result to kBadArgument or kConnectionLost when
// no command can be sent, leaving it unchanged otherwise; true only when both hold.
bool CFtpConnection::CanSendCommand(bool usable, int line) {
    ReportAssertion(usable, kSourceFile, line);
    m_result = !usable ? kBadArgument : (IsConnected() ? m_result : kConnectionLost);
    return usable && IsConnected();
}

// Copies the path from a 257 reply into buffer, truncated to size - 1 characters and terminated.
int CFtpConnection::GetCurrentDirectory(wchar_t* buffer, int size) {
    if (!CanSendCommand(buffer != nullptr && size > 0, __LINE__)) return 0;
    if (!CommandExpect(L"PWD", 257, 0)) {
        // The mapped value is stored, so a later GetLastError returns the same value.
        m_result = GetLastError();
        return 0;
    }
    if (m_reply.GetLength() <= 3) return 0;
    int start = m_reply.FindChar(L'/');
    if (start < 0) return 0;
    // E.g. 257 "/pub/files" is current: the path runs from the first '/' to the next quote, giving
    // /pub/files; without a closing quote it runs to the end. A reply with no '/' returns 0 and
    // leaves m_result at 257.
    int end = m_reply.FindCharFrom(L'"', start);
    CBasicString path = end < 0 ? m_reply.MidToEnd(start) : m_reply.Mid(start, end - start);
    int length = path.GetLength() < size - 1 ? path.GetLength() : size - 1;
    wmemcpy(buffer, path.GetString(), (size_t)length);
    buffer[length] = 0;
    return 1;
}

// CWD takes the path as given and succeeds only on 250.
int CFtpConnection::SetCurrentDirectory(const wchar_t* path) {
    if (!CanSendCommand(path != nullptr, __LINE__)) return 0;
    return CommandExpect((L"CWD " + CBasicString(path)).GetString(), 250, 0);
}

// RNTO is sent only after RNFR got 350; both paths go through NormaliseFtpPath first.
int CFtpConnection::Rename(const wchar_t* oldPath, const wchar_t* newPath) {
    if (!CanSendCommand(oldPath != nullptr && newPath != nullptr, __LINE__)) return 0;
    CBasicString from = L"RNFR " + NormaliseFtpPath(oldPath);
    CBasicString to = L"RNTO " + NormaliseFtpPath(newPath);
    return CommandExpect(from.GetString(), 350, 0) && CommandExpect(to.GetString(), 250, 0) ? 1 : 0;
}

// QUIT's reply is not read. Close does not clear m_loggedOn, so Quit clears it here.
void CFtpConnection::Quit() {
    SendCommand(L"QUIT");
    Close();
    m_loggedOn = 0;
}

// Archives are deleted before the socket file and it before the socket, as each wraps the next.
// Every pointer is nulled, so a later call does nothing; event 13 is logged only when a socket was
// closed.
void CFtpConnection::Close() {
    m_replyHeld = false;
    delete m_writer;
    m_writer = nullptr;
    delete m_reader;
    m_reader = nullptr;
    delete m_socketFile;
    m_socketFile = nullptr;
    if (m_socket) {
        delete m_socket;
        m_socket = nullptr;
        LogEvent(13, __LINE__);
    }
}

// Null when there is no proxy or the proxy profile is not an FTP proxy profile.
CAbstractProxyProfile* CFtpConnection::GetProxyProfile() { return m_ftpProxy; }

// Any proxy, gateway included, forces passive mode; only a direct connection uses the profile's
// setting.
int CFtpConnection::IsPassive() { return m_proxyType != kProxyTypeNone ? 1 : m_passive; }

// ---- data connections ----

int ParsePassiveReply(const CBasicString& reply, CBasicString& address, int& port) {
    int open = reply.FindChar(L'(');
    int close = reply.FindChar(L')');
    if (open < 0 || close < open) return kBadPassiveReply;
    // Exactly six numbers from 0 to 255, blanks allowed around them.
    unsigned numbers[6];
    int count = 0;
    const wchar_t* p = reply.GetString() + open + 1;
    const wchar_t* end = reply.GetString() + close;
    for (;;) {
        while (p < end && *p == L' ') ++p;
        // count == 6 here means a seventh number would start.
        if (p == end || *p < L'0' || *p > L'9' || count == 6) return kBadPassiveReply;
        unsigned value = 0;
        int digits = 0;
        for (; p < end && *p >= L'0' && *p <= L'9'; ++p, ++digits) value = value * 10 + (unsigned)(*p - L'0');
        if (digits > 3 || value > 255) return kBadPassiveReply;
        numbers[count++] = value;
        while (p < end && *p == L' ') ++p;
        if (p == end) break;
        if (*p++ != L',') return kBadPassiveReply;
    }
    if (count != 6) return kBadPassiveReply;
    address.Format(L"%u.%u.%u.%u", numbers[0], numbers[1], numbers[2], numbers[3]);
    port = (int)((numbers[4] << 8) + numbers[5]);
    return 0;
}

bool CFtpConnection::DataHost(CBasicString& host) {
    // Through a socket proxy the peer is the proxy: the server is the host
    // the control connection asked it for.
    if (m_proxyType != kProxyTypeNone && m_proxyType != kProxyTypeGateway) {
        host = m_controlHost;
        return !host.IsEmpty();
    }
    // Directly or with a gateway, the data host is the control socket's peer address; the port
    // found is unused.
    int port = 0;
    return m_socket && m_socket->GetPeerName(host, port);
}

// Opens a listener for active mode and sends PORT, returning 0 or a negative result. Once created,
// listener is handed back even on failure, so the caller deletes it.
int CFtpConnection::ActivePort(CSSLSocket*& listener) {
    // The listener takes connections only on the address the control
    // connection runs over, the one the PORT command names.
    CBasicString address;
    int controlPort = 0;
    if (!m_socket || !m_socket->GetSockName(address, controlPort)) return kConnectionLost;
    listener = new (std::nothrow) CSSLSocket(m_log);
    if (!listener || !listener->Create(0, SOCK_STREAM, ToNarrowText(address.GetString()).c_str()) ||
        !listener->Listen(5))
        return kSocketFailed;
    address.Replace(L'.', L',');
    CBasicString unused;
    int port = 0;
    if (!listener->GetSockName(unused, port)) return kConnectionLost;
    CBasicString command;
    command.Format(L"PORT %s,%d,%d", address.GetString(), port >> 8, port & 0xFF);
    return Command(command.GetString(), 0) ? 0 : GetLastError();
}

// Accepts into dataSocket a connection from the control connection's peer. Returns false with a
// negative m_result after a refusal or a lost reply, and false with m_result unchanged on a
// timeout or a failed accept.
bool CFtpConnection::AcceptFromServer(CSSLSocket* listener, CSSLSocket* dataSocket) {
    // Only the control connection's server may connect: a connection from
    // any other address is closed unread, and the wait goes on.
    CBasicString server;
    int serverPort = 0;
    if (!m_socket || !m_socket->GetPeerName(server, serverPort)) return false;
    CExchangeDeadline deadline;
    for (;;) {
        const int ready = WaitForInputOrReply(listener->GetHandle(), nullptr);
        if (ready == 2) {
            // A refusal (or no reply at all) ends the wait at once; a good
            // final reply that overtook the connection is held for the
            // reader of the transfer's end.
            const bool replied = ReadReply();
            if (replied && m_result >= 200 && m_result < 300) {
                m_replyHeld = true;
                continue;
            }
            const int error = replied ? GetLastError() : m_result;
            // E.g. 425 maps to -3; a reply that maps to 0, such as a second 150, becomes
            // kConnectionLost, and a failed read keeps its own negative result.
            m_result = error < 0 ? error : kConnectionLost;
            LogEvent(-12, __LINE__);
            return false;
        }
        if (ready != 1 || !listener->Accept(dataSocket, nullptr, nullptr)) return false;
        CBasicString peer;
        int peerPort = 0;
        // Addresses are compared as text, the accepted peer against the control peer.
        if (dataSocket->GetPeerName(peer, peerPort) && wcscmp(peer.GetString(), server.GetString()) == 0) return true;
        dataSocket->Close();
        if (m_log) LogEventText(-12, peer.GetString(), __LINE__);
    }
}

// Returns 1 when the data connection (fd, with its TLS in tls) has input, 2 when a control reply
// is ready, 0 on timeout or poll failure, waiting up to a deadline from CExchangeDeadline::Bound
// of the receive timeout.
int CFtpConnection::WaitForInputOrReply(int fd, CSSLSocket* tls) {
    if (HoldsInput(tls)) return 1;
    // Input of the data connection goes first: a final reply that came with
    // it does not cut it short. A reply read already is only checked
    // against what the data connection holds at once.
    const bool replyWaiting = !m_replyHeld && ((m_reader && m_reader->Buffered() > 0) || HoldsInput(m_socket));
    // With a reply held, only the data connection is awaited.
    pollfd p[2] = {{fd, POLLIN, 0}, {m_socket && !m_replyHeld ? m_socket->GetHandle() : -1, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(CExchangeDeadline::Bound(CBasicSocket::GetReceiveTimeout()));
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // With a reply already waiting, only the data socket is polled, without blocking. While a
        // reply is held, the control entry's fd is -1, which poll skips.
        int ready = poll(p, replyWaiting ? 1 : 2, replyWaiting || left <= 0 ? 0 : (int)left);
        // An interrupted poll is retried with the time left, not the whole timeout.
        if (ready < 0 && errno == EINTR) continue;
        // Any event on the data socket, hang-up and error included, counts as input, so the reader
        // sees the end or the failure.
        if (ready > 0 && p[0].revents) return 1;
        if (replyWaiting) return 2;
        if (ready <= 0 || !p[1].revents) return 0;
        // A TLS record that carries no reply (a session ticket) is taken
        // in, and the wait goes on.
        if (ReplyBytesArrived()) return 2;
        // After a record without reply bytes the loop polls again with the time left, and stops
        // once none is left.
        if (left <= 0) return 0;
    }
}

// Tells whether the readable control socket holds reply bytes rather than only TLS records without
// application data. The socket is made non-blocking for one SSL_peek, so such a record gives
// WANT_READ instead of blocking; the flags are restored after and the peeked byte stays for the
// reader. Without TLS, or if fcntl fails, readable counts as a reply.
bool CFtpConnection::ReplyBytesArrived() {
    SSL* tls = m_socket ? m_socket->GetTLSConnection() : nullptr;
    if (!tls) return true;
    const int fd = m_socket->GetHandle();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return true;
    char byte = 0;
    // SSL_get_error reads the thread's error queue, so it is cleared first to reflect this call
    // only.
    ERR_clear_error();
    const int peeked = SSL_peek(tls, &byte, 1);
    const int error = peeked > 0 ? SSL_ERROR_NONE : SSL_get_error(tls, peeked);
    fcntl(fd, F_SETFL, flags);
    // A close or a failure is for the reply's reader to see.
    return error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
}

int CFtpConnection::WaitForDataOrReply(CSSLSocket* dataSocket) {
    // A null data socket reads as a timeout.
    if (!dataSocket) return 0;
    return WaitForInputOrReply(dataSocket->GetHandle(), dataSocket);
}

// Starts TLS on dataSocket with the control connection's context, checking the server against the
// certificate kept by StartTls; dataSocket must not be null. The outcome is logged at debug level
// only.
int CFtpConnection::SecureDataSocket(CSSLSocket* dataSocket) {
    int result = 0;
    if (!m_socket || !dataSocket->InitTLS(m_socket->GetTLSContext(), &m_dataTrust)) {
        result = kSocketFailed;
    } else {
        // The data connection resumes the control connection's session, as
        // servers that check the two belong together require.
        SSL* control = m_socket->GetTLSConnection();
        // SSL_set_session takes its own reference, so the one from SSL_get1_session is freed right
        // after.
        SSL_SESSION* session = control ? SSL_get1_session(control) : nullptr;
        if (session) {
            SSL_set_session(dataSocket->GetTLSConnection(), session);
            SSL_SESSION_free(session);
        }
        if (!dataSocket->Connect(nullptr, 0)) result = kSocketFailed;
    }
    if (m_log) m_log->DebugEvent(result >= 0 ? 12 : -8, kOnline, kLogSource, __LINE__);
    return result;
}

// Opens dataSocket for the transfer command and returns 0 or a negative result, also left in
// m_result; the first reply to the command stays in m_dataCommandReply. A 2xx reply arriving
// before an active connection is held for the next ReadReply.
int CFtpConnection::OpenDataConnection(CSSLSocket* dataSocket, const wchar_t* command) {
    if (!dataSocket || !command) {
        m_result = kBadArgument;
        return kBadArgument;
    }
    m_result = 0;
    m_dataCommandReply = 0;
    bool passive = IsPassive() != 0;
    CSSLSocket* listener = nullptr;
    CBasicString address;
    int port = 0;
    int result = 0;
    if (passive) result = Command(L"PASV", 0) ? ParsePassiveReply(m_reply, address, port) : GetLastError();
    else result = ActivePort(listener);
    // The transfer command goes out before the data connection is made or accepted, in either
    // mode.
    if (result >= 0 && !SendCommand(command)) result = GetLastError();
    if (result >= 0 && passive) {
        // A socket the caller already created is reused.
        if (!dataSocket->IsValid() && !dataSocket->Create(0, SOCK_STREAM, nullptr)) result = kSocketFailed;
        if (result >= 0 && m_proxyType != kProxyTypeNone && m_proxyType != kProxyTypeGateway)
            dataSocket->SetProxy(m_ftpProxy);
        // Only the port is taken from the reply: the data connection goes to
        // the server of the control connection, so that a hostile or
        // misconfigured server cannot point it at another host.
        if (result >= 0 && !DataHost(address)) result = kConnectionLost;
        if (result >= 0 && !dataSocket->Connect(address.GetString(), (unsigned)port)) result = kSocketFailed;
    }
    if (result >= 0) {
        // A preliminary reply (1xx) or exactly 200 means the server took it.
        const bool replied = ReadReply();
        if (replied) m_dataCommandReply = m_result;
        // Any code up to 200 passes, such as 150 or 125; 550 maps to -2, and a reply that maps to
        // 0, such as 226, becomes kConnectionLost.
        if (!replied || m_result > 200) {
            result = GetLastError();
            if (result >= 0) result = kConnectionLost;
            LogEvent(-12, __LINE__);
            LogExchange(command, 1);
        }
    }
    if (result >= 0 && !passive) {
        m_result = 0;
        // m_result is reset so an accept that fails without a reply, such as a timeout, gives
        // kSocketFailed.
        if (!AcceptFromServer(listener, dataSocket)) result = m_result < 0 ? m_result : kSocketFailed;
    }
    // Data TLS covers the same protocols 1 to 3 as the control connection and starts once the TCP
    // connection exists.
    if (result >= 0 && m_protocol >= 1 && m_protocol <= 3) result = SecureDataSocket(dataSocket);
    // The listener is deleted whether or not ActivePort or the accept succeeded; in passive mode
    // it is null.
    delete listener;
    // m_result ends as the result, not the reply code, which m_dataCommandReply keeps.
    m_result = result;
    return result;
}
