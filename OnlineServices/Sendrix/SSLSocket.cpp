/*
 * Runs TLS client connections with OpenSSL on top of CProxySocket: Connect first makes the TCP
 * connection and records the host, InitTLS then builds or borrows an SSL_CTX and an SSL object
 * over a non-blocking BIO on the socket's handle, and the handshake runs on the next Connect, Send
 * or Receive through EnsureHandshake. Certificate verification never stops the handshake;
 * DecideTrust judges the peer afterwards from OpenSSL's verify result, a list of trusted
 * fingerprints, fingerprints accepted for the whole process, or fingerprints accepted for one
 * shared context. When none of these applies, the certificate handler is asked. Every OpenSSL
 * callback finds its socket through an ex_data slot of the SSL object.
 */
#include "OnlineServices/Sendrix/SSLSocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "OnlineServices/Sendrix/AbstractCertificateHandler.h"
#include "OnlineServices/Sendrix/CertificateInfo.h"
#include "OnlineServices/Sendrix/Posix/HostResolver.h"
#include "OnlineServices/Sendrix/Posix/SocketError.h"
#include "OnlineServices/Sendrix/TextConversion.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"
#include "utility/Posix/Modules.h"
#include "utility/TrustedCertificate.h"

namespace {

const char kSourceFile[] = ".\\SSLSocket";
const wchar_t kLogSource[] = L".\\SSLSocket";
const wchar_t kOnline[] = L"ONLINE";
// Event code of every message logged by LogTLSText under the "ONLINE" category.
constexpr int kTlsMessage = 8;
// A verify callback at a depth beyond this is turned into X509_V_ERR_CERT_CHAIN_TOO_LONG, even
// when OpenSSL found no error there.
constexpr int kMaxChainDepth = 10;

// Comparisons read exactly 20 bytes from the fingerprint pointer passed in.
typedef std::array<uint8_t, 20> Fingerprint;

// The fingerprints accepted for the rest of the process.
std::mutex g_acceptedMutex;
// Grows by one entry for each "trust always" answer, with no duplicate check; in this file only
// ForgetAcceptedCertificates empties it.
std::vector<Fingerprint> g_accepted;

bool IsAccepted(const uint8_t* fingerprint) {
    std::lock_guard<std::mutex> lock(g_acceptedMutex);
    for (const Fingerprint& known : g_accepted)
        if (memcmp(known.data(), fingerprint, known.size()) == 0) return true;
    return false;
}

// The copy is made before locking, so the lock covers only the push.
void RememberAccepted(const uint8_t* fingerprint) {
    Fingerprint value;
    memcpy(value.data(), fingerprint, value.size());
    std::lock_guard<std::mutex> lock(g_acceptedMutex);
    g_accepted.push_back(value);
}

// The fingerprints trusted once, kept with the TLS context of the
// connection that asked: connections that share the context (the data
// connections of an FTP session) trust them too.
void FreeContextFingerprints(void*, void* list, CRYPTO_EX_DATA*, int, long, void*) {
    // OpenSSL calls this when a context is freed; it deletes the list that RememberForContext
    // attached, and a null list is simply ignored by delete.
    delete static_cast<std::vector<Fingerprint>*>(list);
}

int ContextIndex() {
    // The function-local static allocates the slot once, so IsAcceptedForContext and
    // RememberForContext always use the same index.
    static int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeContextFingerprints);
    return index;
}

bool IsAcceptedForContext(SSL_CTX* context, const uint8_t* fingerprint) {
    // The global mutex also guards the per-context lists, so contexts shared between threads are
    // read and written in turn.
    std::lock_guard<std::mutex> lock(g_acceptedMutex);
    auto* list = static_cast<std::vector<Fingerprint>*>(SSL_CTX_get_ex_data(context, ContextIndex()));
    if (!list) return false;
    for (const Fingerprint& known : *list)
        if (memcmp(known.data(), fingerprint, known.size()) == 0) return true;
    return false;
}

