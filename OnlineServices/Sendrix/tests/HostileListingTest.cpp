// Removing folders and listing them against hostile servers: the walk of a
// removal over trees kept in memory, at its documented bounds; then real
// clients over FTP (a hostile server of the tests) and SFTP (the fake agent
// playing one), whose heap stays small and whose every removal and listing
// ends with an error at its bound instead of running on.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OnlineServices/Sendrix/BasicSocket.h"
#include "OnlineServices/Sendrix/FtpConnection.h"
#include "OnlineServices/Sendrix/FtpFile.h"
#include "OnlineServices/Sendrix/FtpFileFind.h"
#include "OnlineServices/Sendrix/FtpListing.h"
#include "OnlineServices/Sendrix/FtpPath.h"
#include "OnlineServices/Sendrix/OnlineProfile.h"
#include "OnlineServices/Sendrix/SFtpConnection.h"
#include "OnlineServices/Sendrix/SFtpFile.h"
#include "OnlineServices/Sendrix/SFtpFileFind.h"
#include "OnlineServices/Sendrix/tests/support/FakeAgent.h"
#include "OnlineServices/Sendrix/tests/support/FtpTesting.h"
#include "OnlineServices/Sendrix/tests/support/HeapPeak.h"
#include "OnlineServices/Sendrix/tests/support/HostileFtpServer.h"
#include "OnlineServices/Sendrix/tests/support/HostileShapes.h"
#include "testing/RecordingLog.h"
#include "testing/TempFolder.h"

