/*
 * Keeps one word-list row compactly: ids, counts and flags sit in fields, and the five texts share
 * one malloc'd block that starts with five 32-bit lengths, followed by each held text ending in a
 * 0 character. A loaded text equal to its shown text is written as length kAsShown with no
 * characters, so readers fall back to the shown text. Store and Loaded build the block through
 * StoreTexts, while Load, Text and LoadedText find a text by walking the lengths. The row is
 * move-only: a move hands over the block pointer and nulls the source, so each block is freed
 * once.
 */
#include "Quenzel/Model/CompactRow.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Compilation fails if added or reordered fields push the row past 48 bytes.
static_assert(sizeof(CCompactRow) <= 48, "a row of the word list stays small");

namespace {

// TextAt returns this when there is no block, so text pointers are never null.
const wchar_t kEmpty[] = L"";

// Differing lengths end the test before any characters are compared.
bool SameText(const CBasicString& a, const CBasicString& b) {
    return a.GetLength() == b.GetLength() && a.Compare(b.GetString()) == 0;
}

} // namespace

// The source keeps its ids but loses its block, so its destructor frees nothing; the measured
// height moves too.
CCompactRow::CCompactRow(CCompactRow&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)),
      m_wordId(other.m_wordId),
      m_meaningId(other.m_meaningId),
      m_linkId(other.m_linkId),
      m_flags(other.m_flags),
      m_statusCount(other.m_statusCount),
      m_typeId(other.m_typeId),
      m_imageIndex(other.m_imageIndex),
      m_statusChanged(other.m_statusChanged),
      m_height(other.m_height) {}

CCompactRow& CCompactRow::operator=(CCompactRow&& other) noexcept {
    // Without this guard, Free would release the row's own block and the exchange would then take
    // back a null pointer, losing every text.
    if (this == &other) return *this;
    Free();
    m_block = std::exchange(other.m_block, nullptr);
    m_wordId = other.m_wordId;
    m_meaningId = other.m_meaningId;
    m_linkId = other.m_linkId;
    m_flags = other.m_flags;
    m_statusCount = other.m_statusCount;
    m_typeId = other.m_typeId;
    m_imageIndex = other.m_imageIndex;
    m_statusChanged = other.m_statusChanged;
    m_height = other.m_height;
    return *this;
}

CCompactRow::~CCompactRow() { Free(); }

// std::free of a null pointer does nothing, so rows without a block and moved-from rows pass
// through here unharmed.
void CCompactRow::Free() {
    std::free(m_block);
    m_block = nullptr;
}

uint32_t CCompactRow::Length(int text) const {
    // With no block, the shown texts and the date read as length 0, and both loaded texts read as
    // kAsShown, so an empty row counts as loaded-as-shown.
    if (!m_block) return text == kLoadedWord || text == kLoadedMeaning ? kAsShown : 0;
    uint32_t length = 0;
    // The header lies in raw bytes, so the length is copied out rather than read through a cast
    // pointer.
    std::memcpy(&length, m_block + text * sizeof(uint32_t), sizeof length);
    return length;
}