void RememberForContext(SSL_CTX* context, const uint8_t* fingerprint) {
    Fingerprint value;
    memcpy(value.data(), fingerprint, value.size());
    std::lock_guard<std::mutex> lock(g_acceptedMutex);
    auto* list = static_cast<std::vector<Fingerprint>*>(SSL_CTX_get_ex_data(context, ContextIndex()));
    // The list is made on the first "trust once" answer for a context; if it cannot be allocated
    // or attached, the fingerprint is not kept, though the caller still trusts the current
    // connection.
    if (!list) {
        list = new (std::nothrow) std::vector<Fingerprint>();
        if (!list || !SSL_CTX_set_ex_data(context, ContextIndex(), list)) {
            delete list;
            return;
        }
    }
    list->push_back(value);
}

// The slot of an SSL object that points back to its socket.
int SocketIndex() {
    // InitTLS stores the CSSLSocket pointer in this slot, and FromSSL reads it back inside the
    // verify and info callbacks.
    static int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// A socket BIO that never blocks and never raises SIGPIPE: the handle stays
// a blocking socket for everyone else, the TLS socket waits itself.
int SocketOf(BIO* bio) { return (int)(intptr_t)BIO_get_data(bio); }

int BioWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    ssize_t sent;
    do {
        // MSG_DONTWAIT makes this one call non-blocking without changing the handle, MSG_NOSIGNAL
        // keeps a closed peer from raising SIGPIPE, and EINTR is retried.
        sent = ::send(SocketOf(bio), data, (size_t)length, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // The retry flag makes SSL_get_error report SSL_ERROR_WANT_WRITE, which the socket then waits
    // on; any other failure leaves errno for the SSL_ERROR_SYSCALL handling.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
    return (int)sent;
}

int BioRead(BIO* bio, char* buffer, int length) {
    BIO_clear_retry_flags(bio);
    ssize_t received;
    do {
        received = ::recv(SocketOf(bio), buffer, (size_t)length, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    // Returns 0 when the peer closed the TCP connection, -1 with a retry flag when no data is
    // ready yet.
    return (int)received;
}

// Nothing is buffered here, so a flush always succeeds and every other control answers 0.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* SocketBioMethod() {
    // The method is built once for the process; if BIO_meth_new fails, it stays null and BIO_new
    // in InitTLS fails.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kvx socket");
        if (m) {
            BIO_meth_set_write(m, BioWrite);
            BIO_meth_set_read(m, BioRead);
            BIO_meth_set_ctrl(m, BioControl);
        }
        return m;
    }();
    return method;
}

} // namespace

CSSLSocket::CSSLSocket() : m_certificateFile(DefaultCertificateFile()) {}

CSSLSocket::CSSLSocket(CAbstractLog* log) : CProxySocket(log), m_certificateFile(DefaultCertificateFile()) {}

CBasicString CSSLSocket::DefaultCertificateFile() { return GetProgramFolder() + L"ClientCert.pem"; }

CSSLSocket::~CSSLSocket() {
    m_handler = nullptr;
    // Close frees the TLS state only when an SSL object exists, and it also closes the underlying
    // socket.
    if (m_ssl) Close();
}

void CSSLSocket::ForgetAcceptedCertificates() {
    std::lock_guard<std::mutex> lock(g_acceptedMutex);
    // Only the process-wide list is emptied; the per-context lists live until their contexts are
    // freed.
    g_accepted.clear();
}

CSSLSocket* CSSLSocket::FromSSL(const SSL* ssl) {
    return ssl ? static_cast<CSSLSocket*>(SSL_get_ex_data(ssl, SocketIndex())) : nullptr;
}

void CSSLSocket::LogTLSText(const CBasicString& text, int line) {
    if (GetLog()) GetLog()->LogEventFormat(kLogSource, line, kOnline, kTlsMessage, text.GetString());
}

// Drains the thread's whole OpenSSL error queue even without a log, so old errors cannot be
// mistaken for those of a later call.
void CSSLSocket::LogErrorQueue(int line) {
    unsigned long code;
    while ((code = ERR_get_error()) != 0) {
        if (!GetLog()) continue;
        char text[512];
        ERR_error_string_n(code, text, sizeof text);
        LogTLSText(FromNarrowText(std::string(text)), line);
    }
}

int CSSLSocket::SetCertificateFile(const wchar_t* path) {
    // A null path becomes empty, which makes contexts created later by InitTLS use the system's
    // default verify paths.
    m_certificateFile = path ? path : L"";
    return 1;
}

SSL_CTX* CSSLSocket::GetTLSContext() { return m_context; }

// Precondition: a valid, connected handle and no SSL object (an existing one is freed). A context
// passed in is borrowed and never freed here; otherwise a new one is owned, requires at least TLS
// 1.2, and loads the certificate file if it is readable.
int CSSLSocket::InitTLS(SSL_CTX* context, CAbstractCertificateHandler* handler) {
    ReportAssertion(m_ssl == nullptr, kSourceFile, __LINE__);
    if (m_ssl) FreeTLS();
    ReportAssertion(IsValid(), kSourceFile, __LINE__);
    if (!IsValid()) return 0;
    ERR_clear_error();
    if (context) {
        m_context = context;
        m_ownsContext = false;
    } else {
        m_context = SSL_CTX_new(TLS_client_method());
        ReportAssertion(m_context != nullptr, kSourceFile, __LINE__);
        if (!m_context) {
            LogErrorQueue(__LINE__);
            return 0;
        }
        m_ownsContext = true;
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
        std::string file = ToNarrowText(m_certificateFile.GetString());
        if (!file.empty() && ::access(file.c_str(), R_OK) == 0) SSL_CTX_load_verify_locations(m_context, file.c_str(), nullptr);
        else SSL_CTX_set_default_verify_paths(m_context);
        // Errors left by loading the verify locations are dropped so they do not surface in later
        // LogErrorQueue output.
        ERR_clear_error();
    }

    m_ssl = SSL_new(m_context);
    ReportAssertion(m_ssl != nullptr, kSourceFile, __LINE__);
    // One BIO serves both directions; SSL_set_bio hands it to the SSL object, so SSL_free releases
    // it.
    BIO* bio = m_ssl ? BIO_new(SocketBioMethod()) : nullptr;
    if (!bio) {
        LogErrorQueue(__LINE__);
        FreeTLS();
        return 0;
    }
    // The socket handle itself is the BIO's data and is read back by SocketOf on every read and
    // write.
    BIO_set_data(bio, (void*)(intptr_t)GetHandle());
    BIO_set_init(bio, 1);
    SSL_set_bio(m_ssl, bio, bio);
    SSL_set_ex_data(m_ssl, SocketIndex(), this);
    // VerifyCallback always returns 1, so with SSL_VERIFY_PEER a bad chain is recorded rather than
    // aborting the handshake.
    SSL_set_verify(m_ssl, SSL_VERIFY_PEER, VerifyCallback);
    SSL_set_info_callback(m_ssl, InfoCallback);
    SSL_set_options(m_ssl, SSL_OP_ALL);
    SSL_set_connect_state(m_ssl);
    // m_peerHost comes from the first Connect, so InitTLS must follow it; with an empty host no
    // name or address is given to the verifier.
    if (!m_peerHost.empty() && !ExpectPeer()) {
        // Without the name or address in the verifier, any certificate of a
        // trusted authority would pass: the connection is refused.
        CBasicString text;
        text.Format(L"SSL_connect: the server name %S cannot be checked", m_peerHost.c_str());
        LogTLSText(text, __LINE__);
        LogErrorQueue(__LINE__);
        FreeTLS();
        SetSocketError(WSAEINVAL);
        return 0;
    }
    // The handler is kept only after every step succeeded; FreeTLS clears it again.
    m_handler = handler;
    return 1;
}

bool CSSLSocket::ExpectPeer() {
    // The certificate must name the host (or the address) that was
    // connected to, and the server's name goes out with the hello.
    uint32_t address = ParseDottedAddress(m_peerHost.c_str());
    // A nonzero result is treated as an IPv4 address: inet_ntop writes it back in plain dotted
    // form for X509_VERIFY_PARAM_set1_ip_asc, and no server name is sent.
    if (address != 0) {
        // The address as the resolver read it: "127.1", "2130706433" and
        // "0x7f000001" all connect to 127.0.0.1, which the certificate must
        // name.
        in_addr resolved{};
        resolved.s_addr = address;
        char text[INET_ADDRSTRLEN];
        return inet_ntop(AF_INET, &resolved, text, sizeof text) != nullptr &&
               X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), text) == 1;
    }
    // A name with its root dot ("host.example.") is the same host: it is
    // checked and named without the dot. A wildcard stands only for a whole
    // left-most label ("*.example", not "f*.example").
    std::string name = m_peerHost;
    // "host.example." becomes "host.example"; the size check keeps a lone "." unchanged.
    if (name.size() > 1 && name.back() == '.') name.pop_back();
    SSL_set_tlsext_host_name(m_ssl, name.c_str());
    SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return SSL_set1_host(m_ssl, name.c_str()) == 1;
}

