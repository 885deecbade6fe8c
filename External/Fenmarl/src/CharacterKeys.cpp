#include "CharacterKeys.h"

#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BorrowedKeys.h"
#include "KeyCodes.h"

namespace fenmarl {

namespace {

// The modifiers that may choose a level, in the order they are taken.
const unsigned int kSelectorCandidates[] = {Mod3Mask, Mod5Mask};

// A key of a keyboard: one that our tables know by scan code and virtual
// key. The map's other keys (the level-three and mode keys of a US map)
// are pressed by no one.
bool IsPhysical(unsigned int keycode)
{
    return PhysicalKeyOf(keycode, false).virtualKey != 0;
}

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

void ClearKey(XkbDescPtr xkb, KeyCode keycode, XkbMapChangesPtr changes)
{
    int types[XkbNumKbdGroups] = {};
    XkbChangeTypesOfKey(xkb, keycode, 0, XkbAllGroupsMask, types, changes);
    // the server checks the types of a key without groups too, and ours
    // may go
    for (unsigned char& type : xkb->map->key_sym_map[keycode].kt_index)
        type = XkbOneLevelIndex;
    xkb->map->modmap[keycode] = 0;
    xkb->server->c_explicit[keycode] = 0;
}

void SetKey(XkbDescPtr xkb, KeyCode keycode, int type, const std::vector<KeySym>& syms, unsigned int modmap,
            XkbMapChangesPtr changes)
{
    int types[XkbNumKbdGroups] = {type};
    XkbChangeTypesOfKey(xkb, keycode, 1, XkbGroup1Mask, types, changes);
    if (KeySym* to = XkbResizeKeySyms(xkb, keycode, int(syms.size())))
        std::copy(syms.begin(), syms.end(), to);
    xkb->map->modmap[keycode] = static_cast<unsigned char>(modmap);
    // our type and our autorepeat stay as we set them
    xkb->server->c_explicit[keycode] = XkbExplicitKeyType1Mask | XkbExplicitAutoRepeatMask;
}

} // namespace

CharacterKeys::CharacterKeys(Display* display) : display_(display) {}

CharacterKeys::~CharacterKeys()
{
    if (xkb_)
        XkbFreeKeyboard(xkb_, 0, True);
}

bool CharacterKeys::Refresh()
{
    if (xkb_)
        XkbFreeKeyboard(xkb_, 0, True);
    xkb_ = XkbGetMap(display_, XkbAllClientInfoMask | XkbAllServerInfoMask, XkbUseCoreKbd);
    stale_ = !xkb_;
    if (xkb_)
        noted_ = BorrowedKeys::Noted(display_);
    return xkb_ != nullptr;
}

bool CharacterKeys::IsBorrowed(unsigned int keycode) const
{
    return std::find(codes_.begin(), codes_.end(), keycode) != codes_.end() ||
           std::find(ownKeys_.begin(), ownKeys_.end(), keycode) != ownKeys_.end();
}

bool CharacterKeys::IsOthers(unsigned int keycode) const
{
    return std::find(noted_.begin(), noted_.end(), keycode) != noted_.end();
}

void CharacterKeys::ChooseSelectors()
{
    if (selectorsChosen_)
        return;
    selectorsChosen_ = true;
    const int minKey = xkb_->min_key_code, maxKey = xkb_->max_key_code;
    for (unsigned int mod : kSelectorCandidates) {
        bool taken = false;
        for (int keycode = minKey; keycode <= maxKey && !taken; ++keycode)
            taken = (xkb_->map->modmap[keycode] & mod) && IsPhysical(unsigned(keycode));
        if (taken)
            continue;
        // A key of the map that no keyboard has and that sets only this
        // modifier serves; else one of our own.
        KeyCode key = 0;
        for (int keycode = minKey; keycode <= maxKey && !key; ++keycode) {
            if (IsPhysical(unsigned(keycode)) || IsOthers(unsigned(keycode)) || XkbKeyNumActions(xkb_, keycode) != 1)
                continue;
            const XkbAction& action = XkbKeyActionsPtr(xkb_, keycode)[0];
            if (action.type == XkbSA_SetMods && action.mods.mask == mod && XkbKeyNumGroups(xkb_, keycode) == 1)
                key = KeyCode(keycode);
        }
        selectorMods_.push_back(mod);
        selectorKeys_.push_back(key); // 0: a borrowed key, set in Prepare
    }
    for (int keycode = minKey; keycode <= maxKey && !shiftKey_; ++keycode) {
        if (!(xkb_->map->modmap[keycode] & ShiftMask) || XkbKeyNumSyms(xkb_, keycode) == 0)
            continue;
        const KeySym sym = XkbKeySymsPtr(xkb_, keycode)[0];
        if (sym == XK_Shift_L || sym == XK_Shift_R)
            shiftKey_ = KeyCode(keycode);
    }
}

bool CharacterKeys::ExistingStroke(unsigned long keysym, unsigned int mods, unsigned int group, Stroke& stroke) const
{
    if (!xkb_)
        return false;
    for (int keycode = xkb_->min_key_code; keycode <= xkb_->max_key_code; ++keycode) {
        if (IsBorrowed(unsigned(keycode)) || IsOthers(unsigned(keycode)) || XkbKeyNumGroups(xkb_, keycode) == 0)
            continue;
        const unsigned int keyGroup = GroupOfKey(xkb_, KeyCode(keycode), group);
        const XkbKeyTypeRec& type = *XkbKeyKeyType(xkb_, keycode, keyGroup);
        const KeySym* syms = XkbKeySymsPtr(xkb_, keycode) + keyGroup * XkbKeyGroupsWidth(xkb_, keycode);
        for (int level = 0; level < type.num_levels; ++level) {
            if (syms[level] != keysym)
                continue;
            // Shift is the one modifier we add; the others stay as they are.
            for (unsigned int added : {0u, unsigned(ShiftMask)}) {
                if (added && (!shiftKey_ || (mods & ShiftMask)))
                    continue;
                const unsigned int state = mods | added;
                if (LevelOf(type, state) != level)
                    continue;
                if ((state & LockMask) && !(ConsumedBy(type, state) & LockMask)) {
                    KeySym lower, upper;
                    XConvertCase(keysym, &lower, &upper);
                    if (upper != keysym)
                        continue;
                }
                stroke = {};
                if (added)
                    stroke.modifiers.push_back(shiftKey_);
                stroke.keycode = KeyCode(keycode);
                return true;
            }
        }
    }
    return false;
}

SlotPlan CharacterKeys::Plan(const std::vector<bool>& needsLevel, size_t capacity)
{
    SlotPlan plan;
    plan.slot.assign(needsLevel.size(), -1);
    // one level stays free when not every character has one
    const size_t fixed = needsLevel.size() > capacity ? (capacity > 0 ? capacity - 1 : 0) : needsLevel.size();
    int next = 0;
    for (bool first : {true, false})
        for (size_t i = 0; i < needsLevel.size() && size_t(next) < fixed; ++i)
            if (needsLevel[i] == first)
                plan.slot[i] = next++;
    plan.spareSlots = capacity - size_t(next);
    return plan;
}

size_t CharacterKeys::OwnKeysWanted() const
{
    size_t wanted = size_t(std::count(selectorKeys_.begin(), selectorKeys_.end(), KeyCode(0)));
    const bool ownSelector = wanted > 0 || std::any_of(selectorKeys_.begin(), selectorKeys_.end(), [&](KeyCode key) {
                                 return std::find(ownKeys_.begin(), ownKeys_.end(), key) != ownKeys_.end();
                             });
    if (!marker_ && !ownSelector)
        ++wanted; // a marker of its own
    return wanted;
}

void CharacterKeys::Borrow(size_t ownWanted, size_t codesWanted)
{
    std::vector<KeyCode> held = codes_;
    held.insert(held.end(), ownKeys_.begin(), ownKeys_.end());
    const size_t more = ownWanted + (codesWanted > codes_.size() ? codesWanted - codes_.size() : 0);
    if (more == 0)
        return;
    for (KeyCode keycode : BorrowedKeys::Borrow(display_, more, held, freed_)) {
        auto unset = std::find(selectorKeys_.begin(), selectorKeys_.end(), KeyCode(0));
        if (unset != selectorKeys_.end()) {
            *unset = keycode;
            ownKeys_.push_back(keycode);
        } else if (OwnKeysWanted() > 0) {
            marker_ = keycode;
            ownKeys_.push_back(keycode);
        } else {
            codes_.push_back(keycode);
        }
    }
    // The marker is a selector of our own where there is one.
    for (KeyCode key : selectorKeys_)
        if (!marker_ && std::find(ownKeys_.begin(), ownKeys_.end(), key) != ownKeys_.end())
            marker_ = key;
    // A selector without a key of its own (no code was free) chooses no level.
    for (size_t i = selectorKeys_.size(); i-- > 0;)
        if (!selectorKeys_[i]) {
            selectorKeys_.erase(selectorKeys_.begin() + long(i));
            selectorMods_.erase(selectorMods_.begin() + long(i));
        }
    noted_ = BorrowedKeys::Noted(display_);
}

void CharacterKeys::Prepare(const std::vector<LayoutCharacter>& characters)
{
    prepared_ = true;
    if (!Refresh())
        return;
    // Selectors that found no key of their own (no code was free) are
    // chosen again.
    if (ownKeys_.empty()) {
        selectorsChosen_ = false;
        selectorMods_.clear();
        selectorKeys_.clear();
    }
    ChooseSelectors();
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);

