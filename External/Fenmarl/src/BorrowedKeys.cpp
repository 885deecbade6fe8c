/*
 * Keeps the shared record of borrowed key codes in a CARDINAL property on the display's root
 * window, with three 32-bit values (host hash, process id, key code) per entry. Borrow and
 * GiveBack hold the server grabbed from reading the entries until writing them back, so two
 * instances cannot interleave their changes. Borrow first drops the entries of ended processes on
 * this host and reuses their codes, then picks codes the keyboard map leaves empty. Noted reads
 * the list without a grab.
 */
#include "BorrowedKeys.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <string>

#include "KeyCodes.h"

namespace fenmarl {

namespace {

const char kProperty[] = "_FENMARL_BORROWED_KEYCODES";

Atom PropertyAtom(Display* display) { return XInternAtom(display, kProperty, False); }

std::vector<BorrowEntry> ReadEntries(Display* display)
{
    std::vector<BorrowEntry> entries;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), PropertyAtom(display), 0, 1 << 16, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32) {
        // format 32 arrives as longs
        const auto* values = reinterpret_cast<const long*>(data);
        // A trailing partial triple is dropped: with count 7, entries start at i = 0 and i = 3,
        // and the seventh value is ignored.
        for (unsigned long i = 0; i + 2 < count; i += 3)
            entries.push_back({uint32_t(values[i]), uint32_t(values[i + 1]), uint32_t(values[i + 2])});
    }
    if (data) XFree(data);
    return entries;
}

void WriteEntries(Display* display, const std::vector<BorrowEntry>& entries)
{
    const Window root = DefaultRootWindow(display);
    // An empty list deletes the property instead of writing one of length zero, so no property is
    // left once nobody borrows.
    if (entries.empty()) {
        XDeleteProperty(display, root, PropertyAtom(display));
        return;
    }
    std::vector<long> values;
    for (const BorrowEntry& entry : entries) {
        values.push_back(long(entry.host));
        values.push_back(long(entry.process));
        values.push_back(long(entry.keycode));
    }
    XChangeProperty(display, root, PropertyAtom(display), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
}

// The grab lasts as long as the object; the destructor ungrabs and syncs, so the property writes
// made under the grab have reached the server before the caller goes on.
class ServerGrab {
public:
    explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
    ~ServerGrab()
    {
        XUngrabServer(display_);
        XSync(display_, False);
    }

private:
    Display* display_;
};

}  // namespace

bool BorrowedKeys::ProcessAlive(uint32_t process)
{
    // Signal 0 only tests whether the process exists. Only ESRCH counts as gone; any other error,
    // such as EPERM for another user's process, counts as alive.
    if (kill(pid_t(process), 0) != 0 && errno == ESRCH)
        return false;
    // An ended process stays until its parent reaps it, and kill() still
    // finds it then: its state in /proc says it ended.
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true; // no /proc: as kill() said
    // The name in /proc/<pid>/stat is in parentheses and may itself hold ')' or spaces, so the
    // state letter is read after the last ')'. For "12 (a) b) Z", the state is 'Z'. A line without
    // that shape counts as alive.
    const size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() || (line[name + 2] != 'Z' && line[name + 2] != 'X');
}

uint32_t BorrowedKeys::ThisHost()
{
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte is left out, so a truncated name still ends in a zero.
    gethostname(name, sizeof name - 1);
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = name; *c; ++c) hash = (hash ^ uint8_t(*c)) * 16777619u;
    return hash;
}

std::vector<KeyCode> BorrowedKeys::Borrow(Display* display, size_t wanted, const std::vector<KeyCode>& held,
                                          std::vector<KeyCode>& freed)
{
    const uint32_t host = ThisHost(), self = uint32_t(getpid());
    ServerGrab grab(display);
    std::vector<uint32_t> ended;
    std::vector<BorrowEntry> entries = Prune(
        ReadEntries(display),
        [&](const BorrowEntry& e) {
            // Processes of other hosts cannot be checked from here, so their entries always stay.
            if (e.host != host)
                return true;
            if (e.process == self)
                return std::find(held.begin(), held.end(), KeyCode(e.keycode)) != held.end();
            return ProcessAlive(e.process);
        },
        ended);

    std::vector<KeyCode> borrowed;
    // Codes of ended owners are reused first, up to `wanted`; the rest go to `freed` for the
    // caller to empty.
    for (uint32_t keycode : ended) {
        if (borrowed.size() < wanted)
            borrowed.push_back(KeyCode(keycode));
        else
            freed.push_back(KeyCode(keycode));
    }
    int minKey, maxKey, perKey;
    XDisplayKeycodes(display, &minKey, &maxKey);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minKey), maxKey - minKey + 1, &perKey);
    // Codes of keys that some keyboards have (the Japanese keys a US map
    // leaves empty) come last.
    for (bool physical : {false, true}) {
        for (int keycode = maxKey; map && keycode >= minKey && borrowed.size() < wanted; --keycode) {
            // The first pass takes only codes that no table knows as a physical key; the second
            // allows physical ones. Both passes scan from the highest code down.
            if ((PhysicalKeyOf(unsigned(keycode), false).virtualKey != 0) != physical)
                continue;
            const KeySym* syms = map + size_t(keycode - minKey) * size_t(perKey);
            const bool empty = std::all_of(syms, syms + perKey, [](KeySym sym) { return sym == NoSymbol; });
            const bool taken = std::any_of(entries.begin(), entries.end(),
                                           [&](const BorrowEntry& e) { return e.keycode == uint32_t(keycode); }) ||
                               std::find(borrowed.begin(), borrowed.end(), KeyCode(keycode)) != borrowed.end();
            // A code is taken only if every one of its symbols is NoSymbol and no kept entry and
            // no code chosen so far holds it.
            if (empty && !taken)
                borrowed.push_back(KeyCode(keycode));
        }
    }
    if (map)
        XFree(map);
    // Reused codes get a fresh entry too, now under this host and process.
    for (KeyCode keycode : borrowed)
        entries.push_back({host, self, keycode});
    WriteEntries(display, entries);
    return borrowed;
}

void BorrowedKeys::GiveBack(Display* display, const std::vector<KeyCode>& keycodes)
{
    const uint32_t host = ThisHost(), self = uint32_t(getpid());
    ServerGrab grab(display);
    std::vector<uint32_t> freed;
    const std::vector<BorrowEntry> entries = Prune(
        ReadEntries(display),
        [&](const BorrowEntry& e) {
            // Every entry stays except this process's entries for the listed codes; the `freed`
            // list is not used afterwards.
            return e.host != host || e.process != self ||
                   std::find(keycodes.begin(), keycodes.end(), KeyCode(e.keycode)) == keycodes.end();
        },
        freed);
    WriteEntries(display, entries);
}

std::vector<KeyCode> BorrowedKeys::Noted(Display* display)
{
    std::vector<KeyCode> keycodes;
    for (const BorrowEntry& entry : ReadEntries(display))
        keycodes.push_back(KeyCode(entry.keycode));
    return keycodes;
}

}  // namespace fenmarl
