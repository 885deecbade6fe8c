/*
 * Opens the one socket of an HTTP request. Connect reduces the URL to its host and port with
 * SplitUrl and picks the peer: the server, or an HTTP proxy that forwards plain requests. It
 * connects and, when UsesTls says so, runs the TLS handshake before the connection counts as made.
 * Disconnect deletes the socket and clears the connected flag; Connect calls it first, so a
 * connection holds at most one socket. The socket error set for a bad port and the proxy
 * credentials kept for forwarding are read by the HTTP file that sends the request.
 */
#include "OnlineServices/Sendrix/BasicHttpConnection.h"

#include <cwchar>
#include <new>

#include "OnlineServices/Sendrix/AbstractProxyProfile.h"
#include "OnlineServices/Sendrix/Posix/SocketError.h"
#include "OnlineServices/Sendrix/SSLSocket.h"
#include "OnlineServices/Sendrix/TextConversion.h"
#include "utility/ErrorReport.h"
#include "utility/LibraryLog.h"

namespace {

const char kSourceFile[] = ".\\BasicHttpConnection";

bool HasPrefixNoCase(const wchar_t* text, const wchar_t* prefix) { return wcsncasecmp(text, prefix, wcslen(prefix)) == 0; }

} // namespace

CBasicHttpConnection::CBasicHttpConnection() = default;

CBasicHttpConnection::~CBasicHttpConnection() { Disconnect(); }

int CBasicHttpConnection::IsConnected() { return m_socket && m_socket->IsValid(); }

int CBasicHttpConnection::CheckConnection() { return IsConnected(); }

int CBasicHttpConnection::GetCurrentDirectory(wchar_t* buffer, int size) {
    // The buffer is zero-filled for callers that read it anyway; size counts wide characters.
    if (buffer && size > 0) wmemset(buffer, 0, (size_t)size);
    ReportAssertion(0, kSourceFile, __LINE__);
    return 0;
}

int CBasicHttpConnection::GetProtocol() { return kConnectionProtocolHttp; }

int CBasicHttpConnection::IsRunning() { return m_connected; }

void CBasicHttpConnection::SetRunning(int running) { m_connected = running; }

int CBasicHttpConnection::GetLastError() { return 0; }

CAbstractProxyProfile* CBasicHttpConnection::GetProxyProfile() { return nullptr; }

bool CBasicHttpConnection::SplitUrl(CBasicString& url, unsigned& port) {
    const wchar_t* text = url.GetString();
    int start = 0;
    // The default is set before the scheme test, so a URL without a scheme, such as "host:8080/a",
    // parses from its start with port 80 unless one is written.
    port = 80;
    if (HasPrefixNoCase(text, L"https://")) {
        start = 8;
        port = 443;
    } else if (HasPrefixNoCase(text, L"http://")) {
        start = 7;
    }
    // The host and port end where the path, the query or the fragment
    // begins.
    int end = start;
    while (text[end] && text[end] != L'/' && text[end] != L'?' && text[end] != L'#') ++end;
    // The last ':' before the path is taken, so "h:1:2" has the port text "2"; with no ':' colon
    // stays at end and the host runs up to the path.
    int colon = end;
    for (int i = start; i < end; ++i)
        if (text[i] == L':') colon = i;
    bool valid = true;
    // A ':' with nothing after it ("host:/a") keeps the default port and stays valid; the ':' is
    // still cut off the host.
    if (colon < end && colon + 1 < end) {
        unsigned given = 0;
        for (int i = colon + 1; i < end && valid; ++i) {
            valid = text[i] >= L'0' && text[i] <= L'9';
            if (valid) given = given * 10 + (unsigned)(text[i] - L'0');
            // Checking after each digit stops the loop once the value passes 65535, so a long run
            // of digits cannot overflow given.
            if (given > 65535) valid = false;
        }
        port = valid && given != 0 ? given : 0;
        valid = port != 0;
    }
    // The url is reduced to the host even when false is returned.
    url = url.Mid(start, colon - start);
    return valid;
}

int CBasicHttpConnection::UsesTls(const wchar_t* url, unsigned port) {
    return port == 443 || (url && HasPrefixNoCase(url, L"https://"));
}

DWORD CBasicHttpConnection::HttpStatusError(long status) {
    switch (status) {
    case 404:
    case 410: return ERROR_FILE_NOT_FOUND;
    case 401:
    case 403:
    case 407: return ERROR_ACCESS_DENIED;
    default: return ERROR_OPEN_FAILED;
    }
}

int CBasicHttpConnection::Connect(CAbstractProxyProfile* proxyProfile, const wchar_t* url) {
    bool usable = url != nullptr && *url != 0;
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return 0;
    m_url = url;
    unsigned port = 80;
    bool known = SplitUrl(m_url, port);
    ReportAssertion(m_socket == nullptr, kSourceFile, __LINE__);
    // Deleting any leftover socket keeps the one-socket rule even when the assertion above fails.
    Disconnect();
    // A port that is no port is the URL's fault, no broken invariant.
    if (!known) {
        // The caller reads this error as the reason of the failed connect.
        SetSocketError(WSAEINVAL);
        return 0;
    }

    m_socket = new (std::nothrow) CSSLSocket(GetLibraryLog());
    if (!m_socket) return 0;
    // A plain request through an HTTP proxy is handed to the proxy to
    // forward: proxies commonly tunnel only to the TLS port.
    m_forwarding = proxyProfile && proxyProfile->GetKind() == kProxyHttp && proxyProfile->GetHost() &&
                   *proxyProfile->GetHost() && proxyProfile->GetPort() > 0 && !UsesTls(url, port);
    // Cleared on every connect, so credentials of an earlier proxy never reach a later request.
    m_proxyAuthorization.clear();
    CBasicString peer = m_url;
    unsigned peerPort = port;
    if (m_forwarding) {
        peer = proxyProfile->GetHost();
        peerPort = (unsigned)proxyProfile->GetPort();
        // Credentials that cannot be encoded leave the request without a Proxy-Authorization line
        // rather than failing the connection.
        if (proxyProfile->GetAuthentication() &&
            !CProxySocket::BasicCredentials(ToNarrowText(proxyProfile->GetUserName()),
                                            ToNarrowText(proxyProfile->GetPassword()), m_proxyAuthorization))
            m_proxyAuthorization.clear();
    } else if (proxyProfile) {
        // Any other proxy is handed to the socket, which is still asked to connect to the server
        // named by m_url.
        m_socket->SetProxy(proxyProfile);
    }
    if ((!m_socket->IsValid() && !m_socket->Create(0, SOCK_STREAM, nullptr)) ||
        !m_socket->Connect(peer.GetString(), peerPort)) {
        // A socket that fails to connect is closed but kept until Disconnect or the next Connect
        // deletes it.
        m_socket->Close();
        return 0;
    }
    // The original url and the port SplitUrl gave decide; a forwarded request is never secured
    // here, since forwarding requires UsesTls to be false.
    if (UsesTls(url, port)) {
        // The handshake runs here, so that an untrusted server fails the
        // connection.
        // A refused peer is logged by the socket; it is no broken invariant.
        bool secured = m_socket->InitTLS(nullptr, nullptr) && m_socket->Connect(nullptr, 0);
        if (!secured) {
            m_socket->Close();
            return 0;
        }
    }
    m_connected = 1;
    return 1;
}

int CBasicHttpConnection::Disconnect() {
    delete m_socket;
    m_socket = nullptr;
    m_connected = 0;
    return 1;
}
