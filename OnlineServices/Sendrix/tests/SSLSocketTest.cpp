/*
 * Exercises the TLS layer of CSSLSocket against a scripted local peer: which certificates are
 * trusted outright, which are put to a certificate handler, and which are refused. Each socket
 * test connects over plain TCP first, calls InitTLS, and then runs the handshake with
 * Connect(nullptr, 0) or implicitly with the first Send. Accepted certificates are remembered by
 * CSSLSocket itself, so the fixture forgets them before and after each test. Later tests check
 * host-name and address matching, minimum protocol version, chain depth and time parsing, and the
 * same name refusal through the HTTPS and FTP connections.
 */
#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OnlineServices/Sendrix/AbstractCertificateHandler.h"
#include "OnlineServices/Sendrix/BasicHttpFile.h"
#include "OnlineServices/Sendrix/CertificateInfo.h"
#include "OnlineServices/Sendrix/FtpConnection.h"
#include "OnlineServices/Sendrix/OnlineProfile.h"
#include "OnlineServices/Sendrix/Posix/HostResolver.h"
#include "OnlineServices/Sendrix/Posix/SocketError.h"
#include "OnlineServices/Sendrix/SSLSocket.h"
#include "OnlineServices/Sendrix/SystemProxy.h"
#include "OnlineServices/Sendrix/tests/support/FtpTesting.h"
#include "OnlineServices/Sendrix/tests/support/LogEvents.h"
#include "testing/CertFactory.h"
#include "testing/Online/SocketTesting.h"
#include "testing/RecordingLog.h"
#include "testing/ScriptedPeer.h"
#include "testing/TempFolder.h"
#include "utility/LibraryLog.h"

namespace {

using kvxtest::TestCertificate;
using sendrixtest::ConnectToPeer;
using sendrixtest::EventCodes;

// Answers every question with one answer and keeps what it was asked.
class CFakeCertificateHandler : public CAbstractCertificateHandler {
public:
    explicit CFakeCertificateHandler(int answer) : m_answer(answer) {}
    // Records every question in order but copies the record only when one is passed, so `last`
    // keeps the previous record otherwise; the pointer is read as a CCertificateInfo.
    int Ask(int question, const void* record) override {
        questions.push_back(question);
        if (record) last = *static_cast<const CCertificateInfo*>(record);
        return m_answer;
    }
    std::vector<int> questions;
    CCertificateInfo last;

private:
    int m_answer;
};

// One shared factory, so every certificate in these tests comes from the same authority that
// TrustFactoryAuthority writes out.
const kvxtest::CertFactory& Factory() { return kvxtest::CertFactory::Shared(); }

// Routes the library log into a recording log so that tests can read back refusal and socket
// events.
class SSLSocketTest : public ::testing::Test {
protected:
    // Accepted certificates are forgotten here and in TearDown so that a trust-always answer in
    // one test cannot make a later test pass without asking.
    void SetUp() override {
        sendrixtest::DefineSocketEvents(m_log);
        m_log.Define(L"ONLINE", 8, L"%s");
        m_log.SetLogFilePath(m_folder.WSub("kvx.log"));
        SetLibraryLog(&m_log);
        CSSLSocket::ForgetAcceptedCertificates();
    }
    void TearDown() override {
        SetLibraryLog(nullptr);
        // Some tests shorten the receive time-out; it is put back to 20000 so later tests do not
        // inherit 200 ms.
        CBasicSocket::SetReceiveTimeout(20000);
        CSSLSocket::ForgetAcceptedCertificates();
    }

    // The authority's certificate as the socket's certificate file.
    void TrustFactoryAuthority(CSSLSocket& socket) {
        socket.SetCertificateFile(kvxtest::Widen(m_folder.WriteFile("ClientCert.pem", Factory().CaPem())).c_str());
    }

