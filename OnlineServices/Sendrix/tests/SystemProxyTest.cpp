#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "OnlineServices/Sendrix/AbstractSystemProxyConfig.h"
#include "OnlineServices/Sendrix/Posix/EnvironmentProxyConfig.h"
#include "OnlineServices/Sendrix/SystemProxy.h"
#include "testing/RecordingLog.h"
#include "utility/LibraryLog.h"
#include "utility/Posix/BasicRegistry.h"

namespace {

// Proxy settings as a test wants them, counting every question.
class CFakeProxyConfig : public CAbstractSystemProxyConfig {
public:
    BOOL GetUserProxyConfig(SYSTEM_PROXY_CONFIG& config) override {
        ++userCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(userDelayMs));
        config = user;
        return TRUE;
    }
    BOOL GetDefaultProxyList(CBasicString& proxyList) override {
        ++defaultCalls;
        proxyList = defaultList;
        return !defaultList.IsEmpty();
    }
    BOOL GetProxyForUrl(const wchar_t* url, const wchar_t* scriptUrl, CBasicString& proxyList) override {
        ++urlCalls;
        scripts.push_back(scriptUrl);
        proxyList = scriptList;
        return !scriptList.IsEmpty();
    }

    SYSTEM_PROXY_CONFIG user;
    CBasicString defaultList;
    CBasicString scriptList;
    int userDelayMs = 0;
    std::atomic<int> userCalls{0};
    std::atomic<int> defaultCalls{0};
    std::atomic<int> urlCalls{0};
    std::vector<std::wstring> scripts;
};

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

class SystemProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kProxyVariables) unsetenv(name);
        SetProxyEnable(0);
        ResetSystemProxy();
        SetSystemProxyConfig(&m_config);
        SetLibraryLog(&m_log);
    }
    void TearDown() override {
        SetLibraryLog(nullptr);
        SetSystemProxyConfig(nullptr);
        ResetSystemProxy();
        for (const char* name : kProxyVariables) unsetenv(name);
    }

    static void SetProxyEnable(DWORD value) {
        CBasicRegistry settings(L"Microsoft", L"Windows\\CurrentVersion", HKEY_CURRENT_USER);
        ASSERT_EQ(settings.SetDWORD(L"Internet Settings", L"ProxyEnable", value), 1);
    }

    struct Answer {
        ProxyEntrySet entries;
        CBasicString host;
        unsigned port = 0;
    };
    static Answer Ask(const wchar_t* url) {
        Answer answer;
        GetSystemProxy(url, answer.entries, answer.host, answer.port);
        return answer;
    }

    CFakeProxyConfig m_config;
    kvxtest::RecordingLog m_log;
};

TEST_F(SystemProxyTest, ChoosesTheFirstHttpEntryWithAHostAndAPort) {
    struct Case {
        const wchar_t* list;
        const wchar_t* host;
        unsigned port;
    };
    const Case cases[] = {
        {L"http=a:80;https=b:443;ftp=c:21", L"a", 80},
        {L"https=b:443;http=a:80", L"a", 80},  // set order: "http=" before "https="
        {L"a:3128", L"a", 3128},
        {L"https=b:443;ftp=c:21", L"", 0},  // the https proxy does not serve an http URL
        {L"ftp=c:21", L"", 0},
        {L"HTTP=a:80", L"", 0},  // the scheme is matched as written
        {L"http=a;https=b:443", L"", 0},  // an entry without a port is ignored
        {L"a", L"", 0},
        {L"http=:80", L"", 0},
        {L"http=a:99999", L"", 0},
        {L"http=a:8080/", L"a", 8080},
    };
    SetProxyEnable(1);
    for (const Case& c : cases) {
        ResetSystemProxy();
        m_config.user.proxyList = c.list;
        Answer answer = Ask(L"http://example.com/x");
        EXPECT_STREQ(answer.host.GetString(), c.host) << c.list;
        EXPECT_EQ(answer.port, c.port) << c.list;
        // Entries are handed out only with a usable proxy, so a caller
        // without one stays direct.
        EXPECT_EQ(answer.entries.empty(), answer.host.IsEmpty()) << c.list;
    }
}

TEST_F(SystemProxyTest, EntriesAreSplitAtSemicolons) {
    SetProxyEnable(1);
    m_config.user.proxyList = L"http=a:80;https=b:443;ftp=c:21";
    Answer answer = Ask(L"http://example.com/");
    std::vector<std::wstring> entries;
    for (const CBasicString& e : answer.entries) entries.push_back(e.GetString());
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"ftp=c:21", L"http=a:80", L"https=b:443"}));
}

TEST_F(SystemProxyTest, SwitchedOffMeansNoFurtherQuestionsAndNoLog) {
    m_config.defaultList = L"http=machine:8080";
    Answer answer = Ask(L"http://example.com/");
    EXPECT_TRUE(answer.host.IsEmpty());
    EXPECT_TRUE(answer.entries.empty());
    EXPECT_EQ(m_config.userCalls.load(), 1);
    EXPECT_EQ(m_config.defaultCalls.load(), 0);
    EXPECT_EQ(m_config.urlCalls.load(), 0);
    EXPECT_TRUE(m_log.Entries().empty());
}

