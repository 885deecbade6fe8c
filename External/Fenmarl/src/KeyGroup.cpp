#include "KeyGroup.h"

#include "KeyCodes.h"

#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Layouts.h"

namespace fenmarl {

namespace {

constexpr unsigned int kAllocated = XkbAllClientInfoMask | XkbAllServerInfoMask;

int LevelOf(const XkbKeyTypeRec& type, unsigned int mods)
{
    const unsigned int active = mods & type.mods.mask;
    for (int i = 0; i < type.map_count; ++i)
        if (type.map[i].active && type.map[i].mods.mask == active)
            return type.map[i].level;
    return 0;
}

// The modifiers the type consumes in that state: a window applies Caps
// Lock to the case of the character only where the key does not.
unsigned int ConsumedBy(const XkbKeyTypeRec& type, unsigned int mods)
{
    const unsigned int active = mods & type.mods.mask;
    for (int i = 0; type.preserve && i < type.map_count; ++i)
        if (type.map[i].active && type.map[i].mods.mask == active)
            return type.mods.mask & ~type.preserve[i].mask;
    return type.mods.mask;
}

// The group a key uses when `group` is in use, by its out-of-range rule.
unsigned int GroupOfKey(XkbDescPtr xkb, KeyCode keycode, unsigned int group)
{
    const unsigned int groups = XkbKeyNumGroups(xkb, keycode);
    if (groups == 0 || group < groups)
        return group;
    const unsigned char info = XkbKeyGroupInfo(xkb, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbRedirectIntoRange: {
        const unsigned int redirected = XkbOutOfRangeGroupNumber(info);
        return redirected < groups ? redirected : 0;
    }
    case XkbClampIntoRange: return groups - 1;
    default: return group % groups;
    }
}

unsigned int LowestBit(unsigned int mask)
{
    return mask & (~mask + 1);
}

int BitCount(unsigned int mask)
{
    return __builtin_popcount(mask);
}

// Sends the key types, the keys' keysyms, actions and explicit components
// (the server refuses keysyms sent without the types). The server works out
// again the actions of every key whose actions are not explicit.
//
// With `announce`, every program reads the whole map again. A program of
// the plain X library reads the key types only with the whole map: at its
// first key, and when the server announces a new keyboard; on any other
// change it reads the keys' keysyms again, never the types, so a program
// that read the map before our key type entered it would look our keys up
// with a type it does not know (their first level, whatever the modifiers).
// The server announces a new keyboard to every program when a change of the
// map names another range of key codes, and keeps its own range (it only
// ever widens it): the change is sent with the range one key shorter at the
// bottom, the key below the layout keys. A server that did narrow its range
// gets it back, with every key as it was.
void SendMap(Display* display, XkbDescPtr xkb, bool announce = false)
{
    constexpr unsigned int kParts = XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbExplicitComponentsMask;
    const KeyCode lowest = xkb->min_key_code;
    if (announce)
        xkb->min_key_code = KeyCode(lowest + 1);
    XkbSetMap(display, kParts, xkb);
    xkb->min_key_code = lowest;
    if (!announce)
        return;
    XkbDescPtr now = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (now && now->min_key_code != lowest)
        XkbSetMap(display, kParts, xkb);
    if (now)
        XkbFreeKeyboard(now, 0, True);
}

// Whether the key still has the recorded group of ours on top.
bool HasGroup(XkbDescPtr xkb, KeyCode keycode, unsigned int group, unsigned int type)
{
    return keycode >= xkb->min_key_code && keycode <= xkb->max_key_code &&
           XkbKeyNumGroups(xkb, keycode) == int(group) + 1 && xkb->map->key_sym_map[keycode].kt_index[group] == type;
}

// The key as it was before we gave it our group (in memory).
void RestoreKey(XkbDescPtr xkb, const GroupRecord::Key& original)
{
    const KeyCode keycode = KeyCode(original.keycode);
    const int groups = XkbNumGroups(int(original.groupInfo));
    int types[XkbNumKbdGroups] = {};
    for (int g = 0; g < groups; ++g)
        types[g] = xkb->map->key_sym_map[keycode].kt_index[g];
    XkbMapChangesRec changes{};
    XkbChangeTypesOfKey(xkb, keycode, groups, (1u << groups) - 1, types, &changes);
    // the server keeps the types of groups a key lacks as they are sent
    for (int g = groups; g < XkbNumKbdGroups; ++g)
        xkb->map->key_sym_map[keycode].kt_index[g] = 0;
    xkb->map->key_sym_map[keycode].group_info = static_cast<unsigned char>(original.groupInfo);
    xkb->server->c_explicit[keycode] = static_cast<unsigned char>(original.explicitComponents);
}

// Puts the recorded keys back as they were, gives the lock of the group
// and of our modifiers back, and erases the record.
void PutBack(Display* display, XkbDescPtr xkb, const GroupRecord& record)
{
    bool changed = false;
    for (const GroupRecord::Key& key : record.keys) {
        // a key no longer as we left it (a map loaded since) stays as it is
        const KeyCode keycode = KeyCode(key.keycode);
        if (!HasGroup(xkb, keycode, record.group, keycode == kRightAltKeyCode ? XkbOneLevelIndex : record.type))
            continue;
        RestoreKey(xkb, key);
        changed = true;
    }
    if (changed)
        SendMap(display, xkb);
    // ours are the groups after the user's, up to the recorded one
    unsigned int first = record.group;
    for (const GroupRecord::Key& key : record.keys)
        if (XkbNumGroups(int(key.groupInfo)) > 0)
            first = std::min(first, unsigned(XkbNumGroups(int(key.groupInfo))));
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success && state.locked_group >= first &&
        state.locked_group <= record.group)
        XkbLockGroup(display, XkbUseCoreKbd, record.lockedGroup);
    if (record.lockedMods)
        XkbLockModifiers(display, XkbUseCoreKbd, record.lockedMods, 0);
    // the locks we turned turn back; a key of the user's that turned one
    // meanwhile turned the user's too
    const unsigned int turned = record.turnedLocks & ~record.lockedMods;
    if (turned)
        XkbLockModifiers(display, XkbUseCoreKbd, turned, ~unsigned(state.locked_mods) & turned);
    GroupRecord::Erase(display);
    XFlush(display);
}

} // namespace

