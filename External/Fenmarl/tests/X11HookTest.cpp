// The hook and the injection against an Xvfb of the test's own: a window of
// the test takes the focus and reads what arrives, as any program would.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Fenmarl/Fenmarl.h"
#include "testing/ChildProcesses.h"
#include "testing/TempFolder.h"
#include "testing/X11KeyMap.h"
#include "testing/XvfbServer.h"

namespace {

struct Typed {
    bool arrived;
    char32_t character;
    unsigned int state;
};

class FenmarlX11 : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        XEvent event;
        do XWindowEvent(display_, window_, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        kvxtest::FollowKeyMap(display_);
    }

    void TearDown() override
    {
        UninstallHook();
        if (display_) XCloseDisplay(display_);
    }

    // A key of the user's, through the server before anything else happens.
    void Key(unsigned int keycode, bool down)
    {
        XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    void Tap(unsigned int keycode)
    {
        Key(keycode, true);
        Key(keycode, false);
    }
    void SetLayouts(const char* layouts) { ASSERT_TRUE(kvxtest::SetLayouts(display_, layouts)) << layouts; }

    // Waits for the next key press at the window, running the hook's
    // events meanwhile; not arrived when none comes. The bound is generous: a
    // real X server is involved, and only a lost key meets it.
    Typed NextPress()
    {
        for (;;) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
                if (event.type != KeyPress) continue;
                return {true, xkb_keysym_to_utf32(uint32_t(kvxtest::KeysymRead(event.xkey))), event.xkey.state};
            }
            if (!WaitAndDispatch()) return {false, 0, 0};
        }
    }

    // The characters typed at the window up to and including `last`.
    std::u32string TextUpTo(char32_t last)
    {
        std::u32string text;
        for (;;) {
            const Typed typed = NextPress();
            if (!typed.arrived) return text + U"<nothing more>";
            if (typed.character) text += typed.character;
            if (typed.character == last) return text;
        }
    }

    // The next `length` characters typed at the window.
    std::u32string TextOfLength(size_t length)
    {
        std::u32string text;
        while (text.size() < length) {
            const Typed typed = NextPress();
            if (!typed.arrived)
                return text + U"<nothing more>";
            if (typed.character)
                text += typed.character;
        }
        return text;
    }

    // Waits for the window's connection or the hook's descriptor.
    bool WaitAndDispatch()
    {
        pollfd watch[2] = {{ConnectionNumber(display_), POLLIN, 0}, {GetHookDescriptor(), POLLIN, 0}};
        const int count = watch[1].fd >= 0 ? 2 : 1;
        if (poll(watch, nfds_t(count), 20000) <= 0) return false;
        if (count == 2 && (watch[1].revents & POLLIN)) DispatchHookEvents();
        return true;
    }

    static void Type(const std::u16string& units)
    {
        for (char16_t unit : units) {
            const st_KBInput records[2] = {{0, WORD(unit), KEYEVENTF_UNICODE, 0, 0},
                                           {0, WORD(unit), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, 0, 0}};
            ProcessKeyboardEvent(0);
            EXPECT_EQ(SendKeyboardInput(2, records), 2u);
            ProcessKeyboardEvent(1);
        }
    }

    static void SendKey(WORD vk, bool down)
    {
        const st_KBInput record{vk, 0, down ? 0u : KEYEVENTF_KEYUP, 0, 0};
        ProcessKeyboardEvent(0);
        EXPECT_EQ(SendKeyboardInput(1, &record), 1u);
        ProcessKeyboardEvent(1);
    }

    int KeysHeld()
    {
        XSync(display_, False);
        char keys[32];
        XQueryKeymap(display_, keys);
        int held = 0;
        for (char byte : keys)
            for (int bit = 0; bit < 8; ++bit) held += (byte >> bit) & 1;
        return held;
    }

    kvxtest::XvfbServer server_;
    Display* display_ = nullptr;
    Window window_ = 0;
};

// The program's side of the hook: it records what the hook reports and
// types nothing itself.
class CRecordingKeyboard : public CAbstractKeyboard {
public:
    int TranslateKey(int) override { return 0; }
    void OnKeyDown(int scanCode, int virtualKey, int) override { downs.emplace_back(scanCode, virtualKey); }
    void OnKeyUp(int scanCode, int virtualKey, int) override { ups.emplace_back(scanCode, virtualKey); }
    std::vector<std::pair<int, int>> downs, ups;
};

