#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OnlineServices/Sendrix/BasicHttpConnection.h"
#include "OnlineServices/Sendrix/BasicHttpFile.h"
#include "OnlineServices/Sendrix/ExchangeDeadline.h"
#include "OnlineServices/Sendrix/Posix/SocketError.h"
#include "OnlineServices/Sendrix/SystemProxy.h"
#include "OnlineServices/Sendrix/tests/support/LogEvents.h"
#include "testing/CertFactory.h"
#include "testing/RecordingLog.h"
#include "testing/ScriptedPeer.h"
#include "testing/TempFolder.h"
#include "utility/LibraryLog.h"

namespace {

const char* const kProxyVariables[] = {"no_proxy",    "NO_PROXY",    "http_proxy", "HTTP_PROXY",
                                       "https_proxy", "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

TEST(HttpUrlTest, SplitsHostAndPortAndChoosesTls) {
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
        unsigned port;
        int tls;
        const char* requestLine;
        const char* hostLine;
    } cases[] = {
        {L"http://host/a/b?x=1", L"host", 80, 0, "GET /a/b?x=1 HTTP/1.0", "Host: host"},
        {L"https://host", L"host", 443, 1, "GET / HTTP/1.0", "Host: host"},
        {L"http://host:8080/x", L"host", 8080, 0, "GET /x HTTP/1.0", "Host: host:8080"},
        {L"https://host:8443/", L"host", 8443, 1, "GET / HTTP/1.0", "Host: host:8443"},
        {L"http://host:443/", L"host", 443, 1, "GET / HTTP/1.0", "Host: host:443"},
        {L"http://host/a:b/c", L"host", 80, 0, "GET /a:b/c HTTP/1.0", "Host: host"},
        {L"http://host?t=1:2", L"host", 80, 0, "GET /?t=1:2 HTTP/1.0", "Host: host"},
        {L"HTTPS://host/x", L"host", 443, 1, "GET /x HTTP/1.0", "Host: host"},
        // The fragment is the client's own: it never goes to the server.
        {L"http://host/page#secret", L"host", 80, 0, "GET /page HTTP/1.0", "Host: host"},
        {L"http://host/a?b=1#c/d", L"host", 80, 0, "GET /a?b=1 HTTP/1.0", "Host: host"},
        {L"http://host#top", L"host", 80, 0, "GET / HTTP/1.0", "Host: host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kvxtest::Narrow(c.url));
        CBasicString url(c.url);
        unsigned port = 0;
        CBasicHttpConnection::SplitUrl(url, port);
        EXPECT_EQ(std::wstring(url.GetString()), c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(CBasicHttpConnection::UsesTls(c.url, port), c.tls);
        std::string head;
        ASSERT_TRUE(CBasicHttpFile::ComposeRequestHead(kvxtest::Narrow(c.url), false, 0, head));
        EXPECT_EQ(head, std::string(c.requestLine) + "\r\n" + c.hostLine +
                            "\r\nUser-Agent: KVX/Version\r\nConnection: Close\r\n\r\n");
    }
}

TEST(HttpUrlTest, ARequestHeadThatDoesNotFitItsBufferIsRefused) {
    std::string head;
    EXPECT_TRUE(CBasicHttpFile::ComposeRequestHead("http://h/" + std::string(900, 'a'), false, 0, head));
    EXPECT_FALSE(CBasicHttpFile::ComposeRequestHead("http://h/" + std::string(1000, 'a'), false, 0, head));
}

class BasicHttpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kProxyVariables) unsetenv(name);
        ResetSystemProxy();
        m_log.SetLogFilePath(m_folder.WSub("kvx.log"));
        SetLibraryLog(&m_log);
    }
    void TearDown() override {
        SetLibraryLog(nullptr);
        ResetSystemProxy();
        for (const char* name : kProxyVariables) unsetenv(name);
    }

    std::wstring Url(const kvxtest::ScriptedPeer& peer, const std::string& path, const char* scheme = "http") {
        return kvxtest::Widen(std::string(scheme) + "://127.0.0.1:" + std::to_string(peer.Port()) + path);
    }

    std::string GetHead(const kvxtest::ScriptedPeer& peer, const std::string& path) {
        return "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) +
               "\r\nUser-Agent: KVX/Version\r\nConnection: Close\r\n\r\n";
    }

    std::vector<std::wstring> Messages() const {
        std::vector<std::wstring> texts;
        for (const kvxtest::RecordedEntry& entry : m_log.Entries())
            if (entry.call == kvxtest::LogCall::LogFormat) texts.push_back(entry.text);
        return texts;
    }