// Resets every piece of TLS state so InitTLS can run again; a borrowed context is left to its
// owner.
void CSSLSocket::FreeTLS() {
    if (m_ssl) SSL_free(m_ssl);
    if (m_context && m_ownsContext) SSL_CTX_free(m_context);
    m_ssl = nullptr;
    m_context = nullptr;
    m_ownsContext = false;
    m_handler = nullptr;
    m_trusted = 0;
    m_handshakeDone = false;
    m_failed = false;
    m_verifyError = 0;
    m_verifyDepth = 0;
}

int CSSLSocket::Close() {
    if (m_ssl) {
        // close-notify, without waiting for the server's own.
        if (m_handshakeDone && !m_failed) {
            ERR_clear_error();
            SSL_shutdown(m_ssl);
            ERR_clear_error();
        }
        FreeTLS();
    }
    // Cleared so that the next TCP Connect records its own host.
    m_peerHost.clear();
    return CProxySocket::Close();
}

int CSSLSocket::Connect(const wchar_t* host, unsigned port) {
    // Without an SSL object this is the TCP phase; with one, it is the handshake phase.
    if (!m_ssl) {
        m_peerHost = ToNarrowText(host);
        return CProxySocket::Connect(host, port);
    }
    ReportAssertion(IsValid(), kSourceFile, __LINE__);
    return EnsureHandshake();
}

