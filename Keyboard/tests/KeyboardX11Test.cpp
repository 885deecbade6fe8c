// The keyboard program as a user runs it, under an X server of the test's
// own: a window of the test has the focus, the pointer chooses a layout and
// clicks keys of the keyboard window, and the test window receives the
// characters.
#include <gtest/gtest.h>

// Qt's headers before X's, whose macros (KeyPress, FocusIn, None) would
// break them.
#include "Keyboard/KeyboardDlg.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Fenmarl/Fenmarl.h"
#include "Keyboard/KeyboardModel.h"
#include "Keyboard/KeyboardResources.h"
#include "KeyboardKeys.h"
#include "KeyboardTestKit.h"
#include "Pendrel/Platform/KVXDialogTemplate.h"
#include "testing/ChildProcesses.h"
#include "testing/X11KeyMap.h"
#include "testing/XvfbServer.h"
#include "utility/Posix/BasicRegistry.h"

namespace {

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The centre of a control of the keyboard dialog, in its window.
bool ControlCentre(UINT id, int& x, int& y) {
    const KVXDialogTemplate* dialog = KVXFindDialogTemplate(IDD_KEYBOARD);
    for (size_t i = 0; dialog && i < dialog->controlCount; ++i) {
        const KVXDialogControl& control = dialog->controls[i];
        if (control.id != id) continue;
        const RECT rect = KVXMapDialogRect({control.x, control.y, control.x + control.cx, control.y + control.cy});
        x = (rect.left + rect.right) / 2;
        y = (rect.top + rect.bottom) / 2;
        return true;
    }
    return false;
}

class KeyboardX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Running());
        CBasicRegistry(L"Morvane", L"KVX", HKEY_CURRENT_USER).SetDWORD(L"App2", L"EULA", 1);
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        // the window the user works in, with the focus
        m_target = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 100, 60, 0, 0, 0);
        XStoreName(m_display, m_target, "target");
        XSelectInput(m_display, m_target, KeyPressMask | StructureNotifyMask | FocusChangeMask);
        XMapWindow(m_display, m_target);
        XEvent event;
        do XWindowEvent(m_display, m_target, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        XSetInputFocus(m_display, m_target, RevertToParent, CurrentTime);
        kvxtest::FollowKeyMap(m_display);
    }

    void TearDown() override {
        for (pid_t pid : {m_pid, m_secondPid})
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        if (m_display) XCloseDisplay(m_display);
    }

    void StartProgram() { ASSERT_NO_FATAL_FAILURE(Launch(m_pid, m_keyboard)); }

    // Starts an instance of the program and waits for its window.
    void Launch(pid_t& pid, Window& window) {
        const std::string program = std::string(KVX_BIN_FOLDER) + "/Keyboard";
        pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("LSAN_OPTIONS", "suppressions=" KVX_PROGRAM_LEAKS, 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // xdotool waits until the window is mapped
        const std::string found = RunCommand("timeout 120 xdotool search --all --sync --onlyvisible --pid " +
                                             std::to_string(pid) + " --name '^Ondrivel - On-Screen' | head -n 1");
        ASSERT_FALSE(found.empty());
        window = static_cast<Window>(std::stoul(found));
    }

    // Moves the pointer to the centre of a control of the keyboard window.
    void PointAt(UINT id) {
        int x = 0, y = 0, rootX = 0, rootY = 0;
        ASSERT_TRUE(ControlCentre(id, x, y)) << id;
        Window child;
        XTranslateCoordinates(m_display, m_keyboard, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
    }

    void Click(UINT id) {
        ASSERT_NO_FATAL_FAILURE(PointAt(id));
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        if (m_managed) {
            ASSERT_TRUE(WaitForFreePointer());
        }
    }

    // Under a window manager that takes a click on a window with a grab of
    // its own (to focus and raise it) the server holds all pointer input
    // until the manager lets the click go on, and input held meanwhile
    // goes where the pointer is when it is let go: a hand on a mouse moves
    // on only after that, and so does the test. The pointer is free again
    // when a grab of the test's own succeeds. False when it is not within a
    // bound that only a manager that stopped answering meets.
    bool WaitForFreePointer() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (XGrabPointer(m_display, DefaultRootWindow(m_display), False, 0, GrabModeAsync, GrabModeAsync, None,
                             None, CurrentTime) == GrabSuccess) {
                XUngrabPointer(m_display, CurrentTime);
                XSync(m_display, False);
                return true;
            }
        }
        return false;
    }

    void TapKey(KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }

    void TypeKeys(const std::string& text) {
        for (char c : text) {
            const std::string name = c == '\n' ? "Return" : c == ' ' ? "space" : std::string(1, c);
            TapKey(XStringToKeysym(name.c_str()));
        }
        XSync(m_display, False);
    }

    // Chooses the layout in the layout list with the list's keys, as a user
    // can: the button pressed on the combo box opens the list, Home and Down
    // move to the layout's row, Return chooses it. The button goes up only
    // when the list has closed again: a release that the program handles
    // while the list is open would choose the item under the pointer.
    void ChooseLayout(unsigned layoutId) {
        const auto layouts = CKeyboardDlg::SortedLayouts();
        const auto chosen = std::find_if(layouts.begin(), layouts.end(),
                                         [&](const auto& layout) { return layout.first == layoutId; });
        ASSERT_NE(chosen, layouts.end()) << std::hex << layoutId;
        WatchFocusedWindow();
        ASSERT_NO_FATAL_FAILURE(PointAt(IDC_LAYOUT_COMBO));
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XFlush(m_display);
        ASSERT_TRUE(WaitForListGrab(true)) << "the list of layouts did not open";
        TapKey(XK_Home);
        for (auto row = layouts.begin(); row != chosen; ++row) TapKey(XK_Down);
        TapKey(XK_Return);
        XFlush(m_display);
        ASSERT_TRUE(WaitForListGrab(false)) << "the list of layouts did not close";
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        ASSERT_TRUE(WaitForLayout(layoutId)) << "the layout did not reach the keyboard map";
    }

    // Waits until the physical keys type in the layout: the X server has it
    // in the group in use (the program puts it there once it has handled
    // the choice, a moment after the list closed). False when it does not
    // come within a bound that only a lost layout meets.
    bool WaitForLayout(unsigned layoutId) {
        const st_KBImpl layout = LayoutData(layoutId);
        Display* watcher = XOpenDisplay(nullptr);
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        XkbQueryExtension(watcher, &opcode, &event, &error, &major, &minor);
        XkbSelectEvents(watcher, XkbUseCoreKbd, XkbMapNotifyMask | XkbStateNotifyMask,
                        XkbMapNotifyMask | XkbStateNotifyMask);
        bool shown = false;
        for (;;) {
            XSync(watcher, False);
            while (XPending(watcher)) {
                XEvent discarded;
                XNextEvent(watcher, &discarded);
            }
            XkbStateRec state{};
            XkbGetState(watcher, XkbUseCoreKbd, &state);
            XkbDescPtr xkb = XkbGetMap(watcher, XkbAllClientInfoMask, XkbUseCoreKbd);
            shown = xkb != nullptr;
            for (int k = 0; shown && k < layout.keyCount; ++k) {
                const KeyCode keycode =
                    static_cast<KeyCode>(layout.keys[k].scanCode == 125 ? 132 : layout.keys[k].scanCode + 8);
                const WORD c = layout.keys[k].chars[0];
                if (!c || c >= KB_CHARS_4 || (layout.keys[k].deadColumns & 1u) ||
                    XkbKeyNumGroups(xkb, keycode) <= state.group)
                    continue;
                shown = XkbKeySymsPtr(xkb, keycode)[state.group * XkbKeyGroupsWidth(xkb, keycode)] ==
                        static_cast<KeySym>(xkb_utf32_to_keysym(c));
            }
            if (xkb) XkbFreeKeyboard(xkb, 0, True);
            if (shown) break;
            // a notice that came in with the replies is in the queue, not
            // on the connection any more: the map is read again at once
            if (XEventsQueued(watcher, QueuedAlready) > 0) continue;
            pollfd watch{ConnectionNumber(watcher), POLLIN, 0};
            if (poll(&watch, 1, 60000) <= 0) break;
        }
        XCloseDisplay(watcher);
        return shown;
    }

    // Waits until the open list takes the keyboard (grabbed) or lets it go,
    // from the focus events of the target window: the focus leaves it for
    // the list's window and comes back. The hook's grab of a physical key is
    // a grab on the root window, the target's ancestor, and does not count.
    // False when nothing comes within a bound that only a lost list meets.
    bool WaitForListGrab(bool grabbed) {
        const int type = grabbed ? FocusOut : FocusIn;
        const int mode = grabbed ? NotifyGrab : NotifyUngrab;
        for (;;) {
            XEvent event;
            while (XCheckWindowEvent(m_display, m_focused ? m_focused : m_target, FocusChangeMask, &event))
                if (event.type == type && event.xfocus.mode == mode && event.xfocus.detail == NotifyNonlinear)
                    return true;
            pollfd watch{ConnectionNumber(m_display), POLLIN, 0};
            if (poll(&watch, 1, 60000) <= 0) return false;
        }
    }

    // The characters the target window receives up to and including last.
    std::u32string TextUpTo(char32_t last) {
        std::u32string text;
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
                if (event.type != KeyPress || event.xkey.window != m_target) continue;
                if (const char32_t c = xkb_keysym_to_utf32(uint32_t(kvxtest::KeysymRead(event.xkey)))) text += c;
                if (!text.empty() && text.back() == last) return text;
            }
            pollfd watch{ConnectionNumber(m_display), POLLIN, 0};
            if (poll(&watch, 1, 60000) <= 0) return text + U"<nothing more>";
        }
    }

    // The next `length` characters the target window receives.
    // `bound`: how long to wait for the next character, in milliseconds.
    std::u32string TextOfLength(size_t length, int bound = 60000) {
        std::u32string text;
        while (text.size() < length) {
            while (text.size() < length && XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != KeyPress || event.xkey.window != m_target) continue;
                if (const char32_t c = xkb_keysym_to_utf32(uint32_t(kvxtest::KeysymRead(event.xkey)))) text += c;
            }
            if (text.size() == length) break;
            pollfd watch{ConnectionNumber(m_display), POLLIN, 0};
            if (poll(&watch, 1, bound) <= 0) return text + U"<nothing more>";
        }
        return text;
    }

    // Waits until the target window loses the focus to another window
    // (false) or gets it back (true), as a window opens or closes. False
    // when nothing comes within a bound only a lost window meets.
    bool WaitForTargetFocus(bool in) {
        const int type = in ? FocusIn : FocusOut;
        for (;;) {
            XEvent event;
            while (XCheckWindowEvent(m_display, m_target, FocusChangeMask, &event))
                if (event.type == type && event.xfocus.mode == NotifyNormal) return true;
            pollfd watch{ConnectionNumber(m_display), POLLIN, 0};
            if (poll(&watch, 1, 60000) <= 0) return false;
        }
    }

    // Opens the window of a context-menu item, `downs` items down (the
    // physical letters type the layout shown, in the keyboard's own menu
    // too).
    void OpenFromMenu(int downs) {
        int x = 0, y = 0, rootX = 0, rootY = 0;
        ASSERT_TRUE(ControlCentre(IDC_INTRO_TEXT, x, y));
        Window child;
        XTranslateCoordinates(m_display, m_keyboard, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        WatchFocusedWindow();
        XTestFakeButtonEvent(m_display, 3, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 3, False, CurrentTime);
        XFlush(m_display);
        ASSERT_TRUE(WaitForListGrab(true)) << "the menu did not open";
        for (int i = 0; i < downs; ++i) TapKey(XK_Down);
        TapKey(XK_Return);
        XFlush(m_display);
        ASSERT_TRUE(WaitForListGrab(false)) << "the menu did not close";
        ASSERT_TRUE(WaitForTargetFocus(false)) << "no window took the focus";
    }

    // Presses and releases the physical key of the scan code.
    void PressKey(int scanCode) {
        const KeyCode code = static_cast<KeyCode>(scanCode + 8);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }

    // Ends the program with the signal and waits for it; its exit status.
    int Signal(int number) {
        kill(m_pid, number);
        int status = 0;
        EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
        m_pid = -1;
        return status;
    }

    // The keyboard window's place on the screen.
    std::pair<int, int> WindowPlace() {
        int x = 0, y = 0;
        Window child;
        XSync(m_display, False);
        XTranslateCoordinates(m_display, m_keyboard, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    void CloseProgram() { ASSERT_NO_FATAL_FAILURE(Close(m_pid, m_keyboard)); }

    // What a window manager sends when the user clicks a window's close box.
    void SendCloseBox(Window window) {
        const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    void Close(pid_t& pid, Window window) {
        SendCloseBox(window);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // The window that has the focus now, whose focus events tell that a
    // list grabs the keyboard (the test's own window, or another program's).
    void WatchFocusedWindow() {
        int revert = 0;
        XGetInputFocus(m_display, &m_focused, &revert);
        if (m_focused != m_target) XSelectInput(m_display, m_focused, FocusChangeMask);
        XSync(m_display, False);
    }

    kvxtest::XvfbServer m_server;
    Display* m_display = nullptr;
    Window m_target = 0;
    Window m_focused = 0;
    bool m_managed = false; // a window manager runs
    Window m_keyboard = 0;
    pid_t m_pid = -1;
    pid_t m_secondPid = -1;
};

// Where two texts part, with the characters around it.
std::string Difference(const std::u32string& got, const std::u32string& expected) {
    const size_t at = static_cast<size_t>(
        std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
    const auto around = [at](const std::u32string& text) {
        std::string out;
        for (size_t i = at > 10 ? at - 10 : 0; i < std::min(text.size(), at + 10); ++i) {
            char hex[16];
            snprintf(hex, sizeof hex, i == at ? "[%X]" : " %X", static_cast<unsigned>(text[i]));
            out += hex;
        }
        return out;
    };
    return "they part at character " + std::to_string(at) + " of " + std::to_string(expected.size()) + "\n got" +
           around(got) + "\n expected" + around(expected);
}

// The lower-case letters of the Russian layout and their keys.
std::vector<std::pair<UINT, char32_t>> RussianLetterKeys() {
    std::vector<std::pair<UINT, char32_t>> keys;
    for (char16_t c = u'а'; c <= u'я'; ++c)
        if (const UINT id = kvxtest::KeyboardKeyOf(kRussian, c)) keys.emplace_back(id, c);
    if (const UINT id = kvxtest::KeyboardKeyOf(kRussian, u'ё')) keys.emplace_back(id, U'ё');
    return keys;
}

// Gives every key code the display's map leaves empty a keysym, as a
// keyboard with many keys of its own would: no key code is free.
void TakeEveryEmptyKeyCode(Display* display) {
    int minKey = 0, maxKey = 0;
    XDisplayKeycodes(display, &minKey, &maxKey);
    const auto rows = kvxtest::KeyMapNow(display);
    for (int keycode = minKey; keycode <= maxKey; ++keycode)
        if (rows[static_cast<size_t>(keycode - minKey)].empty()) {
            KeySym launch = XK_F35;
            XChangeKeyboardMapping(display, keycode, 1, &launch, 1);
        }
    XSync(display, False);
}

// The user's layouts, as the desktop sets them.
void SetLayouts(Display* display, const char* layouts) {
    ASSERT_TRUE(kvxtest::SetLayouts(display, layouts)) << layouts;
}

// A desktop as users have one: a window manager (openbox) and a GTK
// program whose text field has the focus; what arrives in the field is read
// from the program's output.
class Desktop {
public:
    Desktop() = default;
    ~Desktop() {
        for (pid_t pid : {m_target, m_manager})
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        if (m_output >= 0) close(m_output);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the window manager and waits until it manages the screen.
    bool StartManager(Display* display) {
        m_manager = fork();
        if (m_manager == 0) {
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        for (;;) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data);
            if (data) XFree(data);
            if (count == 1) return true;
            // a notice that came in with the reply waits in the queue
            pollfd watch{ConnectionNumber(display), POLLIN, 0};
            if (XEventsQueued(display, QueuedAlready) == 0 && poll(&watch, 1, 60000) <= 0) return false;
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
    }

    // The processor time the window manager has used, in milliseconds.
    long ManagerTime() const {
        std::ifstream stat("/proc/" + std::to_string(m_manager) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stol(field);
            if (i == 15) system = std::stol(field);
        }
        return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
    }

    // Starts the GTK program and waits until its field has the focus.
    bool StartTarget() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        m_target = fork();
        if (m_target == 0) {
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            const std::string script = std::string(KVX_TEST_FIXTURES) + "/gtk-target.py";
            execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
        return Read(std::string("ready\n").size()) == "ready\n";
    }

    // The next characters that arrive in the field, up to `length`; less
    // when nothing more comes for a while that only lost characters meet.
    std::u32string Text(size_t length) {
        std::string bytes;
        std::u32string text;
        while (text.size() < length) {
            const std::string more = Read(1);
            if (more.empty()) break;
            bytes += more;
            text = Decoded(bytes);
        }
        return text;
    }

private:
    std::string Read(size_t wanted) {
        std::string bytes;
        while (bytes.size() < wanted) {
            pollfd watch{m_output, POLLIN, 0};
            if (poll(&watch, 1, 20000) <= 0) break;
            char buffer[1];
            if (read(m_output, buffer, 1) != 1) break;
            bytes += buffer[0];
        }
        return bytes;
    }

    static std::u32string Decoded(const std::string& bytes) {
        std::u32string text;
        for (size_t i = 0; i < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            const size_t more = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
            if (i + more >= bytes.size() && more) break;
            char32_t c = more == 0 ? byte : byte & (0x3F >> more);
            for (size_t k = 1; k <= more; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            text += c;
            i += more + 1;
        }
        return text;
    }

    pid_t m_manager = -1;
    pid_t m_target = -1;
    int m_output = -1;
};

} // namespace

TEST_F(KeyboardX11, ClickedKeysOfTheChosenLayoutsTypeIntoTheFocusedWindow) {
    const UINT eAcute = kvxtest::KeyboardKeyOf(kFrench, u'é');
    const UINT shortI = kvxtest::KeyboardKeyOf(kRussian, u'й');
    ASSERT_NE(eAcute, 0u);
    ASSERT_NE(shortI, 0u);
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kFrench));
    Click(eAcute);
    // the window reads it as it comes, as a window of a user does
    EXPECT_EQ(TextUpTo(U'é'), U"é");
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    std::filesystem::create_directories(KVX_SCREENSHOT_FOLDER);
    const std::string shot = std::string(KVX_SCREENSHOT_FOLDER) + "/keyboard-russian.png";
    std::filesystem::remove(shot);
    RunCommand("import -window " + std::to_string(m_keyboard) + " " + shot);
    EXPECT_TRUE(std::filesystem::exists(shot));
    Click(shortI);
    EXPECT_EQ(TextUpTo(U'й'), U"й");

    // the focus stayed with the target window all along
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    EXPECT_EQ(focus, m_target);

    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"KeyBoardCtrlID", 0), kRussian);
    EXPECT_STREQ(registry.GetString(L"Settings", L"KeyBoardName", L"").GetString(), L"Russian");
}

TEST_F(KeyboardX11, PhysicalSpaceAndEnterReachTheWindowWhileLettersAreTranslated) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    // one key after the other, as a user types
    const std::pair<const char*, char32_t> keys[] = {{"a", U'ф'}, {" ", U' '}, {"b", U'и'}, {"\n", U'\r'}};
    for (const auto& [key, character] : keys) {
        TypeKeys(key);
        EXPECT_EQ(TextUpTo(character), std::u32string(1, character));
    }
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, DeadKeysEndWithSpaceAndEnterAndLeaveShiftAsTheUserSetIt) {
    const UINT circumflex = kvxtest::KeyboardKeyOf(kFrench, u'^');
    const UINT i = kvxtest::KeyboardKeyOf(kFrench, u'i');
    const UINT e = kvxtest::KeyboardKeyOf(kFrench, u'e');
    ASSERT_NE(circumflex, 0u);
    ASSERT_NE(i, 0u);
    ASSERT_NE(e, 0u);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kFrench));
    // the space bar types the dead key's own character and ends it
    for (UINT id : {circumflex, UINT(IDC_KEY_SPACE), e}) Click(id);
    EXPECT_EQ(TextUpTo(U'e'), U"^e");
    // Enter ends it too: the next letter is plain
    for (UINT id : {circumflex, UINT(IDC_KEY_ENTER), e}) Click(id);
    EXPECT_EQ(TextUpTo(U'e'), U"\re");
    // Shift on, the shifted dead key (diaeresis), Shift off, i, e
    for (UINT id : {UINT(IDC_KEY_LSHIFT), circumflex, UINT(IDC_KEY_LSHIFT), i, e}) Click(id);
    EXPECT_EQ(TextUpTo(U'e'), U"ïe");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, TwoThousandPhysicalKeysArriveTranslated) {
    st_KBImpl russian{};
    ASSERT_EQ(GetKeyboardData(kRussian, russian), 1);
    std::vector<std::pair<int, char32_t>> letters;  // scan code, Cyrillic letter
    for (int k = 0; k < russian.keyCount; ++k) {
        const char32_t c = russian.keys[k].chars[0];
        if (c >= 0x430 && c <= 0x44F) letters.emplace_back(russian.keys[k].scanCode, c);
    }
    ASSERT_GE(letters.size(), 20u);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));

    // In short bursts, as a typist types; the window reads each burst as it
    // arrives.
    std::mt19937 random(51);
    std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
    std::u32string expected, typed;
    constexpr int kBurst = 4;
    for (int burst = 0; burst < 2000 / kBurst; ++burst) {
        std::u32string sent;
        for (int n = 0; n < kBurst; ++n) {
            const auto& [scan, letter] = letters[pick(random)];
            PressKey(scan);
            sent += letter;
        }
        PressKey(41);  // "ё", a letter no burst holds, ends it
        XSync(m_display, False);
        sent += U'ё';
        expected += sent;
        const std::u32string got = TextUpTo(U'ё');
        typed += got;
        ASSERT_EQ(got, sent) << "burst " << burst;
    }
    EXPECT_EQ(typed.size(), expected.size());
    EXPECT_TRUE(typed == expected) << "the first difference at character "
                                   << std::mismatch(typed.begin(), typed.end(), expected.begin(), expected.end()).first -
                                          typed.begin();
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, TheKeyboardMapComesBackWholeAfterCloseSigtermAndAKill) {
    // two layouts of the user's, the second in use: both stay
    ASSERT_NO_FATAL_FAILURE(SetLayouts(m_display, "us,de"));
    XkbLockGroup(m_display, XkbUseCoreKbd, 1);
    XSync(m_display, False);
    const int types = kvxtest::KeyTypeCount(m_display);
    const std::string before = kvxtest::KeyboardDescription(m_display);
    const auto same = [&](const char* when) {
        const std::string now = kvxtest::KeyboardDescription(m_display, types);
        EXPECT_TRUE(now == before) << when << ": " << kvxtest::FirstDifference(before, now);
    };
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    TypeKeys("a");
    EXPECT_EQ(TextUpTo(U'ф'), U"ф");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    same("closed");
    // a log-out: a normal end, the settings saved
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TypeKeys("a");
    EXPECT_EQ(TextUpTo(U'ф'), U"ф");
    const int status = Signal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    same("ended by SIGTERM");
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"KeyBoardCtrlID", 0), kRussian);

    // killed, or crashed: the map, the user's group and locks come back at
    // once, with no new start, and the user's keys type the user's letters
    for (const int number : {SIGKILL, SIGSEGV}) {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        TypeKeys("s");
        EXPECT_EQ(TextUpTo(U'ы'), U"ы");
        const int ended = Signal(number);
        EXPECT_TRUE(WIFSIGNALED(ended)) << ended;
        EXPECT_TRUE(kvxtest::WaitForKeyboardDescription(before, types))
            << strsignal(number) << ": " << kvxtest::FirstDifference(before, kvxtest::KeyboardDescription(m_display));
        TypeKeys("y");
        EXPECT_EQ(TextUpTo(U'z'), U"z") << "the German group is still the user's";
    }
    // killed with its keeper: the next start puts it back
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TypeKeys("s");
    EXPECT_EQ(TextUpTo(U'ы'), U"ы");
    for (pid_t keeper : kvxtest::ChildProcesses(m_pid)) kill(keeper, SIGKILL);
    Signal(SIGKILL);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TypeKeys("d");
    EXPECT_EQ(TextUpTo(U'в'), U"в");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    same("killed with its keeper, started and closed");
    TypeKeys("y");
    EXPECT_EQ(TextUpTo(U'z'), U"z");
}