    kvxtest::RecordingLog m_log;
    kvxtest::TempFolder m_folder;
};

TEST_F(BasicHttpFileTest, DownloadsTheBodyAfterAnOkReply) {
    kvxtest::ScriptedPeer peer;
    peer.Start();
    peer.Expect(GetHead(peer, "/a/b?x=1"))
        .Send("HTTP/1.1 200 OK\r\ncontent-length: 11\r\nServer: scripted\r\n\r\nhello world")
        .Close();
    CBasicHttpFile file;
    ASSERT_EQ(file.Open(Url(peer, "/a/b?x=1").c_str(), GENERIC_READ, 0, 0, 0), 0);
    ULONGLONG size = 0;
    EXPECT_EQ(file.GetSize(&size), 1);
    EXPECT_EQ(size, 11u);
    char body[100];
    DWORD done = 0;
    EXPECT_EQ(file.Read(body, sizeof body, &done), 0);
    EXPECT_EQ(std::string(body, done), "hello world");
    EXPECT_EQ(file.Close(), 1);
    EXPECT_TRUE(peer.Finish()) << peer.Error();
}

TEST_F(BasicHttpFileTest, OnlyStatus200Passes) {
    struct Case {
        const char* reply;
        const wchar_t* logged;
        DWORD error;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", L"HTTP error: 302", ERROR_OPEN_FAILED},
        {"HTTP/1.0 204 No Content\r\n\r\n", L"HTTP error: 204", ERROR_OPEN_FAILED},
        {"HTTP/1.0 2000 Big\r\n\r\n", L"HTTP error: 2000", ERROR_OPEN_FAILED},
        {"HTTP/1.1 404 Not Found\r\n\r\n", L"HTTP error: 404", ERROR_FILE_NOT_FOUND},
        {"HTTP/1.1 403 Forbidden\r\n\r\n", L"HTTP error: 403", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_log.Clear();
        kvxtest::ScriptedPeer peer;
        peer.SkipLine().Send(c.reply).Close();
        peer.Start();
        CBasicHttpFile file;
        EXPECT_EQ(file.Open(Url(peer, "/").c_str(), GENERIC_READ, 0, 0, 0), -1);
        EXPECT_EQ(Messages(), std::vector<std::wstring>{c.logged});
        EXPECT_EQ(file.GetLastError(), c.error);
        peer.Finish();
    }
}

TEST_F(BasicHttpFileTest, TheLengthHeaderDecidesTheSizeWhenThereIsOne) {
    struct Case {
        std::string header;
        ULONGLONG before;
        ULONGLONG after;
    } cases[] = {
        {"", 1234, 1234},                                // no header: the caller's value stays
        {"", 0, 0},
        {"Content-Length: 42\r\n", 1234, 42},
        {"CONTENT-LENGTH:  7\r\n", 0, 7},
        {"", (ULONGLONG)-1, 204800},                     // the caller's "unknown" and no header
        {"Content-Length: 0\r\n", 1234, 0},
        {"Content-Length: 5000000000\r\n", 0, 5000000000ull},
        {"Content-Length: 4\r\nContent-Length: 4\r\n", 0, 4},  // repeated, but the same
        {"Content-Length: 4, 4\r\n", 0, 4},
        {"Set-Cookie: " + std::string(4000, 'c') + "\r\nContent-Length: 4\r\n", 0, 4},  // a long head
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.substr(0, 40));
        kvxtest::ScriptedPeer peer;
        peer.SkipLine().Send("HTTP/1.0 200 OK\r\n" + c.header + "\r\nbody").Close();
        peer.Start();
        CBasicHttpFile file;
        file.SetSize(c.before);
        EXPECT_EQ(file.Open(Url(peer, "/").c_str(), GENERIC_READ, 0, 0, 0), 0);
        ULONGLONG size = 0;
        file.GetSize(&size);
        EXPECT_EQ(size, c.after);
        peer.Finish();
    }
}