TEST_F(SystemProxyTest, AUserProxyIsOnByBeingSet) {
    m_config.user.proxyList = L"http=userproxy:3128";
    Answer answer = Ask(L"http://example.com/");
    EXPECT_STREQ(answer.host.GetString(), L"userproxy");
    EXPECT_EQ(answer.port, 3128u);
}

TEST_F(SystemProxyTest, TheMachineWideListComesBeforeTheUsersOne) {
    SetProxyEnable(1);
    m_config.defaultList = L"http=machine:1";
    m_config.user.proxyList = L"http=user:2";
    EXPECT_STREQ(Ask(L"http://example.com/").host.GetString(), L"machine");
}

TEST_F(SystemProxyTest, AProxyScriptIsAskedForTheUrl) {
    SetProxyEnable(1);
    m_config.user.scriptUrl = L"http://wpad/proxy.pac";
    m_config.scriptList = L"http=scripted:8000";
    Answer answer = Ask(L"http://example.com/");
    EXPECT_STREQ(answer.host.GetString(), L"scripted");
    EXPECT_EQ(answer.port, 8000u);
    EXPECT_EQ(m_config.scripts, std::vector<std::wstring>{L"http://wpad/proxy.pac"});
}

TEST_F(SystemProxyTest, SwitchedOnWithoutAnyProxyTriesDetectionAndLogsTheFailure) {
    SetProxyEnable(1);
    Answer answer = Ask(L"http://example.com/x");
    EXPECT_TRUE(answer.host.IsEmpty());
    EXPECT_EQ(m_config.scripts, std::vector<std::wstring>{L""});
    auto entries = m_log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, L"Failed to determine proxy settings for URL: http://example.com/x");
    EXPECT_EQ(entries[0].level, 1);
}

TEST_F(SystemProxyTest, DiscoveryRunsOncePerProcessWhateverTheUrl) {
    m_config.user.proxyList = L"http=first:3128";
    EXPECT_STREQ(Ask(L"http://one.example/").host.GetString(), L"first");
    m_config.user.proxyList = L"http=second:3128";
    EXPECT_STREQ(Ask(L"http://two.example/").host.GetString(), L"first");
    EXPECT_EQ(m_config.userCalls.load(), 1);
}

TEST_F(SystemProxyTest, TwoThreadsAskingAtOnceShareOneDiscovery) {
    m_config.user.proxyList = L"http=shared:8080";
    m_config.userDelayMs = 150;
    Answer first, second;
    std::thread a([&] { first = Ask(L"http://a.example/"); });
    std::thread b([&] { second = Ask(L"http://b.example/"); });
    a.join();
    b.join();
    EXPECT_EQ(m_config.userCalls.load(), 1);
    EXPECT_STREQ(first.host.GetString(), L"shared");
    EXPECT_STREQ(second.host.GetString(), L"shared");
    EXPECT_EQ(first.port, 8080u);
    EXPECT_EQ(second.port, 8080u);
    EXPECT_EQ(first.entries.size(), 1u);
    EXPECT_EQ(second.entries.size(), 1u);
}

TEST_F(SystemProxyTest, TheEnvironmentGivesTheUsersProxyList) {
    SetSystemProxyConfig(nullptr);
    setenv("http_proxy", "http://anna:secret@proxy.example:3128/", 1);
    setenv("HTTP_PROXY", "http://ignored.example:1", 1);
    setenv("HTTPS_PROXY", "secure.example:8443", 1);
    setenv("all_proxy", "socks5://socks.example:1080", 1);
    CEnvironmentProxyConfig environment;
    SYSTEM_PROXY_CONFIG config;
    ASSERT_TRUE(environment.GetUserProxyConfig(config));
    EXPECT_STREQ(config.proxyList.GetString(), L"http=anna:secret@proxy.example:3128;https=secure.example:8443");
    EXPECT_EQ(config.autoDetect, 0);
    CBasicString list;
    EXPECT_FALSE(environment.GetDefaultProxyList(list));
    EXPECT_FALSE(environment.GetProxyForUrl(L"http://example.com/", L"", list));

    // Without a registry switch, the environment's proxy is found, each
    // scheme's own.
    ProxyEntrySet entries;
    SystemProxyChoice choice;
    GetSystemProxy(L"http://example.com/", entries, choice);
    EXPECT_STREQ(choice.host.GetString(), L"proxy.example");
    EXPECT_EQ(choice.port, 3128u);
    EXPECT_STREQ(choice.userName.GetString(), L"anna");
    EXPECT_STREQ(choice.password.GetString(), L"secret");
    GetSystemProxy(L"https://example.com/", entries, choice);
    EXPECT_STREQ(choice.host.GetString(), L"secure.example");
    EXPECT_EQ(choice.port, 8443u);
    EXPECT_TRUE(choice.userName.IsEmpty());
}

