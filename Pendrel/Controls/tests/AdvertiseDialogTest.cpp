/*
 * Google tests for the advertisement panel, hosted in a plain widget and reading link 11 from a
 * UrlFile.xml written to a temporary folder. The fixture replaces the panel's reachability test
 * with a recorder: it logs each address and the thread it ran on, and answers unreachable for
 * addresses in m_unreachable. Turn posts the refresh message and waits for both the
 * advertisementTried signal and the worker's end. The tests cover the local banner and its clicks,
 * the rotation and its intervals, failing and missing links, and one run of the real online
 * library against a loopback HTTP server.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Controls/AdvertiseDialog.h"
#include "Pendrel/Controls/KVXHtmlView.h"
#include "Pendrel/Core/LinkTable.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/Qt/UrlOpenRecorder.h"
#include "testing/RecordingLog.h"
#include "testing/TempFolder.h"
#include "utility/LibraryLog.h"
#include "utility/Posix/Modules.h"

namespace {

// An upper bound in milliseconds; each wait ends as soon as its signal or condition arrives.
constexpr int kWait = 60000;

// An application object whose link table holds link 11 with the base
// address; the panel's reachability tests are answered by the test.
class AdvertiseDialogTest : public ::testing::Test {
protected:
    void SetUp() override { UseBase("http://ads.test/kvx/advertise/"); }
    // Clears the global application pointer and the library log before the fixture's members go
    // away; a test may install a log that lives on its own stack.
    void TearDown() override {
        KVXSetApp(nullptr);
        m_app.Release();
        SetLibraryLog(nullptr);
    }

    void UseBase(const std::string& base) {
        // Loading a fresh table each time lets a test call UseBase again to replace the base
        // address.
        m_folder.WriteFile("UrlFile.xml", "<UrlFile><Url id=\"11\" url=\"" + base + "\"/></UrlFile>");
        m_app.SetLinkTable(std::make_unique<CLinkTable>());
        ASSERT_TRUE(m_app.GetLinkTable()->Load(m_folder.WPath().c_str(), nullptr));
        KVXSetApp(&m_app);
    }

    // Makes the panel over the host with the test's reachability answers.
    void MakePanel(CAdvertiseDialog& panel) {
        // The recorder runs on the panel's worker thread, so the recorded lists are guarded by
        // m_mutex. It answers 0 for an unreachable address and 1 otherwise.
        panel.SetReachabilityTest([this](const CBasicString& address) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tried.push_back(address.GetString());
            m_threads.insert(std::this_thread::get_id());
            return m_unreachable.count(address.GetString()) ? 0 : 1;
        });
        ASSERT_TRUE(panel.Create(&m_host));
        // Sizing the host to the panel makes the screenshots show exactly the panel.
        m_host.resize(panel.size());
        m_host.show();
    }

    // One turn of the rotation, as its timer gives it; the address tried.
    std::wstring Turn(CAdvertiseDialog& panel) {
        // The spy is made before the message is posted, so the signal cannot be missed.
        QSignalSpy tried(&panel, &CAdvertiseDialog::advertisementTried);
        EXPECT_TRUE(PostMessage(&panel, CAdvertiseDialog::WM_REFRESH_ADVERTISEMENT, 0, 0));
        EXPECT_TRUE(tried.wait(kWait));
        // The worker's thread ends just after it told its result.
        EXPECT_TRUE(QTest::qWaitFor([&panel] { return !panel.IsJobRunning(); }, kWait));
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty string means no address was tried.
        return m_tried.empty() ? std::wstring() : m_tried.back();
    }

    std::wstring Current(const CAdvertiseDialog& panel) const { return panel.GetCurrentURL().GetString(); }

    kvxtest::TempFolder m_folder;
    CKVXApp m_app;
    QWidget m_host;
    std::mutex m_mutex;
    std::vector<std::wstring> m_tried;
    std::set<std::thread::id> m_threads;
    std::set<std::wstring> m_unreachable;
};

TEST_F(AdvertiseDialogTest, ShowsTheLocalBannerUntilItemsArrive) {
    CAdvertiseDialog panel;
    MakePanel(panel);
    const std::wstring local = Current(panel);
    EXPECT_EQ(local.rfind(L"res://", 0), 0u);
    EXPECT_EQ(local.substr(local.size() - 4), L"/150");
    // The rotation timer is not running until items arrive.
    EXPECT_EQ(panel.GetTimerInterval(), 0u);
    EXPECT_EQ(panel.size(), QSize(468, 60));

    // The banner shows its five pictures in turn, every ten seconds.
    EXPECT_EQ(panel.GetBannerInterval(), 10000u);
    EXPECT_EQ(panel.GetBannerSlide(), 1);
    QScrollBar* scroll = panel.GetView()->verticalScrollBar();
    EXPECT_EQ(scroll->value(), 0);
    std::filesystem::create_directories(KVX_SCREENSHOT_FOLDER);
    m_host.grab().save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/advertisement-panel-1.png"));
    std::vector<int> slides;
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        panel.OnTimer(CAdvertiseDialog::kBannerTimer);
        slides.push_back(panel.GetBannerSlide());
        // Only the current picture is shown, at the top of the strip.
        int visible = 0;
        for (QTextBlock block = panel.GetView()->document()->begin(); block.isValid(); block = block.next())
            if (block.isVisible()) visible = visible * 10 + block.blockNumber() + 1;
        shown.push_back(visible);
        EXPECT_EQ(scroll->value(), 0);
        if (i == 2) m_host.grab().save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/advertisement-panel-4.png"));
    }
    // Five ticks advance the slide from 1 and wrap from 5 back to 1.
    EXPECT_EQ(slides, (std::vector<int>{2, 3, 4, 5, 1}));
    EXPECT_EQ(shown, slides);
}

TEST_F(AdvertiseDialogTest, EachBannerPictureOpensItsPageFromTheLinkTable) {
    // The user's own table, without the keyboard's page (link 22).
    m_folder.WriteFile("UrlFile.xml",
                       "<UrlFile><Url id=\"11\" url=\"http://ads.test/kvx/advertise/\"/>"
                       "<Url id=\"15\" url=\"http://mine.test/quenzel\"/>"
                       "<Url id=\"56\" url=\"http://mine.test/signup\"/></UrlFile>");
    m_app.SetLinkTable(std::make_unique<CLinkTable>());
    ASSERT_TRUE(m_app.GetLinkTable()->Load(m_folder.WPath().c_str(), nullptr));
    kvxtest::UrlOpenRecorder links;
    CAdvertiseDialog panel;
    MakePanel(panel);
    std::vector<std::string> opened;
    for (int slide = 1; slide <= 5; ++slide) {
        ASSERT_EQ(panel.GetBannerSlide(), slide);
        // A click on the picture shown.
        const qsizetype before = links.opened.size();
        // Clicks the middle of the 468 by 60 view, whichever picture is shown.
        QTest::mouseClick(panel.GetView()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(234, 30));
        std::string address;
        // Concatenates every address opened by this click, so no open gives an empty string.
        for (qsizetype i = before; i < links.opened.size(); ++i) address += links.opened[i].toString().toStdString();
        opened.push_back(address);
        panel.OnTimer(CAdvertiseDialog::kBannerTimer);
    }
    const std::string quenzel = "http://mine.test/quenzel";
    // With this table the first three pictures open link 15, the fourth opens nothing and the
    // fifth opens link 56.
    EXPECT_EQ(opened, (std::vector<std::string>{quenzel, quenzel, quenzel, "", "http://mine.test/signup"}));
}

TEST_F(AdvertiseDialogTest, RotatesThroughTheItemsOnItsTimer) {
    CAdvertiseDialog panel;
    MakePanel(panel);
    // Each item is appended to the base address from link 11. The turns below run through the
    // items in order and wrap back to the first.
    panel.NavigateURL({L"English", L"Fran\u00E7ais"}, 11);
    // The first page is a minute away, each further one half an hour.
    EXPECT_EQ(panel.GetTimerInterval(), 60000u);
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise/English");
    EXPECT_EQ(Current(panel), L"http://ads.test/kvx/advertise/English");
    EXPECT_EQ(panel.GetTimerInterval(), 1800000u);
    // A web page ends the banner.
    EXPECT_EQ(panel.GetBannerInterval(), 0u);
    // The item with ç is tried with the character percent-encoded as UTF-8.
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise/Fran%C3%A7ais");
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise/English");
    EXPECT_EQ(panel.GetTimerInterval(), 1800000u);

    // New items start again from the first, a minute later.
    panel.NavigateURL({L"German"}, 11);
    EXPECT_EQ(panel.GetTimerInterval(), 60000u);
    // The timer's expiry asks for the turn.
    QSignalSpy tried(&panel, &CAdvertiseDialog::advertisementTried);
    // Calling OnTimer directly with the refresh timer also starts a try.
    panel.OnTimer(CAdvertiseDialog::kRefreshTimer);
    ASSERT_TRUE(tried.wait(kWait));
    EXPECT_EQ(tried.at(0).at(0).toString(), QStringLiteral("http://ads.test/kvx/advertise/German"));

    // The reachability tests ran on the panel's worker, never on this
    // thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(m_threads.count(std::this_thread::get_id()), 0u);

    panel.DestroyWindow();
    // Destroying the window stops the rotation timer.
    EXPECT_EQ(panel.GetTimerInterval(), 0u);
}

TEST_F(AdvertiseDialogTest, AnUnreachableServerKeepsThePageShown) {
    CAdvertiseDialog panel;
    MakePanel(panel);
    const std::wstring local = Current(panel);
    // Both the item address and the bare base address answer unreachable; the panel keeps its
    // local page but still moves on to the half-hour interval.
    m_unreachable = {L"http://ads.test/kvx/advertise/A", L"http://ads.test/kvx/advertise"};
    panel.NavigateURL({L"A", L"B"}, 11);
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise/A");
    EXPECT_EQ(Current(panel), local);
    EXPECT_EQ(panel.GetTimerInterval(), 1800000u);
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise/B");
    EXPECT_EQ(Current(panel), L"http://ads.test/kvx/advertise/B");
}

TEST_F(AdvertiseDialogTest, WithoutItemsTheBaseAddressIsShownWithoutTrailingCommas) {
    // With no items, each turn tries the base address with its trailing comma removed.
    UseBase("http://ads.test/kvx/advertise,");
    CAdvertiseDialog panel;
    MakePanel(panel);
    panel.NavigateURL({}, 11);
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise");
    EXPECT_EQ(Turn(panel), L"http://ads.test/kvx/advertise");
}

TEST_F(AdvertiseDialogTest, WithoutALinkTableThePanelKeepsItsLocalPage) {
    kvxtest::RecordingLog log;
    SetLibraryLog(&log);
    m_app.SetLinkTable(nullptr);
    CAdvertiseDialog panel;
    MakePanel(panel);
    EXPECT_EQ(Current(panel).substr(Current(panel).size() - 4), L"/150");
    bool reported = false;
    // The missing table is recognised by the line number recorded in the log entry.
    for (const kvxtest::RecordedEntry& entry : log.Entries()) reported |= entry.line == 478;
    EXPECT_TRUE(reported);
    SetLibraryLog(nullptr);
}

// The reachability test of the application: the real online-services
// library against a server on loopback, and the page it then shows.
TEST_F(AdvertiseDialogTest, ThePageOfAReachableServerIsFetchedAndShown) {
    kvxtest::LoopbackHttpServer server;
    server.Serve("/ad/English", 200, "<p>Words of the day</p>");
    server.Start();
    UseBase(server.Url("/ad/"));
    // Loads the real online library from the path the build provides, and the panel is created
    // without MakePanel, so the panel's own reachability test runs.
    m_app.GetOnlineLibrary().Reset(LoadDynamicLibrary(kvxtest::Widen(KVX_REAL_SENDRIX).c_str()));
    ASSERT_TRUE(m_app.GetOnlineLibrary().IsLoaded());

    CAdvertiseDialog panel;
    ASSERT_TRUE(panel.Create(&m_host));
    const std::wstring local = panel.GetCurrentURL().GetString();
    panel.NavigateURL({L"German", L"English"}, 11);
    QSignalSpy tried(&panel, &CAdvertiseDialog::advertisementTried);
    PostMessage(&panel, CAdvertiseDialog::WM_REFRESH_ADVERTISEMENT, 0, 0);
    ASSERT_TRUE(tried.wait(kWait));
    // German is not served, so the first try reports failure in the signal's second argument and
    // the local page stays.
    EXPECT_FALSE(tried.at(0).at(1).toBool());
    ASSERT_TRUE(QTest::qWaitFor([&panel] { return !panel.IsJobRunning(); }, kWait));
    EXPECT_EQ(std::wstring(panel.GetCurrentURL().GetString()), local);

    QSignalSpy loaded(panel.GetView(), &CKVXHtmlView::pageLoaded);
    PostMessage(&panel, CAdvertiseDialog::WM_REFRESH_ADVERTISEMENT, 0, 0);
    ASSERT_TRUE(tried.wait(kWait));
    // English is served, so the second try succeeds, and the view loads and shows the served text.
    EXPECT_TRUE(tried.at(1).at(1).toBool());
    ASSERT_TRUE(loaded.wait(kWait));
    EXPECT_TRUE(panel.GetView()->toPlainText().contains(QStringLiteral("Words of the day")));
    panel.DestroyWindow();
}

} // namespace