    // What the map types as it is, in the state each character is typed in.
    std::vector<bool> needsLevel;
    for (const LayoutCharacter& character : characters) {
        const KeySym keysym = xkb_utf32_to_keysym(uint32_t(character.character));
        Stroke stroke;
        const bool plain = !character.plain || ExistingStroke(keysym, 0, state.group, stroke);
        const bool shifted = !character.shifted || ExistingStroke(keysym, ShiftMask, state.group, stroke);
        needsLevel.push_back(keysym != NoSymbol && !(plain && shifted));
    }
    // Codes for the characters that need a level and one to spare (the
    // others take what is left over), a few at least, for characters typed
    // without a layout shown; the rest stay free for other instances.
    const size_t levels = Levels();
    const size_t needed = size_t(std::count(needsLevel.begin(), needsLevel.end(), true));
    const size_t codesWanted = std::max(kLeastCodes, (needed + 1 + levels - 1) / levels);
    const size_t selectorsWanted = selectorMods_.size();
    Borrow(OwnKeysWanted(), codesWanted);
    short_ = codes_.size() < codesWanted || selectorMods_.size() < selectorsWanted;
    // Nothing borrowed and nothing to empty: the map stays as it is.
    if (codes_.empty() && ownKeys_.empty() && freed_.empty())
        return;

