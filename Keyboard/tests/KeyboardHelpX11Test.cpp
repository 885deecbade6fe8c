// F1 and the keyboard program, on an X server of the test's own: the
// program starts as it does for the user (its help file found, its F1 set
// up), the keyboard window shows with its hook, and a window of the test
// has the focus, as the window the user types into. The keys are pressed
// through XTest; the desktop's opener is replaced by a recording stand-in.

#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include <string>
#include <vector>

#include "Keyboard/KeyboardApp.h"
#include "Keyboard/KeyboardDlg.h"
#include "Keyboard/KeyboardResources.h"
#include "Keyboard/OptionsDialog.h"
#include "KeyboardTestKit.h"
#include "Pendrel/Platform/KVXLauncher.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "testing/Qt/ModalHelpKey.h"
#include "utility/Posix/BasicRegistry.h"

// X's headers after Qt's, whose names (KeyPress, None) they would take.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A point on the window the user types into.
const QPoint kElsewhere(950, 730);

class KeyboardHelpX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        // The window the user types into, with the focus.
        m_target = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 900, 700, 100, 60, 0, 0, 0);
        XSelectInput(m_display, m_target, StructureNotifyMask);
        XMapWindow(m_display, m_target);
        XEvent event;
        do XWindowEvent(m_display, m_target, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        XSetInputFocus(m_display, m_target, RevertToParent, CurrentTime);
        XSync(m_display, False);

        KVXSetLauncherHandler([this](const CBasicString& path, KVX_LAUNCH_KIND kind) {
            if (kind == KVX_LAUNCH_OPEN_FILE) m_opened.emplace_back(path.GetString());
            return TRUE;
        });
        // The program's start, up to its window.
        CBasicRegistry(L"Morvane", L"KVX", HKEY_CURRENT_USER).SetDWORD(L"App2", L"EULA", 1);
        KeyboardSetApp(&m_app);
        m_app.SetRunDialog(false);
        m_app.InitInstance();
        ASSERT_FALSE(m_app.GetHelpFile().IsEmpty());
    }
    void TearDown() override {
        m_app.ExitInstance();
        KeyboardSetApp(nullptr);
        KVXSetLauncherHandler({});
        if (m_display) XCloseDisplay(m_display);
    }

    void MovePointer(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void MovePointerOnto(const QWidget& window) {
        const QRect frame = window.frameGeometry();
        MovePointer(frame.center().x(), frame.center().y());
        ASSERT_TRUE(frame.contains(QCursor::pos()));
    }
    void Key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void TapKey(KeySym keysym) {
        Key(keysym, true);
        Key(keysym, false);
    }
    void PressF1() { TapKey(XK_F1); }
    // F1 opens the help: count is how many times it has opened since the
    // start. The keys arrive in order, so whatever an earlier F1 did has
    // been done once this one has opened the help.
    void PressF1AndWaitForHelp(size_t count) {
        PressF1();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_opened.size() >= count; }, 20000));
        EXPECT_EQ(m_opened.size(), count);
        EXPECT_EQ(m_opened.back(), std::wstring(m_app.GetHelpFile().GetString()));
    }

    CKeyboardApp m_app;
    CRecordingInputSink m_sink;
    CFakePhysicalKeys m_physical;
    Display* m_display = nullptr;
    Window m_target = 0;
    std::vector<std::wstring> m_opened;
};

} // namespace

TEST_F(KeyboardHelpX11, F1OnTheKeyboardWindowAndInItsDialogsOpensTheHelp) {
    CKeyboardDlg dialog(m_app.GetOptions(), &m_sink, &m_physical);
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // At the top left, clear of the window the user types into.
    dialog.setGeometry(QRect(QPoint(0, 0), dialog.minimumSize()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry().topLeft() == QPoint(0, 0); }, 20000));
    ASSERT_FALSE(dialog.frameGeometry().contains(kElsewhere))
        << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height();
    EXPECT_FALSE(dialog.isActiveWindow());

    // The keyboard never has the focus: its hook sees F1 while the pointer
    // rests on the keyboard.
    ASSERT_NO_FATAL_FAILURE(MovePointerOnto(dialog));
    ASSERT_NO_FATAL_FAILURE(PressF1AndWaitForHelp(1));
    EXPECT_TRUE(m_sink.events.empty());

    // F1 typed with the pointer elsewhere belongs to the window the user
    // types into. Shift after it: once the keyboard shows Shift held, the
    // hook has handled the F1 before it.
    MovePointer(kElsewhere.x(), kElsewhere.y());
    PressF1();
    Key(XK_Shift_L, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.GetModel().Shift(); }, 20000));
    Key(XK_Shift_L, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.GetModel().Shift(); }, 20000));
    EXPECT_EQ(m_opened.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(MovePointerOnto(dialog));
    ASSERT_NO_FATAL_FAILURE(PressF1AndWaitForHelp(2));

    // In the keyboard's options window, which takes the focus while it is
    // open, F1 opens the help once, wherever the pointer is.
    SendMessage(&dialog, WM_COMMAND, ID_KEYBOARD_OPTIONS, 0);
    auto* options = dialog.findChild<COptionsDialog*>();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    options->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return options->isActiveWindow(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(PressF1AndWaitForHelp(3));
    MovePointer(kElsewhere.x(), kElsewhere.y());
    ASSERT_NO_FATAL_FAILURE(PressF1AndWaitForHelp(4));
    options->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !options->isVisible(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(MovePointerOnto(dialog));
    ASSERT_NO_FATAL_FAILURE(PressF1AndWaitForHelp(5));
    dialog.DestroyWindow();
}

// On a first start the licence window comes before the keyboard; F1 in it
// opens the help too. The licence is declined, so the start ends there.
TEST(KeyboardHelpX11Licence, F1InTheLicenceWindowOpensTheHelp) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::vector<std::wstring> opened;
    KVXSetLauncherHandler([&](const CBasicString& path, KVX_LAUNCH_KIND kind) {
        if (kind == KVX_LAUNCH_OPEN_FILE) opened.emplace_back(path.GetString());
        return TRUE;
    });
    CKeyboardApp app;
    KeyboardSetApp(&app);
    app.SetRunDialog(false);
    // Declined: the start ends with the licence window.
    EXPECT_TRUE(kvxtest::PressF1InTheModalDialogOf(
        display, [&] { EXPECT_FALSE(app.InitInstance()); }, [&] { return !opened.empty(); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::wstring(app.GetHelpFile().GetString()));
    app.ExitInstance();
    KeyboardSetApp(nullptr);
    KVXSetLauncherHandler({});
    XCloseDisplay(display);
}