KeyGroup::KeyGroup(Display* display, uint32_t token) : display_(display), token_(token) {}

KeyGroup::~KeyGroup()
{
    if (xkb_)
        XkbFreeKeyboard(xkb_, 0, True);
}

bool KeyGroup::Refresh()
{
    if (xkb_)
        XkbFreeKeyboard(xkb_, 0, True);
    xkb_ = XkbGetMap(display_, kAllocated, XkbUseCoreKbd);
    if (xkb_)
        XkbGetNames(display_, XkbKeyTypeNamesMask | XkbKTLevelNamesMask | XkbVirtualModNamesMask, xkb_);
    stale_ = !xkb_;
    return xkb_ != nullptr;
}

unsigned int KeyGroup::FreeModifiers(XkbDescPtr xkb)
{
    unsigned int used = ShiftMask | LockMask | ControlMask;
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode)
        used |= xkb->map->modmap[keycode];
    for (int i = 0; xkb->server && i < XkbNumVirtualMods; ++i)
        used |= xkb->server->vmods[i];
    return 0xFFu & ~used;
}

void KeyGroup::ChooseModifiers()
{
    // AltGr: the real modifier of the map's level-three shift, else one no
    // key sets.
    unsigned int altGr = 0;
    for (int i = 0; xkb_->names && xkb_->server && i < XkbNumVirtualMods; ++i) {
        if (xkb_->names->vmods[i] == None)
            continue;
        char* name = XGetAtomName(display_, xkb_->names->vmods[i]);
        if (name && std::strcmp(name, "LevelThree") == 0)
            altGr = LowestBit(xkb_->server->vmods[i] & ~unsigned(ShiftMask | LockMask | ControlMask | Mod1Mask));
        if (name)
            XFree(name);
    }
    unsigned int free = FreeModifiers(xkb_);
    if (!altGr)
        altGr = LowestBit(free);
    free &= ~altGr;
    levels_ = GroupLevels(altGr, LowestBit(free));
}