TEST_F(FenmarlX11, ThePhysicalKeysTypeInTheLayoutShownWhileTheProgramSleeps)
{
    ASSERT_EQ(PrepareKeyboard(0x419) & KB_PREPARED_TRANSLATED, KB_PREPARED_TRANSLATED);
    CRecordingKeyboard keyboard;
    InstallHook(nullptr, &keyboard);
    ASSERT_GE(GetHookDescriptor(), 0);
    // the program never reads its hook here, as a stopped program would
    // not: the keys arrive all the same, translated, with Shift and Caps Lock
    Tap(38);
    Key(50, true);
    Tap(24);
    Key(50, false);
    Tap(66);
    Tap(39);
    Tap(66);
    Tap(20);
    std::u32string typed;
    while (typed.size() < 4) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress)
            if (const char32_t c = xkb_keysym_to_utf32(uint32_t(kvxtest::KeysymRead(event.xkey))))
                typed += c;
    }
    EXPECT_EQ(typed, U"фЙЫ-");
    EXPECT_TRUE(keyboard.downs.empty());
    // when it reads the hook again it learns of each key, in order
    while (keyboard.ups.size() < 7)
        ASSERT_TRUE(WaitAndDispatch()) << "keys not reported";
    EXPECT_EQ(keyboard.downs, (std::vector<std::pair<int, int>>{
                                  {30, 'A'}, {42, 160}, {16, 'Q'}, {58, 20}, {31, 'S'}, {58, 20}, {12, 0xBD}}));
    // our own typing is not reported as the user's
    Type(u"ж");
    EXPECT_EQ(TextUpTo(U'ж'), U"ж");
    EXPECT_EQ(keyboard.downs.size(), 7u);
    // after UninstallHook the keys type as the user's layout has them
    UninstallHook();
    EXPECT_EQ(GetHookDescriptor(), -1);
    Tap(24);
    EXPECT_EQ(TextUpTo(U'q'), U"q");
}