// Steps past every earlier text and its 0; kAsShown texts take no room. Example: with word "cat",
// TextAt(kMeaning) is the header plus 4 wchar_t.
const wchar_t* CCompactRow::TextAt(int text) const {
    if (!m_block) return kEmpty;
    const unsigned char* at = m_block + kHeaderBytes;
    for (int before = 0; before < text; ++before) {
        const uint32_t length = Length(before);
        if (length != kAsShown) at += (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
    }
    return reinterpret_cast<const wchar_t*>(at);
}

const wchar_t* CCompactRow::LoadedText(int column) const {
    const int loaded = column == 0 ? kLoadedWord : kLoadedMeaning;
    return Length(loaded) == kAsShown ? Text(column) : TextAt(loaded);
}

CCompactRow CCompactRow::Loaded(ULONGLONG wordId, const CBasicString& word, ULONGLONG meaningId,
                                const CBasicString& meaning, LONGLONG linkId, int flags, int statusCount,
                                const CBasicString& date, int typeId) {
    CCompactRow row;
    // The loaded texts have no source here; kAsShown keeps them out of the block.
    const CBasicString* texts[kTextCount] = {&word, &meaning, nullptr, nullptr, &date};
    const uint32_t lengths[kTextCount] = {static_cast<uint32_t>(word.GetLength()),
                                          static_cast<uint32_t>(meaning.GetLength()), kAsShown, kAsShown,
                                          static_cast<uint32_t>(date.GetLength())};
    row.StoreTexts(texts, lengths);
    row.m_wordId = wordId;
    row.m_meaningId = meaningId;
    row.m_linkId = linkId;
    row.m_flags = flags;
    row.m_statusCount = statusCount;
    row.m_typeId = typeId;
    return row;
}

// Counts each held text plus its 0; if every held text is empty, no block is made and readers see
// empty strings. The new block is complete before Free, so a failed allocation throws bad_alloc
// and leaves the row's old texts in place.
void CCompactRow::StoreTexts(const CBasicString* const texts[kTextCount], const uint32_t lengths[kTextCount]) {
    size_t characters = 0;
    bool anyText = false;
    for (int i = 0; i < kTextCount; ++i) {
        if (lengths[i] == kAsShown) continue;
        characters += lengths[i] + 1;
        anyText = anyText || lengths[i] > 0;
    }
    unsigned char* block = nullptr;
    if (anyText) {
        block = static_cast<unsigned char*>(std::malloc(kHeaderBytes + characters * sizeof(wchar_t)));
        if (!block) throw std::bad_alloc();
        // The header is the lengths array as given, kAsShown marks included.
        std::memcpy(block, lengths, kHeaderBytes);
        unsigned char* at = block + kHeaderBytes;
        for (int i = 0; i < kTextCount; ++i) {
            if (lengths[i] == kAsShown) continue;
            const size_t bytes = static_cast<size_t>(lengths[i]) * sizeof(wchar_t);
            if (bytes) std::memcpy(at, texts[i]->GetString(), bytes);
            // The 0 is written here rather than copied, so an empty text still gets its
            // terminator.
            std::memset(at + bytes, 0, sizeof(wchar_t));
            at += bytes + sizeof(wchar_t);
        }
    }
    Free();
    m_block = block;
}

void CCompactRow::Store(const GridRow& row) {
    const CBasicString* texts[kTextCount] = {&row.word.m_text, &row.meaning.m_text, &row.word.m_secondText,
                                             &row.meaning.m_secondText, &row.dateText};
    uint32_t lengths[kTextCount] = {};
    for (int i = 0; i < kTextCount; ++i) {
        // A loaded text equal to its shown one is recorded as kAsShown and not copied.
        const bool asShown = (i == kLoadedWord && SameText(row.word.m_secondText, row.word.m_text)) ||
                             (i == kLoadedMeaning && SameText(row.meaning.m_secondText, row.meaning.m_text));
        lengths[i] = asShown ? kAsShown : static_cast<uint32_t>(texts[i]->GetLength());
    }
    StoreTexts(texts, lengths);
    m_wordId = row.word.m_value;
    m_meaningId = row.meaning.m_value;
    m_linkId = row.linkId;
    m_flags = row.flags;
    m_statusCount = row.statusCount;
    m_typeId = row.typeId;
    // The image index is narrowed to 16 bits to keep the row small.
    m_imageIndex = static_cast<int16_t>(row.imageIndex);
    m_statusChanged = row.statusChanged != 0 ? 1 : 0;
}

void CCompactRow::Load(GridRow& row) const {
    // Starting from a fresh GridRow is why the cells and fields this row does not keep come back
    // at their defaults.
    row = GridRow{};
    row.word.m_value = m_wordId;
    row.meaning.m_value = m_meaningId;
    row.word.m_text = CBasicString(Text(0), static_cast<int>(TextLength(0)));
    row.meaning.m_text = CBasicString(Text(1), static_cast<int>(TextLength(1)));
    // When the loaded text is as shown, the shown string is reused rather than read from the block
    // again.
    row.word.m_secondText = IsLoadedAsShown(0) ? row.word.m_text : CBasicString(LoadedText(0));
    row.meaning.m_secondText = IsLoadedAsShown(1) ? row.meaning.m_text : CBasicString(LoadedText(1));
    row.dateText = DateText();
    row.flags = m_flags;
    row.linkId = m_linkId;
    row.statusCount = m_statusCount;
    row.imageIndex = m_imageIndex;
    row.statusChanged = m_statusChanged;
    row.typeId = m_typeId;
}