int KeyGroup::EnsureType()
{
    const std::string name = levels_.Name();
    const Atom atom = XInternAtom(display_, name.c_str(), False);
    XkbClientMapPtr map = xkb_->map;
    for (int i = 0; i < map->num_types; ++i)
        if (map->types[i].name == atom && map->types[i].num_levels == levels_.Levels() &&
            map->types[i].mods.real_mods == levels_.Mask())
            return i;
    if (XkbAllocClientMap(xkb_, XkbKeyTypesMask, map->num_types + 1) != Success)
        return -1;
    XkbKeyTypeRec& type = map->types[map->num_types];
    std::memset(&type, 0, sizeof type);
    type.mods.mask = type.mods.real_mods = static_cast<unsigned char>(levels_.Mask());
    type.num_levels = static_cast<unsigned char>(levels_.Levels());
    std::vector<unsigned int> bits;
    for (unsigned int bit = 1; bit <= 0x80; bit <<= 1)
        if (levels_.Mask() & bit)
            bits.push_back(bit);
    std::vector<XkbKTMapEntryRec> entries;
    std::vector<XkbModsRec> preserve;
    for (unsigned int combination = 1; combination < (1u << bits.size()); ++combination) {
        unsigned int mods = 0;
        for (size_t b = 0; b < bits.size(); ++b)
            if (combination & (1u << b))
                mods |= bits[b];
        const int level = levels_.LevelOf(mods);
        const unsigned int kept = levels_.Preserved(mods);
        if (level == 0 && kept == 0)
            continue;
        XkbKTMapEntryRec entry{};
        entry.active = True;
        entry.level = static_cast<unsigned char>(level);
        entry.mods.mask = entry.mods.real_mods = static_cast<unsigned char>(mods);
        entries.push_back(entry);
        XkbModsRec keep{};
        keep.mask = keep.real_mods = static_cast<unsigned char>(kept);
        preserve.push_back(keep);
    }
    type.map_count = static_cast<unsigned char>(entries.size());
    type.map = static_cast<XkbKTMapEntryPtr>(calloc(entries.size(), sizeof(XkbKTMapEntryRec)));
    type.preserve = static_cast<XkbModsPtr>(calloc(entries.size(), sizeof(XkbModsRec)));
    if (!type.map || !type.preserve)
        return -1;
    std::copy(entries.begin(), entries.end(), type.map);
    std::copy(preserve.begin(), preserve.end(), type.preserve);
    type.name = atom;
    type.level_names = static_cast<Atom*>(calloc(type.num_levels, sizeof(Atom)));
    return map->num_types++;
}

// Clients that build their keymap from the server's (the toolkits) take no
// type without a name and a name for each level.
void KeyGroup::NameType(int type)
{
    if (XkbGetNames(display_, XkbKeyTypeNamesMask | XkbKTLevelNamesMask, xkb_) != Success)
        return;
    XkbKeyTypeRec& ours = xkb_->map->types[type];
    bool named = ours.name != None && ours.level_names;
    for (int level = 0; named && level < ours.num_levels; ++level)
        named = ours.level_names[level] != None;
    if (named)
        return;
    ours.name = XInternAtom(display_, levels_.Name().c_str(), False);
    free(ours.level_names);
    ours.level_names = static_cast<Atom*>(calloc(ours.num_levels, sizeof(Atom)));
    for (int level = 0; ours.level_names && level < ours.num_levels; ++level)
        ours.level_names[level] = XInternAtom(display_, ("Level" + std::to_string(level + 1)).c_str(), False);
    // On every keyboard device: the server gives the core keyboard the map
    // of the device that types, whenever another one does.
    const unsigned int core = xkb_->device_spec;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XIMasterKeyboard && devices[i].use != XISlaveKeyboard)
            continue;
        xkb_->device_spec = static_cast<unsigned short>(devices[i].deviceid);
        XkbSetNames(display_, XkbKeyTypeNamesMask | XkbKTLevelNamesMask, unsigned(type), 1, xkb_);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    xkb_->device_spec = static_cast<unsigned short>(core);
    XkbSetNames(display_, XkbKeyTypeNamesMask | XkbKTLevelNamesMask, unsigned(type), 1, xkb_);
}