// Caps Lock and NumLock as the user had them: kept at the start, and what
// the screen turned turned back after a close, a SIGTERM, a kill and a
// crash.
TEST_F(KeyboardX11, CapsLockAndNumLockStayTheUsers) {
    CBasicRegistry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER).SetDWORD(L"Settings", L"KeyBoardCtrlID", kRussian);
    const unsigned numLock = XkbKeysymToModifiers(m_display, XK_Num_Lock);
    ASSERT_NE(numLock, 0u);
    const auto locked = [this] {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return unsigned(state.locked_mods);
    };
    // a click on the screen's Caps Lock, and the wait until the program has
    // locked it at the server
    const auto clickCapsLock = [this](bool on) {
        Display* watcher = XOpenDisplay(nullptr);
        XkbSelectEvents(watcher, XkbUseCoreKbd, XkbStateNotifyMask, XkbStateNotifyMask);
        XSync(watcher, False);
        Click(IDC_KEY_CAPS);
        for (;;) {
            XkbStateRec state{};
            XkbGetState(watcher, XkbUseCoreKbd, &state);
            if (bool(state.locked_mods & LockMask) == on) break;
            const bool queued = XEventsQueued(watcher, QueuedAlready) > 0;
            while (XPending(watcher)) {
                XEvent discarded;
                XNextEvent(watcher, &discarded);
            }
            pollfd watch{ConnectionNumber(watcher), POLLIN, 0};
            if (!queued && poll(&watch, 1, 60000) <= 0) break;
        }
        XCloseDisplay(watcher);
    };
    XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask | numLock, LockMask | numLock);
    XSync(m_display, False);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForLayout(kRussian));
    TypeKeys("a");
    EXPECT_EQ(TextUpTo(U'Ф'), U"Ф") << "the start kept Caps Lock";
    // off on the screen: closed, the user's is on again
    clickCapsLock(false);
    TypeKeys("a");
    EXPECT_EQ(TextUpTo(U'ф'), U"ф");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    EXPECT_EQ(locked(), LockMask | numLock);
    // the user's off: on on the screen, then ended
    XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, 0);
    XSync(m_display, False);
    const int types = kvxtest::KeyTypeCount(m_display);
    const std::string before = kvxtest::KeyboardDescription(m_display, types);
    for (const int number : {SIGTERM, SIGKILL, SIGSEGV}) {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(WaitForLayout(kRussian));
        clickCapsLock(true);
        TypeKeys("a");
        EXPECT_EQ(TextUpTo(U'Ф'), U"Ф") << strsignal(number);
        Signal(number);
        EXPECT_TRUE(kvxtest::WaitForKeyboardDescription(before, types))
            << strsignal(number) << ": " << kvxtest::FirstDifference(before, kvxtest::KeyboardDescription(m_display));
        EXPECT_EQ(locked(), numLock) << strsignal(number);
    }
}