    // Connects to a peer that serves the certificate and echoes "ping" with
    // "pong"; the result of the explicit handshake, and whether the
    // exchange then worked.
    int Handshake(const TestCertificate& served, CAbstractCertificateHandler* handler, bool trustAuthority,
                  bool* exchanged = nullptr) {
        kvxtest::ScriptedPeer peer;
        peer.StartTls(served.chainPem, served.keyPem).Expect("ping").Send("pong").ExpectClose();
        CSSLSocket socket;
        if (trustAuthority) TrustFactoryAuthority(socket);
        EXPECT_TRUE(ConnectToPeer(socket, peer));
        EXPECT_EQ(socket.InitTLS(nullptr, handler), 1);
        int result = socket.Connect(nullptr, 0);
        if (result == 1) {
            char reply[4] = {};
            bool ok = socket.Send("ping", 4, 0) == 4 && socket.Receive(reply, 4, 0) == 4 &&
                      std::string(reply, 4) == "pong";
            if (exchanged) *exchanged = ok;
        }
        socket.Close();
        peer.Finish();
        return result;
    }

    // True if any ONLINE entry contains "not trusted", which is how a refusal without a handler is
    // seen from outside.
    bool RefusalLogged() const {
        for (const kvxtest::RecordedEntry& entry : m_log.Entries())
            if (entry.category == L"ONLINE" && entry.text.find(L"not trusted") != std::wstring::npos) return true;
        return false;
    }