    const SlotPlan plan = Plan(needsLevel, codes_.size() * Levels());
    slots_.assign(codes_.size() * Levels(), Slot{});
    for (size_t i = 0; i < characters.size(); ++i)
        if (plan.slot[i] >= 0)
            slots_[size_t(plan.slot[i])].character = characters[i].character;
    for (Slot& slot : slots_)
        slot.spare = slot.character == 0;
    WriteMap();
}

unsigned int CharacterKeys::TypeMask() const
{
    unsigned int mask = LockMask;
    for (unsigned int mod : selectorMods_)
        mask |= mod;
    return mask;
}

// Ours: real modifiers only (Caps Lock and the selectors), each level with
// Caps Lock and without. The map does not bring the types' names, so the
// type is known by what it is.
bool CharacterKeys::IsOurType(const XkbKeyTypeRec& type) const
{
    if (type.mods.vmods != 0 || type.mods.real_mods != TypeMask() || type.num_levels != Levels() ||
        type.map_count != 2 * (type.num_levels - 1))
        return false;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        unsigned int mods = 0;
        for (size_t bit = 0; bit < selectorMods_.size(); ++bit)
            if (entry.level & (1 << bit))
                mods |= selectorMods_[bit];
        if (!entry.active || entry.mods.vmods != 0 || (entry.mods.real_mods & ~LockMask) != mods || entry.level == 0)
            return false;
    }
    return true;
}