TEST_F(KeyboardX11, AStoppedKeyboardHoldsNoKeyBack) {
    const UINT shortI = kvxtest::KeyboardKeyOf(kRussian, u'й');
    ASSERT_NE(shortI, 0u);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    // stopped as Ctrl+Z or a debugger stops it
    ASSERT_EQ(kill(m_pid, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(m_pid, &status, WUNTRACED), m_pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    TypeKeys("asdf");
    EXPECT_EQ(TextOfLength(4, 2000), U"фыва") << "within 2 s";
    // running again, it types and follows the keys as before
    ASSERT_EQ(kill(m_pid, SIGCONT), 0);
    TypeKeys("q");
    EXPECT_EQ(TextUpTo(U'й'), U"й");
    Click(shortI);
    EXPECT_EQ(TextUpTo(U'й'), U"й");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, WithEveryKeyCodeTakenTheLayoutStillTypes) {
    const UINT shortI = kvxtest::KeyboardKeyOf(kRussian, u'й');
    ASSERT_NE(shortI, 0u);
    TakeEveryEmptyKeyCode(m_display);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    TypeKeys("asdf");
    EXPECT_EQ(TextUpTo(U'а'), U"фыва");
    Click(shortI);
    EXPECT_EQ(TextUpTo(U'й'), U"й");
    // no message took the focus
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    EXPECT_EQ(focus, m_target);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, TheWindowOpensWhereItWasClosedAndOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, m_keyboard, &attributes);
    XMoveWindow(m_display, m_keyboard, 140, 90);
    XSync(m_display, False);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(WindowPlace(), std::make_pair(140, 90));
    ASSERT_NO_FATAL_FAILURE(CloseProgram());

    // a place off the screen (a screen that is gone) is moved onto it
    const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
    const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    {
        CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
        registry.SetDWORD(L"WindowsPos\\Import", L"Left", static_cast<DWORD>(screenWidth + 500));
        registry.SetDWORD(L"WindowsPos\\Import", L"Right", static_cast<DWORD>(screenWidth + 500 + attributes.width));
        registry.SetDWORD(L"WindowsPos\\Import", L"Top", static_cast<DWORD>(screenHeight + 300));
        registry.SetDWORD(L"WindowsPos\\Import", L"Bottom", static_cast<DWORD>(screenHeight + 300 + attributes.height));
    }
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const auto [x, y] = WindowPlace();
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + attributes.width, screenWidth);
    EXPECT_LE(y + attributes.height, screenHeight);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, TwoThousandClicksOnThirtyLettersArriveInOrderAndChangeNoMap) {
    const auto letters = RussianLetterKeys();
    ASSERT_GE(letters.size(), 30u);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    // bursts of 25 clicks with no pause, the window reading each burst
    std::mt19937 random(33);
    std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
    for (int burst = 0; burst < 2000 / 25; ++burst) {
        std::u32string sent;
        for (int n = 0; n < 25; ++n) {
            const auto& [id, letter] = letters[pick(random)];
            ASSERT_NO_FATAL_FAILURE(Click(id));
            sent += letter;
        }
        ASSERT_EQ(TextOfLength(sent.size()), sent) << "burst " << burst;
    }
    const UINT stop = kvxtest::KeyboardKeyOf(kRussian, u'.');
    ASSERT_NE(stop, 0u);
    Click(stop);
    EXPECT_EQ(TextUpTo(U'.'), U".") << "more arrived than was clicked";
    EXPECT_LE(counter.Changes(), 1) << "more than the layout's change";
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, KeysTypedWithNoPauseArriveTranslatedAndInOrder) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    // the physical keys, all sent before the first is translated
    constexpr int kRounds = 200;
    std::string keys;
    std::u32string expected;
    for (int round = 0; round < kRounds; ++round) {
        keys += "ab cd 12\n";
        expected += U"фи св 12\r";
    }
    TypeKeys(keys);
    const std::u32string typed = TextOfLength(expected.size());
    EXPECT_TRUE(typed == expected) << Difference(typed, expected);
    TapKey(XK_period);
    XSync(m_display, False);
    EXPECT_EQ(TextUpTo(U'ю'), U"ю") << "more arrived than was typed";
    EXPECT_LE(counter.Changes(), 1) << "more than the layout's change";
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, EachLayoutShownChangesTheKeyboardMapOnce) {
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    ASSERT_NO_FATAL_FAILURE(StartProgram()); // the session's layout
    const std::pair<unsigned, std::u16string> shown[] = {
        {kRussian, u"жэю"}, {kFrench, u"éàç"}, {0x408, u"αβγ"}, {kGerman, u"äöü"}};
    int layouts = 1;
    for (const auto& [layout, characters] : shown) {
        ASSERT_NO_FATAL_FAILURE(ChooseLayout(layout));
        ++layouts;
        std::u32string clicked;
        for (char16_t c : characters) {
            const UINT id = kvxtest::KeyboardKeyOf(layout, c);
            ASSERT_NE(id, 0u) << std::hex << layout << " " << unsigned(c);
            ASSERT_NO_FATAL_FAILURE(Click(id));
            clicked += c;
        }
        EXPECT_EQ(TextOfLength(clicked.size()), clicked);
    }
    EXPECT_LE(counter.Changes(), layouts);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, EachClosedWindowGivesTheFocusBack) {
    const UINT shortI = kvxtest::KeyboardKeyOf(kRussian, u'й');
    const UINT one = kvxtest::KeyboardKeyOf(kRussian, u'1');
    ASSERT_NE(shortI, 0u);
    ASSERT_NE(one, 0u);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kRussian));
    // the options window and the About box, from the context menu: Escape
    // closes the About box; the options window, which keeps Enter and Escape
    // for its pages, is closed by its close box
    // the items: 101 keys, 102 keys, (106 keys, disabled), Options, About
    for (const char* item : {"Options", "About"}) {
        const bool about = item[0] == 'A';
        ASSERT_NO_FATAL_FAILURE(OpenFromMenu(about ? 4 : 3)) << item;
        if (about) {
            TapKey(XK_Escape);
        } else {
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(m_display, &focused, &revert);
            ASSERT_NE(focused, m_target);
            SendCloseBox(focused);
        }
        XFlush(m_display);
        ASSERT_TRUE(WaitForTargetFocus(true)) << item;
        Click(shortI);
        EXPECT_EQ(TextUpTo(U'й'), U"й") << item;
    }
    ASSERT_NO_FATAL_FAILURE(CloseProgram());

    // the message that the map has no room for the layout: four layouts of
    // the user's; the physical keys type as before, untranslated
    ASSERT_NO_FATAL_FAILURE(SetLayouts(m_display, "us,de,fr,gb"));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForTargetFocus(false)) << "no message";
    TapKey(XK_Escape);
    XFlush(m_display);
    ASSERT_TRUE(WaitForTargetFocus(true));
    TypeKeys("q");
    EXPECT_EQ(TextUpTo(U'q'), U"q");
    // the keys that the map has still type
    Click(one);
    EXPECT_EQ(TextUpTo(U'1'), U"1");
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(KeyboardX11, ASecondKeyboardTranslatesOnceTheFirstHasClosed) {
    CBasicRegistry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER).SetDWORD(L"Settings", L"KeyBoardCtrlID", kRussian);
    const Atom hook = XInternAtom(m_display, "_FENMARL_HOOK", False);
    int fixesEvent = 0, fixesError = 0;
    ASSERT_TRUE(XFixesQueryExtension(m_display, &fixesEvent, &fixesError));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Window second = 0;
    ASSERT_NO_FATAL_FAILURE(Launch(m_secondPid, second));
    TypeKeys("q");
    EXPECT_EQ(TextUpTo(U'й'), U"й");
    // the first one closes; the second takes the keys
    XFixesSelectSelectionInput(m_display, DefaultRootWindow(m_display), hook, XFixesSetSelectionOwnerNotifyMask);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    for (;;) {
        XSync(m_display, False);
        if (XGetSelectionOwner(m_display, hook) != None) break;
        XEvent event;
        pollfd watch{ConnectionNumber(m_display), POLLIN, 0};
        while (!XCheckTypedEvent(m_display, fixesEvent + XFixesSelectionNotify, &event))
            ASSERT_GT(poll(&watch, 1, 60000), 0) << "the second keyboard did not take the keys";
    }
    // it takes them first and loads its layout after: a key typed between
    // would type the user's own letter
    ASSERT_TRUE(WaitForLayout(kRussian)) << "the second keyboard's layout did not reach the keyboard map";
    TypeKeys("asdf");
    EXPECT_EQ(TextUpTo(U'а'), U"фыва");
    ASSERT_NO_FATAL_FAILURE(Close(m_secondPid, second));
}

