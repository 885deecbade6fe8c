/*
 * Paints check-box cells and plain text cells for option lists, and remembers which column a left
 * press landed on. mousePressEvent records the column before the base handles the press.
 * DrawCheckCell paints the background first, then the text to the right of the box through this
 * class's own DrawColumnData, and finally the box in the current style.
 */
#include "Quenzel/Shell/CheckColumnListCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "Pendrel/Platform/KVXDrawText.h"

CCheckColumnListCtrl::CCheckColumnListCtrl(QWidget* parent) : CBasicListCtrl(eReport, parent) {}

void CCheckColumnListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        POINT point{at.x(), at.y()};
        int column = -1;
        // Set before the base handler runs, so click handling reached from it reads this press's
        // column. A press that hits no row gives -1, and other buttons leave the value unchanged.
        m_pressedColumn = HitTestEx(point, &column) >= 0 ? column : -1;
    }
    CBasicListCtrl::mousePressEvent(event);
}

QRect CCheckColumnListCtrl::CheckBoxRect(const CKVXRect& cell, int margin, int size) {
    const int height = cell.bottom - cell.top;
    // For example, cell top 10, bottom 30, left 0, margin 3 and size 16 put the box at (3, 12), 16
    // by 16. A box taller than the cell starts at the cell's top.
    return QRect(cell.left + margin, cell.top + std::max(0, (height - size) / 2), size, size);
}

void CCheckColumnListCtrl::DrawCheckCell(QPainter* painter, int row, int column, const wchar_t* text,
                                         const LVCOLUMNW& columnInfo, BOOL selected, CKVXRect cell, int margin,
                                         bool checked) {
    constexpr int kTextGap = 4;
    CBasicListCtrl::DrawColumnData(painter, row, column, L"", columnInfo, selected, cell, margin);
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    QStyleOptionButton box;
    box.initFrom(this);
    box.rect = CheckBoxRect(cell, margin, size);
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    // The text's cell begins right of the box, so its background leaves the
    // box whole; the text itself starts the gap further in, on one line
    // centred in the row like the box.
    CKVXRect rest = cell;
    // QRect::right() is the last pixel inside the box, hence the +1.
    rest.left = box.rect.right() + 1;
    // Called by class name rather than virtually, so a subclass override that routes this column
    // back to DrawCheckCell is not re-entered.
    CCheckColumnListCtrl::DrawColumnData(painter, row, column, text, columnInfo, selected, rest, kTextGap);
    // The box is drawn last, over anything painted before it.
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void CCheckColumnListCtrl::DrawColumnData(QPainter* painter, int row, int column, const wchar_t* text,
                                          const LVCOLUMNW& columnInfo, BOOL selected, CKVXRect cell, int margin) {
    // With empty text, the base paints only the background and selection.
    CBasicListCtrl::DrawColumnData(painter, row, column, L"", columnInfo, selected, cell, margin);
    if (!text || !*text) return;
    const int justify = columnInfo.fmt & LVCFMT_JUSTIFYMASK;
    const UINT align = justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    cell.DeflateRect(margin, 0);
    // DT_NOPREFIX shows an ampersand as itself, and text too wide for the cell ends in an
    // ellipsis.
    DrawText(*painter, text, -1, &cell, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}