bool KeyGroup::IsOurs(KeyCode keycode) const
{
    return group_ >= 0 && type_ >= 0 &&
           HasGroup(xkb_, keycode, unsigned(top_), keycode == kRightAltKeyCode ? XkbOneLevelIndex : unsigned(type_));
}

// Gives the key our groups (of key type `type`), and the groups between its
// own and ours copies of its own as its out-of-range rule chooses them, so
// that it types and acts as before in every group of the user's.
bool KeyGroup::Extend(KeyCode keycode, int type)
{
    if (HasGroup(xkb_, keycode, unsigned(top_), unsigned(type)))
        return true;
    const int groups = XkbKeyNumGroups(xkb_, keycode);
    if (groups > first_)
        return false;
    originals_[keycode] = {keycode, XkbKeyGroupInfo(xkb_, keycode), xkb_->server->c_explicit[keycode]};
    const bool acts = XkbKeyHasActions(xkb_, keycode);
    std::vector<std::vector<KeySym>> syms(static_cast<size_t>(first_));
    std::vector<std::vector<XkbAction>> actions(static_cast<size_t>(first_));
    int types[XkbNumKbdGroups] = {};
    for (int g = 0; g < first_; ++g) {
        const int source = groups ? int(GroupOfKey(xkb_, keycode, unsigned(g))) : -1;
        if (source < 0) {
            types[g] = XkbOneLevelIndex;
            syms[size_t(g)] = {NoSymbol};
            continue;
        }
        types[g] = xkb_->map->key_sym_map[keycode].kt_index[source];
        const int width = XkbKeyGroupsWidth(xkb_, keycode), levels = XkbKeyGroupWidth(xkb_, keycode, source);
        const KeySym* from = XkbKeySymsPtr(xkb_, keycode) + source * width;
        syms[size_t(g)].assign(from, from + levels);
        if (acts) {
            const XkbAction* act = XkbKeyActionsPtr(xkb_, keycode) + source * width;
            actions[size_t(g)].assign(act, act + levels);
        }
    }
    for (int g = first_; g <= top_; ++g)
        types[g] = type;
    XkbMapChangesRec changes{};
    if (XkbChangeTypesOfKey(xkb_, keycode, top_ + 1, (1u << (top_ + 1)) - 1, types, &changes) != Success)
        return false;
    const int width = XkbKeyGroupsWidth(xkb_, keycode);
    KeySym* to = XkbKeySymsPtr(xkb_, keycode);
    std::fill(to, to + width * (top_ + 1), NoSymbol);
    for (int g = 0; g < first_; ++g)
        std::copy(syms[size_t(g)].begin(), syms[size_t(g)].end(), to + g * width);
    if (acts || type != type_) {
        XkbAction* act = XkbResizeKeyActions(xkb_, keycode, width * (top_ + 1));
        if (!act)
            return false;
        std::fill(act, act + width * (top_ + 1), XkbAction{});
        for (int g = 0; g < first_; ++g)
            std::copy(actions[size_t(g)].begin(), actions[size_t(g)].end(), act + g * width);
    }
    // the types of the copies and of ours stay as we set them
    for (int g = groups; g <= top_; ++g)
        xkb_->server->c_explicit[keycode] |= static_cast<unsigned char>(XkbExplicitKeyType1Mask << g);
    return true;
}

// The right Alt key is AltGr in our group, as on the keyboards the layouts
// are made for, where the user's layout has it as Alt.
bool KeyGroup::WantsRightAlt(const st_KBImpl& layout) const
{
    if (!levels_.AltGr() || !(layout.columns & 0xF00u) || kRightAltKeyCode > xkb_->max_key_code)
        return false;
    const unsigned int own = GroupOfKey(xkb_, kRightAltKeyCode, savedGroup_);
    if (XkbKeyNumGroups(xkb_, kRightAltKeyCode) == 0 ||
        HasGroup(xkb_, kRightAltKeyCode, unsigned(top_), XkbOneLevelIndex))
        return XkbKeyNumGroups(xkb_, kRightAltKeyCode) != 0;
    if (!XkbKeyHasActions(xkb_, kRightAltKeyCode))
        return true;
    const XkbAction& action = XkbKeyActionsPtr(xkb_, kRightAltKeyCode)[own * XkbKeyGroupsWidth(xkb_, kRightAltKeyCode)];
    return !((action.type == XkbSA_SetMods || action.type == XkbSA_LatchMods) && (action.mods.mask & levels_.AltGr()));
}