TEST_F(FenmarlX11, CtrlAndAltKeepTheKeysOwnCharactersForShortcuts)
{
    // another client holds Super+Q, as a window manager holds its shortcuts
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabKey(other, 24, Mod4Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    PrepareKeyboard(0x419);
    const std::pair<unsigned int, unsigned int> held[] = {{37, ControlMask}, {64, Mod1Mask}};
    for (const auto& [modifier, mask] : held) {
        Key(modifier, true);
        Tap(25);
        Key(modifier, false);
        Typed typed;
        do
            typed = NextPress();
        while (typed.arrived && typed.character == 0); // the modifier itself
        EXPECT_EQ(typed.character, U'w') << modifier;
        EXPECT_TRUE(typed.state & mask) << modifier;
    }
    // the on-screen Ctrl combination: the key's own letter with Ctrl, and no
    // key left held
    SendKey(162, true);
    SendKey('A', true);
    SendKey(162, false);
    Typed typed;
    do typed = NextPress();
    while (typed.arrived && typed.character == 0);
    EXPECT_EQ(typed.character, U'a');
    EXPECT_TRUE(typed.state & ControlMask);
    EXPECT_EQ(KeysHeld(), 0);
    // a fixed key sends its press only; it is released all the same
    SendKey(13, true);
    typed = NextPress();
    EXPECT_EQ(typed.character, U'\r');
    EXPECT_EQ(KeysHeld(), 0);
    XCloseDisplay(other);
}

TEST_F(FenmarlX11, ClicksTypeEveryCharacterOfTheLayoutWithoutChangingTheMap)
{
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    PrepareKeyboard(0x419);
    EXPECT_EQ(counter.Changes(), 1);
    std::u16string letters = u"ёЁ№";
    for (char16_t c = 0x410; c <= 0x44F; ++c)
        letters += c;
    Type(letters + u".");
    EXPECT_EQ(TextUpTo(U'.'), std::u32string(letters.begin(), letters.end()) + U".");
    // neither Caps Lock nor a held Shift changes them
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
    XSync(display_, False);
    Type(u"фЖяЁ");
    EXPECT_EQ(TextUpTo(U'Ё'), U"фЖяЁ");
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    XSync(display_, False);
    Key(50, true);
    Type(u"фЖяЁ");
    EXPECT_EQ(TextUpTo(U'Ё'), U"фЖяЁ");
    Key(50, false);
    // one unit at a time: a lone high surrogate types nothing, nor a lone
    // low one (its release record counts), nor a character the map has
    // nowhere
    Type(u"\xD800.");
    EXPECT_EQ(TextUpTo(U'.'), U".");
    const st_KBInput lone[2] = {{0, 0xDC00, KEYEVENTF_UNICODE, 0, 0},
                                {0, 0xDC00, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, 0, 0}};
    EXPECT_EQ(SendKeyboardInput(2, lone), 1u);
    const st_KBInput han[2] = {{0, 0x4E2D, KEYEVENTF_UNICODE, 0, 0},
                               {0, 0x4E2D, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, 0, 0}};
    EXPECT_EQ(SendKeyboardInput(2, han), 1u);
    Type(u"!");
    EXPECT_EQ(TextUpTo(U'!'), U"!");
    EXPECT_EQ(KeysHeld(), 0);
    EXPECT_EQ(counter.Changes(), 0);
}

TEST_F(FenmarlX11, TheOnScreenStateLocksAltGrAndCapsLockAndReadiesTheDeadKey)
{
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    PrepareKeyboard(0x407);
    EXPECT_EQ(counter.Changes(), 1);
    // AltGr set on the screen: the physical Q types the German AltGr's @;
    // so does Q with the right Alt held, AltGr in the layout's group where
    // the user's layout has it as Alt
    SetKeyboardState(KB_STATE_ALTGR, 0);
    Tap(24);
    SetKeyboardState(0, 0);
    Key(108, true);
    Tap(24);
    Key(108, false);
    Tap(24);
    EXPECT_EQ(TextUpTo(U'q'), U"@@q");
    SetKeyboardState(KB_STATE_CAPSLOCK, 0);
    Tap(38);
    SetKeyboardState(0, 0);
    Tap(38);
    EXPECT_EQ(TextUpTo(U'a'), U"Aa");
    EXPECT_EQ(counter.Changes(), 0) << "locks change no map";

    // French: a dead key waiting makes its compositions ready, once
    PrepareKeyboard(0x40C);
    EXPECT_EQ(counter.Changes(), 1);
    SetKeyboardState(0, u'^');
    EXPECT_EQ(counter.Changes(), 1);
    Type(u"êÊ");
    EXPECT_EQ(TextUpTo(U'Ê'), U"êÊ");
    SetKeyboardState(0, 0);
    SetKeyboardState(0, u'^');
    EXPECT_EQ(counter.Changes(), 0) << "the same dead key again";
    SetKeyboardState(0, u'\u00A8');
    Type(u"ë");
    EXPECT_EQ(TextUpTo(U'ë'), U"ë");
    EXPECT_EQ(counter.Changes(), 1);
    // the physical dead key types the dead key itself, for the window's
    // input method
    XEvent event;
    Tap(34);
    do
        XNextEvent(display_, &event);
    while (event.type != KeyPress);
    EXPECT_EQ(kvxtest::KeysymRead(event.xkey), KeySym(XK_dead_circumflex));
}

// An instance in a process of its own that shows the layout, turns the
// on-screen state on and is killed (or its keeper first, with
// `keeperFirst`): nothing of the library's is undone by the process itself.
void ShowAndDie(unsigned int layout, unsigned int state = KB_STATE_ALTGR, bool keeperFirst = false)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        PrepareKeyboard(layout);
        SetKeyboardState(0, 0);
        SetKeyboardState(state, 0);
        const char result = PrepareKeyboard(layout) & KB_PREPARED_TRANSLATED ? 'y' : 'n';
        [[maybe_unused]] auto written = write(ready[1], &result, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char result = 0;
    EXPECT_EQ(read(ready[0], &result, 1), 1);
    close(ready[0]);
    EXPECT_EQ(result, 'y');
    // its window, which the server destroys when the process is gone
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "_FENMARL_HOOK", False));
    XSelectInput(display, owner, StructureNotifyMask);
    XSync(display, False);
    if (keeperFirst) {
        // its keeper is its child, of a process group of its own
        const std::vector<pid_t> keepers = kvxtest::ChildProcesses(child);
        EXPECT_EQ(keepers.size(), 1u);
        for (pid_t keeper : keepers)
            kill(keeper, SIGKILL);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XEvent event;
    do
        XWindowEvent(display, owner, StructureNotifyMask, &event);
    while (event.type != DestroyNotify);
    XCloseDisplay(display);
}

