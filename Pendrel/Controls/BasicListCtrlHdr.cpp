/*
 * A horizontal header for the basic list control that draws a sort arrow beside the sorted
 * column's title and passes left clicks on only to columns that may sort. Sort state is split: the
 * model's Column entries carry the image flags and arrow index, and the header keeps only the
 * sorted column and direction. paintSection reads those flags to choose between its own drawing
 * and the default. InitializeHdrCtrl must run first to build the arrow image list; until then
 * every section paints the default way.
 */
#include "Pendrel/Controls/BasicListCtrlHdr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

#include "Pendrel/Controls/BasicListCtrl.h"
#include "Pendrel/Controls/BasicListCtrlModel.h"
#include "Pendrel/Controls/KVXListViewDefs.h"
#include "Pendrel/Image/KVXImage.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = "BasicListCtrl";
constexpr int kLineNullBitmap = 120;
constexpr UINT kSortImagesPng = 401;
constexpr int kSortImageSize = 16;

} // namespace

CBasicListCtrlHdr::CBasicListCtrlHdr(BOOL sortable, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_sortable(sortable) {
    // Sections cannot be moved, so logical order equals visual order, which ColumnFromPoint's
    // left-to-right walk over logical indexes relies on.
    setSectionsMovable(false);
    setStretchLastSection(false);
    setHighlightSections(false);
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Qt's own indicator stays off because paintSection draws the arrow itself.
    setSortIndicatorShown(false);
}

CBasicListCtrlHdr::~CBasicListCtrlHdr() = default;

CBasicListCtrlModel* CBasicListCtrlHdr::ListModel() const {
    // Null when the model is not a CBasicListCtrlModel, and every caller then does nothing.
    return qobject_cast<CBasicListCtrlModel*>(model());
}

void CBasicListCtrlHdr::InitializeHdrCtrl() {
    // The early return keeps a second call from adding the strip to the list again.
    if (m_sortImages.GetSafeHandle()) return;
    if (!m_sortImages.Create(kSortImageSize, kSortImageSize, ILC_COLOR32 | ILC_MASK, 0, 1)) return;
    CKVXImage png;
    KVXLoadPng(KVXGetInstance(), kSortImagesPng, png);
    const QImage strip = KVXImageToQImage(png);
    ReportAssertion(!strip.isNull(), kSourceFile, kLineNullBitmap);
    if (!strip.isNull()) m_sortImages.Add(strip);
    RemoveAllSortImages();
    viewport()->update();
}

// Example: column 2 sorted, then SetSortImage(0, FALSE) clears column 2's flags, gives column 0
// image 2, and returns 2.
int CBasicListCtrlHdr::SetSortImage(int column, BOOL ascending) {
    const int previous = m_sortedColumn;
    CBasicListCtrlModel* list = ListModel();
    if (!list) return previous;
    RemoveSortImage(m_sortedColumn);
    // An out-of-range column, such as NOT_SORTED, only removes the old arrow, yet is still stored
    // as the sorted column.
    if (column >= 0 && column < list->ColumnCount()) {
        CBasicListCtrlModel::Column& item = list->ColumnAt(column);
        item.headerImage = ascending ? 1 : 2;
        // HDF_IMAGE is the flag paintSection tests to draw the arrow.
        item.headerFormat |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    }
    m_sortedColumn = column;
    m_ascending = ascending;
    viewport()->update();
    return previous;
}

void CBasicListCtrlHdr::RemoveSortImage(int column) {
    CBasicListCtrlModel* list = ListModel();
    if (!list || column < 0 || column >= list->ColumnCount()) return;
    // headerImage is left as is; clearing the flags alone hides the arrow.
    list->ColumnAt(column).headerFormat &= ~(HDF_BITMAP | HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    viewport()->update();
}

void CBasicListCtrlHdr::RemoveAllSortImages() {
    CBasicListCtrlModel* list = ListModel();
    if (!list) return;
    for (int column = 0; column < list->ColumnCount(); ++column) RemoveSortImage(column);
}

int CBasicListCtrlHdr::ColumnFromPoint(int x) const {
    int left = -offset();
    for (int column = 0; column < count(); ++column) {
        const int right = left + sectionSize(column);
        // A shared border is claimed by the left column because its test comes first.
        if (x >= left && x <= right) return column;
        left = right;
    }
    return count();
}

int CBasicListCtrlHdr::TitleWidth(const QString& title) const {
    // The style's margins around a label, measured on a wide section.
    QStyleOptionHeader option;
    option.initFrom(this);
    // The wide rect keeps the label rect from being squeezed, so only the style's fixed insets
    // remain; for a label spanning 4 to 994, margins are 4 + 5 = 9, and a 60-pixel title needs 60
    // + 9 + 16 + 4 = 89.
    option.rect = QRect(0, 0, 1000, std::max(1, height()));
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    const int margins = std::max(0, label.left()) + std::max(0, option.rect.right() - label.right());
    return fontMetrics().horizontalAdvance(title) + margins + kSortImageSize + 4;
}

void CBasicListCtrlHdr::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    CBasicListCtrlModel* list = ListModel();
    const bool sorted = list && logicalIndex >= 0 && logicalIndex < list->ColumnCount() &&
                        (list->ColumnAt(logicalIndex).headerFormat & HDF_IMAGE) && m_sortImages.GetSafeHandle();
    if (!sorted) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The title keeps clear of the arrow on the right.
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    QStyleOptionHeader label = option;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    // The label stops 20 pixels short of the right edge, but never left of its own start.
    label.rect.setRight(std::max(label.rect.left(), rect.right() - kSortImageSize - 4));
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    const int x = rect.right() - kSortImageSize - 2;
    const int y = rect.top() + (rect.height() - kSortImageSize) / 2;
    // Example: a 24-pixel-high section gets the arrow 4 pixels below its top; sections narrower
    // than 20 pixels get no arrow.
    if (x > rect.left()) m_sortImages.Draw(*painter, list->ColumnAt(logicalIndex).headerImage, QPoint(x, y), ILD_TRANSPARENT);
    painter->restore();
}

void CBasicListCtrlHdr::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (!m_sortable) return;
        if (auto* list = qobject_cast<CBasicListCtrl*>(parentWidget())) {
            // The column past the last one is passed on as count(), for IsSortable to judge. Other
            // buttons always reach the base class.
            if (!list->IsSortable(ColumnFromPoint(event->position().toPoint().x()))) return;
        }
    }
    QHeaderView::mousePressEvent(event);
}