int CSSLSocket::EnsureHandshake() {
    // After a finished handshake, callers get the trust decision (1 or 0); after a failure,
    // WSAENOTCONN is reported without a second attempt.
    if (m_handshakeDone) return m_trusted;
    if (m_failed) {
        SetSocketError(WSAENOTCONN);
        return 0;
    }
    if (Handshake()) return 1;
    m_failed = true;
    return 0;
}

int CSSLSocket::Handshake() {
    for (;;) {
        ERR_clear_error();
        int rc = SSL_connect(m_ssl);
        if (rc == 1) break;
        int error = SSL_get_error(m_ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // The non-blocking BIO makes SSL_connect ask to wait; a positive result retries, 0
            // means the wait timed out, and a negative result is a wait error.
            int ready = WaitFor(error == SSL_ERROR_WANT_WRITE, true);
            if (ready > 0) continue;
            if (ready == 0) SetSocketError(WSAETIMEDOUT);
            else SetSocketErrorFromErrno(errno);
            LogSocketError(-7, __LINE__);
            return 0;
        }
        // An SSL_ERROR_SYSCALL with an empty error queue is a socket failure or an unexpected EOF;
        // errno 0 (EOF) is reported as ECONNRESET.
        if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
            SetSocketErrorFromErrno(errno ? errno : ECONNRESET);
            LogSocketError(-7, __LINE__);
        }
        LogErrorQueue(__LINE__);
        return 0;
    }
    // The handshake is marked done before the trust check, so a refused peer still gets
    // close-notify on Close and EnsureHandshake then returns m_trusted, which is 0.
    m_handshakeDone = true;
    if (DecideTrust()) return 1;
    CBasicString text;
    long result = SSL_get_verify_result(m_ssl);
    text.Format(L"SSL_connect: the server certificate is not trusted (%S)", X509_verify_cert_error_string(result));
    LogTLSText(text, __LINE__);
    SetSocketError(WSAECONNREFUSED);
    return 0;
}