void KeyGroup::WriteRightAlt()
{
    if (!Extend(kRightAltKeyCode, XkbOneLevelIndex))
        return;
    const int width = XkbKeyGroupsWidth(xkb_, kRightAltKeyCode);
    for (int g = first_; g <= top_; ++g) {
        XkbKeySymsPtr(xkb_, kRightAltKeyCode)[g * width] = XK_ISO_Level3_Shift;
        XkbAction& action = XkbKeyActionsPtr(xkb_, kRightAltKeyCode)[g * width];
        action = XkbAction{};
        action.mods.type = XkbSA_SetMods;
        action.mods.flags = XkbSA_ClearLocks;
        action.mods.mask = action.mods.real_mods = static_cast<unsigned char>(levels_.AltGr());
    }
    // the server keeps the key's actions as we give them
    xkb_->server->c_explicit[kRightAltKeyCode] |= XkbExplicitInterpretMask;
}

// Writes the key into group `target` of ours; a key that had no group of
// ours gets it in each of them.
void KeyGroup::WriteKey(const GroupKey& key, int target)
{
    const KeyCode keycode = KeyCode(key.keycode);
    if (keycode < xkb_->min_key_code || keycode > xkb_->max_key_code)
        return;
    const bool fresh = !IsOurs(keycode);
    if (!Extend(keycode, type_))
        return;
    const int width = XkbKeyGroupsWidth(xkb_, keycode);
    KeySym* syms = XkbKeySymsPtr(xkb_, keycode);
    // the key's own characters, in the group that was in use
    const int own = int(GroupOfKey(xkb_, keycode, savedGroup_ < unsigned(first_) ? savedGroup_ : 0));
    const KeySym plain = syms[own * width];
    const KeySym shifted = XkbKeyGroupWidth(xkb_, keycode, own) > 1 ? syms[own * width + 1] : plain;
    for (int g = fresh ? first_ : target; g <= (fresh ? top_ : target); ++g) {
        KeySym* ours = syms + g * width;
        for (int level = 0; level < GroupLevels::kTranslated; ++level) {
            const unsigned long sym = key.translated[size_t(level)];
            ours[level] = sym ? KeySym(sym) : ((level & 1) ? shifted : plain);
        }
        ours[GroupLevels::kOwnLevel] = plain;
        ours[GroupLevels::kOwnLevel + 1] = shifted;
        for (int i = 0; levels_.Selector() && i < GroupLevels::kExtraLevels; ++i)
            ours[GroupLevels::kExtraLevel + i] = key.extras[size_t(i)];
    }
}

GroupRecord KeyGroup::Record() const
{
    GroupRecord record;
    record.host = GroupRecord::ThisHost();
    record.process = uint32_t(getpid());
    record.group = uint32_t(std::max(top_, 0));
    record.lockedGroup = savedGroup_;
    record.lockedMods = levels_.AltGr();
    record.type = uint32_t(std::max(type_, 0));
    record.token = token_;
    record.turnedLocks = turnedLocks_;
    for (const auto& [keycode, original] : originals_)
        record.keys.push_back(original);
    return record;
}