int CharacterKeys::EnsureType()
{
    XkbClientMapPtr map = xkb_->map;
    for (int i = 0; i < map->num_types; ++i)
        if (IsOurType(map->types[i]))
            return i;
    if (XkbAllocClientMap(xkb_, XkbKeyTypesMask, map->num_types + 1) != Success)
        return -1;
    XkbKeyTypeRec& type = map->types[map->num_types];
    std::memset(&type, 0, sizeof type);
    type.mods.mask = type.mods.real_mods = static_cast<unsigned char>(TypeMask());
    type.num_levels = static_cast<unsigned char>(Levels());
    // Each level with Caps Lock and without: Caps Lock is consumed, so no
    // window changes the case of the character.
    const int entries = 2 * (type.num_levels - 1);
    type.map_count = static_cast<unsigned char>(entries);
    type.map = entries ? static_cast<XkbKTMapEntryPtr>(calloc(size_t(entries), sizeof(XkbKTMapEntryRec))) : nullptr;
    type.level_names = static_cast<Atom*>(calloc(type.num_levels, sizeof(Atom)));
    int entry = 0;
    for (int level = 1; level < type.num_levels; ++level) {
        unsigned int mods = 0;
        for (size_t bit = 0; bit < selectorMods_.size(); ++bit)
            if (level & (1 << bit))
                mods |= selectorMods_[bit];
        for (unsigned int lock : {0u, unsigned(LockMask)}) {
            XkbKTMapEntryRec& e = type.map[entry++];
            e.active = True;
            e.level = static_cast<unsigned char>(level);
            e.mods.mask = e.mods.real_mods = static_cast<unsigned char>(mods | lock);
        }
    }
    return map->num_types++;
}