// Order of checks: OpenSSL's result (chain plus the name or address set by ExpectPeer), then the
// fingerprint lists, then the handler. For example, a "trust once" answer on an FTP control
// connection is stored on its context, so data connections sharing that context pass
// IsAcceptedForContext without asking.
bool CSSLSocket::DecideTrust() {
    m_trusted = 0;
    if (SSL_get_verify_result(m_ssl) == X509_V_OK) {
        m_trusted = 1;
        return true;
    }
    CCertificateInfo info;
    if (!GetPeerCertificateInfo(info)) return false;
    if (IsTrustedCertificate(info.fingerprint, sizeof info.fingerprint) || IsAccepted(info.fingerprint) ||
        IsAcceptedForContext(m_context, info.fingerprint)) {
        m_trusted = 1;
        return true;
    }
    if (!m_handler) return false;
    switch (m_handler->Ask(kAskUntrustedCertificate, &info)) {
    case kTrustCertificateAlways:
        RememberAccepted(info.fingerprint);
        m_trusted = 1;
        break;
    case kTrustCertificateOnce:
        RememberForContext(m_context, info.fingerprint);
        m_trusted = 1;
        break;
    // Any other answer leaves the peer untrusted.
    default: break;
    }
    return m_trusted != 0;
}

int CSSLSocket::GetPeerCertificateInfo(CCertificateInfo& info) {
    info.Clear();
    // SSL_get1_peer_certificate takes a reference, which X509_free gives back once Fill has copied
    // what it needs.
    X509* certificate = m_ssl ? SSL_get1_peer_certificate(m_ssl) : nullptr;
    if (!certificate) return 0;
    int filled = info.Fill(certificate);
    X509_free(certificate);
    if (!filled) return 0;
    // The first verification failure that VerifyCallback recorded, so the handler can show why the
    // chain failed.
    info.verifyError = m_verifyError;
    info.verifyDepth = m_verifyDepth;
    return 1;
}

int CSSLSocket::VerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
    ReportAssertion(store != nullptr, kSourceFile, __LINE__);
    if (!store) return 0;
    ReportAssertion(X509_STORE_CTX_get_current_cert(store) != nullptr, kSourceFile, __LINE__);
    int error = X509_STORE_CTX_get_error(store);
    int depth = X509_STORE_CTX_get_error_depth(store);
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    CSSLSocket* socket = FromSSL(ssl);
    ReportAssertion(socket != nullptr, kSourceFile, __LINE__);
    // Without its socket, the callback lets verification continue.
    if (!socket) return 1;
    if (depth > kMaxChainDepth) {
        error = X509_V_ERR_CERT_CHAIN_TOO_LONG;
        X509_STORE_CTX_set_error(store, error);
    } else if (preverifyOk) {
        return 1;
    }
    // Only the first failure of the chain is kept; later ones do not overwrite it.
    if (socket->m_verifyError == 0) {
        socket->m_verifyError = error;
        socket->m_verifyDepth = depth;
    }
    // Failures never stop the handshake: the socket judges the peer when
    // it is done.
    return 1;
}

