// The About box and the help of the main program, offscreen. The desktop's
// opener is replaced by a recording stand-in; the link table is one of the
// test's own.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSocketNotifier>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/App/KVXHelp.h"
#include "Pendrel/Controls/BasicHyperlinkCtrl.h"
#include "Pendrel/Core/LinkTable.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXLauncher.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/Shell/AboutDlg.h"
#include "Quenzel/Shell/MainDlg.h"
#include "QuenzelAppFixture.h"
#include "testing/RecordingLog.h"
#include "utility/LibraryLog.h"

namespace {

// Records instead of acting. The launcher and message-box handlers push each call into vectors,
// and the library log catches failed assertions so that tests can list them.
class AboutHelpTest : public QuenzelAppFixture {
protected:
    void SetUp() override {
        QuenzelAppFixture::SetUp();
        SetLibraryLog(&m_log);
        // Returns m_openerWorks, so a test can make the opener fail after a first call succeeded.
        KVXSetLauncherHandler([this](const CBasicString& path, KVX_LAUNCH_KIND kind) {
            m_opened.emplace_back(path.GetString(), kind);
            return m_openerWorks;
        });
        // Keeps every box text, but only the caption and flags of the last box; each box answers
        // IDOK.
        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString& text, const CBasicString& caption, UINT flags) {
            m_boxes.emplace_back(text.GetString());
            m_caption = caption.GetString();
            m_flags = flags;
            return IDOK;
        });
    }
    // The handlers and the app are cleared before the base tear-down. Release runs only when
    // UseLinks set a link table.
    void TearDown() override {
        KVXSetMessageBoxHandler({});
        KVXSetLauncherHandler({});
        KVXSetApp(nullptr);
        if (m_kvx.GetLinkTable()) m_kvx.Release();
        SetLibraryLog(nullptr);
        QuenzelAppFixture::TearDown();
    }
    // The framework object with a link table that has the About page.
    void UseLinks() {
        // A table with one link, id 15, which the About box turns into its hyperlink.
        m_links.WriteFile("UrlFile.xml",
                          "<UrlFile><Link id=\"15\" url=\"http://127.0.0.1:8080/kvx/about/quenzel.html\"/></UrlFile>");
        m_kvx.SetLinkTable(std::make_unique<CLinkTable>());
        m_kvx.GetLinkTable()->Load(m_links.WPath().c_str(), nullptr);
        // Registered as the application object, so dialogs created afterwards find the table.
        KVXSetApp(&m_kvx);
    }
    // Line numbers of the log entries that failed assertions wrote, in the order they were
    // written.
    std::vector<int> AssertionLines() const {
        std::vector<int> lines;
        for (const kvxtest::RecordedEntry& e : m_log.Entries())
            if (e.call == kvxtest::LogCall::WriteSourceMessage && e.text == L"Assert Failed!!!") lines.push_back(e.line);
        return lines;
    }

    kvxtest::RecordingLog m_log;
    kvxtest::TempFolder m_links;
    CKVXApp m_kvx;
    BOOL m_openerWorks = TRUE;
    std::vector<std::pair<std::wstring, KVX_LAUNCH_KIND>> m_opened;
    std::vector<std::wstring> m_boxes;
    std::wstring m_caption;
    UINT m_flags = 0;
};

TEST_F(AboutHelpTest, TheHeaderStripsMenuOpensTheAboutBoxWithTheProgramsLink) {
    UseLinks();
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    // Below the header line there is no menu of the strip.
    EXPECT_EQ(dialog.CreateHeaderMenu(QPoint(20, dialog.height() / 2)), nullptr);
    // A point 10 pixels from the top lies on the header line, so a menu is made.
    std::unique_ptr<QMenu> menu(dialog.CreateHeaderMenu(QPoint(20, 10)));
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&About Quenzel..."));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&Help"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QKeySequence::HelpContents));

    actions[0]->trigger();
    CAboutDlg* about = dialog.GetAboutDialog();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quenzel"));
    // With the link table loaded, the hyperlink control takes the place of the label under
    // IDC_ABOUT_LINK, and its text carries the URL from the table.
    EXPECT_EQ(about->GetDlgItem(IDC_ABOUT_LINK), about->GetLink());
    EXPECT_EQ(about->GetLink()->text(),
              QStringLiteral("<u> <a href= http://127.0.0.1:8080/kvx/about/quenzel.html > Visit the Quenzel web page "
                             "</a></u>"));
    EXPECT_FALSE(about->GetDlgItem<QLabel>(IDC_ABOUT_ICON)->pixmap().isNull());
    EXPECT_TRUE(AssertionLines().empty());
#ifdef KVX_SCREENSHOT_FOLDER
    QDir().mkpath(QStringLiteral(KVX_SCREENSHOT_FOLDER));
    EXPECT_TRUE(about->grab().save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/about-box.png")));
#endif
    // After the box is destroyed, the window-menu command must show an About box again.
    about->DestroyWindow();

    // The window-menu command opens it again.
    SendMessage(&dialog, WM_COMMAND, IDM_ABOUTBOX, 0);
    ASSERT_NE(dialog.GetAboutDialog(), nullptr);
    EXPECT_TRUE(dialog.GetAboutDialog()->isVisible());
    dialog.DestroyWindow();
}

// No link table is registered here, so creating the box logs exactly the one assertion listed, and
// the plain label keeps its text.
TEST_F(AboutHelpTest, WithoutTheLinkTheAboutLabelKeepsItsText) {
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    EXPECT_EQ(AssertionLines(), std::vector<int>{90});
    EXPECT_NE(about.GetDlgItem(IDC_ABOUT_LINK), about.GetLink());
    EXPECT_EQ(about.GetDlgItem<QLabel>(IDC_ABOUT_LINK)->text(), QStringLiteral("Visit the Quenzel web page"));
}

