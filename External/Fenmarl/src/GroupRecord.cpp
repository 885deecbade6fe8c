/*
 * Keeps the group record as one CARDINAL property on the root window and judges whether its writer
 * still runs. Encode and Decode fix the layout, eight header values then three per key, which Read
 * and Write move through that property; OwnerAlive checks the token on the hook's selection owner,
 * else the host hash and process id.
 */
#include "GroupRecord.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fstream>
#include <string>

namespace fenmarl {

namespace {

const char kProperty[] = "_FENMARL_KEY_GROUP";
const char kTokenProperty[] = "_FENMARL_TOKEN";
// The header of a record of an older version and of this one; their key
// lists are three values a key, so a record's length tells them apart.
constexpr size_t kOldHeader = 6;
constexpr size_t kHeader = 8;

Atom PropertyAtom(Display* display)
{
    return XInternAtom(display, kProperty, False);
}

} // namespace

std::vector<long> GroupRecord::Encode() const
{
    // The order here fixes the indices Decode reads: host at 0 up to turnedLocks at 7.
    std::vector<long> values{long(host),       long(process), long(group), long(lockedGroup),
                             long(lockedMods), long(type),    long(token), long(turnedLocks)};
    for (const Key& key : keys) {
        values.push_back(long(key.keycode));
        values.push_back(long(key.groupInfo));
        values.push_back(long(key.explicitComponents));
    }
    return values;
}

bool GroupRecord::Decode(const std::vector<long>& values, GroupRecord& record)
{
    // The layouts never overlap: current lengths leave 2 over a multiple of three, old ones 0, so
    // 14 values are a current record with two keys.
    const bool current = values.size() >= kHeader && (values.size() - kHeader) % 3 == 0;
    const bool old = values.size() >= kOldHeader && (values.size() - kOldHeader) % 3 == 0;
    // values[2] is read only once a layout matched, so there are at least six values; groups
    // outside 0-3 are rejected.
    if ((!current && !old) || values[2] < 0 || values[2] > 3)
        return false;
    const size_t header = current ? kHeader : kOldHeader;
    // Cleared so an old record keeps token and turnedLocks at 0.
    record = {};
    record.host = uint32_t(values[0]);
    record.process = uint32_t(values[1]);
    record.group = uint32_t(values[2]);
    record.lockedGroup = uint32_t(values[3]);
    record.lockedMods = uint32_t(values[4]);
    record.type = uint32_t(values[5]);
    if (current) {
        record.token = uint32_t(values[6]);
        record.turnedLocks = uint32_t(values[7]) & 0xFFu;
    }
    for (size_t i = header; i < values.size(); i += 3) {
        // One key code outside the X range 8-255 makes the whole list no record.
        if (values[i] < 8 || values[i] > 255)
            return false;
        record.keys.push_back({uint32_t(values[i]), uint32_t(values[i + 1]), uint32_t(values[i + 2])});
    }
    return true;
}

bool GroupRecord::Read(Display* display, GroupRecord& record)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // Up to 65536 values are read; a missing property or one of another type or format leaves the
    // list empty, which Decode rejects.
    if (XGetWindowProperty(display, DefaultRootWindow(display), PropertyAtom(display), 0, 1 << 16, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32) {
        // format 32 arrives as longs
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return Decode(values, record);
}

void GroupRecord::Write(Display* display) const
{
    const std::vector<long> values = Encode();
    XChangeProperty(display, DefaultRootWindow(display), PropertyAtom(display), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
}

void GroupRecord::Erase(Display* display)
{
    XDeleteProperty(display, DefaultRootWindow(display), PropertyAtom(display));
}

bool GroupRecord::OwnerAlive(Display* display, Atom hook) const
{
    // The server takes the selection from a client whose connection ends,
    // killed or not, at once.
    if (token) {
        const Window owner = XGetSelectionOwner(display, hook);
        // No owner, or an owner whose window carries another token or none (0), means the writer
        // ended.
        return owner != None && TokenOf(display, owner) == token;
    }
    if (host != ThisHost())
        return true;
    // A record naming this very process counts as ended.
    return process != uint32_t(getpid()) && ProcessAlive(process);
}

bool GroupRecord::ProcessAlive(uint32_t process)
{
    // Signal 0 only checks existence; an error other than ESRCH, such as lacking permission, still
    // means the process exists.
    if (kill(pid_t(process), 0) != 0 && errno == ESRCH)
        return false;
    // An ended process stays until its parent reaps it, and kill() still
    // finds it then: its state in /proc says it ended.
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true; // no /proc: as kill() said
    // The name in parentheses may hold ')', so the last one is taken; the state letter follows
    // after a space, as in "42 (sh) Z", where Z or X means ended.
    const size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() || (line[name + 2] != 'Z' && line[name + 2] != 'X');
}

uint32_t GroupRecord::NewToken()
{
    uint32_t token = 0;
    // Retries until nonzero, since token 0 marks an older record; pid xor time is used when
    // getrandom fails.
    while (token == 0)
        if (getrandom(&token, sizeof token, 0) != ssize_t(sizeof token))
            token = uint32_t(getpid()) ^ uint32_t(time(nullptr));
    return token;
}

void GroupRecord::MarkWindow(Display* display, Window window, uint32_t token)
{
    const long value = long(token);
    XChangeProperty(display, window, XInternAtom(display, kTokenProperty, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

uint32_t GroupRecord::TokenOf(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    uint32_t token = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, kTokenProperty, False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        token = uint32_t(*reinterpret_cast<const long*>(data));
    if (data)
        XFree(data);
    return token;
}

uint32_t GroupRecord::ThisHost()
{
    char name[HOST_NAME_MAX + 1] = {};
    // Leaving the last byte zero keeps the name terminated even when gethostname truncates it.
    gethostname(name, sizeof name - 1);
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char* c = name; *c; ++c)
        hash = (hash ^ uint8_t(*c)) * 16777619u;
    return hash;
}

} // namespace fenmarl
