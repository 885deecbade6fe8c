/*
 * Lists the languages of a CLanguageListModel for an options page, in three columns: the name with
 * the language's flag before it, the right-to-left flag as a check box, and the code. Each row is
 * a GridRow of the model. Edits of name and code, clicks on the check column and new pictures all
 * go to the model. The changed row is then redrawn, and the owner page is told through
 * NotifyModified.
 */
#include "Quenzel/Shell/LanguageListCtrl.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cwchar>
#include <vector>

#include "Pendrel/Controls/BasicListCtrlHdr.h"
#include "Pendrel/Core/ColumnWidths.h"
#include "Pendrel/Platform/KVXDrawText.h"
#include "Pendrel/Platform/KVXText.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shell/LanguageListModel.h"
#include "Quenzel/Shell/OptionsPage.h"
#include "utility/LinguisticCollator.h"

namespace {

// String ids of the column titles in column order, followed by the yes and no texts of the
// right-to-left column.
constexpr UINT kColumnTitles[] = {31147, 31178, 31371};
constexpr UINT kYes = 31179;
constexpr UINT kNo = 31180;
// Pixel offsets in the first column: the flag starts 2 pixels past the margin, and the name 20
// pixels past the flag's start.
constexpr int kFlagIndent = 2;
constexpr int kNameIndent = 20;
constexpr int kLeastColumnWidth = 40;

// The model keeps the name in third, the code in fourth, and right-to-left as a bit of flags.
CBasicString CellText(const GridRow& row, int column) {
    switch (column) {
    case CLanguageListModel::ColumnName: return row.third.m_text;
    case CLanguageListModel::ColumnRightToLeft:
        return QuenzelString((row.flags & GRIDROW_RIGHT_TO_LEFT) ? kYes : kNo);
    case CLanguageListModel::ColumnCode: return row.fourth.m_text;
    default: return CBasicString();
    }
}

} // namespace

CLanguageListCtrl::CLanguageListCtrl(QObject* ownerPage, CLanguageListModel* model, QWidget* parent)
    : CCheckColumnListCtrl(parent), m_ownerPage(ownerPage), m_model(model) {}

BOOL CLanguageListCtrl::AfterCreatingListCtrl() {
    // Each column a third of the client width, less two scroll-bar widths,
    // but never narrower than its title ("Right To Left Reading Order").
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The total is never below 120 pixels; for example, a width of 500, a frame of 1 and a scroll
    // bar of 16 give 500 - 2 - 32 = 466.
    const int available = std::max(3 * kLeastColumnWidth, width() - 2 * frameWidth() - 2 * scrollBar);
    std::vector<int> needed;
    for (UINT title : kColumnTitles) {
        const QString text = KVXToQString(QuenzelString(title));
        // Without a header, every column asks for just 40 pixels.
        needed.push_back(std::max(kLeastColumnWidth, GetHeaderCtrl() ? GetHeaderCtrl()->TitleWidth(text) : 0));
    }
    const std::vector<int> widths = KVXShareColumnWidths(available, needed);
    for (int index = 0; index < static_cast<int>(widths.size()); ++index)
        AddColumn(index, QuenzelString(kColumnTitles[index]).GetString(), widths[static_cast<size_t>(index)],
                  LVCFMT_LEFT);
    SetFullRowSel(TRUE);
    ModifyStyle(LVS_SINGLESEL, LVS_EDITLABELS | LVS_SHOWSELALWAYS);
    // Rows are loaded only after the columns exist.
    Reload();
    return TRUE;
}

void CLanguageListCtrl::Reload() {
    // Clears the old rows first, so reloading never doubles them. Without a model the list stays
    // empty.
    DeleteListItems(TRUE);
    if (!m_model) return;
    for (int i = 0; i < m_model->GetCount(); ++i) AddItem(m_model->GetRow(i));
}

bool CLanguageListCtrl::SetImage(int row, const wchar_t* path, const QImage& image) {
    auto* data = static_cast<GridRow*>(GetItem(row));
    // When the model refuses the picture, nothing is redrawn and the page is not told.
    if (!data || !m_model || !m_model->SetPicture(*data, path, image)) return false;
    RedrawItems(row, row);
    NotifyModified(1);
    return true;
}