TEST_F(FenmarlX11, TheUsersMapComesBackAsItWasAfterCloseAndAfterAKill)
{
    // two layouts of the user's, the second in use
    ASSERT_NO_FATAL_FAILURE(SetLayouts("us,de"));
    XkbLockGroup(display_, XkbUseCoreKbd, 1);
    const std::string before = kvxtest::KeyboardDescription(display_);
    const int types = kvxtest::KeyTypeCount(display_);
    // ours is the third group; the user's two type as before
    PrepareKeyboard(0x419);
    SetKeyboardState(KB_STATE_ALTGR, 0);
    SetKeyboardState(0, 0);
    Tap(52);
    EXPECT_EQ(TextUpTo(U'я'), U"я");
    XkbLockGroup(display_, XkbUseCoreKbd, 1);
    Tap(52);
    EXPECT_EQ(TextUpTo(U'y'), U"y") << "the German Y is on the Z key";
    // the layout shown again: the keys type it again
    PrepareKeyboard(0x419);
    Tap(52);
    EXPECT_EQ(TextUpTo(U'я'), U"я");
    UninstallHook();
    const std::string after = kvxtest::KeyboardDescription(display_, types);
    EXPECT_TRUE(after == before) << kvxtest::FirstDifference(before, after);

    // killed with AltGr and Caps Lock locked on the screen: its keeper puts
    // the map, the user's group and locks back at once, with no new start
    ShowAndDie(0x419, KB_STATE_ALTGR | KB_STATE_CAPSLOCK);
    EXPECT_TRUE(kvxtest::WaitForKeyboardDescription(before, types))
        << kvxtest::FirstDifference(before, kvxtest::KeyboardDescription(display_, types));
    XkbLockGroup(display_, XkbUseCoreKbd, 1);
    Tap(52);
    EXPECT_EQ(TextUpTo(U'y'), U"y") << "the user's German group";
    // its keeper killed first, then the instance: a later start puts it back
    ShowAndDie(0x419, KB_STATE_ALTGR, true);
    EXPECT_FALSE(kvxtest::KeyboardDescription(display_, types) == before);
    PrepareKeyboard(0x408);
    Tap(38);
    EXPECT_EQ(TextUpTo(U'α'), U"α");
    UninstallHook();
    const std::string afterKill = kvxtest::KeyboardDescription(display_, types);
    EXPECT_TRUE(afterKill == before) << kvxtest::FirstDifference(before, afterKill);
    // our key type stays (the server lets no type go), and is taken again
    PrepareKeyboard(0x419);
    UninstallHook();
    EXPECT_EQ(kvxtest::KeyTypeCount(display_), types + 1);
}

// Caps Lock and NumLock as the user set them: a first on-screen state that
// the program sends before it has read the keyboard's changes neither, the
// user's own Caps Lock key turns the user's, and what the screen turned is
// turned back when the instance ends, closed or killed.
TEST_F(FenmarlX11, TheUsersLocksStayAsTheUserSetThem)
{
    const unsigned int numLock = XkbKeysymToModifiers(display_, XK_Num_Lock);
    ASSERT_NE(numLock, 0u);
    const auto locked = [this] {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return unsigned(state.locked_mods);
    };
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask | numLock, LockMask | numLock);
    XSync(display_, False);
    PrepareKeyboard(0x419);
    SetKeyboardState(0, 0);
    EXPECT_EQ(locked(), LockMask | numLock) << "the start keeps them";
    SetKeyboardState(KB_STATE_CAPSLOCK, 0);
    Tap(38);
    // off on the screen; closed, the user's is on again
    SetKeyboardState(0, 0);
    Tap(38);
    EXPECT_EQ(TextUpTo(U'ф'), U"Фф");
    UninstallHook();
    EXPECT_EQ(locked(), LockMask | numLock);
    // the user's off, on on the screen, closed: off
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    XSync(display_, False);
    PrepareKeyboard(0x419);
    SetKeyboardState(0, 0);
    SetKeyboardState(KB_STATE_CAPSLOCK, 0);
    Tap(38);
    EXPECT_EQ(TextUpTo(U'Ф'), U"Ф");
    UninstallHook();
    EXPECT_EQ(locked(), numLock);
    // killed with Caps Lock on on the screen: off again
    const std::string before = kvxtest::KeyboardDescription(display_);
    ShowAndDie(0x419, KB_STATE_CAPSLOCK);
    EXPECT_TRUE(kvxtest::WaitForKeyboardDescription(before, kvxtest::KeyTypeCount(display_)))
        << kvxtest::FirstDifference(before, kvxtest::KeyboardDescription(display_));
    EXPECT_EQ(locked(), numLock);
}