// The launcher handler records the call instead of opening anything. F1 asks it to open the help
// file as a file, and no box appears while it succeeds.
TEST_F(AboutHelpTest, F1OpensTheHelpFileBesideTheProgram) {
    // The build puts the help beside the programs, as the tests' binaries.
    ASSERT_FALSE(m_app.GetHelpFile().IsEmpty());
    EXPECT_TRUE(QFileInfo(QString::fromWCharArray(m_app.GetHelpFile().GetString())).fileName() ==
                QStringLiteral("Quenzel.html"));
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].first, std::wstring(m_app.GetHelpFile().GetString()));
    EXPECT_EQ(m_opened[0].second, KVX_LAUNCH_OPEN_FILE);
    EXPECT_TRUE(m_boxes.empty());

    // An opener that does not start gives the system's text for it.
    m_openerWorks = FALSE;
    // The help command takes the same path as F1, now with an opener that reports failure.
    SendMessage(&dialog, WM_COMMAND, ID_HELP, 0);
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"No application is associated with the specified file for this operation."});
    EXPECT_EQ(m_caption, L"Quenzel");
    EXPECT_EQ(m_flags, UINT(MB_ICONERROR));
    dialog.DestroyWindow();
}

// On a machine without the desktop's opener, F1 names it and its package
// after the system's text.
TEST_F(AboutHelpTest, AMissingOpenerIsNamedWithItsPackage) {
    // The handler is cleared so the real launcher runs. PATH holds only an empty folder, so no
    // xdg-open can be found; PATH is set back right after the key press.
    KVXSetLauncherHandler({});
    kvxtest::TempFolder folder;
    const std::string bin = folder.Sub("bin");
    QDir().mkpath(QString::fromStdString(bin));
    const char* path = getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", bin.c_str(), 1);
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"No application is associated with the specified file for this "
                                                 L"operation. The help is opened with xdg-open, which is not "
                                                 L"installed (package xdg-utils)."});
    EXPECT_EQ(m_caption, L"Quenzel");
    EXPECT_EQ(m_flags, UINT(MB_ICONERROR));
    dialog.DestroyWindow();
}

// The help file is found only when Quenzel.html exists in the folder of the program path.
TEST_F(AboutHelpTest, TheHelpFileIsFoundOnlyWhenItExists) {
    kvxtest::TempFolder folder;
    const std::wstring program = folder.WSub("Quenzel");
    EXPECT_TRUE(KVXFindHelpFile(program.c_str(), L"Quenzel", ".\\Quenzel", 293).IsEmpty());
    folder.WriteFile("Quenzel.html", "<html></html>");
    EXPECT_EQ(std::wstring(KVXFindHelpFile(program.c_str(), L"Quenzel", ".\\Quenzel", 293).GetString()),
              folder.WSub("Quenzel.html"));
    // A program path without a folder has no help file.
    EXPECT_TRUE(KVXFindHelpFile(L"Quenzel", L"Quenzel", ".\\Quenzel", 293).IsEmpty());

    // No help file: the help command says the file was not found and opens
    // nothing.
    EXPECT_FALSE(KVXShowHelp(nullptr, CBasicString(), L"Quenzel"));
    // An empty or nonexistent path returns FALSE, shows the not-found text and never calls the
    // launcher.
    EXPECT_FALSE(KVXShowHelp(nullptr, CBasicString(folder.WSub("gone.html").c_str()), L"Quenzel"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"The file was not found.", L"The file was not found."}));
}

} // namespace

// The desktop's opener starts but finds no program for the help (it ends
// with its code 4, as on a desktop without a web browser): F1 tells the
// system's message for it once the opener has ended, and nothing when the
// opener did its work.
TEST_F(AboutHelpTest, AnOpenerThatFailsIsToldWithTheSystemsMessage) {
    // The real launcher runs, and the test folder comes first in PATH, so the script written there
    // stands in for xdg-open. Each case makes it exit with a different code.
    KVXSetLauncherHandler({});
    kvxtest::TempFolder folder;
    const std::string bin = folder.Sub("bin");
    QDir().mkpath(QString::fromStdString(bin));
    const char* path = getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    const std::string help = folder.WriteFile("Quenzel.html", "<html></html>");
    const struct {
        const char* opener;
        std::vector<std::wstring> told;
    } cases[] = {
        {"exit 4", {L"No application is associated with the specified file for this operation."}},
        {"exit 2", {L"The file was not found."}},
        {"exit 0", {}},
    };
    for (const auto& c : cases) {
        // The script is rewritten for each case and made executable; a failing chmod stops the
        // test.
        const std::string opener = folder.WriteFile("bin/xdg-open", std::string("#!/bin/sh\n") + c.opener + "\n");
        ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
        m_boxes.clear();
        // The opener is watched until it ends.
        const auto watches = [] { return QCoreApplication::instance()->findChildren<QSocketNotifier*>().size(); };
        const auto before = watches();
        EXPECT_TRUE(KVXShowHelp(nullptr, CBasicString(kvxtest::Widen(help).c_str()), L"Quenzel")) << c.opener;
        EXPECT_EQ(watches(), before + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watches() == before; }, 60000)) << c.opener;
        EXPECT_EQ(m_boxes, c.told) << c.opener;
        // Caption and flags are checked only when a box is expected, since they keep their values
        // from earlier calls.
        if (c.told.empty()) continue;
        EXPECT_EQ(m_caption, L"Quenzel");
        EXPECT_EQ(m_flags, UINT(MB_ICONERROR));
    }
    // PATH is restored only after every case has run.
    setenv("PATH", oldPath.c_str(), 1);
}