// Clients that build their keymap from the server's (the toolkits) take no
// type without a name and a name for each level.
void CharacterKeys::NameType(int type)
{
    if (XkbGetNames(display_, XkbKeyTypeNamesMask | XkbKTLevelNamesMask, xkb_) != Success)
        return;
    XkbKeyTypeRec& ours = xkb_->map->types[type];
    bool named = ours.name != None && ours.level_names;
    for (int level = 0; named && level < ours.num_levels; ++level)
        named = ours.level_names[level] != None;
    if (named)
        return;
    const std::string name = "FENMARL_LEVELS_" + std::to_string(TypeMask());
    ours.name = XInternAtom(display_, name.c_str(), False);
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

// A borrowed key code never repeats: the server would repeat one whose
// release it handles late (when the keyboard is frozen between our press
// and release). One change of the controls for all.
void CharacterKeys::SetRepeat(const std::vector<KeyCode>& keycodes, bool on)
{
    if (keycodes.empty() || XkbGetControls(display_, XkbPerKeyRepeatMask, xkb_) != Success || !xkb_->ctrls)
        return;
    for (KeyCode keycode : keycodes) {
        unsigned char& bits = xkb_->ctrls->per_key_repeat[keycode / 8];
        bits = static_cast<unsigned char>(on ? bits | (1u << (keycode % 8)) : bits & ~(1u << (keycode % 8)));
    }
    XkbSetControls(display_, XkbPerKeyRepeatMask, xkb_);
}

void CharacterKeys::WriteMap()
{
    XkbMapChangesRec changes{};
    const std::vector<KeyCode> freed = std::move(freed_);
    freed_.clear();
    for (KeyCode keycode : freed)
        ClearKey(xkb_, keycode, &changes);
    const int type = EnsureType();
    if (type < 0)
        return;
    for (KeyCode keycode : ownKeys_) {
        auto selector = std::find(selectorKeys_.begin(), selectorKeys_.end(), keycode);
        const unsigned int mod =
            selector == selectorKeys_.end() ? 0 : selectorMods_[size_t(selector - selectorKeys_.begin())];
        SetKey(xkb_, keycode, XkbOneLevelIndex, {XK_VoidSymbol}, mod, &changes);
    }
    const size_t levels = Levels();
    for (size_t code = 0; code < codes_.size(); ++code) {
        std::vector<KeySym> syms(levels, NoSymbol);
        for (size_t level = 0; level < levels; ++level)
            if (const char32_t c = slots_[code * levels + level].character)
                syms[level] = xkb_utf32_to_keysym(uint32_t(c));
        SetKey(xkb_, codes_[code], type, syms, 0, &changes);
    }
    // With the server grabbed: a client that reads the map on its notice
    // must find our type named.
    XGrabServer(display_);
    XkbSetMap(display_, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbExplicitComponentsMask, xkb_);
    NameType(type);
    XUngrabServer(display_);
    std::vector<KeyCode> ours = codes_;
    ours.insert(ours.end(), ownKeys_.begin(), ownKeys_.end());
    SetRepeat(ours, false);
    SetRepeat(freed, true); // as an empty key code has it
    XFlush(display_);
    stale_ = true;
}

void CharacterKeys::GiveBack()
{
    if (codes_.empty() && ownKeys_.empty() && freed_.empty())
        return;
    if (Refresh()) {
        XkbMapChangesRec changes{};
        std::vector<KeyCode> all = codes_;
        all.insert(all.end(), ownKeys_.begin(), ownKeys_.end());
        all.insert(all.end(), freed_.begin(), freed_.end());
        for (KeyCode keycode : all)
            ClearKey(xkb_, keycode, &changes);
        // (a map sent whole would also resize the types)
        const auto [low, high] = std::minmax_element(all.begin(), all.end());
        changes.changed = XkbKeySymsMask | XkbModifierMapMask | XkbExplicitComponentsMask;
        changes.first_key_sym = changes.first_modmap_key = changes.first_key_explicit = *low;
        changes.num_key_syms = changes.num_modmap_keys = changes.num_key_explicit =
            static_cast<unsigned char>(*high - *low + 1);
        XkbChangeMap(display_, xkb_, &changes);
        // Our key type stays: the server lets no type go. The next start
        // takes it again.
        SetRepeat(all, true); // as an empty key code has it
        all.resize(codes_.size() + ownKeys_.size());
        BorrowedKeys::GiveBack(display_, all);
    }
    codes_.clear();
    ownKeys_.clear();
    freed_.clear();
    slots_.clear();
    selectorMods_.clear();
    selectorKeys_.clear();
    selectorsChosen_ = false;
    prepared_ = false;
    short_ = true;
    marker_ = shiftKey_ = 0;
    stale_ = true;
}

Stroke CharacterKeys::SlotStroke(int slot) const
{
    Stroke stroke;
    const size_t levels = Levels();
    const size_t level = size_t(slot) % levels;
    for (size_t bit = 0; bit < selectorKeys_.size(); ++bit)
        if (level & (size_t(1) << bit))
            stroke.modifiers.push_back(selectorKeys_[bit]);
    stroke.keycode = codes_[size_t(slot) / levels];
    stroke.slot = slot;
    return stroke;
}

bool CharacterKeys::MapSpare(int slot, char32_t character)
{
    if (stale_ && !Refresh())
        return false;
    const size_t levels = Levels();
    const KeyCode keycode = codes_[size_t(slot) / levels];
    if (XkbKeyNumSyms(xkb_, keycode) != int(levels))
        return false;
    XkbKeySymsPtr(xkb_, keycode)[size_t(slot) % levels] = xkb_utf32_to_keysym(uint32_t(character));
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = keycode;
    changes.num_key_syms = 1;
    if (!XkbChangeMap(display_, xkb_, &changes))
        return false;
    slots_[size_t(slot)].character = character;
    stale_ = true;
    return true;
}

CharacterKeys::Found CharacterKeys::Find(char32_t character, Stroke& stroke)
{
    const KeySym keysym = xkb_utf32_to_keysym(uint32_t(character));
    if (keysym == NoSymbol)
        return Found::Nothing;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].character == character) {
            stroke = SlotStroke(int(i));
            return Found::Stroke;
        }
    if (!prepared_)
        Prepare({});
    if ((stale_ || !xkb_) && !Refresh())
        return Found::Nothing;
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success &&
        ExistingStroke(keysym, state.mods, state.group, stroke))
        return Found::Stroke;
    // A spare level: the least recently used of those whose last character
    // was delivered a while ago.
    const Clock::time_point now = Clock::now();
    int best = -1;
    bool anySpare = false;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        if (!slot.spare)
            continue;
        anySpare = true;
        if (!slot.delivered || now < slot.deliveredAt + kRemapSettle)
            continue;
        if (best < 0 || slot.used < slots_[size_t(best)].used)
            best = int(i);
    }
    if (best < 0)
        return anySpare ? Found::Wait : Found::Nothing;
    if (!MapSpare(best, character))
        return Found::Nothing;
    stroke = SlotStroke(best);
    return Found::Stroke;
}

void CharacterKeys::NoteUse(int slot, uint64_t batch)
{
    if (slot < 0 || size_t(slot) >= slots_.size())
        return;
    Slot& used = slots_[size_t(slot)];
    used.used = ++clock_;
    used.lastBatch = batch;
    used.delivered = false;
}

void CharacterKeys::NoteDelivered(uint64_t batch, Clock::time_point at)
{
    for (Slot& slot : slots_)
        if (!slot.delivered && slot.lastBatch <= batch) {
            slot.delivered = true;
            slot.deliveredAt = at;
        }
}

} // namespace fenmarl
