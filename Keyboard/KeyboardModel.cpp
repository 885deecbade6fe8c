/*
 * Turns the chosen layout's key tables into key captions and typed text, and keeps the keyboard's
 * modifier and dead-key state for the on-screen keys and the physical keys alike. A key place maps
 * through the keyboard type's scan-code table to a layout key, and the modifier flags pick one of
 * the key's columns. Clicks go through ClickCharacterKey, ClickSpace, ClickFixedKey and
 * ClickNumLock to the input sink. The hook reaches the model through TranslateKey and
 * OnPhysicalKey. SetLayout must come before any lookup, and SyncServerState tells the sink of
 * changes to Caps Lock, AltGr, Katakana and the dead key.
 */
#include "Keyboard/KeyboardModel.h"

#include <algorithm>

#include "utility/ErrorReport.h"

namespace {

// The name passed to ReportAssertion when one of the model's checks fails.
const char kSourceFile[] = ".\\KeyboardDlg";

// The column of each flag value; Caps Lock (16 and up) adds one.
const int kColumns[16] = {0, 2, 4, 6, -1, -1, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1};
// The flags of each column (for the multi-character tables' keys).
const unsigned kColumnFlags[KB_COLUMNS] = {0, 0x10, 1, 0x11, 2, 0x12, 3, 0x13, 6, 0x16, 7, 0x17, 8, 0x18, 9, 0x19};

// The scan code at each key place for each keyboard type; a 0 marks a place with no key on that
// type, and FindKey returns no key for it.
const BYTE kScan101[KB_KEY_PLACES] = {41, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 0,  16, 17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 43, 30, 31, 32, 33, 34, 35, 36,
                                      37, 38, 39, 40, 0,  0,  44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 0};
const BYTE kScan102[KB_KEY_PLACES] = {41, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 0,  16, 17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 0,  30, 31, 32, 33, 34, 35, 36,
                                      37, 38, 39, 40, 43, 86, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 0};
const BYTE kScan106[KB_KEY_PLACES] = {41, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 0,  16, 17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 125, 0, 30, 31, 32, 33, 34, 35,
                                      36, 37, 38, 39, 40, 0,  44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 0};

// The virtual keys of the keys' places on a US keyboard (letters and
// digits), for the Ctrl combinations of keys that type other characters.
WORD UsVirtualKeyOfScan(int scan) {
    // Each row lists the characters of consecutive scan codes from kFirstScan: scan 17 is row 1,
    // index 1, giving 'W'; a scan code in no row gives 0.
    static const char kRows[][12] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const int kFirstScan[] = {2, 16, 30, 44};
    for (int row = 0; row < 4; ++row) {
        const int index = scan - kFirstScan[row];
        if (index >= 0 && index < static_cast<int>(std::char_traits<char>::length(kRows[row])))
            return static_cast<WORD>(kRows[row][index]);
    }
    return 0;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The characters of a multi-character table entry for the key, or empty.
template <class Entry>
std::u16string LookUp(const st_KBLookup* lookup, const Entry* table, size_t length, DWORD key) {
    // Precondition: the table ends with an entry whose first character is 0, and the lookup list
    // ends with key 0. The first matching key with an index inside the table wins, and its
    // characters are copied up to `length` or the first 0.
    if (!lookup || !table) return {};
    size_t count = 0;
    while (table[count].chars[0] != 0) ++count;
    for (; lookup->key != 0; ++lookup) {
        if (lookup->key != key || lookup->index >= count) continue;
        std::u16string text;
        for (size_t i = 0; i < length && table[lookup->index].chars[i]; ++i)
            text += static_cast<char16_t>(table[lookup->index].chars[i]);
        return text;
    }
    return {};
}

} // namespace

// Either pointer may be null; the methods that type check m_sink first, and the physical keyboard
// is read only when m_physical is set.
CKeyboardModel::CKeyboardModel(CAbstractInputSink* sink, const CAbstractPhysicalKeys* physical)
    : m_sink(sink), m_physical(physical) {}

// Example: flags 2 give column 4, and with Caps Lock column 5; a value whose low four bits have a
// -1 entry (such as 4 or 12), or any value above 31, has no column.
int CKeyboardModel::ColumnOfFlags(unsigned flags) {
    if (flags > 31) return -1;
    const int column = kColumns[flags & 15];
    if (column < 0) return -1;
    return (flags & KBF_CAPS) ? column + 1 : column;
}

const BYTE* CKeyboardModel::ScanCodesOfType(int type) {
    switch (type) {
    case KB_TYPE_102: return kScan102;
    case KB_TYPE_106: return kScan106;
    // An unknown type uses the 101 table, as SetType does.
    default: return kScan101;
    }
}

void CKeyboardModel::SetLayout(unsigned id, const st_KBImpl& data) {
    m_layoutId = id;
    m_data = data;
    // Clamped so that FindKey's loop reads at most KB_MAX_KEYS keys.
    if (m_data.keyCount > KB_MAX_KEYS) m_data.keyCount = KB_MAX_KEYS;
    // Reapplying the type lets the layout decide it: a Japanese layout forces 106, and moving from
    // it to another layout turns 106 into 101.
    SetType(m_type);
}

void CKeyboardModel::SetType(int type) {
    if (IsJapanese())
        type = KB_TYPE_106;
    else if (type != KB_TYPE_102)
        type = KB_TYPE_101;
    m_type = type;
    // A type change clears every on-screen modifier and any pending dead key, and reads the two
    // locks again from the physical keyboard; with no physical keyboard both start off.
    m_shift = m_leftCtrl = m_rightCtrl = m_altGr = false;
    m_katakana = m_halfWidth = false;
    m_deadChar = 0;
    m_capsLock = m_physical && m_physical->IsToggled(20);
    m_numLock = m_physical && m_physical->IsToggled(144);
}

BYTE CKeyboardModel::ScanCodeAt(int place) const {
    // An out-of-range place gives 0, which FindKey treats as no key.
    return place >= 0 && place < KB_KEY_PLACES ? ScanCodesOfType(m_type)[place] : 0;
}

const st_KBKey* CKeyboardModel::FindKey(int scanCode) const {
    if (scanCode <= 0) return nullptr;
    const BYTE* places = ScanCodesOfType(m_type);
    // A scan code that the layout defines but the current type has no place for (86 on a 101
    // keyboard, say) counts as absent; only the space bar is exempt.
    if (scanCode != KB_SCAN_SPACE && std::find(places, places + KB_KEY_PLACES, scanCode) == places + KB_KEY_PLACES)
        return nullptr;
    for (int i = 0; i < m_data.keyCount; ++i)
        if (m_data.keys[i].scanCode == scanCode) return &m_data.keys[i];
    return nullptr;
}

// Only the on-screen state counts here; TranslateKey adds the physical Ctrl and Alt itself.
unsigned CKeyboardModel::Flags() const {
    unsigned flags = 0;
    if (m_shift) flags |= KBF_SHIFT;
    if (m_leftCtrl) flags |= KBF_LCTRL;
    if (m_altGr) flags |= KBF_ALTGR;
    if (m_rightCtrl) flags |= KBF_RCTRL;
    if (m_capsLock) flags |= KBF_CAPS;
    return flags;
}

unsigned CKeyboardModel::CaptionFlags() const {
    // The layouts type nothing with Ctrl; while the on-screen Ctrl waits for
    // its combination the keys show the characters they have without it.
    const unsigned flags = Flags();
    const int column = ColumnOfFlags(flags);
    if ((m_leftCtrl || m_rightCtrl) && (column < 0 || !HasColumn(column))) {
        // Both Ctrl bits are dropped, but with AltGr on only right Ctrl is, so AltGr's own flags
        // stay. If even the stripped flags have no column, the full flags are returned and
        // CurrentColumn gives -1.
        unsigned without = flags & ~KBF_RCTRL;
        if (!m_altGr) without &= ~KBF_LCTRL;
        if (ColumnOfFlags(without) >= 0) return without;
    }
    return flags;
}

int CKeyboardModel::CurrentColumn() const {
    if (IsJapanese()) {
        // Japanese columns: base 0, 8 with AltGr, 12 with AltGr and Katakana, plus 1 for Caps Lock
        // and 2 for Shift; AltGr, Katakana and Shift together give 14.
        const int base = m_altGr ? (m_katakana ? 12 : 8) : 0;
        return base + (m_capsLock ? 1 : 0) + (m_shift ? 2 : 0);
    }
    return ColumnOfFlags(CaptionFlags());
}

bool CKeyboardModel::IsAltGrAvailable() const { return HasColumn(8); }

bool CKeyboardModel::IsCapsLockAvailable() const {
    // The base is the first of the four columns holding the current one: column 6 gives base 4,
    // and columns 5 and 7 are checked. On column -1 the first test fails before HasColumn is
    // called.
    const int base = CurrentColumn() & ~3;
    return CurrentColumn() >= 0 && (HasColumn(base + 1) || HasColumn(base + 3));
}

bool CKeyboardModel::IsShiftAvailable() const {
    const int base = CurrentColumn() & ~3;
    return CurrentColumn() >= 0 && (HasColumn(base + 2) || HasColumn(base + 3));
}

std::u16string CKeyboardModel::CharacterText(const st_KBKey& key, int column) const {
    if (column < 0 || column >= KB_COLUMNS) return {};
    const WORD character = key.chars[column];
    if (character == 0) return {};
    // The key of the multi-character lookup: scan code 16 in column 3 (flags 0x11) gives 16 * 256
    // + 17 = 4113.
    const DWORD lookupKey = key.scanCode * 256u + kColumnFlags[column];
    std::u16string text;
    if (character == KB_CHARS_2) text = LookUp(m_data.lookup2, m_data.chars2, 2, lookupKey);
    if (character == KB_CHARS_3) text = LookUp(m_data.lookup3, m_data.chars3, 3, lookupKey);
    if (character == KB_CHARS_4) text = LookUp(m_data.lookup4, m_data.chars4, 4, lookupKey);
    // When no table entry matches, the stored value itself is returned as a single character.
    return text.empty() ? std::u16string(1, static_cast<char16_t>(character)) : text;
}

KeyCaption CKeyboardModel::CaptionAt(int place) const {
    KeyCaption caption;
    const st_KBKey* key = FindKey(ScanCodeAt(place));
    if (!key) return caption;
    caption.visible = true;
    const int column = CurrentColumn();
    if (column < 0) {
        ReportAssertion(0, kSourceFile, 1012);
        return caption;
    }
    caption.text = CharacterText(*key, column);
    // A single ASCII letter shows only itself; any other key shows its column 0, 2 and 8
    // characters in the corners.
    if (caption.text.size() == 1 && IsAsciiLetter(caption.text[0])) {
        caption.corners[0] = caption.text;
    } else {
        caption.corners[0] = CharacterText(*key, 0);
        caption.corners[1] = CharacterText(*key, 2);
        caption.corners[2] = CharacterText(*key, 8);
    }
    caption.dead = (key->deadColumns >> column) & 1u;
    // 2 when AltGr or a Ctrl is on, 1 for Shift alone, else 0.
    caption.active = (m_altGr || m_leftCtrl || m_rightCtrl) ? 2 : m_shift ? 1 : 0;
    caption.enabled = !caption.text.empty();
    return caption;
}

std::u16string CKeyboardModel::SpaceCaption() const {
    const st_KBKey* key = FindKey(KB_SCAN_SPACE);
    return key ? CharacterText(*key, CurrentColumn()) : std::u16string();
}

int CKeyboardModel::TranslateKey(int scanCode) const {
    // A pending dead key takes the space bar to type itself.
    if (scanCode == KB_SCAN_SPACE && m_deadChar) return m_deadChar;
    // Used for the physical keys while the hook translates them; a 0 result types nothing of the
    // layout's.
    const st_KBKey* key = FindKey(scanCode);
    if (!key) return 0;
    int column;
    if (IsJapanese()) {
        column = CurrentColumn();
    } else {
        // Apart from Japanese layouts, Shift, Caps Lock and AltGr come from the screen while Ctrl
        // and Alt come from the physical keys, so a physical Ctrl or Alt leads to a flag value
        // that may have no column.
        unsigned flags = 0;
        if (m_shift) flags |= KBF_SHIFT;
        if (m_capsLock) flags |= KBF_CAPS;
        if (m_physical && m_physical->IsHeld(162)) flags |= KBF_LCTRL;
        if (m_physical && m_physical->IsHeld(163)) flags |= KBF_RCTRL;
        if (m_physical && m_physical->IsHeld(18)) flags |= KBF_ALT;
        if (m_altGr) flags |= KBF_ALTGR;
        column = ColumnOfFlags(flags);
    }
    // A state without a column types nothing.
    if (column < 0 || column >= KB_COLUMNS) return 0;
    const WORD character = key->chars[column];
    // A plain space reaches the window as the key it is.
    return scanCode == KB_SCAN_SPACE && character == u' ' ? 0 : character;
}

PhysicalKeyEffect CKeyboardModel::OnPhysicalKey(int scanCode, int virtualKey, bool down) {
    PhysicalKeyEffect effect;
    // The pad comes first: its "/" has the scan code of the "/" key.
    if (virtualKey >= 96 && virtualKey <= 111) {
        // Pad keys 106 to 111 are always shown; 96 to 105 only while Num Lock is on.
        if (virtualKey >= 106 || m_numLock) {
            effect.target = PhysicalKeyEffect::PadKey;
            effect.index = virtualKey;
        }
        return effect;
    }
    for (int place = 0; place < KB_KEY_PLACES; ++place) {
        if (ScanCodeAt(place) != scanCode) continue;
        // A key with nothing to type gives the default effect, so no pressed key is shown and no
        // dead key ends.
        if (!CaptionAt(place).enabled) return effect;
        effect.target = PhysicalKeyEffect::CharacterKey;
        effect.index = place;
        if (down && m_deadChar) {
            EndDeadKey();
            effect.statesChanged = true;
        }
        return effect;
    }
    switch (scanCode) {
    case 42:
    case 54:
        if (m_shift != down) {
            m_shift = down;
            effect.statesChanged = true;
        }
        break;
    case 58:
        // The lock changes on release, so a held key toggles it once.
        if (!down) {
            m_capsLock = !m_capsLock;
            effect.statesChanged = true;
        }
        break;
    case 14:
    case 28:
        // Backspace and Enter reach the window and end a pending dead key.
        if (down && m_deadChar) {
            EndDeadKey();
            effect.statesChanged = true;
        }
        effect.target = PhysicalKeyEffect::FixedKey;
        effect.index = scanCode;
        break;
    case 15:
        effect.target = PhysicalKeyEffect::FixedKey;
        effect.index = scanCode;
        break;
    case KB_SCAN_SPACE:
        effect.target = PhysicalKeyEffect::FixedKey;
        effect.index = scanCode;
        if (down && m_deadChar) {
            EndDeadKey();
            effect.statesChanged = true;
        }
        break;
    case 69:
        // The key toggled the lock itself; the screen follows it.
        if (down) {
            m_numLock = !m_numLock;
            effect.statesChanged = true;
            effect.numLockPressed = true;
        }
        break;
    case 56:
        // Right Alt is AltGr; left Alt keeps its own meaning.
        if (virtualKey == 165 && m_physicalAlt != down) {
            m_physicalAlt = down;
            m_altGr = !m_altGr;
            effect.statesChanged = true;
        }
        break;
    default: break;
    }
    // Reached by every key not handled above, which is how the Ctrl keys are seen; character and
    // pad keys have already returned.
    if (virtualKey == 162 && m_leftCtrl != down) {
        m_leftCtrl = down;
        effect.statesChanged = true;
    }
    if (virtualKey == 163 && m_rightCtrl != down) {
        m_rightCtrl = down;
        effect.statesChanged = true;
    }
    return effect;
}

void CKeyboardModel::TypeText(const std::u16string& text) {
    if (!m_sink) return;
    // Each UTF-16 unit is sent alone, so a surrogate pair reaches the sink as two calls.
    for (char16_t unit : text) m_sink->SendCharacter(unit);
}

unsigned CKeyboardModel::ServerState() const {
    unsigned state = 0;
    if (m_capsLock) state |= KB_STATE_CAPSLOCK;
    // the physical right Alt sets AltGr at the server itself
    if (m_altGr != m_physicalAlt) state |= KB_STATE_ALTGR;
    if (IsJapanese() && m_katakana) state |= KB_STATE_KATAKANA;
    return state;
}

void CKeyboardModel::SyncServerState() {
    if (!m_sink) return;
    const unsigned state = ServerState();
    // The sink is called only when the state or the dead character has changed since it was last
    // told.
    if (state == m_toldState && m_deadChar == m_toldDeadChar) return;
    m_toldState = state;
    m_toldDeadChar = m_deadChar;
    m_sink->SetKeyboardState(state, m_deadChar);
}

void CKeyboardModel::SendCtrlCombination(int scanCode, WORD ctrlKey) {
    const st_KBKey* key = FindKey(scanCode);
    WORD virtualKey = 0;
    if (key) {
        // Column 1 is the Caps Lock column; an upper-case letter or a digit there is taken as the
        // key's virtual key, otherwise the key's US place decides.
        const char16_t shifted = key->chars[1];
        if ((shifted >= u'A' && shifted <= u'Z') || (shifted >= u'0' && shifted <= u'9'))
            virtualKey = static_cast<WORD>(shifted);
    }
    if (!virtualKey) virtualKey = UsVirtualKeyOfScan(scanCode);
    const bool shift = m_shift;
    // Keys are pressed Shift, Ctrl, key and released in the reverse order; with no virtual key
    // Ctrl alone is pressed and released.
    if (shift) m_sink->SendVirtualKey(160, true);
    m_sink->SendVirtualKey(ctrlKey, true);
    if (virtualKey) {
        m_sink->SendVirtualKey(virtualKey, true);
        m_sink->SendVirtualKey(virtualKey, false);
    }
    m_sink->SendVirtualKey(ctrlKey, false);
    if (shift) m_sink->SendVirtualKey(160, false);
}

void CKeyboardModel::ClickCharacterKey(int place) {
    // Callers of SendCtrlCombination rely on this check, since that method uses m_sink without
    // one.
    if (!m_sink) return;
    const int scanCode = ScanCodeAt(place);
    const KeyCaption caption = CaptionAt(place);
    if (caption.text.empty()) return;
    const WORD character = caption.text[0];

    if (!m_deadChar) {
        const st_KBKey* key = FindKey(scanCode);
        const int column = CurrentColumn();
        if (!key || column < 0) {
            ReportAssertion(0, kSourceFile, 1240);
            return;
        }
        if ((key->deadColumns >> column) & 1u) {
            const st_KBDeadKey* dead = m_data.deadKeys;
            while (dead && dead->deadChar && dead->deadChar != character) ++dead;
            if (!dead || !dead->deadChar) {
                ReportAssertion(0, kSourceFile, 1251);
                return;
            }
            // Ctrl and AltGr that reached the dead key are put aside while
            // it waits for its letter; Shift and Caps Lock stay as the user
            // set them, before and after.
            m_deadChar = character;
            m_saved = {m_shift, m_leftCtrl, m_rightCtrl, m_capsLock, m_altGr};
            m_leftCtrl = m_rightCtrl = m_altGr = false;
            return;
        }
    } else {
        // Caps Lock reverses Shift: Shift with Caps Lock on looks up the unshifted entry.
        const bool shifted = m_shift != m_capsLock;
        WORD composed = 0;
        for (const st_KBDeadKey* dead = m_data.deadKeys; dead && dead->deadChar && !composed; ++dead) {
            if (dead->deadChar != m_deadChar) continue;
            for (const st_KBDeadEntry* entry = dead->entries; entry && entry->composed; ++entry)
                if (entry->scanCode == scanCode && (entry->shifted != 0) == shifted) {
                    composed = entry->composed;
                    break;
                }
        }
        if (composed) {
            m_sink->SendCharacter(composed);
        } else {
            m_sink->SendCharacter(m_deadChar);
            TypeText(caption.text);
        }
        EndDeadKey();
        return;
    }

    // Ctrl is one-shot: it is cleared before the combination is sent. Left Ctrl together with
    // AltGr is the AltGr column and types the caption.
    if (m_leftCtrl && !m_altGr) {
        m_leftCtrl = false;
        SendCtrlCombination(scanCode, 162);
        return;
    }
    if (m_rightCtrl) {
        m_rightCtrl = false;
        SendCtrlCombination(scanCode, 163);
        return;
    }
    TypeText(caption.text);
}

void CKeyboardModel::EndDeadKey() {
    if (!m_deadChar) return;
    m_deadChar = 0;
    // Only Ctrl and AltGr are restored; Shift and Caps Lock keep what the user set while the dead
    // key waited.
    m_leftCtrl = m_saved.leftCtrl;
    m_rightCtrl = m_saved.rightCtrl;
    m_altGr = m_saved.altGr;
}

void CKeyboardModel::ClickFixedKey(WORD virtualKey) {
    if (!m_sink) return;
    // Enter and Backspace end a pending dead key.
    if (virtualKey == 13 || virtualKey == 8) EndDeadKey();
    m_sink->SendVirtualKey(virtualKey, true);
    m_sink->SendVirtualKey(virtualKey, false);
}

void CKeyboardModel::ClickSpace() {
    if (!m_sink) return;
    // After a dead key the space bar types the dead key's own character.
    if (m_deadChar) {
        m_sink->SendCharacter(m_deadChar);
        EndDeadKey();
        return;
    }
    const std::u16string text = SpaceCaption();
    // Any space caption other than a plain space is typed as text; a plain or missing one sends
    // virtual key 32.
    if (!text.empty() && text != u" ") TypeText(text);
    else
        ClickFixedKey(32);
}

void CKeyboardModel::ClickNumLock() {
    // The model's lock is flipped here because the key sent below goes to the sink, not through
    // OnPhysicalKey.
    m_numLock = !m_numLock;
    ClickFixedKey(144);
}
