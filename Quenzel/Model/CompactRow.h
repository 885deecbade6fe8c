#pragma once
// CCompactRow: one row of the multi-line word list as the list keeps it. A
// list may hold hundreds of thousands of rows, so a row keeps its ids,
// counts and flags in place and every text it has (word, meaning, their
// loaded texts where they differ from the shown ones, the date) in one heap
// block; a GridRow is made only for a row that is read or changed whole.
//
// Of a GridRow it keeps what the word lists use: both cells (id, shown and
// loaded text), the flags, the link id, the status count, the status-image
// index, the status-changed mark, the date text and the type id. The third
// and fourth cells, the second text and the bytes come back empty.

#include <cstddef>
#include <cstdint>

#include "Quenzel/Model/ShellRecords.h"
#include "compat/WinTypes.h"

class CCompactRow {
public:
    CCompactRow() = default;
    explicit CCompactRow(const GridRow& row) { Store(row); }
    CCompactRow(CCompactRow&& other) noexcept;
    CCompactRow& operator=(CCompactRow&& other) noexcept;
    CCompactRow(const CCompactRow&) = delete;
    CCompactRow& operator=(const CCompactRow&) = delete;
    ~CCompactRow();

    // A row as a list's query gives it: each cell's loaded text is its
    // shown one; no GridRow is made.
    static CCompactRow Loaded(ULONGLONG wordId, const CBasicString& word, ULONGLONG meaningId,
                              const CBasicString& meaning, LONGLONG linkId, int flags, int statusCount,
                              const CBasicString& date, int typeId);

    // Takes what the list keeps of the row; the measured height stays.
    void Store(const GridRow& row);
    // The whole row, loaded texts too.
    void Load(GridRow& row) const;

    // The texts, each ending with a 0 character; never null. Column 0 is
    // the word, 1 the meaning; a loaded text that equals the shown one is
    // the shown one.
    const wchar_t* Text(int column) const { return TextAt(column == 0 ? kWord : kMeaning); }
    size_t TextLength(int column) const { return Length(column == 0 ? kWord : kMeaning); }
    const wchar_t* LoadedText(int column) const;
    // Whether the column's loaded text is its shown one.
    bool IsLoadedAsShown(int column) const { return Length(column == 0 ? kLoadedWord : kLoadedMeaning) == kAsShown; }
    const wchar_t* DateText() const { return TextAt(kDate); }

    ULONGLONG WordId() const { return m_wordId; }
    ULONGLONG MeaningId() const { return m_meaningId; }
    LONGLONG LinkId() const { return m_linkId; }
    int Flags() const { return m_flags; }
    int StatusCount() const { return m_statusCount; }
    int ImageIndex() const { return m_imageIndex; }
    int StatusChanged() const { return m_statusChanged; }
    int TypeId() const { return m_typeId; }
    bool IsHeading() const { return (m_flags & GRIDROW_HEADING) != 0; }

    void SetFlags(int flags) { m_flags = flags; }
    void SetStatusCount(int count) { m_statusCount = count; }
    void SetImageIndex(int index) { m_imageIndex = static_cast<int16_t>(index); }
    void SetStatusChanged(int changed) { m_statusChanged = changed != 0 ? 1 : 0; }

    // The item height the row was measured at; 0 until it is measured.
    int Height() const { return m_height; }
    void SetHeight(int height) const { m_height = static_cast<uint8_t>(height); }

private:
    enum { kWord, kMeaning, kLoadedWord, kLoadedMeaning, kDate, kTextCount };
    static constexpr uint32_t kAsShown = 0xFFFFFFFFu;
    static constexpr size_t kHeaderBytes = kTextCount * sizeof(uint32_t);

    // Replaces the texts; a loaded text of length kAsShown is not held.
    void StoreTexts(const CBasicString* const texts[kTextCount], const uint32_t lengths[kTextCount]);
    uint32_t Length(int text) const;
    const wchar_t* TextAt(int text) const;
    void Free();

    // The block: kTextCount lengths, then the texts, each with its 0;
    // a loaded text whose length is kAsShown is not held. Null while every
    // text is empty.
    unsigned char* m_block = nullptr;
    ULONGLONG m_wordId = 0;
    ULONGLONG m_meaningId = 0;
    LONGLONG m_linkId = 0;
    int32_t m_flags = 0;
    int32_t m_statusCount = 0;
    int32_t m_typeId = 1;
    int16_t m_imageIndex = -1;
    uint8_t m_statusChanged = 0;
    mutable uint8_t m_height = 0;
};
