#pragma once
// The X server's key map as the tests read it: a key event's keysym as a
// window reads it (the client library's copy of the map, kept up to date by
// the map's notices, with the levels and Caps Lock of the key's type), the
// whole map, to compare it before and after a program ran, and the changes
// of the map that a client sees.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace kvxtest {

// The keysym of a key press as a window reads it.
inline KeySym KeysymRead(const XKeyEvent& key) {
    XKeyEvent copy = key;
    char text[32];
    KeySym keysym = NoSymbol;
    XLookupString(&copy, text, sizeof text, &keysym, nullptr);
    return keysym;
}

// Makes the client library of the display read the keyboard map and follow
// its changes from now on, as a toolkit does when its window opens (the
// library otherwise reads the map at the first key it looks up, and a change
// made before its request to follow changes reaches the server goes unseen).
inline void FollowKeyMap(Display* display) {
    XKeyEvent key{};
    key.type = KeyPress;
    key.display = display;
    key.keycode = 38;
    KeysymRead(key);
    XSync(display, False);
}

// One row of keysyms per key code, without the trailing empty ones.
inline std::vector<std::vector<KeySym>> KeyMapNow(Display* display) {
    int minKey = 0, maxKey = 0, perKey = 0;
    XDisplayKeycodes(display, &minKey, &maxKey);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKey), maxKey - minKey + 1, &perKey);
    std::vector<std::vector<KeySym>> rows;
    for (int keycode = minKey; map && keycode <= maxKey; ++keycode) {
        const KeySym* syms = map + static_cast<size_t>(keycode - minKey) * static_cast<size_t>(perKey);
        std::vector<KeySym> row(syms, syms + perKey);
        while (!row.empty() && row.back() == NoSymbol) row.pop_back();
        rows.push_back(row);
    }
    if (map) XFree(map);
    return rows;
}

// Counts the changes of the keyboard map as a client of the display sees
// them. The server sends several notices for one change (one for each
// keyboard device); a change of the counter's own through the keyboard
// extension, which sends a key's keysyms again as they are, tells how many.
class MapChangeCounter {
public:
    MapChangeCounter() : m_display(XOpenDisplay(nullptr)) {
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!m_display || !XkbQueryExtension(m_display, &opcode, &m_xkbEvent, &error, &major, &minor)) return;
        XkbSelectEvents(m_display, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        Notices();
        // the keysyms of the key of "a" sent again as they are
        if (XkbDescPtr xkb = XkbGetMap(m_display, XkbAllClientInfoMask, XkbUseCoreKbd)) {
            XkbMapChangesRec changes{};
            changes.changed = XkbKeySymsMask;
            changes.first_key_sym = kUnchangedKey;
            changes.num_key_syms = 1;
            XkbChangeMap(m_display, xkb, &changes);
            XkbFreeKeyboard(xkb, 0, True);
        }
        m_perChange = Notices();
    }
    ~MapChangeCounter() {
        if (m_display) XCloseDisplay(m_display);
    }
    MapChangeCounter(const MapChangeCounter&) = delete;
    MapChangeCounter& operator=(const MapChangeCounter&) = delete;

    bool Ready() const { return m_perChange > 0; }
    // The changes since the last call.
    int Changes() { return m_perChange > 0 ? (Notices() + m_perChange - 1) / m_perChange : 0; }

private:
    static constexpr KeyCode kUnchangedKey = 38;

    int Notices() {
        XSync(m_display, False);
        int notices = 0;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_xkbEvent && reinterpret_cast<XkbEvent&>(event).any.xkb_type == XkbMapNotify) ++notices;
        }
        return notices;
    }

    Display* m_display;
    int m_xkbEvent = -1;
    int m_perChange = 0;
};

} // namespace kvxtest