// The user's own key for the next layout (Alt+Shift here) while a layout
// is shown: from the layout shown on to the user's first layout, then the
// user's second, then back to the layout shown.
TEST_F(FenmarlX11, TheUsersOwnSwitchKeyReachesTheUsersLayouts)
{
    ASSERT_NO_FATAL_FAILURE(SetLayouts("us,de -option grp:alt_shift_toggle"));
    CRecordingKeyboard keyboard;
    ASSERT_EQ(PrepareKeyboard(0x419) & KB_PREPARED_TRANSLATED, KB_PREPARED_TRANSLATED);
    InstallHook(nullptr, &keyboard);
    const auto lockedGroup = [this] {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return int(state.locked_group);
    };
    XkbStateRec shown{};
    XkbGetState(display_, XkbUseCoreKbd, &shown);
    // presses the switch key and waits until the lock rests on `wanted`
    const auto next = [&](int wanted) {
        Key(64, true);
        Tap(50);
        Key(64, false);
        for (;;) {
            if (lockedGroup() == wanted)
                return true;
            if (!WaitAndDispatch())
                return lockedGroup() == wanted;
        }
    };
    Tap(38);
    EXPECT_TRUE(next(0));
    Tap(52);
    EXPECT_TRUE(next(1));
    Tap(52);
    EXPECT_TRUE(next(shown.locked_group));
    Tap(38);
    EXPECT_EQ(TextOfLength(4), U"фzyф");
}