TEST_F(BasicHttpFileTest, AMalformedOrOverlongReplyHeadIsRefused) {
    const std::string replies[] = {
        "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(70000, 'x') + "\r\n\r\nbody",
        // The status line must come first, and lengths must agree.
        "Server: x\r\nHTTP/1.0 200 OK\r\n\r\nbody",
        "X-Note: HTTP/1.0 200 OK\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello",
        "HTTP/1.0 200 OK\r\nContent-Length: 5, 7\r\n\r\nhello",
        "HTTP/1.0 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nhello",
        "HTTP/1.0 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: -5000\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "SMTP ready\r\n\r\n",
        // A status never begins with 0.
        "HTTP/1.1 0200 OK\r\n\r\nbody",
        "HTTP/1.1 00200 OK\r\n\r\nbody",
        "HTTP/1.0 200 OK\r\n",  // the stream ends inside the head
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply.substr(0, 40));
        kvxtest::ScriptedPeer peer;
        peer.SkipLine().Send(reply).Close();
        peer.Start();
        CBasicHttpFile file;
        EXPECT_EQ(file.Open(Url(peer, "/").c_str(), GENERIC_READ, 0, 0, 0), -1);
        EXPECT_NE(file.GetLastError(), 0u);
        peer.Finish();
    }
}

// A port that is no port, or a URL too long for the request head, is an
// error of the open, not a broken invariant; nothing goes to the server.
TEST_F(BasicHttpFileTest, BadPortsAndOverlongUrlsAreErrorsWithoutAssertions) {
    SetLibraryLog(&m_log);  // assertion reports go to the library's log
    kvxtest::ScriptedPeer peer;
    peer.SetStepTimeout(2000);
    peer.ExpectClose();
    peer.Start();
    const std::string port = std::to_string(peer.Port());
    const std::string urls[] = {
        "http://127.0.0.1:" + port + "abc/x",
        "http://127.0.0.1:" + port + "+1/x",
        "http://127.0.0.1:70000/x",
        "http://127.0.0.1:4294967376/x",  // 2^32 + 80
        "http://127.0.0.1:0/x",
        "http://127.0.0.1:" + port + "/" + std::string(1000, 'a'),
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url.substr(0, 60));
        const int before = sendrixtest::AssertionCount(m_log);
        CBasicHttpFile file;
        EXPECT_EQ(file.Open(kvxtest::Widen(url).c_str(), GENERIC_READ, 0, 0, 0), -1);
        EXPECT_NE(file.GetLastError(), 0u);
        EXPECT_EQ(sendrixtest::AssertionCount(m_log), before);
    }
    peer.Finish();
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(BasicHttpFileTest, AReplyHeadThatTricklesInIsGivenUp) {
    CExchangeDeadline::SetTimeout(1000);
    kvxtest::ScriptedPeer peer;
    peer.SkipLine();
    for (char c : std::string("HTTP/1.0 200 OK\r\n\r\n")) peer.Send(std::string(1, c)).Delay(200);
    peer.Start();
    CBasicHttpFile file;
    EXPECT_EQ(file.Open(Url(peer, "/").c_str(), GENERIC_READ, 0, 0, 0), -1);
    EXPECT_EQ(file.GetLastError(), (DWORD)WSAETIMEDOUT);
    peer.Finish();
    CExchangeDeadline::SetTimeout(60000);
}

TEST_F(BasicHttpFileTest, ABodyShorterThanItsAnnouncedLengthFailsTheRead) {
    struct Case {
        const char* reply;
        std::vector<DWORD> reads;  // the size of each read, in order
        int lastResult;
    } cases[] = {
        {"Content-Length: 10\r\n\r\n0123456789", {100}, 0},
        {"Content-Length: 10\r\n\r\n0123456789", {10, 10}, 0},    // the end read after an exact read
        {"Content-Length: 10\r\n\r\n01234", {100}, -1},
        {"Content-Length: 10\r\n\r\n01234", {5, 100}, -1},     // the shortfall shows on the second read
        {"\r\n01234", {100}, 0},                                  // no length: the stream's end ends it
        {"Content-Length: 5\r\n\r\n01234trailing", {100}, 0},   // with one, the body ends there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        kvxtest::ScriptedPeer peer;
        peer.SkipLine().Send(std::string("HTTP/1.0 200 OK\r\n") + c.reply).Close();
        peer.Start();
        CBasicHttpFile file;
        ASSERT_EQ(file.Open(Url(peer, "/").c_str(), GENERIC_READ, 0, 0, 0), 0);
        char body[100];
        DWORD done = 0;
        int result = 0;
        std::string got;
        for (DWORD size : c.reads) {
            result = file.Read(body, size, &done);
            got.append(body, done);
        }
        EXPECT_EQ(result, c.lastResult);
        if (result == 0) {
            EXPECT_EQ(got, std::string("0123456789").substr(0, got.size() > 5 ? 10 : 5));
        }
        EXPECT_EQ(file.GetLastError(), c.lastResult == 0 ? 0u : (DWORD)ERROR_HANDLE_EOF);
        peer.Finish();
    }
}