bool KeyGroup::Load(unsigned int id, bool katakana, WORD deadChar, const std::function<void()>& beforeChange)
{
    st_KBImpl layout{};
    if (!FillLayout(id, layout) || !Refresh())
        return false;
    const bool first = group_ < 0;
    if (first) {
        int groups = 0;
        for (int keycode = xkb_->min_key_code; keycode <= xkb_->max_key_code; ++keycode)
            groups = std::max(groups, int(XkbKeyNumGroups(xkb_, keycode)));
        if (groups >= XkbNumKbdGroups)
            return false;
        ChooseModifiers();
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        savedGroup_ = state.locked_group;
        first_ = group_ = groups;
        // two where the map has room: each layout goes into the one not in
        // use, so the group a key event names keeps what it typed for a
        // window that reads the event after the switch
        top_ = std::min(groups + 1, XkbNumKbdGroups - 1);
    }
    const int target = first ? first_ : first_ + top_ - group_;
    const GroupPlan plan = GroupContent::Of(id, layout, katakana, deadChar, levels_.Selector() != 0);
    complete_ = plan.complete;
    const bool unchanged = !first && plan.keys == content_ &&
                           std::all_of(content_.begin(), content_.end(),
                                       [&](const GroupKey& key) { return IsOurs(KeyCode(key.keycode)); });
    if (unchanged)
        return true;
    if (beforeChange)
        beforeChange();
    type_ = EnsureType();
    if (type_ < 0) {
        group_ = first_ = top_ = -1;
        return false;
    }
    // keys of the last layout that this one leaves alone go back
    const bool rightAlt = WantsRightAlt(layout);
    for (auto it = originals_.begin(); it != originals_.end();) {
        const bool kept = (it->first == kRightAltKeyCode && rightAlt) ||
                          std::any_of(plan.keys.begin(), plan.keys.end(),
                                      [&](const GroupKey& key) { return key.keycode == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        if (IsOurs(it->first))
            RestoreKey(xkb_, it->second);
        it = originals_.erase(it);
    }
    for (const GroupKey& key : plan.keys)
        WriteKey(key, target);
    if (rightAlt)
        WriteRightAlt();
    content_ = plan.keys;
    // noted before the map changes: a kill between the two leaves nothing
    // that a later start cannot put back
    Record().Write(display_);
    XGrabServer(display_);
    SendMap(display_, xkb_, type_ != announcedType_);
    announcedType_ = type_;
    NameType(type_);
    XUngrabServer(display_);
    if (first || target != group_)
        XkbLockGroup(display_, XkbUseCoreKbd, unsigned(target));
    group_ = lastLocked_ = target;
    // in effect when this returns, for keys that come over other
    // connections too
    XSync(display_, False);
    stale_ = true;
    return true;
}

void KeyGroup::Lock()
{
    if (group_ < 0)
        return;
    XkbLockGroup(display_, XkbUseCoreKbd, unsigned(group_));
    lastLocked_ = group_;
    XSync(display_, False);
}

void KeyGroup::GroupLocked(int locked)
{
    // a notice read late (the lock moved on since) is not looked at
    XkbStateRec state{};
    if (group_ < 0 || XkbGetState(display_, XkbUseCoreKbd, &state) != Success || state.locked_group != locked)
        return;
    const int previous = lastLocked_;
    lastLocked_ = locked;
    if (locked < first_ || locked > top_ || locked == group_ || previous < 0)
        return;
    int wanted = group_; // from a group of the user's into ours: the layout shown
    if (previous >= first_ && previous <= top_)
        wanted = locked > previous ? 0 : first_ - 1;
    if (wanted < 0)
        return;
    XkbLockGroup(display_, XkbUseCoreKbd, unsigned(wanted));
    XFlush(display_);
    lastLocked_ = wanted;
}

void KeyGroup::SetLocks(bool capsLock, bool altGr)
{
    if (group_ < 0)
        return;
    unsigned int affect = 0, values = 0;
    bool turned = false;
    if (lockedCaps_ >= 0 && lockedCaps_ != int(capsLock)) {
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success && bool(state.locked_mods & LockMask) != capsLock) {
            affect |= LockMask;
            values |= capsLock ? LockMask : 0u;
            turnedLocks_ ^= LockMask;
            turned = true;
        }
    }
    lockedCaps_ = capsLock;
    if (levels_.AltGr() && lockedAltGr_ != int(altGr)) {
        affect |= levels_.AltGr();
        values |= altGr ? levels_.AltGr() : 0u;
        lockedAltGr_ = altGr;
    }
    if (affect) {
        // the record and the lock go out in one write: a kill cannot come
        // between them
        XFlush(display_);
        if (turned)
            Record().Write(display_);
        XkbLockModifiers(display_, XkbUseCoreKbd, affect, values);
        XSync(display_, False);
    }
}

void KeyGroup::Remove()
{
    if (group_ >= 0 && Refresh()) {
        GroupRecord record = Record();
        if (lockedAltGr_ != 1)
            record.lockedMods = 0;
        PutBack(display_, xkb_, record);
    }
    group_ = first_ = top_ = type_ = -1;
    originals_.clear();
    content_.clear();
    complete_ = true;
    lockedCaps_ = lockedAltGr_ = -1;
    turnedLocks_ = 0;
    stale_ = true;
}

void KeyGroup::RemoveLeftOver(Display* display, Atom hook)
{
    XGrabServer(display);
    GroupRecord record;
    if (GroupRecord::Read(display, record) && !record.OwnerAlive(display, hook)) {
        if (XkbDescPtr xkb = XkbGetMap(display, kAllocated, XkbUseCoreKbd)) {
            PutBack(display, xkb, record);
            XkbFreeKeyboard(xkb, 0, True);
        }
    }
    XUngrabServer(display);
    XSync(display, False);
}

bool KeyGroup::FindOurs(unsigned long keysym, const XkbStateRec& state, Stroke& stroke) const
{
    const unsigned int latchable = ShiftMask | LockMask | levels_.AltGr() | levels_.Selector();
    int best = -1;
    for (const GroupKey& key : content_) {
        const KeyCode keycode = KeyCode(key.keycode);
        if (!IsOurs(keycode))
            continue;
        const KeySym* syms = XkbKeySymsPtr(xkb_, keycode) + group_ * XkbKeyGroupsWidth(xkb_, keycode);
        for (int level = 0; level < levels_.Levels(); ++level) {
            if (syms[level] != keysym)
                continue;
            // every set of the latchable modifiers, the fewest added first
            for (unsigned int latch = 0;; latch = ((latch | ~latchable) + 1) & latchable) {
                const unsigned int added = latch & ~unsigned(state.mods);
                if (levels_.LevelOf(state.mods | latch) == level && (best < 0 || BitCount(added) < best)) {
                    best = BitCount(added);
                    stroke = {keycode, added, -1};
                }
                if (latch == latchable)
                    break;
            }
        }
    }
    if (best < 0)
        return false;
    if (state.group != group_) {
        const int groups = top_ + 1;
        stroke.latchGroup = ((group_ - state.base_group - state.locked_group) % groups + groups) % groups;
    }
    return true;
}

bool KeyGroup::FindInMap(unsigned long keysym, const XkbStateRec& state, Stroke& stroke) const
{
    for (int keycode = xkb_->min_key_code; keycode <= xkb_->max_key_code; ++keycode) {
        if (XkbKeyNumGroups(xkb_, keycode) == 0)
            continue;
        const unsigned int group = GroupOfKey(xkb_, KeyCode(keycode), state.group);
        const XkbKeyTypeRec& type = *XkbKeyKeyType(xkb_, keycode, group);
        const KeySym* syms = XkbKeySymsPtr(xkb_, keycode) + group * XkbKeyGroupsWidth(xkb_, keycode);
        for (int level = 0; level < type.num_levels; ++level) {
            if (syms[level] != keysym)
                continue;
            // Shift is the one modifier latched here; the others stay as they are.
            for (unsigned int latch : {0u, unsigned(ShiftMask)}) {
                if (latch & state.mods)
                    continue;
                const unsigned int mods = state.mods | latch;
                if (LevelOf(type, mods) != level)
                    continue;
                if ((mods & LockMask) && !(ConsumedBy(type, mods) & LockMask)) {
                    KeySym lower, upper;
                    XConvertCase(keysym, &lower, &upper);
                    if (upper != keysym)
                        continue;
                }
                stroke = {KeyCode(keycode), latch, -1};
                return true;
            }
        }
    }
    return false;
}

bool KeyGroup::Find(char32_t character, Stroke& stroke)
{
    const unsigned long keysym = xkb_utf32_to_keysym(uint32_t(character));
    if (keysym == NoSymbol)
        return false;
    if ((stale_ || !xkb_) && !Refresh())
        return false;
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success)
        return false;
    return (group_ >= 0 && FindOurs(keysym, state, stroke)) || FindInMap(keysym, state, stroke);
}

} // namespace fenmarl