int CLanguageListCtrl::SortEntries(void* data1, void* data2) {
    // Only the name column sorts; any other sort column makes every pair compare equal.
    if (!data1 || !data2 || m_sortColumn != CLanguageListModel::ColumnName) return 0;
    const int order = CompareTextLinguistic(static_cast<const GridRow*>(data1)->third.m_text.GetString(),
                                            static_cast<const GridRow*>(data2)->third.m_text.GetString());
    return m_sortAscending ? order : -order;
}

void CLanguageListCtrl::UnTyped_DisplayListCtrlData(void* data, LVITEMW* item) {
    // Leaves the item alone unless text is asked for and a buffer of one or more characters is
    // given. It copies at most cchTextMax - 1 characters and always ends the buffer.
    if (!data || !item || !(item->mask & LVIF_TEXT) || !item->pszText || item->cchTextMax <= 0) return;
    const CBasicString text = CellText(*static_cast<const GridRow*>(data), item->iSubItem);
    wcsncpy(item->pszText, text.GetString(), static_cast<size_t>(item->cchTextMax - 1));
    item->pszText[item->cchTextMax - 1] = L'\0';
}

BOOL CLanguageListCtrl::EnableEdit(int, int column) {
    // The right-to-left column cannot be edited as text; a click toggles it instead.
    return column == CLanguageListModel::ColumnName || column == CLanguageListModel::ColumnCode;
}

void CLanguageListCtrl::ItemEdited(int row, int column, const wchar_t* text) {
    auto* data = static_cast<GridRow*>(GetItem(row));
    if (!data || !m_model || !EnableEdit(row, column)) return;
    const bool changed = m_model->SetText(*data, column, text);
    // The row is redrawn even when nothing changed, so it shows the model's text again. The page
    // hears of the edit only when the model reports a change.
    RedrawItems(row, row);
    if (changed) NotifyModified(1);
}

void CLanguageListCtrl::ItemClicked(int row) {
    auto* data = static_cast<GridRow*>(GetItem(row));
    // Acts only when the last left press was in the right-to-left column; a click elsewhere on the
    // row changes nothing.
    if (!data || !m_model || GetPressedColumn() != CLanguageListModel::ColumnRightToLeft) return;
    m_model->ToggleRightToLeft(*data);
    RedrawItems(row, row);
    NotifyModified(1);
}

void CLanguageListCtrl::DrawColumnData(QPainter* painter, int row, int column, const wchar_t* text,
                                       const LVCOLUMNW& columnInfo, BOOL selected, CKVXRect cell, int margin) {
    const auto* data = static_cast<const GridRow*>(GetItem(row));
    if (data && column == CLanguageListModel::ColumnRightToLeft) {
        // The check state comes from the row's flag bit, and the text beside the box is the yes or
        // no from CellText.
        DrawCheckCell(painter, row, column, text, columnInfo, selected, cell, margin,
                      (data->flags & GRIDROW_RIGHT_TO_LEFT) != 0);
        return;
    }
    // Other columns get the base's single-line text, centred in the row's height.
    CCheckColumnListCtrl::DrawColumnData(painter, row, column, text, columnInfo, selected, cell, margin);
}

void CLanguageListCtrl::DrawFirstColumn(QPainter* painter, int row, CKVXRect& rect, const LVITEMW& item, int margin,
                                        UINT format) {
    // The base draws the row's background and gives the label rectangle;
    // the flag and the name follow here.
    LVITEMW withoutText = item;
    withoutText.pszText = nullptr;
    CCheckColumnListCtrl::DrawFirstColumn(painter, row, rect, withoutText, margin, format);
    const auto* data = static_cast<const GridRow*>(GetItem(row));
    // For example, a rect.left of 0 and a margin of 4 put the flag at 6 and the name at 26.
    const int flagLeft = rect.left + margin + kFlagIndent;
    if (data && m_model)
        if (const QImage* flag = m_model->FindFlag(static_cast<int>(data->third.m_value)))
            painter->drawImage(QPoint(flagLeft, rect.top + (rect.Height() - flag->height()) / 2), *flag);
    CKVXRect textRect = rect;
    textRect.left = flagLeft + kNameIndent;
    textRect.right -= margin;
    // When there is no name, or no width is left after the flag, no text is drawn.
    if (item.pszText && textRect.right > textRect.left)
        DrawText(*painter, item.pszText, -1, &textRect, format | DT_SINGLELINE | DT_VCENTER);
}

void CLanguageListCtrl::NotifyModified(int modified) {
    // Without an owner page, the change goes unreported.
    if (m_ownerPage) SendMessage(m_ownerPage, WM_QUENZEL_PAGE_MODIFIED, 0, modified);
}