// A second instance waits while the first holds the group, and takes it
// over when the first is killed; the first's keeper, which comes to put
// the map back at the same moment, leaves the second's layout alone.
TEST_F(FenmarlX11, ASecondInstanceTakesOverFromAKilledOneAndItsKeeperLeavesIt)
{
    const int types = kvxtest::KeyTypeCount(display_);
    const std::string before = kvxtest::KeyboardDescription(display_);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    if (first == 0) {
        const char result = PrepareKeyboard(0x408) & KB_PREPARED_TRANSLATED ? 'y' : 'n';
        [[maybe_unused]] auto written = write(ready[1], &result, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    // the first ends with the test, whatever fails
    struct Ender {
        pid_t pid;
        void End()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        ~Ender() { End(); }
    } ender{first};
    char result = 0;
    EXPECT_EQ(read(ready[0], &result, 1), 1);
    close(ready[0]);
    ASSERT_EQ(result, 'y');
    const std::vector<pid_t> keepers = kvxtest::ChildProcesses(first);
    ASSERT_EQ(keepers.size(), 1u);
    const Atom hook = XInternAtom(display_, "_FENMARL_HOOK", False);
    const Window firstOwner = XGetSelectionOwner(display_, hook);
    CRecordingKeyboard keyboard;
    EXPECT_EQ(PrepareKeyboard(0x419), KB_PREPARED_WAITING);
    InstallHook(nullptr, &keyboard);
    ender.End();
    // the second takes over when it reads the first's end
    for (;;) {
        const Window owner = XGetSelectionOwner(display_, hook);
        if (owner != None && owner != firstOwner)
            break;
        ASSERT_TRUE(WaitAndDispatch()) << "the second did not take over";
    }
    // the first's keeper has ended (it is no child of ours: it stays a
    // zombie until the system reaps it); the second's layout is still there
    const auto ended = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        return !std::getline(stat, line) || line.find(") Z") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended(keepers[0]) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(keepers[0])) << "the first's keeper did not end";
    Tap(38);
    EXPECT_EQ(TextUpTo(U'ф'), U"ф");
    UninstallHook();
    const std::string after = kvxtest::KeyboardDescription(display_, types);
    EXPECT_TRUE(after == before) << kvxtest::FirstDifference(before, after);
}

// A window that reads its keys late (busy, or stopped while they arrive)
// looks each one up in the map as it is when it reads it, in the group the
// key event names: a key typed or clicked before the layout was switched
// keeps the character of the layout it was typed in.
TEST_F(FenmarlX11, KeysReadAfterALayoutSwitchKeepTheirCharacters)
{
    struct Shown {
        unsigned int layout;
        std::u16string clicked;
        std::u32string typed; // the physical A key, then the click
    };
    const Shown russian{0x419, u"ж", U"фж"}, greek{0x408, u"β", U"αβ"};
    for (const char* layouts : {"us", "us,de"}) {
        SCOPED_TRACE(layouts);
        ASSERT_NO_FATAL_FAILURE(SetLayouts(layouts));
        const std::string before = kvxtest::KeyboardDescription(display_);
        const int types = kvxtest::KeyTypeCount(display_);
        std::u32string expected;
        // nothing is read until the last switch
        for (const Shown& shown : {russian, greek, russian, greek, russian}) {
            ASSERT_EQ(PrepareKeyboard(shown.layout) & KB_PREPARED_TRANSLATED, KB_PREPARED_TRANSLATED);
            Tap(38);
            Type(shown.clicked);
            expected += shown.typed;
        }
        const std::u32string typed = TextOfLength(expected.size());
        EXPECT_TRUE(typed == expected)
            << "the first difference at character "
            << std::mismatch(typed.begin(), typed.end(), expected.begin(), expected.end()).first - typed.begin();
        UninstallHook();
        const std::string after = kvxtest::KeyboardDescription(display_, types);
        EXPECT_TRUE(after == before) << kvxtest::FirstDifference(before, after);
        // killed after two switches, with the first group of ours locked
        // again: a later start puts the map and the user's group back
        const pid_t child = fork();
        if (child == 0) {
            PrepareKeyboard(greek.layout);
            PrepareKeyboard(russian.layout);
            _exit(PrepareKeyboard(greek.layout) & KB_PREPARED_TRANSLATED ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        PrepareKeyboard(russian.layout);
        UninstallHook();
        const std::string afterKill = kvxtest::KeyboardDescription(display_, types);
        EXPECT_TRUE(afterKill == before) << kvxtest::FirstDifference(before, afterKill);
    }
}

// A terminal of the plain X library, as a user has one open: what it types
// goes to a file (raw, with Alt as Escape), read as it arrives.
class Terminal {
public:
    Terminal()
    {
        const std::string command = "echo $WINDOWID > " + folder_.Sub("window") + "; stty raw -echo; exec cat > " +
                                    folder_.Sub("typed");
        pid_ = fork();
        if (pid_ == 0) {
            setenv("LC_ALL", "C.UTF-8", 1);
            execlp("xterm", "xterm", "-u8", "-xrm", "XTerm*metaSendsEscape: true", "-e", "sh", "-c", command.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int tries = 0; tries < 2000 && !window_; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            window_ = std::strtoul(kvxtest::TempFolder::ReadFile(folder_.Sub("window")).c_str(), nullptr, 10);
        }
    }
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    Window Id() const { return window_; }
    // What it typed since the last call, once it is `bytes` long (or what
    // there is after a bound that only a lost key meets).
    std::string Typed(size_t bytes)
    {
        std::string typed;
        for (int tries = 0; tries < 2000; ++tries) {
            typed = kvxtest::TempFolder::ReadFile(folder_.Sub("typed")).substr(read_);
            if (typed.size() >= bytes) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        read_ += typed.size();
        return typed;
    }

private:
    kvxtest::TempFolder folder_;
    pid_t pid_ = -1;
    Window window_ = 0;
    size_t read_ = 0;
};

// Programs of the plain X library that typed before the layout was shown
// (a terminal and the test's own window) read the map's key types only
// then: they type the layout shown as new ones do, with Shift, AltGr and
// Alt, by the physical keys and by clicks.
TEST_F(FenmarlX11, ProgramsThatTypedBeforeTypeTheLayoutShownAsNewOnesDo)
{
    // the lowest key code, which the server's notice to read the whole map
    // passes over, has a key of the user's
    KeySym f20 = XK_F20;
    XChangeKeyboardMapping(display_, 8, 1, &f20, 1);
    const std::string before = kvxtest::KeyboardDescription(display_);
    const int types = kvxtest::KeyTypeCount(display_);
    Terminal terminal;
    ASSERT_NE(terminal.Id(), 0u) << "xterm did not start";
    const auto focus = [this](Window window) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    };
    const auto chord = [this](unsigned int modifier, unsigned int keycode) {
        Key(modifier, true);
        Tap(keycode);
        Key(modifier, false);
    };
    // both type before anything is shown
    focus(terminal.Id());
    Tap(38);
    EXPECT_EQ(terminal.Typed(1), "a");
    focus(window_);
    Tap(38);
    EXPECT_EQ(TextUpTo(U'a'), U"a");

    struct Case {
        unsigned int layout;
        std::function<void()> physical;
        std::u16string clicked;
        std::string terminalTyped;
        std::u32string windowTyped;
    };
    const Case cases[] = {
        // a, Shift+B, Ctrl+C, Alt+F, X; then clicks
        {0x419, [&] { Tap(38); chord(50, 56); chord(37, 54); chord(64, 41); Tap(53); }, u"фИ",
         "фИ\x03\x1b" "fчфИ", U"фИcfчфИ"},
        // AltGr (the right Alt) with Q and E
        {0x407, [&] { chord(108, 24); chord(108, 26); Tap(52); }, u"@€", "@€y@€", U"@€y@€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(PrepareKeyboard(c.layout) & KB_PREPARED_TRANSLATED, KB_PREPARED_TRANSLATED);
        focus(terminal.Id());
        c.physical();
        Type(c.clicked);
        EXPECT_EQ(terminal.Typed(c.terminalTyped.size()), c.terminalTyped);
        focus(window_);
        c.physical();
        Type(c.clicked);
        EXPECT_TRUE(TextOfLength(c.windowTyped.size()) == c.windowTyped);
    }
    UninstallHook();
    const std::string after = kvxtest::KeyboardDescription(display_, types);
    EXPECT_TRUE(after == before) << kvxtest::FirstDifference(before, after);
}

TEST_F(FenmarlX11, WithFourLayoutsOfTheUsersThePhysicalKeysTypeAsBefore)
{
    ASSERT_NO_FATAL_FAILURE(SetLayouts("us,de,fr,gb"));
    const std::string before = kvxtest::KeyboardDescription(display_);
    kvxtest::MapChangeCounter counter;
    ASSERT_TRUE(counter.Ready());
    EXPECT_EQ(PrepareKeyboard(0x419), 0);
    Tap(38);
    EXPECT_EQ(TextUpTo(U'a'), U"a");
    // a click types what the map has, nothing else
    Type(u"s");
    EXPECT_EQ(TextUpTo(U's'), U"s");
    const st_KBInput shortI[2] = {{0, WORD(u'й'), KEYEVENTF_UNICODE, 0, 0},
                                  {0, WORD(u'й'), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, 0, 0}};
    EXPECT_EQ(SendKeyboardInput(2, shortI), 1u);
    UninstallHook();
    EXPECT_EQ(counter.Changes(), 0);
    EXPECT_TRUE(kvxtest::KeyboardDescription(display_) == before);
}

TEST_F(FenmarlX11, KeysTypedWithNoPauseArriveInOrder)
{
    CRecordingKeyboard keyboard;
    PrepareKeyboard(0x419);
    InstallHook(nullptr, &keyboard);
    const unsigned int keys[] = {38, 56, 65, 54, 40, 65, 10, 11, 36}; // a b space c d space 1 2 Return
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round)
        for (unsigned int keycode : keys) {
            XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
            XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
        }
    XFlush(display_);
    std::u32string expected;
    for (int round = 0; round < kRounds; ++round)
        expected += U"фи св 12\r";
    const std::u32string typed = TextOfLength(expected.size());
    EXPECT_TRUE(typed == expected)
        << "the first difference at character "
        << std::mismatch(typed.begin(), typed.end(), expected.begin(), expected.end()).first - typed.begin();
    Type(u"!");
    EXPECT_EQ(TextUpTo(U'!'), U"!") << "more than was typed arrived";
    while (keyboard.downs.size() < kRounds * std::size(keys))
        ASSERT_TRUE(WaitAndDispatch());
    EXPECT_EQ(KeysHeld(), 0);
}

}  // namespace