constexpr unsigned kArmenianEastern = 0x42B, kArmenianWestern = 0x1042B;

// The places of a layout's keys whose plain and shifted characters differ
// (its letters), with both characters.
struct LetterKey {
    UINT id;
    char32_t plain, shifted;
};
std::vector<LetterKey> LetterKeys(unsigned layout) {
    std::vector<LetterKey> keys;
    const st_KBImpl data = LayoutData(layout);
    for (int k = 0; k < data.keyCount; ++k) {
        const WORD plain = data.keys[k].chars[0], shifted = data.keys[k].chars[2];
        if (!plain || !shifted || plain == shifted || plain >= KB_CHARS_4 || (data.keys[k].deadColumns & 5u)) continue;
        if (const UINT id = kvxtest::KeyboardKeyOf(layout, plain)) keys.push_back({id, plain, shifted});
    }
    return keys;
}

// A thousand clicks with no pause on the Armenian letters, the on-screen
// Shift clicked between them, under a window manager, into a GTK program:
// every character in its place, and the keyboard map never changed (at most
// once a change of the Shift state would be allowed).
TEST_F(KeyboardX11, AThousandClicksWithShiftUnderAWindowManagerArriveInAGtkProgram) {
    Desktop desktop;
    ASSERT_TRUE(desktop.StartManager(m_display)) << "openbox did not start";
    m_managed = true;
    ASSERT_TRUE(desktop.StartTarget()) << "the GTK program did not take the focus";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kArmenianEastern));
    const auto keys = LetterKeys(kArmenianEastern);
    ASSERT_GE(keys.size(), 30u);
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    const long managerBefore = desktop.ManagerTime();
    std::mt19937 random(69);
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    std::uniform_int_distribution<int> shiftNow(0, 6);
    std::u32string expected;
    bool shift = false;
    int shiftChanges = 0;
    for (int clicks = 0; clicks < 1000; ++clicks) {
        if (shiftNow(random) == 0) {
            ASSERT_NO_FATAL_FAILURE(Click(IDC_KEY_LSHIFT));
            shift = !shift;
            ++shiftChanges;
            continue;
        }
        const LetterKey& key = keys[pick(random)];
        ASSERT_NO_FATAL_FAILURE(Click(key.id));
        expected += shift ? key.shifted : key.plain;
    }
    const std::u32string typed = desktop.Text(expected.size());
    EXPECT_TRUE(typed == expected) << Difference(typed, expected);
    EXPECT_LE(counter.Changes(), shiftChanges);
    std::printf(
        "%zu characters, %d changes of Shift, %d changes of the keyboard map, %ld ms of the window manager's "
        "processor time\n",
        expected.size(), shiftChanges, counter.Changes(), desktop.ManagerTime() - managerBefore);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The layout switched with the mouse wheel over the layout list, and at once
