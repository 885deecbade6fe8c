// F1 in the main program's windows, pressed on an X server of the test's own
// as a user presses it (XTest): the main window, the learning view, the
// quiz, the list editor, the options and the synchronisation dialog each
// open the program's help. The desktop's opener is replaced by a recording
// stand-in. Screenshots of the windows go to the screenshot folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Platform/KVXLauncher.h"
#include "Quenzel/Shared/VocabularyListCtrl.h"
#include "Quenzel/Tutor/EditListDlg.h"
#include "Quenzel/Tutor/LearnDlg.h"
#include "Quenzel/Tutor/QuizDlg.h"
#include "Quenzel/Tutor/tests/TutorPageFixture.h"
#include "Quenzel/Tutor/tests/TutorTestData.h"
#include "testing/Qt/ModalHelpKey.h"

// X's headers after Qt's, whose names (KeyPress, None) they would take.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace tutortest;

namespace {

class HelpKeyX11 : public TutorPageFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        KVXSetLauncherHandler([this](const CBasicString& path, KVX_LAUNCH_KIND kind) {
            if (kind == KVX_LAUNCH_OPEN_FILE) m_opened.emplace_back(path.GetString());
            return TRUE;
        });
        ASSERT_NO_FATAL_FAILURE(TutorPageFixture::SetUp());
        StoreList(db, L"Animals", from, to, {{L"dog", L"Hund"}, {L"cat", L"Katze"}});
        page->FillVocabularyLists();
        Select({0});
    }
    void TearDown() override {
        TutorPageFixture::TearDown();
        KVXSetLauncherHandler({});
        if (m_display) XCloseDisplay(m_display);
    }

    // The window gets the focus as a click into it would give it.
    static void Activate(QWidget* window) {
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 20000)) << Name(window);
    }
    static std::string Name(QWidget* window) { return window->windowTitle().toStdString(); }

    // F1 pressed and let go on the X server while the window is active: the
    // help opens once.
    void PressF1In(QWidget* window) {
        ASSERT_NO_FATAL_FAILURE(Activate(window));
        const size_t before = m_opened.size();
        const KeyCode f1 = XKeysymToKeycode(m_display, XK_F1);
        XTestFakeKeyEvent(m_display, f1, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f1, False, CurrentTime);
        XFlush(m_display);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_opened.size() > before; }, 20000)) << Name(window);
        EXPECT_EQ(m_opened.back(), std::wstring(m_app.GetHelpFile().GetString())) << Name(window);
    }

    // The whole screen, as the user sees it.
    static void Screenshot(const char* name) {
        QDir().mkpath(QStringLiteral(KVX_SCREENSHOT_FOLDER));
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/") + QLatin1String(name)));
    }

    // Runs a modal dialog that open() starts; inside its loop F1 is pressed
    // in it and it is closed again.
    void PressF1InModal(const std::function<void()>& open, const char* screenshot) {
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = nullptr;
            const bool shown = QTest::qWaitFor(
                [&] { return (dialog = QApplication::activeModalWidget()) != nullptr && dialog->isVisible(); }, 20000);
            EXPECT_TRUE(shown);
            if (!shown) return;
            PressF1In(dialog);
            if (screenshot) Screenshot(screenshot);
            pressed = true;
            dialog->close();
        });
        open();
        EXPECT_TRUE(pressed);
    }

    CKVXApp m_framework; // the window theme the buttons draw with
    Display* m_display = nullptr;
    std::vector<std::wstring> m_opened;
};

} // namespace

TEST_F(HelpKeyX11, F1OpensTheHelpInEveryWindowOfTheProgram) {
    ASSERT_FALSE(m_app.GetHelpFile().IsEmpty());
    PressF1In(main.get());

    page->OnLearn();
    CLearnDlg* learn = page->GetLearnDlg();
    ASSERT_NE(learn, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return learn->GetJob() == LEARN_JOB_NONE && !learn->IsJobRunning(); }, 60000));
    PressF1In(learn);
    // Each window closes with its Close button.
    SendMessage(learn, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible(); }, 20000));

    page->OnQuiz();
    CQuizDlg* quiz = page->GetQuizDlg();
    ASSERT_NE(quiz, nullptr);
    PressF1In(quiz);
    SendMessage(quiz, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible(); }, 20000));

    page->OnEditList();
    CEditListDlg* editor = page->GetEditListDlg();
    ASSERT_NE(editor, nullptr);
    WaitForJob(*editor);
    PressF1In(editor);
    editor->OnClose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible(); }, 20000));

    // The modal ones: the options and the synchronisation account.
    PressF1InModal([&] { SendMessage(main.get(), WM_COMMAND, IDC_OPTIONS, 0); }, nullptr);
    PressF1InModal([&] { page->OnSync(); }, "sync-dialog-x11.png");
    EXPECT_EQ(m_opened.size(), 6u);
}

TEST_F(HelpKeyX11, OnlyAPlainF1OpensTheHelp) {
    ASSERT_NO_FATAL_FAILURE(Activate(main.get()));
    const KeyCode f1 = XKeysymToKeycode(m_display, XK_F1);
    for (KeySym held : {XK_Control_L, XK_Shift_L, XK_Alt_L}) {
        const KeyCode modifier = XKeysymToKeycode(m_display, held);
        XTestFakeKeyEvent(m_display, modifier, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f1, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f1, False, CurrentTime);
        XTestFakeKeyEvent(m_display, modifier, False, CurrentTime);
    }
    // The keys arrive in order: once the plain F1 has opened the help, the
    // chords before it have been handled.
    PressF1In(main.get());
    EXPECT_EQ(m_opened.size(), 1u);
}

// On a first start the licence window comes before any other; F1 in it
// opens the help too. The licence is declined, so the start ends there.
TEST(HelpKeyX11Licence, F1InTheLicenceWindowOpensTheHelp) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::vector<std::wstring> opened;
    KVXSetLauncherHandler([&](const CBasicString& path, KVX_LAUNCH_KIND kind) {
        if (kind == KVX_LAUNCH_OPEN_FILE) opened.emplace_back(path.GetString());
        return TRUE;
    });
    CQuenzelApp app;
    QuenzelSetApp(&app);
    // Declined: the start ends with the licence window.
    EXPECT_TRUE(kvxtest::PressF1InTheModalDialogOf(
        display, [&] { EXPECT_FALSE(app.InitInstance()); }, [&] { return !opened.empty(); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::wstring(app.GetHelpFile().GetString()));
    app.ExitInstance();
    QuenzelSetApp(nullptr);
    KVXSetLauncherHandler({});
    XCloseDisplay(display);
}