    kvxtest::RecordingLog m_log;
    kvxtest::TempFolder m_folder;
};

// The handler would refuse (answer 0), so success together with an empty question list shows that
// the authority file alone decided.
TEST_F(SSLSocketTest, APeerVerifiedByTheAuthorityFileIsTrustedWithoutAsking) {
    CFakeCertificateHandler handler(0);
    bool exchanged = false;
    EXPECT_EQ(Handshake(Factory().Leaf(), &handler, true, &exchanged), 1);
    EXPECT_TRUE(exchanged);
    EXPECT_TRUE(handler.questions.empty());
}

TEST_F(SSLSocketTest, ASelfSignedPeerInTheTrustedStoreIsTrustedWithoutAsking) {
    TestCertificate self = Factory().SelfSigned();
    // The trusted store file gets a 20-byte lead-in filled with 'x', followed by the 20 bytes of
    // the certificate's SHA-1 fingerprint; a self-signed certificate listed there needs no
    // question.
    m_folder.WriteFile("TrustedCerts.dat", std::string(20, 'x') + std::string(self.sha1.begin(), self.sha1.end()));
    CFakeCertificateHandler handler(0);
    bool exchanged = false;
    EXPECT_EQ(Handshake(self, &handler, true, &exchanged), 1);
    EXPECT_TRUE(exchanged);
    EXPECT_TRUE(handler.questions.empty());
}

TEST_F(SSLSocketTest, AnUntrustedPeerWithoutAHandlerIsRefusedAndLogged) {
    // No handler and a self-signed certificate: the handshake returns 0 and the refusal must
    // appear in the log.
    EXPECT_EQ(Handshake(Factory().SelfSigned(), nullptr, true), 0);
    EXPECT_TRUE(RefusalLogged());
}

// Each case runs two connections with the same certificate: trust-always is asked once in total,
// trust-once is asked on each connection, and a refusal (answer 0) fails both and is asked both
// times.
TEST_F(SSLSocketTest, TheHandlersAnswerDecidesAndTrustAlwaysIsRemembered) {
    struct Case {
        int answer;
        int result;
        size_t questionsAfterTwoConnections;
    } cases[] = {
        {kTrustCertificateAlways, 1, 1},  // the second connection is not asked about
        {kTrustCertificateOnce, 1, 2},
        {0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Without this, the trust-always case would leave the certificate accepted for the cases
        // after it.
        CSSLSocket::ForgetAcceptedCertificates();
        TestCertificate self = Factory().SelfSigned();
        CFakeCertificateHandler handler(c.answer);
        // The authority is not trusted here, so the self-signed certificate must go to the handler
        // on the first connection.
        EXPECT_EQ(Handshake(self, &handler, false), c.result);
        ASSERT_EQ(handler.questions, std::vector<int>{kAskUntrustedCertificate});
        EXPECT_EQ(std::vector<uint8_t>(handler.last.fingerprint, handler.last.fingerprint + 20), self.sha1);
        EXPECT_EQ(handler.last.fingerprintKind, kFingerprintSha1);
        EXPECT_EQ(std::wstring(handler.last.subject[kCertCommonName].GetString()), L"localhost");
        EXPECT_EQ(std::wstring(handler.last.subject[kCertOrganization].GetString()), L"Morvane Tests");
        EXPECT_EQ(Handshake(self, &handler, false), c.result);
        EXPECT_EQ(handler.questions.size(), c.questionsAfterTwoConnections);
    }
}

// The data socket is given the control socket's context and no handler, yet its handshake succeeds
// with one question in total, so a trust-once answer is held by the shared context.
TEST_F(SSLSocketTest, TrustOnceCoversTheConnectionsThatShareTheContext) {
    TestCertificate self = Factory().SelfSigned();
    kvxtest::ScriptedPeer control, data;
    control.StartTls(self.chainPem, self.keyPem).ExpectClose();
    data.StartTls(self.chainPem, self.keyPem).ExpectClose();
    CFakeCertificateHandler handler(kTrustCertificateOnce);
    CSSLSocket controlSocket;
    ASSERT_TRUE(ConnectToPeer(controlSocket, control));
    ASSERT_EQ(controlSocket.InitTLS(nullptr, &handler), 1);
    EXPECT_EQ(controlSocket.Connect(nullptr, 0), 1);

    CSSLSocket dataSocket;
    ASSERT_TRUE(ConnectToPeer(dataSocket, data));
    ASSERT_EQ(dataSocket.InitTLS(controlSocket.GetTLSContext(), nullptr), 1);
    EXPECT_EQ(dataSocket.Connect(nullptr, 0), 1);
    EXPECT_EQ(handler.questions.size(), 1u);
    dataSocket.Close();
    controlSocket.Close();

    // A new context trusts nothing of the old one.
    EXPECT_EQ(Handshake(self, nullptr, false), 0);
    data.Finish();
    control.Finish();
}

// The peer is capped at each newest version in turn; with a trusted leaf and a handler that would
// accept, only the protocol can cause a refusal: TLS 1.0 and 1.1 fail, 1.2 and 1.3 succeed.
TEST_F(SSLSocketTest, APeerThatSpeaksNothingNewerThanTls11IsRefused) {
    struct Case {
        int newestVersion;
        int result;
    } cases[] = {{TLS1_VERSION, 0}, {TLS1_1_VERSION, 0}, {TLS1_2_VERSION, 1}, {TLS1_3_VERSION, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newestVersion);
        // A certificate of the trusted authority and a handler that would
        // trust anything: the protocol alone decides.
        TestCertificate served = Factory().Leaf();
        CFakeCertificateHandler handler(kTrustCertificateOnce);
        kvxtest::ScriptedPeer peer;
        peer.SetStepTimeout(5000);
        peer.StartTls(served.chainPem, served.keyPem, c.newestVersion).Expect("ping").Send("pong").ExpectClose();
        CSSLSocket socket;
        TrustFactoryAuthority(socket);
        ASSERT_TRUE(ConnectToPeer(socket, peer));
        ASSERT_EQ(socket.InitTLS(nullptr, &handler), 1);
        EXPECT_EQ(socket.Connect(nullptr, 0), c.result);
        if (c.result == 1) {
            char reply[4] = {};
            EXPECT_EQ(socket.Send("ping", 4, 0), 4);
            EXPECT_EQ(socket.Receive(reply, 4, 0), 4);
            EXPECT_EQ(std::string(reply, 4), "pong");
        }
        socket.Close();
        bool finished = peer.Finish();
        // The leaf is signed by the trusted authority, so the handler is never asked, whether the
        // handshake succeeds or fails on protocol.
        EXPECT_TRUE(handler.questions.empty());
        if (c.result == 1) {
            EXPECT_TRUE(finished) << peer.Error();
        } else {
            // The client offered no protocol the server speaks: the hello
            // itself held nothing older than TLS 1.2.
            EXPECT_NE(peer.Error().find("unsupported protocol"), std::string::npos) << peer.Error();
        }
    }
}

// A trusted authority's leaf for "other.example" is refused both without a handler (and logged)
// and with a refusing handler, which is asked once and sees error 64.
TEST_F(SSLSocketTest, ACertificateForAnotherHostIsRefused) {
    TestCertificate other = Factory().Leaf({"other.example"});
    EXPECT_EQ(Handshake(other, nullptr, true), 0);
    EXPECT_TRUE(RefusalLogged());

    CFakeCertificateHandler handler(0);
    EXPECT_EQ(Handshake(other, &handler, true), 0);
    ASSERT_EQ(handler.questions.size(), 1u);
    EXPECT_EQ(handler.last.verifyError, 64);  // the address does not match
}

bool LookUpAsLoopback(const char*, uint32_t* address) {
    *address = htonl(INADDR_LOOPBACK);
    return true;
}

// Host names are checked as RFC 6125 reads them: a root dot at the end is
// no part of the name (neither in the check nor in the name sent with the
// hello), and a wildcard stands only for a whole left-most label.
TEST_F(SSLSocketTest, HostNamesWithARootDotAndWildcards) {
    // The lookup hook is set for the whole loop and cleared after it so other tests use the normal
    // resolver.
    SetHostLookupForTests(LookUpAsLoopback);
    struct {
        std::string certified;
        const wchar_t* host;
        int trusted;
    } cases[] = {
        {"foo.part.test", L"foo.part.test.", 1},
        {"foo.part.test", L"foo.part.test", 1},
        {"*.part.test", L"foo.part.test.", 1},
        {"f*.part.test", L"foo.part.test", 0},
        {"*o.part.test", L"foo.part.test", 0},
        {"*.part.test", L"a.foo.part.test", 0},
        {"foo.part.test", L"foo.part.test..", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certified + " for " + kvxtest::Narrow(c.host));
        TestCertificate served = Factory().Leaf({c.certified});
        kvxtest::ScriptedPeer peer;
        peer.StartTls(served.chainPem, served.keyPem).ExpectClose();
        peer.Start();
        CSSLSocket socket;
        TrustFactoryAuthority(socket);
        // With a host and port, Connect only opens TCP; the TLS handshake comes later from
        // Connect(nullptr, 0) after InitTLS.
        ASSERT_EQ(socket.Connect(c.host, (unsigned)peer.Port()), 1);
        ASSERT_EQ(socket.InitTLS(nullptr, nullptr), 1);
        // The name to be sent with the hello is already set after InitTLS, so it can be read
        // before the handshake.
        const char* named = SSL_get_servername(socket.GetTLSConnection(), TLSEXT_NAMETYPE_host_name);
        std::string host = kvxtest::Narrow(c.host);
        // Expected name is the host with one trailing dot removed: "foo.part.test." gives
        // "foo.part.test", while "foo.part.test.." gives "foo.part.test.".
        EXPECT_STREQ(named, host.substr(0, host.size() - (host.back() == '.' ? 1 : 0)).c_str());
        EXPECT_EQ(socket.Connect(nullptr, 0), c.trusted);
        socket.Close();
        peer.Finish();
    }
    SetHostLookupForTests(nullptr);
}

// The ways of writing 127.0.0.1 that the resolver takes. The certificate
// is checked against the address they name, whatever form it was given in.
const wchar_t* const kLoopbackForms[] = {L"127.0.0.1", L"127.1", L"2130706433", L"0x7f000001"};

TEST_F(SSLSocketTest, AnAddressInAnyWrittenFormIsCheckedAsTheAddressItNames) {
    TestCertificate other = Factory().Leaf({"other.example"});
    TestCertificate loopback = Factory().Leaf({"127.0.0.1"});
    for (const wchar_t* host : kLoopbackForms) {
        for (bool named : {true, false}) {
            SCOPED_TRACE(kvxtest::Narrow(host) + (named ? ", certified for 127.0.0.1" : ", certified for another name"));
            const TestCertificate& served = named ? loopback : other;
            kvxtest::ScriptedPeer peer;
            peer.SetStepTimeout(5000);
            peer.StartTls(served.chainPem, served.keyPem).ExpectClose();
            peer.Start();
            CFakeCertificateHandler handler(0);
            CSSLSocket socket;
            TrustFactoryAuthority(socket);
            ASSERT_EQ(socket.Connect(host, (unsigned)peer.Port()), 1);
            ASSERT_EQ(socket.InitTLS(nullptr, &handler), 1);
            EXPECT_EQ(socket.Connect(nullptr, 0), named ? 1 : 0);
            // A certificate of a trusted authority for another name is put
            // to the handler, which refuses it here.
            EXPECT_EQ(handler.questions.size(), named ? 0u : 1u);
            if (!named && !handler.questions.empty()) {
                EXPECT_EQ(handler.last.verifyError, 64);  // the address does not match
            }
            socket.Close();
            peer.Finish();
        }
    }
}

// The system's store of trusted authorities holds the test authority for
// the life of the object (OpenSSL reads SSL_CERT_FILE): the HTTP and FTP
// connections trust the store when there is no certificate file beside
// the program, as in the tests' program folder.
class CScopedStoreAuthority {
public:
    // The previous value is saved so the destructor can restore it, or unset the variable if it
    // was absent.
    explicit CScopedStoreAuthority(const std::string& file) {
        const char* old = getenv("SSL_CERT_FILE");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    ~CScopedStoreAuthority() {
        if (m_had) setenv("SSL_CERT_FILE", m_old.c_str(), 1);
        else unsetenv("SSL_CERT_FILE");
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST_F(SSLSocketTest, HttpsAndFtpsRefuseACertificateForAnotherNameWhateverFormTheAddressHas) {
    // If a certificate file sat beside the program it would be used instead of the store, and the
    // test would not be checking the store path.
    ASSERT_FALSE(std::filesystem::exists(kvxtest::Narrow(CSSLSocket::DefaultCertificateFile().GetString())))
        << "the test needs the program folder without a certificate file";
    CScopedStoreAuthority store(m_folder.WriteFile("authority.pem", Factory().CaPem()));
    // Clearing the proxy variables and resetting the system proxy sends the HTTPS request straight
    // to the local peer.
    for (const char* variable : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(variable);
    ResetSystemProxy();
    TestCertificate other = Factory().Leaf({"other.example"});
    TestCertificate loopback = Factory().Leaf({"127.0.0.1"});
    for (const wchar_t* host : kLoopbackForms) {
        SCOPED_TRACE(kvxtest::Narrow(host));
        for (bool named : {true, false}) {
            SCOPED_TRACE(named ? "HTTPS, certified for 127.0.0.1" : "HTTPS, certified for another name");
            const TestCertificate& served = named ? loopback : other;
            kvxtest::ScriptedPeer peer;
            peer.SetStepTimeout(5000);
            peer.Start();
            // The Host header carries the host as written, for example "127.1:port", not the
            // resolved address.
            std::string authority = kvxtest::Narrow(host) + ":" + std::to_string(peer.Port());
            peer.StartTls(served.chainPem, served.keyPem);
            if (named) {
                peer.Expect("GET /update HTTP/1.0\r\nHost: " + authority +
                            "\r\nUser-Agent: KVX/Version\r\nConnection: Close\r\n\r\n")
                    .Send("HTTP/1.0 200 OK\r\n\r\n1.2")
                    .Close();
            } else {
                peer.ExpectClose();
            }
            CBasicHttpFile file;
            std::wstring url = L"https://" + kvxtest::Widen(authority) + L"/update";
            // Open returns 0 when the certified name matches and -1 when the certificate is for
            // another name.
            EXPECT_EQ(file.Open(url.c_str(), GENERIC_READ, 0, 0, 0), named ? 0 : -1);
            file.Close();
            peer.Finish();
            // Nothing of the request went to a server with another name.
            if (!named) {
                // An empty record means the refusal happened before any request byte was sent.
                EXPECT_EQ(peer.Received(), "");
            }
        }
        {
            SCOPED_TRACE("FTPS, certified for another name");
            kvxtest::ScriptedPeer peer;
            peer.SetStepTimeout(5000);
            // The peer starts TLS before its greeting, so the connection must finish a handshake
            // before it can read the 220 line.
            peer.StartTls(other.chainPem, other.keyPem).Send("220 Ready\r\n").ExpectClose();
            peer.Start();
            COnlineProfile profile;
            sendrixtest::FillProfile(profile, peer.Port());
            profile.SetHost(host);
            profile.SetProtocol(1);
            CFtpConnection connection(&profile, nullptr, &m_log, nullptr);
            // The refused handshake leaves the connection unconnected, and the empty record below
            // shows no login was sent.
            EXPECT_EQ(connection.IsConnected(), 0);
            connection.Close();
            peer.Finish();
            // Neither the user name nor the password went out.
            EXPECT_EQ(peer.Received(), "");
        }
    }
    // Reset again so the proxy state built while the variables were cleared is not carried into
    // later tests.
    ResetSystemProxy();
}

TEST_F(SSLSocketTest, AChainDeeperThanTenIsRecordedAsTooLong) {
    CFakeCertificateHandler handler(kTrustCertificateOnce);
    // A chain of twelve passes the depth limit of ten; the handler accepts once, so the handshake
    // still succeeds while the question records error 22 at depth 11, the first depth past ten.
    EXPECT_EQ(Handshake(Factory().Chain(12), &handler, true), 1);
    ASSERT_EQ(handler.questions.size(), 1u);
    EXPECT_EQ(handler.last.verifyError, 22);
    EXPECT_EQ(handler.last.verifyDepth, 11);
}

TEST_F(SSLSocketTest, ANotAfterPast2049IsReadFromGeneralizedTime) {
    CFakeCertificateHandler handler(kTrustCertificateOnce);
    // A not-after in 2050 cannot be written as two-digit UTC time; the handler's record must show
    // it parsed as 2050-12-31 23:59:59.
    EXPECT_EQ(Handshake(Factory().Leaf({"127.0.0.1"}, 2050), &handler, false), 1);
    ASSERT_EQ(handler.questions.size(), 1u);
    EXPECT_EQ(std::vector<int>(handler.last.validTo, handler.last.validTo + 6),
              (std::vector<int>{2050, 12, 31, 23, 59, 59}));
}

TEST_F(SSLSocketTest, TheImplicitHandshakeOfTheFirstSendAlsoRefusesAnUntrustedPeer) {
    kvxtest::ScriptedPeer peer;
    TestCertificate self = Factory().SelfSigned();
    peer.StartTls(self.chainPem, self.keyPem);
    CSSLSocket socket;
    ASSERT_TRUE(ConnectToPeer(socket, peer));
    ASSERT_EQ(socket.InitTLS(nullptr, nullptr), 1);
    // No explicit handshake: the first Send runs it, the untrusted self-signed peer is refused,
    // and both Send and a later Receive return -1.
    EXPECT_EQ(socket.Send("GET / HTTP/1.0\r\n\r\n", 18, 0), -1);
    char reply[8];
    EXPECT_EQ(socket.Receive(reply, 8, 0), -1);
    EXPECT_EQ(socket.IsTrusted(), 0);
    socket.Close();
    peer.Finish();
}

TEST_F(SSLSocketTest, ReadsHonourTheTimeOutAndNeverWaitWithDontWait) {
    TestCertificate leaf = Factory().Leaf();
    kvxtest::ScriptedPeer peer;
    peer.StartTls(leaf.chainPem, leaf.keyPem).WaitForGo().Send("late").Close();
    CSSLSocket socket;
    TrustFactoryAuthority(socket);
    ASSERT_TRUE(ConnectToPeer(socket, peer));
    ASSERT_EQ(socket.InitTLS(nullptr, nullptr), 1);
    ASSERT_EQ(socket.Connect(nullptr, 0), 1);
    char buffer[16];
    m_log.Clear();
    // With MSG_DONTWAIT and nothing sent yet, Receive returns -1 at once with WSAEWOULDBLOCK and
    // writes no log entry.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, MSG_DONTWAIT), -1);
    EXPECT_EQ(GetSocketError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(m_log.Entries().empty());
    CBasicSocket::SetReceiveTimeout(200);
    // A 200 ms time-out makes a blocking Receive fail with WSAETIMEDOUT, which logs exactly one
    // SOCKET event.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(GetSocketError(), WSAETIMEDOUT);
    EXPECT_EQ(EventCodes(m_log, L"SOCKET"), std::vector<int>{-7});
    // The connection goes on after a time-out; the server's close-notify
    // ends the stream without a log entry.
    CBasicSocket::SetReceiveTimeout(30000);
    m_log.Clear();
    peer.Go();
    // After Go the peer sends "late" (4 bytes); the next Receive then returns 0 on the server's
    // close-notify.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 0);
    for (const kvxtest::RecordedEntry& entry : m_log.Entries())
        EXPECT_EQ(entry.text.find(L"close notify"), std::wstring::npos);
    EXPECT_TRUE(m_log.Entries().empty());
    socket.Close();
    EXPECT_TRUE(peer.Finish()) << peer.Error();
}

// Before InitTLS, Send and Receive carry plain bytes and the socket has no TLS context.
TEST_F(SSLSocketTest, BeforeInitTlsTheSocketIsPlain) {
    kvxtest::ScriptedPeer peer;
    peer.Expect("plain").Send("text").Close();
    CSSLSocket socket;
    ASSERT_TRUE(ConnectToPeer(socket, peer));
    char reply[4];
    EXPECT_EQ(socket.Send("plain", 5, 0), 5);
    EXPECT_EQ(socket.Receive(reply, 4, 0), 4);
    EXPECT_EQ(socket.GetTLSContext(), nullptr);
    socket.Close();
    EXPECT_TRUE(peer.Finish()) << peer.Error();
}

TEST(CertificateTimeTest, ParsesUtcAndGeneralizedTimes) {
    struct Case {
        const char* text;
        bool generalized;
        int result;
        std::vector<int> fields;
    } cases[] = {
        {"491231235959Z", false, 1, {2049, 12, 31, 23, 59, 59}},
        {"500101000000Z", false, 1, {1950, 1, 1, 0, 0, 0}},
        {"0912312359Z", false, 0, {}},            // too short
        {"091312235959Z", false, 0, {}},          // month 13
        {"090012235959Z", false, 0, {}},          // month 0
        {"0912312359xxZ", false, 1, {2009, 12, 31, 23, 59, 0}},  // no seconds
        {"20501231235959Z", true, 1, {2050, 12, 31, 23, 59, 59}},
        {"205012312359Z", true, 0, {}},           // too short
        {"20501331235959Z", true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int fields[6] = {};
        // The parsers fill the six fields (year, month, day, hour, minute, second) and return 1 on
        // success, 0 on failure.
        int result = c.generalized ? ParseGeneralizedTime(c.text, fields) : ParseUtcTime(c.text, fields);
        EXPECT_EQ(result, c.result);
        if (result) {
            EXPECT_EQ(std::vector<int>(fields, fields + 6), c.fields);
        }
    }
}

} // namespace