// a key clicked: the click types in the new layout, twenty times over.
TEST_F(KeyboardX11, TheFirstClickAfterTheWheelSwitchedTheLayoutTypesInIt) {
    Desktop desktop;
    ASSERT_TRUE(desktop.StartManager(m_display)) << "openbox did not start";
    m_managed = true;
    ASSERT_TRUE(desktop.StartTarget()) << "the GTK program did not take the focus";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ChooseLayout(kArmenianEastern));
    // the two layouts lie next to each other in the list
    const auto layouts = CKeyboardDlg::SortedLayouts();
    const auto eastern =
        std::find_if(layouts.begin(), layouts.end(), [](const auto& l) { return l.first == kArmenianEastern; });
    ASSERT_TRUE(eastern != layouts.end() && eastern + 1 != layouts.end() && (eastern + 1)->first == kArmenianWestern);
    // a key that types differently in the two
    const st_KBImpl east = LayoutData(kArmenianEastern), west = LayoutData(kArmenianWestern);
    UINT id = 0;
    char32_t inEast = 0, inWest = 0;
    for (int k = 0; k < east.keyCount && !id; ++k)
        for (int w = 0; w < west.keyCount && !id; ++w)
            if (east.keys[k].scanCode == west.keys[w].scanCode && east.keys[k].chars[0] && west.keys[w].chars[0] &&
                east.keys[k].chars[0] != west.keys[w].chars[0] && east.keys[k].chars[0] < KB_CHARS_4 &&
                west.keys[w].chars[0] < KB_CHARS_4 && !(east.keys[k].deadColumns & 1u) &&
                !(west.keys[w].deadColumns & 1u)) {
                id = kvxtest::KeyboardKeyOf(kArmenianEastern, east.keys[k].chars[0]);
                inEast = east.keys[k].chars[0];
                inWest = west.keys[w].chars[0];
            }
    ASSERT_NE(id, 0u);
    std::u32string expected;
    for (int round = 0; round < 20; ++round) {
        const bool toWest = round % 2 == 0;
        ASSERT_NO_FATAL_FAILURE(PointAt(IDC_LAYOUT_COMBO));
        const unsigned button = toWest ? 5 : 4;
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        ASSERT_NO_FATAL_FAILURE(Click(id));
        expected += toWest ? inWest : inEast;
    }
    const std::u32string typed = desktop.Text(expected.size());
    EXPECT_TRUE(typed == expected) << Difference(typed, expected);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
}