TEST_F(SystemProxyTest, EachSchemeTakesItsOwnProxyAndTheBypassListGoesDirect) {
    struct Case {
        const wchar_t* list;
        const wchar_t* url;
        const wchar_t* host;
    };
    const Case cases[] = {
        {L"http=h:80;https=s:443;bare:3128", L"http://x.example/", L"h"},
        {L"http=h:80;https=s:443;bare:3128", L"https://x.example/", L"s"},
        {L"http=h:80;bare:3128", L"https://x.example/", L"bare"},
        {L"https=s:443;bare:3128", L"http://x.example/", L"bare"},
        // Never the other scheme's proxy (only http_proxy set: https goes direct).
        {L"https=s:443", L"http://x.example/", L""},
        {L"http=h:80", L"https://x.example/", L""},
        {L"http=u%3Aser:p%40ss@h:80", L"http://x.example/", L"h"},
    };
    SetProxyEnable(1);
    for (const Case& c : cases) {
        ResetSystemProxy();
        m_config.user.proxyList = c.list;
        EXPECT_STREQ(Ask(c.url).host.GetString(), c.host) << c.list << L" " << c.url;
    }
    ResetSystemProxy();
    m_config.user.proxyList = L"http=u%3Aser:p%40ss@h:80";
    ProxyEntrySet entries;
    SystemProxyChoice choice;
    GetSystemProxy(L"http://x.example/", entries, choice);
    EXPECT_STREQ(choice.userName.GetString(), L"u:ser");
    EXPECT_STREQ(choice.password.GetString(), L"p@ss");

    ResetSystemProxy();
    m_config.user.proxyList = L"h:80";
    m_config.user.bypassList = L"localhost;.corp.example, 10.0.0.7 ,other.example:8080";
    EXPECT_TRUE(Ask(L"http://localhost:8000/").host.IsEmpty());
    EXPECT_TRUE(Ask(L"http://a.b.corp.example/").host.IsEmpty());
    EXPECT_TRUE(Ask(L"https://CORP.example/").host.IsEmpty());
    EXPECT_TRUE(Ask(L"http://10.0.0.7/x").host.IsEmpty());
    EXPECT_TRUE(Ask(L"http://user@other.example/").host.IsEmpty());
    EXPECT_STREQ(Ask(L"http://notcorp.example/").host.GetString(), L"h");
    EXPECT_STREQ(Ask(L"http://10.0.0.70/").host.GetString(), L"h");
    EXPECT_TRUE(Ask(L"http://10.0.0.70/").entries.size() == 1);
}

TEST_F(SystemProxyTest, BypassLists) {
    struct Case {
        const wchar_t* list;
        const wchar_t* host;
        bool direct;
    };
    const Case cases[] = {
        {L"*", L"anything.example", true},
        {L"", L"anything.example", false},
        {L"example.com", L"example.com", true},
        {L"example.com", L"www.example.com", true},
        {L"example.com", L"badexample.com", false},
        {L".example.com", L"example.com", true},
        {L" , ,example.com", L"EXAMPLE.COM", true},
        {L"example.com:443", L"example.com", true},
        {L"::1", L"::1", true},
        {L"*.example.com", L"www.example.com", false},  // no wildcards inside a name
        // Address ranges.
        {L"10.0.0.0/8", L"10.1.2.3", true},
        {L"example.com, 192.168.1.0/24", L"192.168.1.77", true},
        {L"192.168.1.0/24", L"192.168.2.1", false},
        {L"192.168.1.128/25", L"192.168.1.127", false},
        {L"0.0.0.0/0", L"203.0.113.9", true},
        {L"10.0.0.0/8", L"ten.example", false},
        {L"10.0.0.0/33", L"10.0.0.1", false},
        {L"10.0.0.0/", L"10.0.0.1", false},
        {L"fd00::/8", L"fd12::1", true},
        {L"fd00::/8", L"fe80::1", false},
        {L"fd00::/8", L"10.0.0.1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(BypassesProxy(c.list, c.host), c.direct) << c.list << L" " << c.host;
}

TEST_F(SystemProxyTest, ProxyAddressesFromTheEnvironment) {
    struct Case {
        const char* value;
        const char* address;
    };
    const Case cases[] = {
        {"http://proxy:3128", "proxy:3128"},
        {"HTTP://proxy:3128/", "proxy:3128"},
        {"proxy:3128", "proxy:3128"},
        {"http://user:p@ss@proxy:3128/path", "user:p@ss@proxy:3128"},
        {"anna:secret@proxy:3128", "anna:secret@proxy:3128"},
        {"http://proxy/", "proxy"},
        {"https://tls-proxy:443", ""},
        {"socks5h://socks:1080", ""},
        {"http://:3128", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEnvironmentProxyConfig::ProxyAddressOf(c.value), c.address) << c.value;
}

TEST_F(SystemProxyTest, WithoutAnyEnvironmentProxyTheConnectionStaysDirect) {
    SetSystemProxyConfig(nullptr);
    Answer answer = Ask(L"http://example.com/");
    EXPECT_TRUE(answer.host.IsEmpty());
    EXPECT_EQ(answer.port, 0u);
    EXPECT_TRUE(m_log.Entries().empty());
}

} // namespace
