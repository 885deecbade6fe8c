#pragma once
// The X server's key map as the tests read it: a key event's keysym as a
// window reads it (the client library's copy of the map, kept up to date by
// the map's notices, with the levels and Caps Lock of the key's type), the
// whole map, to compare it before and after a program ran, and the changes
// of the map that a client sees.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// Gives the user the layouts (XKB layout names, comma-separated), as the
// desktop does when they are chosen; false when setxkbmap fails.
inline bool SetLayouts(Display* display, const char* layouts) {
    XSync(display, False);
    const std::string command = std::string("setxkbmap -layout ") + layouts;
    if (std::system(command.c_str()) != 0) return false;
    XSync(display, False);
    FollowKeyMap(display);
    return true;
}

// A separator and a number at the end of a text.
inline void Append(std::string& text, char separator, unsigned long number) {
    text += separator;
    text += std::to_string(number);
}

// The whole keyboard description of the core keyboard as text, one line a
// key (its groups, types, keysyms, actions, modifiers, explicit components
// and behaviour), then the first `types` key types (all for -1), the
// controls that follow from the map and the locks of the state: what a
// program that changes the map and puts it back must leave as it was.
inline std::string KeyboardDescription(Display* display, int types = -1) {
    std::string text;
    char line[128];
    XkbDescPtr xkb = XkbGetMap(display, XkbAllClientInfoMask | XkbAllServerInfoMask, XkbUseCoreKbd);
    if (!xkb) return "no map";
    for (int key = xkb->min_key_code; key <= xkb->max_key_code; ++key) {
        const XkbSymMapRec& map = xkb->map->key_sym_map[key];
        snprintf(line, sizeof line, "%d: info %02x types %d %d %d %d syms", key, map.group_info, map.kt_index[0],
                 map.kt_index[1], map.kt_index[2], map.kt_index[3]);
        text += line;
        for (int i = 0; i < XkbKeyNumSyms(xkb, key); ++i) Append(text, ' ', XkbKeySymsPtr(xkb, key)[i]);
        text += " actions";
        for (int i = 0; XkbKeyHasActions(xkb, key) && i < XkbKeyNumActions(xkb, key); ++i) {
            const XkbAction& action = XkbKeyActionsPtr(xkb, key)[i];
            for (unsigned char byte : action.any.data) Append(text, ' ', byte);
            Append(text, '/', action.type);
        }
        snprintf(line, sizeof line, " mods %02x %04x explicit %02x behavior %d %d\n", xkb->map->modmap[key],
                 xkb->server->vmodmap[key], xkb->server->c_explicit[key], xkb->server->behaviors[key].type,
                 xkb->server->behaviors[key].data);
        text += line;
    }
    const int typeCount = types < 0 ? xkb->map->num_types : std::min(types, int(xkb->map->num_types));
    for (int t = 0; t < typeCount; ++t) {
        const XkbKeyTypeRec& type = xkb->map->types[t];
        snprintf(line, sizeof line, "type %d: mods %02x levels %d entries", t, type.mods.mask, type.num_levels);
        text += line;
        for (int e = 0; e < type.map_count; ++e) {
            Append(text, ' ', type.map[e].mods.mask);
            Append(text, '>', type.map[e].level);
        }
        text += "\n";
    }
    XkbFreeKeyboard(xkb, 0, True);
    if (XkbDescPtr controls = XkbGetKeyboard(display, XkbControlsMask, XkbUseCoreKbd)) {
        if (controls->ctrls) {
            snprintf(line, sizeof line, "groups %d repeat", controls->ctrls->num_groups);
            text += line;
            for (unsigned char byte : controls->ctrls->per_key_repeat) Append(text, ' ', byte);
            text += "\n";
        }
        XkbFreeKeyboard(controls, 0, True);
    }
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    snprintf(line, sizeof line, "locked group %d mods %02x\n", state.locked_group, state.locked_mods);
    return text + line;
}

// The number of key types of the core keyboard's map.
inline int KeyTypeCount(Display* display) {
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask, XkbUseCoreKbd);
    const int types = xkb ? xkb->map->num_types : -1;
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    return types;
}

// The line of the first key where two descriptions part, for a message.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t start = 0;
    while (start < a.size() && start < b.size()) {
        const size_t endA = a.find('\n', start), endB = b.find('\n', start);
        if (a.compare(start, endA - start, b, start, endB - start) != 0)
            return a.substr(start, endA - start) + "\n  now: " + b.substr(start, endB - start);
        if (endA == std::string::npos || endA != endB) break;
        start = endA + 1;
    }
    return a == b ? "none" : "at the end";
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

// Waits until the keyboard description (of the first `types` key types) is
// `wanted`, following the map's and the state's notices; false when it is
// not within a bound that only a map left changed meets.
inline bool WaitForKeyboardDescription(const std::string& wanted, int types) {
    Display* watcher = XOpenDisplay(nullptr);
    if (!watcher) return false;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(watcher, &opcode, &event, &error, &major, &minor);
    XkbSelectEvents(watcher, XkbUseCoreKbd, XkbMapNotifyMask | XkbStateNotifyMask,
                    XkbMapNotifyMask | XkbStateNotifyMask);
    XSync(watcher, False);
    bool same = false;
    for (;;) {
        same = KeyboardDescription(watcher, types) == wanted;
        if (same) break;
        // a notice that came in with the replies waits in the queue
        const bool queued = XEventsQueued(watcher, QueuedAlready) > 0;
        while (XPending(watcher)) {
            XEvent discarded;
            XNextEvent(watcher, &discarded);
        }
        pollfd watch{ConnectionNumber(watcher), POLLIN, 0};
        if (!queued && poll(&watch, 1, 20000) <= 0) break;
    }
    XCloseDisplay(watcher);
    return same;
}

} // namespace kvxtest