// A chunked reply gives the data of its chunks; broken framing, sizes past
// their bound and a stream that ends before the last chunk fail the read.
TEST_F(BasicHttpFileTest, AChunkedReplyIsDecoded) {
    const std::string te = "Transfer-Encoding: chunked\r\n";
    struct Case {
        std::string reply;
        int result;
        std::string body;
    } cases[] = {
        {te + "\r\n5\r\nhello\r\n6;name=value\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n", 0, "hello world"},
        {"transfer-encoding:  Chunked \r\nContent-Length: 3\r\n\r\nA\n0123456789\n0\n\n", 0, "0123456789"},
        {te + "\r\n5\r\nhello\r\n", -1, "hello"},                     // ends before the last chunk
        {te + "\r\n5\r\nhelloXX\r\n0\r\n\r\n", -1, "hello"},      // no CR LF after the data
        {te + "\r\nzz\r\nhello\r\n0\r\n\r\n", -1, ""},            // no size
        {te + "\r\n-5\r\nhello\r\n0\r\n\r\n", -1, ""},
        {te + "\r\n1000000000000005\r\nhello\r\n0\r\n\r\n", -1, ""},  // past the size bound
        {te + "\r\n5;" + std::string(5000, 'e') + "\r\nhello\r\n0\r\n\r\n", -1, ""},
        {te + "\r\n0\r\n" + std::string(70000, 't') + "\r\n\r\n", -1, ""},  // endless trailer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 60));
        kvxtest::ScriptedPeer peer;
        peer.SkipLine().Send("HTTP/1.1 200 OK\r\n" + c.reply).Close();
        peer.Start();
        CBasicHttpFile file;
        ASSERT_EQ(file.Open(Url(peer, "/").c_str(), GENERIC_READ, 0, 0, 0), 0);
        std::string body;
        int result = 0;
        for (;;) {
            char piece[4];
            DWORD done = 0;
            result = file.Read(piece, sizeof piece, &done);
            body.append(piece, done);
            if (result != 0 || done < sizeof piece) break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(body, c.body);
        if (result != 0) {
            EXPECT_NE(file.GetLastError(), 0u);
        }
        peer.Finish();
    }
}

// Control characters in a URL would end the request line and add headers
// of the URL's choosing: such a URL is refused before connecting. Blanks
// and bytes outside ASCII in the path are percent-encoded.
TEST(HttpUrlTest, ControlCharactersAreRefusedAndBlanksEncoded) {
    std::string head;
    for (const char* url : {"http://h/x?a=1\r\nX-Injected: yes", "http://h/x\n", "http://h/\x7f", "http://h\r\nX: y/",
                            "http://h x/", ""}) {
        EXPECT_FALSE(CBasicHttpFile::ComposeRequestHead(url, false, 0, head)) << url;
        EXPECT_EQ(head.find("X-Injected"), std::string::npos);
    }
    ASSERT_TRUE(CBasicHttpFile::ComposeRequestHead("http://h/a b/\"q\"<>\xc3\xa4?x=1 2", false, 0, head));
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /a%20b/%22q%22%3C%3E%C3%A4?x=1%202 HTTP/1.0");

    CBasicHttpFile file;
    EXPECT_EQ(file.Open(L"http://127.0.0.1:9/x?a=1\r\nX-Injected: yes", GENERIC_READ, 0, 0, 0), -1);
    EXPECT_EQ(file.GetLastError(), (DWORD)ERROR_INVALID_NAME);
}

TEST_F(BasicHttpFileTest, ABlankInThePathGoesOutEncoded) {
    kvxtest::ScriptedPeer peer;
    peer.Start();
    peer.Expect(GetHead(peer, "/my%20file.txt")).Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok").Close();
    CBasicHttpFile file;
    ASSERT_EQ(file.Open(Url(peer, "/my file.txt").c_str(), GENERIC_READ, 0, 0, 0), 0);
    char body[8];
    DWORD done = 0;
    EXPECT_EQ(file.Read(body, sizeof body, &done), 0);
    EXPECT_EQ(std::string(body, done), "ok");
    EXPECT_TRUE(peer.Finish()) << peer.Error();
}

TEST_F(BasicHttpFileTest, APostSendsItsHeadAndBodyAndReadsTheRawReply) {
    kvxtest::ScriptedPeer peer;
    peer.Start();
    peer.Expect("POST /sync HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) +
                "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: 7\r\n"
                "Accept: application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5"
                "\r\n\r\na=1&b=2")
        .Send("HTTP/1.0 200 OK\r\n\r\n<ok/>")
        .Close();
    CBasicHttpFile file;
    file.SetSize(7);
    ASSERT_EQ(file.Open(Url(peer, "/sync").c_str(), GENERIC_WRITE, 0, 0, 0), 0);
    DWORD written = 0;
    EXPECT_EQ(file.Write("a=1&b=2", 7, &written), 0);
    EXPECT_EQ(written, 7u);
    char reply[100];
    DWORD done = 0;
    EXPECT_EQ(file.Read(reply, sizeof reply, &done), 0);
    EXPECT_EQ(std::string(reply, done), "HTTP/1.0 200 OK\r\n\r\n<ok/>");
    EXPECT_TRUE(peer.Finish()) << peer.Error();
}

TEST_F(BasicHttpFileTest, AnHttpsUrlOnAnyPortGoesThroughTlsAndNeedsATrustedServer) {
    kvxtest::TestCertificate self = kvxtest::CertFactory::Shared().SelfSigned();
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        m_folder.WriteFile("TrustedCerts.dat", trusted ? std::string(self.sha1.begin(), self.sha1.end()) : "");
        kvxtest::ScriptedPeer peer;
        peer.Start();
        peer.StartTls(self.chainPem, self.keyPem);
        if (trusted) peer.Expect(GetHead(peer, "/x")).Send("HTTP/1.0 200 OK\r\n\r\nsecret").Close();
        CBasicHttpFile file;
        int opened = file.Open(Url(peer, "/x", "https").c_str(), GENERIC_READ, 0, 0, 0);
        EXPECT_EQ(opened, trusted ? 0 : -1);
        if (!trusted) {
            EXPECT_NE(file.GetLastError(), 0u);
        }
        if (opened == 0) {
            char body[16];
            DWORD done = 0;
            EXPECT_EQ(file.Read(body, sizeof body, &done), 0);
            EXPECT_EQ(std::string(body, done), "secret");
            EXPECT_TRUE(peer.Finish()) << peer.Error();
        }
        file.Close();
        peer.Finish();
    }
}

