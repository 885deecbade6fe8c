/*
 * Shows vocabulary lists as a report list of four columns: source language, target language, name
 * and word count. Each row carries a VocabularyListRecord pointer. CellText gives a cell's text,
 * and CompareRecords orders two records by the sort column. The draw overrides paint the two
 * language columns as flags from the flag cache instead of their numeric ids.
 */
#include "Quenzel/Shared/VocabularyListCtrl.h"

#include <QHeaderView>
#include <QPainter>

#include <cwchar>

#include "Pendrel/Controls/BasicListCtrlHdr.h"
#include "Quenzel/App/FlagCache.h"
#include "Quenzel/App/QuenzelApp.h"
#include "utility/LinguisticCollator.h"

namespace {

// One column's title, a string id read through QuenzelString, and its starting width in pixels.
struct Column {
    UINT title;
    int width;
};
// The order matches the column numbers that CompareRecords and CellText switch on: 0 from, 1 to, 2
// name, 3 word count.
const Column kColumns[] = {{31088, 50}, {31081, 50}, {31082, 400}, {31157, 80}};

// Three-way comparison: 3 against 7 gives -1, 7 against 3 gives 1, and equal values give 0.
int Compare(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

CVocabularyListCtrl::CVocabularyListCtrl(const CFlagCache* flags, QWidget* parent)
    : CBasicListCtrl(eReport, parent), m_flags(flags) {}

int CVocabularyListCtrl::CompareRecords(const VocabularyListRecord& a, const VocabularyListRecord& b, int column,
                                        bool ascending) {
    int order = 0;
    switch (column) {
    case 0: order = Compare(a.fromLanguage, b.fromLanguage); break;
    case 1: order = Compare(a.toLanguage, b.toLanguage); break;
    case 2: order = CompareTextLinguistic(a.name.GetString(), b.name.GetString()); break;
    case 3: order = Compare(a.wordCount, b.wordCount); break;
    // An unknown column makes every pair compare equal.
    default: break;
    }
    // Descending only negates the result: word counts 3 and 7 give -1 ascending and 1 descending.
    return ascending ? order : -order;
}

CBasicString CVocabularyListCtrl::CellText(const VocabularyListRecord& record, int column) {
    CBasicString text;
    switch (column) {
    // The language columns hold the ids as decimal text, which the draw overrides replace with
    // flags.
    case 0: text.Format(L"%d", record.fromLanguage); break;
    case 1: text.Format(L"%d", record.toLanguage); break;
    case 2: text = record.name; break;
    case 3: text.Format(L"%d", record.wordCount); break;
    default: break;
    }
    return text;
}

int CVocabularyListCtrl::SortEntries(void* data1, void* data2) {
    // A missing record counts as equal to anything.
    if (!data1 || !data2) return 0;
    return CompareRecords(*static_cast<const VocabularyListRecord*>(data1),
                          *static_cast<const VocabularyListRecord*>(data2), m_sortColumn, m_sortAscending != 0);
}

void CVocabularyListCtrl::UnTyped_DisplayListCtrlData(void* data, LVITEMW* item) {
    // Leaves the item alone unless text is asked for and a buffer of at least one character is
    // given.
    if (!data || !item || !(item->mask & LVIF_TEXT) || !item->pszText || item->cchTextMax <= 0) return;
    const CBasicString text = CellText(*static_cast<const VocabularyListRecord*>(data), item->iSubItem);
    // Copies at most cchTextMax - 1 characters and always ends the buffer, so with cchTextMax 4
    // the name "Verbs" becomes "Ver".
    wcsncpy(item->pszText, text.GetString(), static_cast<size_t>(item->cchTextMax - 1));
    item->pszText[item->cchTextMax - 1] = L'\0';
}

BOOL CVocabularyListCtrl::AfterCreatingListCtrl() {
    int index = 0;
    for (const Column& column : kColumns)
        AddColumn(index++, QuenzelString(column.title).GetString(), column.width, LVCFMT_LEFT);
    // The last column reaches the right edge, so header and rows end there.
    if (QHeaderView* header = GetHeaderCtrl()) header->setStretchLastSection(true);
    return TRUE;
}

void CVocabularyListCtrl::DrawColumnData(QPainter* painter, int row, int column, const wchar_t* text,
                                         const LVCOLUMNW& columnInfo, BOOL selected, CKVXRect cell, int margin) {
    if (column > 1) {
        CBasicListCtrl::DrawColumnData(painter, row, column, text, columnInfo, selected, cell, margin);
        return;
    }
    // The language columns show the flags instead of the ids.
    CBasicListCtrl::DrawColumnData(painter, row, column, L"", columnInfo, selected, cell, margin);
    DrawFlag(painter, row, column, cell);
}

void CVocabularyListCtrl::DrawFirstColumn(QPainter* painter, int row, CKVXRect& rect, const LVITEMW& item, int margin,
                                          UINT format) {
    // This copy has no text, so the base draws the first column's row without the id.
    LVITEMW withoutText = item;
    withoutText.pszText = nullptr;
    CBasicListCtrl::DrawFirstColumn(painter, row, rect, withoutText, margin, format);
    DrawFlag(painter, row, 0, rect);
}

void CVocabularyListCtrl::DrawFlag(QPainter* painter, int row, int column, const CKVXRect& cell) {
    const auto* record = static_cast<const VocabularyListRecord*>(GetItem(row));
    // Nothing is drawn when there is no record or no cache, nor when the language has no image in
    // the cache.
    if (!record || !m_flags) return;
    if (const QImage* flag = m_flags->Find(column == 0 ? record->fromLanguage : record->toLanguage))
        painter->drawImage(QPoint(cell.left + 2, cell.top + 2), *flag);
}