void CSSLSocket::InfoCallback(const SSL* ssl, int where, int ret) {
    CSSLSocket* socket = FromSSL(ssl);
    ReportAssertion(socket != nullptr, kSourceFile, __LINE__);
    if (!socket || !socket->GetLog()) return;
    const char* word = (where & SSL_ST_CONNECT) ? "SSL_connect" : (where & SSL_ST_ACCEPT) ? "SSL_accept" : "undefined";
    if (where & SSL_CB_ALERT) {
        word = (where & SSL_CB_READ) ? "read" : "write";
        const char* description = SSL_alert_desc_string_long(ret);
        // Alerts other than close notify go to the debug log at level 2.
        if (description && *description && strcmp(description, "close notify") != 0)
            socket->GetLog()->DebugFormat(kLogSource, __LINE__, 2, L"SSL3 alert %S: %S: %S", word,
                                          SSL_alert_type_string_long(ret), description);
    } else if (where & SSL_CB_EXIT) {
        CBasicString text;
        if (ret == 0) {
            text.Format(L"%S: failed in %S", word, SSL_state_string_long(ssl));
        } else if (ret < 0) {
            int error = SSL_get_error(ssl, ret);
            // WANT_READ and WANT_WRITE exits are normal with the non-blocking BIO and are not
            // logged.
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                text.Format(L"%S: error in %S", word, SSL_state_string_long(ssl));
        }
        if (!text.IsEmpty()) socket->LogTLSText(text, __LINE__);
    }
}

int CSSLSocket::Send(const void* data, int length, int flags) {
    if (!m_ssl) return CProxySocket::Send(data, length, flags);
    if (!EnsureHandshake()) return -1;
    // A null buffer is allowed only when nothing is to be written.
    bool usable = data != nullptr || length <= 0;
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return -1;
    // A TLS write of nothing is an error: nothing is sent.
    if (length <= 0) return 0;
    for (;;) {
        ERR_clear_error();
        int sent = SSL_write(m_ssl, data, length);
        if (sent > 0) return sent;
        int error = SSL_get_error(m_ssl, sent);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // The wait direction follows what SSL_write asked for, since TLS can need a read
            // before a write completes.
            int ready = WaitFor(error == SSL_ERROR_WANT_WRITE, error == SSL_ERROR_WANT_READ);
            if (ready > 0) continue;
            if (ready == 0) SetSocketError(WSAETIMEDOUT);
            else SetSocketErrorFromErrno(errno);
        } else if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
            SetSocketErrorFromErrno(errno ? errno : ECONNRESET);
        }
        LogSocketError(-6, __LINE__);
        LogErrorQueue(__LINE__);
        // Any write failure marks the connection failed, so later calls fail with WSAENOTCONN and
        // Close skips close-notify.
        m_failed = true;
        return -1;
    }
}

int CSSLSocket::Receive(void* buffer, int length, int flags) {
    if (!m_ssl) return CProxySocket::Receive(buffer, length, flags);
    bool usable = buffer != nullptr && length >= 0;
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable || !EnsureHandshake()) return -1;
    if (length == 0) return 0;
    // MSG_DONTWAIT is the only flag honoured: it turns a wait into -1 with WSAEWOULDBLOCK.
    bool noWait = (flags & MSG_DONTWAIT) != 0;
    for (;;) {
        ERR_clear_error();
        int received = SSL_read(m_ssl, buffer, length);
        if (received > 0) return received;
        int error = SSL_get_error(m_ssl, received);
        // 0 means the server sent close-notify.
        if (error == SSL_ERROR_ZERO_RETURN) return 0;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (noWait) {
                SetSocketError(WSAEWOULDBLOCK);
                return -1;
            }
            int ready = WaitFor(error == SSL_ERROR_WANT_WRITE, true);
            if (ready > 0) continue;
            if (ready == 0) SetSocketError(WSAETIMEDOUT);
            else SetSocketErrorFromErrno(errno);
        } else {
            if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) SetSocketErrorFromErrno(errno ? errno : ECONNRESET);
            else SetSocketError(WSAENOTCONN);
            // Only errors other than waiting mark the connection failed; a timed-out wait leaves
            // it usable for another Receive.
            m_failed = true;
        }
        LogSocketError(-7, __LINE__);
        LogErrorQueue(__LINE__);
        return -1;
    }
}