// A plain http request is handed to the proxy to forward, with the proxy's
// credentials from the environment; an https one is tunnelled; a host on
// the bypass list is reached directly.
TEST_F(BasicHttpFileTest, GoesThroughTheProxyTheSystemNames) {
    kvxtest::ScriptedPeer proxy;
    proxy.Start();
    setenv("http_proxy", ("http://anna:s%40cret@127.0.0.1:" + std::to_string(proxy.Port()) + "/").c_str(), 1);
    setenv("no_proxy", "localhost, .internal.example", 1);
    proxy.Expect("GET http://update.example/v HTTP/1.0\r\nHost: update.example\r\n"
                 "Proxy-Authorization: Basic YW5uYTpzQGNyZXQ=\r\n"
                 "User-Agent: KVX/Version\r\nConnection: Close\r\n\r\n")
        .Send("HTTP/1.0 200 OK\r\n\r\n1.2")
        .Close();
    CBasicHttpFile file(L"http://update.example/v");
    ASSERT_EQ(file.Open(file.GetFileName(), GENERIC_READ, 0, 0, 0), 0);
    char body[8];
    DWORD done = 0;
    EXPECT_EQ(file.Read(body, sizeof body, &done), 0);
    EXPECT_EQ(std::string(body, done), "1.2");
    EXPECT_TRUE(proxy.Finish()) << proxy.Error();

    // The bypass list: the scripted server itself stands for the host.
    kvxtest::ScriptedPeer direct;
    direct.Start();
    direct.Expect("GET /d HTTP/1.0\r\nHost: localhost:" + std::to_string(direct.Port()) +
                  "\r\nUser-Agent: KVX/Version\r\nConnection: Close\r\n\r\n")
        .Send("HTTP/1.0 200 OK\r\n\r\nok")
        .Close();
    CBasicHttpFile bypassed;
    std::wstring url = L"http://localhost:" + std::to_wstring(direct.Port()) + L"/d";
    ASSERT_EQ(bypassed.Open(url.c_str(), GENERIC_READ, 0, 0, 0), 0);
    EXPECT_EQ(bypassed.Read(body, sizeof body, &done), 0);
    EXPECT_EQ(std::string(body, done), "ok");
    EXPECT_TRUE(direct.Finish()) << direct.Error();
    unsetenv("no_proxy");
}

} // namespace