namespace {

constexpr size_t kHeapGoal = 100u << 20;
// The removal bound of the tests against real peers: reached with fewer
// round trips than the documented one, which the walk's own tests use.
constexpr int kPeerRemoveBound = 500;

// A listing made the way the finders make it (ordered, "." and ".." left
// out): false when it passed its bounds.
bool MakeListing(const std::vector<std::pair<bool, std::wstring>>& names, CFtpListing& entries) {
    for (const auto& [folder, name] : names) {
        CBasicFileFindInfo record;
        record.SetFileName(name.c_str());
        record.SetAttributes(folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
        if (!entries.Add(record)) return false;
    }
    entries.Order();
    entries.DropDots();
    return true;
}

// A folder tree in memory that removals change, as an honest server's;
// folders named in refused cannot be removed, those in unlistable cannot
// be listed.
struct MemoryTree {
    std::map<std::wstring, bool> entries; // path -> is a folder
    std::set<std::wstring> refused;
    std::set<std::wstring> unlistable;
    std::vector<std::wstring> removed; // in the order of the removals

    RemoveFolderSteps Steps() {
        RemoveFolderSteps steps;
        steps.list = [this](const CBasicString& folder, CFtpListing& listing) {
            if (unlistable.count(folder.GetString())) return ListingOutcome::kFailed;
            std::vector<std::pair<bool, std::wstring>> names = {{true, L"."}, {true, L".."}};
            const std::wstring prefix = std::wstring(folder.GetString()) + L"/";
            for (const auto& [path, isFolder] : entries)
                if (path.compare(0, prefix.size(), prefix) == 0 && path.find(L'/', prefix.size()) == std::wstring::npos)
                    names.push_back({isFolder, path.substr(prefix.size())});
            return MakeListing(names, listing) ? ListingOutcome::kListed : ListingOutcome::kTooLong;
        };
        steps.removeFile = [this](const CBasicString& path) { return Remove(path.GetString(), false); };
        steps.removeFolder = [this](const CBasicString& path) { return Remove(path.GetString(), true); };
        return steps;
    }
    int Remove(const std::wstring& path, bool folder) {
        if (refused.count(path)) return 0;
        for (const auto& [other, isFolder] : entries)
            if (other.compare(0, path.size() + 1, path + L"/") == 0) return 0;
        if (!folder && !entries.count(path)) return 0;
        entries.erase(path);
        removed.push_back(path);
        return 1;
    }
};

// The steps of a server of a hostile shape, counting its removals.
RemoveFolderSteps ShapeSteps(const std::string& shape, long long& removals) {
    RemoveFolderSteps steps;
    steps.list = [shape](const CBasicString& folder, CFtpListing& listing) {
        bool fits = true;
        sendrixtest::ListShape(shape, kvxtest::Narrow(folder.GetString()), [&](bool isFolder, const std::string& name) {
            CBasicFileFindInfo record;
            record.SetFileName(kvxtest::Widen(name).c_str());
            record.SetAttributes(isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
            fits = listing.Add(record);
            return fits;
        });
        listing.Order();
        return fits ? ListingOutcome::kListed : ListingOutcome::kTooLong;
    };
    steps.removeFile = steps.removeFolder = [&removals](const CBasicString&) {
        ++removals;
        return 1;
    };
    return steps;
}

// A listing takes entries up to either bound, the count of entries or the
// characters of their names, and refuses the next one for good.
TEST(FtpListingTest, RefusesEntriesPastEitherBound) {
    struct Case {
        size_t nameLength;
        size_t fitting;
    } cases[] = {
        {1, kMaxListingEntries},
        {4096, kMaxListingNameCharacters / 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameLength);
        CFtpListing listing;
        CBasicFileFindInfo record;
        record.SetFileName(std::wstring(c.nameLength, L'n').c_str());
        for (size_t i = 0; i < c.fitting; ++i) ASSERT_TRUE(listing.Add(record)) << i;
        EXPECT_FALSE(listing.Full());
        EXPECT_FALSE(listing.Add(record));
        EXPECT_TRUE(listing.Full());
        record.SetFileName(L"");
        EXPECT_FALSE(listing.Add(record));
        EXPECT_EQ(c.fitting, listing.Size());
    }
}

// An honest tree goes folder by folder, each listed again once its folder
// is gone, its files in natural order; a folder that cannot be removed is
// passed over (not tried again and again), the rest is removed, and the
// result is 0.
TEST(RemoveFolderTreeTest, RemovesAnHonestTreeAndPassesOverWhatStays) {
    MemoryTree tree;
    tree.entries = {{L"/top/b", true},   {L"/top/b/x.txt", false}, {L"/top/a", true},
                    {L"/top/a/c", true}, {L"/top/f10.txt", false}, {L"/top/f9.txt", false}};
    RemoveLimit limit = RemoveLimit::kTooMany;
    EXPECT_EQ(1, RemoveFolderTree(L"/top", tree.Steps(), limit));
    EXPECT_EQ(RemoveLimit::kNone, limit);
    EXPECT_EQ((std::vector<std::wstring>{L"/top/a/c", L"/top/a", L"/top/b/x.txt", L"/top/b", L"/top/f9.txt",
                                         L"/top/f10.txt", L"/top"}),
              tree.removed);

    MemoryTree stuck;
    stuck.entries = {
        {L"/top/a", true}, {L"/top/b", true}, {L"/top/b/x.txt", false}, {L"/top/c", true}, {L"/top/z.txt", false}};
    stuck.refused = {L"/top/a", L"/top/b/x.txt"};
    EXPECT_EQ(0, RemoveFolderTree(L"/top", stuck.Steps(), limit));
    EXPECT_EQ(RemoveLimit::kNone, limit);
    EXPECT_EQ((std::vector<std::wstring>{L"/top/c", L"/top/z.txt"}), stuck.removed);
}

// A folder that could not be listed is no empty folder: the removal stops
// there, and neither it nor a folder above it is removed (what was removed
// before stays removed).
TEST(RemoveFolderTreeTest, AFolderThatCannotBeListedStopsTheRemoval) {
    MemoryTree tree;
    tree.entries = {{L"/top/a", true}, {L"/top/a/x.txt", false}, {L"/top/b", true}, {L"/top/c", true}};
    tree.unlistable = {L"/top/b"};
    RemoveLimit limit = RemoveLimit::kNone;
    EXPECT_EQ(0, RemoveFolderTree(L"/top", tree.Steps(), limit));
    EXPECT_EQ(RemoveLimit::kListingFailed, limit);
    EXPECT_EQ((std::vector<std::wstring>{L"/top/a/x.txt", L"/top/a"}), tree.removed);
    EXPECT_NE(RemoveLimitText(L"/top", limit).Find(L"could not be listed"), -1);

    tree.unlistable = {L"/top"};
    EXPECT_EQ(0, RemoveFolderTree(L"/top", tree.Steps(), limit));
    EXPECT_EQ(RemoveLimit::kListingFailed, limit);
    EXPECT_EQ(2u, tree.removed.size());
}

// A clock of the removal's time bound that a step at a time moves on by
// this many milliseconds.
std::atomic<long long> g_clockNow{0};
std::atomic<long long> g_clockStep{0};
long long SteppingClock() { return g_clockNow += g_clockStep; }

// Sets the removal's clock going in steps for as long as it lives.
struct SteppingClockScope {
    explicit SteppingClockScope(long long step) {
        g_clockNow = 0;
        g_clockStep = step;
        SetRemoveClockForTests(SteppingClock);
    }
    ~SteppingClockScope() { SetRemoveClockForTests(nullptr); }
};

// A tree of many small folders costs a listing or two for every removal:
// the removal ends at its time, with the documented bounds of entries and
// names far off, and begins no step after it.
TEST(RemoveFolderTreeTest, ATreeOfManySmallFoldersEndsAtTheRemovalsTime) {
    SteppingClockScope clock(50);
    long long removals = 0;
    RemoveLimit limit = RemoveLimit::kNone;
    EXPECT_EQ(0, RemoveFolderTree(L"/top", ShapeSteps("branching", removals), limit));
    EXPECT_EQ(RemoveLimit::kTooSlow, limit);
    EXPECT_GT(removals, 0);
    EXPECT_LT(removals, kMaxRemoveSeconds * 1000 / 50);
    EXPECT_LE(g_clockNow.load(), kMaxRemoveSeconds * 1000 + 50);
    EXPECT_NE(RemoveLimitText(L"/top", limit).Find(L"ran past 100 seconds"), -1);
}

// Servers that list without end are stopped at the documented bounds:
// entries removed, names listed, depth, and a listing's own bounds.
TEST(RemoveFolderTreeTest, HostileTreesEndAtTheDocumentedBounds) {
    struct Case {
        const char* shape;
        long long listedBound; // 0: the documented one
        RemoveLimit limit;
        long long removals;
        const wchar_t* told; // what the log's text says of the bounds
    } cases[] = {
        {"wide", 0, RemoveLimit::kTooMany, kMaxRemoveEntries, L"(at most 10000 removals and 10000000 listed names)"},
        {"branching", 0, RemoveLimit::kTooMany, kMaxRemoveEntries, L"(at most 10000 removals"},
        {"flood", 0, RemoveLimit::kListingTooLong, 0, L"a listing too long"},
        // Stopped by the names listed before anything was removed.
        {"wide", 100000, RemoveLimit::kTooMany, 0, L"(at most 10000 removals and 100000 listed names)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape + std::string(" ") + std::to_string(c.listedBound));
        SetRemoveBoundsForTests(0, c.listedBound);
        long long removals = 0;
        RemoveLimit limit = RemoveLimit::kNone;
        EXPECT_EQ(0, RemoveFolderTree(L"/top", ShapeSteps(c.shape, removals), limit));
        EXPECT_EQ(c.limit, limit);
        EXPECT_EQ(c.removals, removals);
        const std::wstring text = RemoveLimitText(L"/top", limit).GetString();
        EXPECT_NE(text.find(c.told), std::wstring::npos) << kvxtest::Narrow(text);
    }
    SetRemoveBoundsForTests(0, 0);
}

// One client against a server of a hostile shape, over FTP or SFTP.
class HostileClient {
public:
    HostileClient(bool sftp, const std::string& shape, const std::string& work) : m_sftp(sftp) {
        sendrixtest::DefineOnlineEvents(m_log);
        if (sftp) {
            // The fake agent and the client take turns on one core, as
            // they would with every other core busy: each of the hundreds
            // of thousands of exchanges then costs a switch instead of
            // waking another core.
            sched_getaffinity(0, sizeof m_affinity, &m_affinity);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
            m_record = work + "/record-" + shape;
            sendrixtest::UseFakeAgent(m_record, shape.c_str());
            // The agent's connection goes to a port that takes it and
            // says nothing: the fake agent plays the server itself.
            m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
            listen(m_listener, 4);
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
            m_profile.SetHost(L"127.0.0.1");
            m_profile.SetPort(ntohs(address.sin_port));
            m_profile.SetUserName(L"u");
            m_profile.SetPassword(L"p");
            m_profile.SetProtocol(4);
            m_sftpConnection = std::make_unique<CSFtpConnection>(&m_profile, nullptr, &m_log, nullptr);
        } else {
            m_server = std::make_unique<sendrixtest::CHostileFtpServer>(
                [shape](const std::string& folder, const std::function<bool(const std::string&)>& send) {
                    sendrixtest::ListShape(shape, folder, [&send](bool isFolder, const std::string& name) {
                        return send((isFolder ? "drwxr-xr-x 2 u g 0 Jan 1 2020 " : "-rw-r--r-- 1 u g 5 Jan 1 2020 ") +
                                    name);
                    });
                });
            if (!m_server->Start()) return;
            sendrixtest::FillProfile(m_profile, m_server->Port());
            m_ftpConnection = std::make_unique<CFtpConnection>(&m_profile, nullptr, &m_log, nullptr);
        }
    }
    ~HostileClient() {
        m_ftpConnection.reset();
        m_sftpConnection.reset();
        if (m_sftp) sendrixtest::StopFakeAgent();
        if (m_listener >= 0) close(m_listener);
        if (m_pinned) sched_setaffinity(0, sizeof m_affinity, &m_affinity);
    }

    CAbstractFtpConnection* Connection() {
        if (m_sftp) return m_sftpConnection.get();
        return m_ftpConnection.get();
    }
    bool Connected() { return Connection() && Connection()->IsConnected(); }
    int RemoveFolder(const wchar_t* folder) {
        if (m_sftp) return CSFtpFile(m_sftpConnection.get(), 0, nullptr).RemoveFolder(folder);
        return CFtpFile(m_ftpConnection.get(), GENERIC_WRITE, nullptr).RemoveFolder(folder);
    }
    // How many files and folders the server was asked to remove.
    long long Removals() const {
        if (!m_sftp) return m_server->Removals();
        long long count = 0;
        for (const std::string& line : sendrixtest::RecordedRequests(m_record))
            if (line.compare(0, 3, "10 ") == 0 || line.compare(0, 3, "11 ") == 0) ++count;
        return count;
    }
    const kvxtest::RecordingLog& Log() const { return m_log; }

private:
    bool m_sftp;
    cpu_set_t m_affinity;
    bool m_pinned = false;
    std::string m_record;
    int m_listener = -1;
    kvxtest::RecordingLog m_log;
    COnlineProfile m_profile;
    std::unique_ptr<sendrixtest::CHostileFtpServer> m_server;
    std::unique_ptr<CFtpConnection> m_ftpConnection;
    std::unique_ptr<CSFtpConnection> m_sftpConnection;
};

class HostileListingTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        CBasicSocket::SetReceiveTimeout(20000);
        SetRemoveBoundsForTests(kPeerRemoveBound, 0);
    }
    void TearDown() override { SetRemoveBoundsForTests(0, 0); }
    kvxtest::TempFolder m_folder;
};

// Each shape ends the removal with an error and says why in the log; only
// the listing being worked through is held, so the heap stays small
// whatever the server lists. The flood's listing of 2,000,000 names is
// refused once it passes its bounds, and the removal stops there.
TEST_P(HostileListingTest, RemoveFolderEndsAtItsBoundsWithASmallHeap) {
    struct Case {
        const char* shape;
        std::vector<std::wstring> logged;
        long long removals;
    } cases[] = {
        {"wide", {L"more entries than one removal takes"}, kPeerRemoveBound},
        {"branching", {L"more entries than one removal takes"}, kPeerRemoveBound},
        {"flood", {L"holds more than 100000 entries", L"listing too long"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        HostileClient client(GetParam(), c.shape, m_folder.Path());
        ASSERT_TRUE(client.Connected());
        sendrixtest::CHeapPeak heap;
        EXPECT_EQ(0, client.RemoveFolder(L"/top"));
        EXPECT_LT(heap.Peak(), kHeapGoal);
        EXPECT_EQ(-2, client.Connection()->GetLastError());
        for (const std::wstring& text : c.logged) EXPECT_TRUE(sendrixtest::LogMentions(client.Log(), text)) << text;
        EXPECT_EQ(c.removals, client.Removals());
    }
}

// A server that lists a tree of many small folders (two a level, 40 deep)
// is given up on at the removal's time, short of its bound of entries: the
// removal's clock moves on a second a step here, as against a server slow
// to answer.
TEST_P(HostileListingTest, ATreeOfManySmallFoldersEndsAtTheRemovalsTime) {
    SteppingClockScope clock(1000);
    HostileClient client(GetParam(), "branching", m_folder.Path());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(0, client.RemoveFolder(L"/top"));
    EXPECT_EQ(-2, client.Connection()->GetLastError());
    EXPECT_TRUE(sendrixtest::LogMentions(client.Log(), L"ran past 100 seconds"));
    EXPECT_GT(client.Removals(), 0);
    EXPECT_LT(client.Removals(), kMaxRemoveSeconds);
}

// An SFTP listing that fails (here after its first line, as the agent
// fails one past its bound of names) ends the removal with -2, and nothing
// is removed: not the folder, which a server might remove with all it
// holds.
TEST(HostileSFtpListingTest, AListingThatFailsRemovesNothing) {
    CBasicSocket::SetReceiveTimeout(20000);
    kvxtest::TempFolder folder;
    HostileClient client(true, "unlistable", folder.Path());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(0, client.RemoveFolder(L"/top"));
    EXPECT_EQ(-2, client.Connection()->GetLastError());
    EXPECT_TRUE(sendrixtest::LogMentions(client.Log(), L"could not be listed"));
    EXPECT_EQ(0, client.Removals());
}

// An FTP server that sends what gives no entry, lines the parser does not
// take or a line without end, is read only up to the listing's line and
// byte bounds: the removal ends with the listing's error, having removed
// nothing, instead of reading on for as long as the server sends.
TEST(HostileFtpListingTest, LinesThatGiveNoEntryEndTheListingAtItsBounds) {
    struct Case {
        const char* name;
        size_t lines;
        size_t length;
    } cases[] = {
        {"junk lines", kFtpListingMaxLines + 1, 7},
        {"a line without end", 1, kFtpListingMaxBytes + 1},
    };
    CBasicSocket::SetReceiveTimeout(20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendrixtest::CHostileFtpServer server([&c](const std::string&, const std::function<bool(const std::string&)>& send) {
            const std::string line(c.length, 'x');
            for (size_t i = 0; i < c.lines && send(line); ++i) {
            }
        });
        ASSERT_TRUE(server.Start());
        kvxtest::RecordingLog log;
        sendrixtest::DefineOnlineEvents(log);
        COnlineProfile profile;
        sendrixtest::FillProfile(profile, server.Port());
        CFtpConnection connection(&profile, nullptr, &log, nullptr);
        ASSERT_TRUE(connection.IsConnected());
        EXPECT_EQ(0, CFtpFile(&connection, GENERIC_WRITE, nullptr).RemoveFolder(L"/top"));
        EXPECT_EQ(-2, connection.GetLastError());
        EXPECT_TRUE(sendrixtest::LogMentions(log, L"listing too long"));
        EXPECT_EQ(0, server.Removals());
    }
}

INSTANTIATE_TEST_SUITE_P(FtpAndSFtp, HostileListingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SFtp" : "Ftp"; });

} // namespace
