/*
 * Turns a table view into a report-style list whose rows are opaque data pointers held by
 * CBasicListCtrlModel, and draws every visible row itself. What each row shows (text, image, check
 * state) is asked of the UnTyped_DisplayListCtrlData hook through GetItem(LVITEMW*).
 * GetRowGeometry lays out one row for painting, hit tests and the cell editor, so all three agree.
 * Mouse handlers share press, drag and select-on-release flags: they decide between a click
 * (routed through m_editRules), a drag that reorders selected rows, and opening a
 * CBasicListCtrlEdit. Qt file drags are turned into the OnDragEnter, OnDragOver and OnDropFiles
 * handlers, and sorting calls the SortEntries hook. Create must run after construction, because
 * InitializeListCtrl applies the system image lists and the drop setting.
 */
#include "Pendrel/Controls/BasicListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include <algorithm>
#include <cwchar>

#include "Pendrel/Controls/BasicListCtrlEdit.h"
#include "Pendrel/Controls/BasicListCtrlHdr.h"
#include "Pendrel/Controls/BasicListCtrlModel.h"
#include "Pendrel/Core/ListRowOrder.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXDialogControls.h"
#include "Pendrel/Platform/KVXDrawText.h"
#include "Pendrel/Platform/KVXImageList.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXText.h"
#include "utility/ErrorReport.h"

namespace {

// Source name and check identifiers passed together to ReportAssertion, so a failed check names
// this file and which check it was.
const char kSourceFile[] = "BasicListCtrl";
constexpr int kLineNoDisplayHook = 310;
constexpr int kLineSetItemFailed = 371;
constexpr int kLineNullSortParameter = 540;
constexpr int kLineSwapFailed = 1012;
constexpr int kLineNoHeader = 1046;

// Capacity in wide characters of each text buffer handed to the display hook; the last slot is
// forced back to a terminator after every request, so at most 259 characters are shown.
constexpr int kTextBufferSize = 260;
constexpr int kCheckBoxAreaWidth = 20;  // the check box is drawn 3 pixels in
// Edge of a small icon in pixels; MeasureRowHeight gives rows at least this plus 2, so 18,
// whenever small images or check boxes are present.
constexpr int kSmallIconSize = 16;
constexpr int kIconGap = 2;
// Control id given to the cell editor when ShowEditCtrl creates it.
constexpr int kEditorId = 10;
// ShowEditCtrl opens no editor in a column narrower than this many pixels.
constexpr int kMinEditableWidth = 5;
// DropItemOnList hit-tests this many pixels below the drag point, so the row under the lower part
// of the cursor becomes the target.
constexpr int kDragTargetOffset = 5;

// A raw image list drawn through the framework's image-list object, which is
// let go again so that it never frees a list it does not own.
void DrawImageListPicture(QPainter& painter, HIMAGELIST list, int index, QPoint point, UINT style) {
    // A null list or a negative index returns before any wrapper is made, so nothing is drawn.
    if (!list || index < 0) return;
    CKVXImageList drawer;
    drawer.Attach(list);
    drawer.Draw(painter, index, point, style);
    drawer.Detach();
}

} // namespace

// The display type picks one type bit of m_style; Create later keeps these type bits and takes
// every other bit from its caller.
CBasicListCtrl::CBasicListCtrl(eDisplayType displayType, QWidget* parent)
    : CKVXWnd<QTableView>(parent),
      m_model(new CBasicListCtrlModel(this)),
      m_header(new CBasicListCtrlHdr(TRUE, this)),
      m_displayType(displayType),
      m_textColor(GetSysColor(COLOR_WINDOWTEXT)),
      m_textBkColor(GetSysColor(COLOR_WINDOW)),
      m_bkColor(GetSysColor(COLOR_WINDOW)),
      m_style(static_cast<DWORD>(displayType == eReport       ? LVS_REPORT
                                 : displayType == eSmallIcons ? LVS_SMALLICON
                                 : displayType == eList       ? LVS_LIST
                                                              : LVS_ICON)) {
    m_textBuffer[0] = L'\0';
    // A table of rows of one height: the view works out which rows a
    // rectangle holds, and never lays out every row, which took a tree view
    // a third of a second for a million rows when first shown.
    setHorizontalHeader(m_header);
    // Rows keep a fixed height set by UpdateRowHeight; a minimum section size of 1 lets that
    // default height go as low as it needs to.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // The model must be set before the selection is configured, since selectionModel() used
    // throughout belongs to it.
    setModel(m_model);
    // Selection always covers whole rows; ExtendedSelection here is replaced by ApplyStyle when
    // LVS_SINGLESEL is set.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view's own editing stays off; cells are edited only through ShowEditCtrl.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Scrolling per item makes the vertical scroll bar value a row index, which GetTopIndex,
    // RowAtY and Scroll depend on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);
    // A click on the header gives the focus to the list, or leaves it with
    // an open editor (its focus proxy while one is open); a column may be
    // made as narrow as wanted.
    m_header->setFocusPolicy(Qt::ClickFocus);
    m_header->setFocusProxy(this);
    m_header->setMinimumSectionSize(0);
    // A header click sorts through OnColumnClick; ApplyStyle turns clicks off when
    // LVS_NOSORTHEADER is set.
    connect(m_header, &QHeaderView::sectionClicked, this, &CBasicListCtrl::OnColumnClick);
    // Moving a scroll bar takes the focus first, so that an open editor ends.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::sliderPressed, this, [this] {
            if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        });
    // ApplyStyle and UpdateRowHeight run before m_constructed becomes true, so events raised while
    // construction is still under way do not reach the model through event or viewportEvent.
    ApplyStyle();
    UpdateRowHeight();
    // Set last: event and viewportEvent call AnnounceRows only once this is true.
    m_constructed = true;
}

CBasicListCtrl::~CBasicListCtrl() {
    // Editors still open (or closing) must not report to a list being
    // destroyed.
    for (CBasicListCtrlEdit* editor : viewport()->findChildren<CBasicListCtrlEdit*>()) editor->disconnect(this);
    // With FALSE this call returns at once, so the destructor leaves the rows in the model.
    DeleteListItems(FALSE);
}

// ---------------------------------------------------------------------------
// Set-up

BOOL CBasicListCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id) {
    // Re-parents, places and restyles a widget that is already built; setParent leaves it hidden
    // until WS_VISIBLE shows it.
    setParent(parent);
    KVXSetDlgCtrlID(this, id);
    setGeometry(CKVXRect(rect).ToQRect());
    // The display type cannot change here: for a list built as eReport, a style holding LVS_ICON
    // still keeps LVS_REPORT in the type bits.
    m_style = (style & ~LVS_TYPEMASK) | (m_style & LVS_TYPEMASK);
    ApplyStyle();
    // A FALSE from AfterCreatingListCtrl stops before show, and FALSE is passed on to the caller.
    if (!InitializeListCtrl()) return FALSE;
    if (style & WS_VISIBLE) show();
    return TRUE;
}

BOOL CBasicListCtrl::InitializeListCtrl() {
    // The system image lists are set first, so AfterCreatingListCtrl in a subclass can replace
    // them.
    InitializeSystemImageList();
    if (!AfterCreatingListCtrl()) return FALSE;
    const bool drop = EnableDrop() != FALSE;
    // Drag events reach the view through its viewport, so both accept drops or both refuse them,
    // according to the EnableDrop hook.
    setAcceptDrops(drop);
    viewport()->setAcceptDrops(drop);
    m_header->InitializeHdrCtrl();
    return TRUE;
}

// Only hides the widget and marks it as not created; the object and its rows remain.
void CBasicListCtrl::DestroyWindow() {
    OnDestroyCalled();
    hide();
    SetCreated(false);
}

// The model decides the final position, which is returned and used for the header width; subItem
// records the index asked for, and negative widths become 0.
int CBasicListCtrl::AddColumn(int index, const wchar_t* title, int width, int format) {
    CBasicListCtrlModel::Column column;
    column.title = title ? CBasicString(title) : CBasicString();
    column.format = format;
    column.subItem = index;
    const int position = m_model->InsertColumn(index, column);
    m_header->resizeSection(position, std::max(0, width));
    m_header->RemoveSortImage(position);
    return position;
}

// The width is the title's pixel advance in the list font plus extraWidth; for example, a 60-pixel
// title with extraWidth 20 gives a column 80 wide.
int CBasicListCtrl::AddColumn(int index, UINT titleId, int extraWidth, int format) {
    const CBasicString title = KVXLoadString(titleId);
    const int width = QFontMetrics(font()).horizontalAdvance(KVXToQString(title)) + extraWidth;
    return AddColumn(index, title.GetString(), width, format);
}

// Full-row selection is stored and also mirrored into LVS_OWNERDRAWFIXED, which makes DrawRow call
// the virtual DrawItem; the return value tells whether that style bit actually changed.
BOOL CBasicListCtrl::SetFullRowSel(BOOL fullRowSelection) {
    m_fullRowSelection = fullRowSelection;
    const DWORD before = m_style;
    if (fullRowSelection)
        m_style |= LVS_OWNERDRAWFIXED;
    else
        m_style &= ~LVS_OWNERDRAWFIXED;
    const BOOL changed = before != m_style;
    if (changed) viewport()->update();
    return changed;
}

void CBasicListCtrl::EnableSeparatorLines(BOOL separatorLines) {
    // Read only by paintEvent, and only in the eReport display type.
    m_separatorLines = separatorLines;
}

// Returns FALSE and skips ApplyStyle when removing and adding leave every bit as it was.
BOOL CBasicListCtrl::ModifyStyle(DWORD remove, DWORD add) {
    const DWORD before = m_style;
    m_style = (m_style & ~remove) | add;
    if (m_style == before) return FALSE;
    ApplyStyle();
    return TRUE;
}

// The row height is measured again because LVS_EX_CHECKBOXES counts toward HasCheckBoxes and so
// toward the minimum row height; the previous extended style is returned.
DWORD CBasicListCtrl::SetExtendedStyle(DWORD extendedStyle) {
    const DWORD before = m_extendedStyle;
    m_extendedStyle = extendedStyle;
    UpdateRowHeight();
    viewport()->update();
    return before;
}

// Only LVS_SINGLESEL and LVS_NOSORTHEADER are mapped onto the view here; the other style bits are
// read where they are used.
void CBasicListCtrl::ApplyStyle() {
    setSelectionMode((m_style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                               : QAbstractItemView::ExtendedSelection);
    m_header->setSectionsClickable(!(m_style & LVS_NOSORTHEADER));
    viewport()->update();
}

BOOL CBasicListCtrl::SetTextColor(COLORREF color) {
    m_textColor = color;
    viewport()->update();
    return TRUE;
}

BOOL CBasicListCtrl::SetTextBkColor(COLORREF color) {
    m_textBkColor = color;
    viewport()->update();
    return TRUE;
}

BOOL CBasicListCtrl::SetBkColor(COLORREF color) {
    m_bkColor = color;
    // The palette's Base colour is changed as well, so the area under the last row takes the same
    // background.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, KVXToQColor(color));
    viewport()->setPalette(palette);
    viewport()->update();
    return TRUE;
}

HIMAGELIST CBasicListCtrl::SetImageList(HIMAGELIST list, int kind) {
    // Any kind other than LVSIL_SMALL or LVSIL_STATE selects the normal slot.
    HIMAGELIST* slot = kind == LVSIL_SMALL ? &m_smallImages : kind == LVSIL_STATE ? &m_stateImages : &m_normalImages;
    // The previous handle is handed back to the caller; this method does not free it.
    HIMAGELIST before = *slot;
    *slot = list;
    // Small and state image lists both change MeasureRowHeight, so the height is recomputed.
    UpdateRowHeight();
    viewport()->update();
    return before;
}

HIMAGELIST CBasicListCtrl::GetImageList(int kind) const {
    return kind == LVSIL_SMALL ? m_smallImages : kind == LVSIL_STATE ? m_stateImages : m_normalImages;
}

int CBasicListCtrl::GetColumnCount() const {
    return m_model->ColumnCount();
}

BOOL CBasicListCtrl::GetColumn(int column, LVCOLUMNW* info) const {
    // A null info or an out-of-range column fails; otherwise only the fields named in info->mask
    // are filled.
    if (!info || column < 0 || column >= m_model->ColumnCount()) return FALSE;
    const CBasicListCtrlModel::Column& c = m_model->ColumnAt(column);
    if (info->mask & LVCF_FMT) info->fmt = c.format;
    if (info->mask & LVCF_WIDTH) info->cx = m_header->sectionSize(column);
    if (info->mask & LVCF_SUBITEM) info->iSubItem = c.subItem;
    if ((info->mask & LVCF_TEXT) && info->pszText && info->cchTextMax > 0) {
        // The title is truncated to cchTextMax - 1 characters and always terminated; a null
        // pszText or a capacity of 0 leaves the text untouched.
        std::wcsncpy(info->pszText, c.title.GetString(), static_cast<size_t>(info->cchTextMax - 1));
        info->pszText[info->cchTextMax - 1] = L'\0';
    }
    return TRUE;
}

int CBasicListCtrl::GetColumnWidth(int column) const {
    // An out-of-range column reports width 0 rather than failing.
    return column >= 0 && column < m_model->ColumnCount() ? m_header->sectionSize(column) : 0;
}

BOOL CBasicListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= m_model->ColumnCount()) return FALSE;
    m_header->resizeSection(column, std::max(0, width));
    return TRUE;
}

int CBasicListCtrl::GetRowHeight() const {
    return m_model->GetRowHeight();
}

int CBasicListCtrl::MeasureRowHeight() const {
    // Text needs the font height plus 4; for example, a 13-pixel font gives 17, and small images
    // or check boxes raise it to 18.
    const int textHeight = QFontMetrics(font()).height() + 4;
    const int pictureHeight = (m_smallImages || HasCheckBoxes()) ? kSmallIconSize + 2 : 0;
    return std::max(textHeight, pictureHeight);
}

void CBasicListCtrl::UpdateRowHeight() {
    const int height = MeasureRowHeight();
    // The view's default section size and the model's row height are kept equal; geometry and
    // painting read the model's value through GetRowHeight.
    verticalHeader()->setDefaultSectionSize(height);
    m_model->SetRowHeight(height);
}

// ---------------------------------------------------------------------------
// Rows

void CBasicListCtrl::PrepareLVITEMStructure(LVITEMW& item, void* data) {
    // Text and image are marked as callbacks, so the list stores only the data pointer and asks
    // the display hook each time the row is shown.
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = I_IMAGECALLBACK;
    item.lParam = reinterpret_cast<LPARAM>(data);
}

// Only reserves room in the model; rows are not created here.
void CBasicListCtrl::SetItemCount(int count) { m_model->ReserveRows(count); }

BOOL CBasicListCtrl::SetItem(int row, void* data) {
    // An out-of-range row reports an assertion and leaves the model unchanged.
    const BOOL result = row >= 0 && row < GetItemCount();
    ReportAssertion(result, kSourceFile, kLineSetItemFailed);
    if (result) m_model->SetRow(row, data);
    return result;
}

void* CBasicListCtrl::GetItem(int row) const {
    if (row < 0 || row >= m_model->RowCount()) return nullptr;
    return m_model->Row(row);
}

void CBasicListCtrl::AnnounceAppendedRows() {
    // Pending rows are announced first, so the delayed layout below already covers them.
    m_model->AnnounceRows();
    // Laid out now, as each row's insertion used to have it by the end of
    // this pass (nothing to do when no layout waits).
    if (isVisible()) executeDelayedItemsLayout();
}

int CBasicListCtrl::GetItemCount() const {
    return m_model->RowCount();
}

void CBasicListCtrl::DeleteListItems(BOOL remove) {
    // With FALSE nothing happens; with TRUE the drop highlight is dropped along with the rows, so
    // it cannot point past the end.
    if (!remove) return;
    m_dropTarget = -1;
    m_model->ClearRows();
}

int CBasicListCtrl::GetItemFromMessagePos(DWORD position) {
    // x is in the low 16 bits and y in the high 16, each read as signed; for example, 0xFFFF0010
    // gives the screen point (16, -1).
    const QPoint screen(static_cast<SHORT>(position & 0xFFFF), static_cast<SHORT>((position >> 16) & 0xFFFF));
    const QPoint client = viewport()->mapFromGlobal(screen);
    return HitTest(POINT{client.x(), client.y()});
}

BOOL CBasicListCtrl::GetItem(LVITEMW* item) {
    // Fails only on a null item or an out-of-range row; selection, focus and drop highlight come
    // from the view, while text, image and state image come from the display hook.
    if (!item || item->iItem < 0 || item->iItem >= GetItemCount()) return FALSE;
    const int row = item->iItem;
    UINT stored = 0;
    if (item->mask & LVIF_STATE) {
        if (selectionModel()->isRowSelected(row, QModelIndex())) stored |= LVIS_SELECTED;
        if (currentIndex().isValid() && currentIndex().row() == row) stored |= LVIS_FOCUSED;
        if (m_dropTarget == row) stored |= LVIS_DROPHILITED;
    }
    if (item->mask & LVIF_PARAM) item->lParam = reinterpret_cast<LPARAM>(GetItem(row));
    // The display request: what the list shows of the row comes from the
    // hook; with check boxes it is asked for the state image too.
    LVITEMW request = *item;
    // Only text, image and state are passed on to the hook, so a request for LVIF_PARAM alone
    // never calls it.
    request.mask &= LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    request.stateMask = 0;
    request.state = 0;
    // The hook is asked for state only when check boxes are shown, and then only for the state
    // image bits.
    if (HasCheckBoxes() && (item->mask & LVIF_STATE)) {
        request.mask |= LVIF_STATE;
        request.stateMask = LVIS_STATEIMAGEMASK;
    } else {
        request.mask &= ~LVIF_STATE;
    }
    // The caller's buffer is emptied first, so a hook that writes no text yields an empty string.
    if ((request.mask & LVIF_TEXT) && request.pszText && request.cchTextMax > 0) request.pszText[0] = L'\0';
    if (request.mask & LVIF_IMAGE) request.iImage = I_IMAGECALLBACK;
    // The hook may replace pszText with a pointer to its own text, which is then handed back as it
    // is.
    if (request.mask) UnTyped_DisplayListCtrlData(GetItem(row), &request);
    if (item->mask & LVIF_TEXT) item->pszText = request.pszText;
    if (item->mask & LVIF_IMAGE) item->iImage = request.iImage;
    // Bits inside stateMask are replaced, bits outside it keep the caller's value; with stateMask
    // LVIS_SELECTED on a selected row, only LVIS_SELECTED is set.
    if (item->mask & LVIF_STATE)
        item->state = ((stored | (request.state & LVIS_STATEIMAGEMASK)) & item->stateMask) |
                      (item->state & ~item->stateMask);
    return TRUE;
}

CBasicString CBasicListCtrl::GetItemText(int row, int column) {
    // A local buffer is used so the text survives being copied into the returned string; a failed
    // request gives an empty string.
    wchar_t buffer[kTextBufferSize];
    buffer[0] = L'\0';
    LVITEMW item;
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = kTextBufferSize;
    if (!GetItem(&item) || !item.pszText) return CBasicString();
    // Only matters when the hook wrote into this buffer; a pointer to the hook's own text is
    // copied as it is.
    buffer[kTextBufferSize - 1] = L'\0';
    return CBasicString(item.pszText);
}

// ---------------------------------------------------------------------------
// Geometry: one layout of a row for drawing, hit tests and the editor.

bool CBasicListCtrl::HasCheckBoxes() const {
    // A state image list turns check boxes on even without LVS_EX_CHECKBOXES.
    return (m_extendedStyle & LVS_EX_CHECKBOXES) != 0 || m_stateImages != nullptr;
}

int CBasicListCtrl::GetTopIndex() const {
    // Under per-item scrolling the scroll bar value is the index of the first shown row.
    return GetItemCount() > 0 ? verticalScrollBar()->value() : 0;
}

int CBasicListCtrl::GetCountPerPage() const {
    // Whole rows only, and at least 1; a viewport 200 pixels high with 18-pixel rows holds 11.
    return std::max(1, viewport()->height() / std::max(1, GetRowHeight()));
}

int CBasicListCtrl::RowAtY(int y) const {
    const int height = std::max(1, GetRowHeight());
    // Floor division, so points above the viewport map to rows before the top; with 18-pixel rows,
    // y = 17 gives offset 0 and y = -1 gives offset -1.
    const int offset = y >= 0 ? y / height : -((-y + height - 1) / height);
    const int row = GetTopIndex() + offset;
    // Points outside the rows, including below the last row, give -1.
    return row >= 0 && row < GetItemCount() ? row : -1;
}

int CBasicListCtrl::ColumnLeft(int column) const {
    int left = 0;
    // Sums the widths of the columns before the given one, stopping at the column count, so
    // ColumnLeft(GetColumnCount()) is the total width.
    for (int c = 0; c < column && c < m_model->ColumnCount(); ++c) left += m_header->sectionSize(c);
    return left;
}

bool CBasicListCtrl::GetRowGeometry(int row, RowGeometry& geometry) const {
    // Coordinates are in the viewport: rows start at the top index and are shifted left by the
    // horizontal scroll offset.
    if (row < 0 || row >= GetItemCount()) return false;
    const int height = GetRowHeight();
    const int top = (row - GetTopIndex()) * height;
    const int left = -horizontalOffset();
    const int columns = m_model->ColumnCount();
    geometry.bounds = CKVXRect(left, top, left + ColumnLeft(columns), top + height);
    const int column0Right = left + (columns > 0 ? m_header->sectionSize(0) : 0);
    // Check box, icon and label are all clipped to column 0's right edge, so a narrow first column
    // shrinks them to zero width rather than letting them spill over; with column 0 100 wide,
    // check boxes and small images, they span 0-20, 22-38 and 38-100.
    const int checkRight = std::min(left + (HasCheckBoxes() ? kCheckBoxAreaWidth : 0), column0Right);
    geometry.checkBox = CKVXRect(left, top, checkRight, top + height);
    const int iconLeft = m_smallImages ? std::min(checkRight + kIconGap, column0Right) : checkRight;
    const int iconRight = m_smallImages ? std::min(iconLeft + kSmallIconSize, column0Right) : checkRight;
    geometry.icon = CKVXRect(iconLeft, top, iconRight, top + height);
    geometry.label = CKVXRect(iconRight, top, std::max(iconRight, column0Right), top + height);
    return true;
}

BOOL CBasicListCtrl::GetItemRect(int row, RECT* rect, UINT code) const {
    RowGeometry geometry;
    if (!rect || !GetRowGeometry(row, geometry)) return FALSE;
    *rect = code == LVIR_ICON ? geometry.icon : code == LVIR_LABEL ? geometry.label : geometry.bounds;
    return TRUE;
}

BOOL CBasicListCtrl::GetSubItemRect(int row, int column, int code, RECT* rect) const {
    RowGeometry geometry;
    if (!rect || column < 0 || column >= GetColumnCount() || !GetRowGeometry(row, geometry)) return FALSE;
    // Only column 0 has a label narrower than its cell, because the check box and icon come first.
    if (column == 0 && code == LVIR_LABEL) {
        *rect = geometry.label;
        return TRUE;
    }
    const int left = geometry.bounds.left + ColumnLeft(column);
    *rect = CKVXRect(left, geometry.bounds.top, left + m_header->sectionSize(column), geometry.bounds.bottom);
    return TRUE;
}

int CBasicListCtrl::HitTest(POINT point, UINT* flags) const {
    // Flags start as LVHT_NOWHERE so a miss reports it; the check box is tested before the icon,
    // and anything else inside the row, other columns included, counts as the label.
    if (flags) *flags = LVHT_NOWHERE;
    const int row = RowAtY(point.y);
    RowGeometry geometry;
    if (row < 0 || !GetRowGeometry(row, geometry) || !geometry.bounds.PtInRect(point)) return -1;
    if (flags) {
        if (geometry.checkBox.PtInRect(point))
            *flags = LVHT_ONITEMSTATEICON;
        else if (geometry.icon.PtInRect(point))
            *flags = LVHT_ONITEMICON;
        else
            *flags = LVHT_ONITEMLABEL;
    }
    return row;
}

// Column borders count on both sides, so a point exactly on a border belongs to the column on its
// left; a point beyond the last column returns -1 with column 0.
int CBasicListCtrl::HitTestEx(POINT& point, int* column) const {
    if (column) *column = 0;
    const int row = RowAtY(point.y);
    RowGeometry geometry;
    if (row < 0 || !GetRowGeometry(row, geometry)) return -1;
    if (point.y < geometry.bounds.top || point.y >= geometry.bounds.bottom) return -1;
    int left = geometry.bounds.left;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int width = m_header->sectionSize(c);
        // With widths 50 and 60 starting at x = 0, x = 50 falls in column 0 and x = 51 in column
        // 1.
        if (point.x >= left && point.x <= left + width) {
            if (column) *column = c;
            return row;
        }
        left += width;
    }
    return -1;
}

BOOL CBasicListCtrl::EnsureVisible(int row, BOOL partialOK) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    // Rows are announced first, so the model index passed to scrollTo exists in the view.
    m_model->AnnounceRows();
    RowGeometry geometry;
    GetRowGeometry(row, geometry);
    const bool partlyShown = geometry.bounds.bottom > 0 && geometry.bounds.top < viewport()->height();
    const bool wholeShown = geometry.bounds.top >= 0 && geometry.bounds.bottom <= viewport()->height();
    // Returns TRUE for every valid row, whether or not scrolling was needed.
    if (wholeShown || (partialOK && partlyShown)) return TRUE;
    scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CBasicListCtrl::Scroll(int dx, int dy) {
    m_model->AnnounceRows();
    // dx moves by pixels; dy moves by rows, because vertical scrolling goes per item.
    if (dx) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    if (dy) verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    return TRUE;
}

BOOL CBasicListCtrl::RedrawItems(int first, int last) {
    if (first < 0 || last < first) return FALSE;
    // Rows outside the model are skipped; only the row boxes are invalidated, and painting happens
    // later.
    for (int row = first; row <= last; ++row) {
        RowGeometry geometry;
        if (GetRowGeometry(row, geometry)) viewport()->update(geometry.bounds.ToQRect());
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Row states and the selection

UINT CBasicListCtrl::GetItemState(int row, UINT mask) {
    LVITEMW item;
    item.mask = LVIF_STATE;
    item.iItem = row;
    item.stateMask = mask;
    // An invalid row reads as no state at all.
    if (!GetItem(&item)) return 0;
    return item.state & mask;
}

BOOL CBasicListCtrl::SetItemState(int row, UINT state, UINT mask) {
    // Row -1 stands for every row when selecting and for clearing the drop highlight; it is
    // ignored for focus.
    if (row < -1 || row >= GetItemCount()) return FALSE;
    m_model->AnnounceRows();
    QItemSelectionModel* selection = selectionModel();
    if (mask & LVIS_SELECTED) {
        const QItemSelectionModel::SelectionFlags flag =
            ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
            QItemSelectionModel::Rows;
        if (row == -1) {
            // Selecting every row in an empty list does nothing.
            if (GetItemCount() > 0)
                selection->select(QItemSelection(m_model->index(0, 0), m_model->index(GetItemCount() - 1, 0)), flag);
        } else {
            selection->select(m_model->index(row, 0), flag);
        }
    }
    if ((mask & LVIS_FOCUSED) && row >= 0) {
        // Focus moves without touching the selection; clearing focus has an effect only on the
        // current row.
        if (state & LVIS_FOCUSED)
            selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
        else if (currentIndex().row() == row)
            selection->clearCurrentIndex();
    }
    if (mask & LVIS_DROPHILITED) {
        // Setting the drop highlight on row -1 clears it.
        if (state & LVIS_DROPHILITED)
            m_dropTarget = row;
        else if (row == -1 || m_dropTarget == row)
            m_dropTarget = -1;
    }
    viewport()->update();
    return TRUE;
}

std::vector<int> CBasicListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    // Ranges may overlap or come in any order, so the rows are sorted and duplicates dropped,
    // leaving each selected row once in ascending order.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CBasicListCtrl::GetSelectedCount() const {
    return static_cast<int>(GetSelectedRows().size());
}

int CBasicListCtrl::GetFirstSelectedRow() const {
    // The smallest top row over all ranges, or -1 when nothing is selected.
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

void CBasicListCtrl::SelectItem(int row) {
    SetItemState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

void CBasicListCtrl::SelectAll() {
    SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void CBasicListCtrl::InvertSelection() {
    if (GetItemCount() == 0) return;
    m_model->AnnounceRows();
    // Toggle flips each row, so selected rows end up unselected and the rest selected.
    selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(GetItemCount() - 1, 0)),
                             QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void CBasicListCtrl::ClearSelection() {
    const QModelIndex current = currentIndex();
    // The current row loses focus only when it was selected, so focus on an unselected row
    // survives.
    const bool currentSelected = current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex());
    selectionModel()->clearSelection();
    if (currentSelected) selectionModel()->clearCurrentIndex();
    m_dropTarget = -1;
    viewport()->update();
}

void CBasicListCtrl::RepaintSelectedItems() {
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Sorting

void CBasicListCtrl::OnColumnClick(int column) {
    if (!IsSortable(column)) return;
    // A click on the sorted column reverses its order; any other column starts ascending. The
    // header's sort state is read before SortArrays updates it.
    const BOOL ascending = column == GetSortedColumn() ? !IsAscSorted() : TRUE;
    SortArrays(column, ascending);
    m_editRules.OnSortedByHeader();
}

void CBasicListCtrl::SortArrays(int column, BOOL ascending) {
    // A negative or unsortable column returns before any state changes.
    if (column < 0 || !IsSortable(column)) return;
    m_sortColumn = column;
    m_sortAscending = ascending;
    // The sort arrow is shown only in the report view, while the column and order are stored for
    // every type.
    if (m_displayType == eReport) m_header->SetSortImage(column, ascending);
    // The rows' own comparison, called directly: a million rows take some
    // twenty million comparisons.
    const std::vector<int> newIndexOf = m_model->SortRows([this](void* a, void* b) { return SortEntries(a, b); });
    if (m_dropTarget >= 0 && m_dropTarget < static_cast<int>(newIndexOf.size()))
        m_dropTarget = newIndexOf[static_cast<size_t>(m_dropTarget)];
    viewport()->update();
}

int CBasicListCtrl::CompareFuncStatic(void* data1, void* data2, CBasicListCtrl* control) {
    // Adapter for a comparison callback; a null control reports an assertion and compares as
    // equal.
    ReportAssertion(control != nullptr, kSourceFile, kLineNullSortParameter);
    if (!control) return 0;
    return control->SortEntries(data1, data2);
}

int CBasicListCtrl::GetSortedColumn() const {
    // The sort state is read from the header, not from m_sortColumn.
    return m_header->GetSortedColumn();
}

BOOL CBasicListCtrl::IsAscSorted() const {
    return m_header->IsAscSorted();
}

// ---------------------------------------------------------------------------
// Base hooks

void CBasicListCtrl::ItemClicked(int) {}
void CBasicListCtrl::ItemDBClicked(int) {}
// Defaults for the subclass hooks: every column sortable, every pair of rows equal, no drops, no
// editing, no swapping, and the list's own colours.
BOOL CBasicListCtrl::IsSortable(int) {
    return TRUE;
}
int CBasicListCtrl::SortEntries(void*, void*) {
    return 0;
}
BOOL CBasicListCtrl::EnableDrop() {
    return FALSE;
}
BOOL CBasicListCtrl::IsDropTarget(int) {
    return FALSE;
}
void CBasicListCtrl::OnFilesDroped(int, const CStringList&) {}
void CBasicListCtrl::OnDestroyCalled() {}
HWND CBasicListCtrl::GetTreeCtrlHWnd() {
    return nullptr;
}

// Both system lists are stored as small and normal images, and each wrapper is detached once its
// handle has been handed to SetImageList.
void CBasicListCtrl::InitializeSystemImageList() {
    CKVXImageList small;
    KVXGetSystemIconImageList(SHGFI_SMALLICON, small);
    SetImageList(small.GetSafeHandle(), LVSIL_SMALL);
    KVXDetachImageList(small);
    CKVXImageList large;
    KVXGetSystemIconImageList(SHGFI_LARGEICON, large);
    SetImageList(large.GetSafeHandle(), LVSIL_NORMAL);
    KVXDetachImageList(large);
}

// The base has no data to show: it reports an assertion and leaves the request as GetItem prepared
// it, which means empty text.
void CBasicListCtrl::UnTyped_DisplayListCtrlData(void*, LVITEMW*) {
    ReportAssertion(0, kSourceFile, kLineNoDisplayHook);
}

BOOL CBasicListCtrl::AfterCreatingListCtrl() {
    return TRUE;
}
void CBasicListCtrl::ItemStateIconClicked(int) {}
BOOL CBasicListCtrl::EnableEdit(int, int) {
    return FALSE;
}
BOOL CBasicListCtrl::IsDrawFocusRect() {
    return TRUE;
}
void CBasicListCtrl::ItemEdited(int, int, const wchar_t*) {}
void CBasicListCtrl::ShowContextMenu(UINT, POINT) {}

COLORREF CBasicListCtrl::GetTextColor(int, int) {
    return m_textColor;
}
COLORREF CBasicListCtrl::GetTextBkColor(int, int) {
    return m_textBkColor;
}
COLORREF CBasicListCtrl::GetBkColor(int, int) {
    return m_bkColor;
}
COLORREF CBasicListCtrl::GetSelTextColor(int, int, BOOL hasFocus) {
    return GetSysColor(hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
}
COLORREF CBasicListCtrl::GetSelBkColor(int, int, BOOL hasFocus) {
    return GetSysColor(hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
}

UINT CBasicListCtrl::GetImageBlend(UINT state) {
    // Cut, selected and drop-highlighted rows draw their icon blended at half strength.
    if (state & (LVIS_CUT | LVIS_SELECTED | LVIS_DROPHILITED)) return ILD_TRANSPARENT | ILD_BLEND50;
    return ILD_TRANSPARENT;
}

BOOL CBasicListCtrl::EnableSwap() {
    return FALSE;
}
void CBasicListCtrl::SwapItems(int, int) {}
void CBasicListCtrl::OnRightButtonClicked(int, POINT) {}
HIMAGELIST CBasicListCtrl::OnDrawCheckBox(int, int&) {
    return nullptr;
}

// ---------------------------------------------------------------------------
// Drawing

bool CBasicListCtrl::HasFocusForDrawing() const {
    // The cell editor holding the focus leaves the rows in their focused
    // look.
    const QWidget* focus = QApplication::focusWidget();
    // The list counts as focused when it or one of its children, such as the editor, holds the
    // focus and its window is active.
    return focus && (focus == this || isAncestorOf(focus)) && isActiveWindow();
}

// Builds the owner-draw record for one row; with LVS_OWNERDRAWFIXED the virtual DrawItem draws it,
// otherwise the base version does, with m_defaultDrawing on so the built-in check box is drawn.
void CBasicListCtrl::DrawRow(QPainter* painter, int row, const QRect&) const {
    auto* self = const_cast<CBasicListCtrl*>(this);
    RowGeometry geometry;
    if (!GetRowGeometry(row, geometry)) return;
    DRAWITEMSTRUCT drawItem;
    drawItem.CtlID = KVXGetDlgCtrlID(this);
    drawItem.itemID = static_cast<UINT>(row);
    drawItem.hwndItem = self;
    drawItem.hDC = painter;
    drawItem.rcItem = geometry.bounds;
    drawItem.itemData = reinterpret_cast<ULONG_PTR>(GetItem(row));
    if (selectionModel()->isRowSelected(row, QModelIndex())) drawItem.itemState |= ODS_SELECTED;
    // The focus state is given only while the list really holds the focus, as HasFocusForDrawing
    // decides.
    if (currentIndex().row() == row && HasFocusForDrawing()) drawItem.itemState |= ODS_FOCUS;
    // The painter is saved and restored, so pens and clips set while drawing one row do not leak
    // into the next.
    painter->save();
    if (m_style & LVS_OWNERDRAWFIXED) {
        self->DrawItem(&drawItem);
    } else {
        self->m_defaultDrawing = true;
        // The qualified call skips any override, so subclasses get the base drawing unless they
        // chose owner-draw.
        self->CBasicListCtrl::DrawItem(&drawItem);
        self->m_defaultDrawing = false;
    }
    painter->restore();
}

void CBasicListCtrl::DrawItem(DRAWITEMSTRUCT* drawItem) {
    // Draws one row in order: background and highlight, column 0 with check box, icon and text,
    // each further column, then the focus rectangle.
    if (!drawItem || !drawItem->hDC) return;
    QPainter& painter = *drawItem->hDC;
    const int row = static_cast<int>(drawItem->itemID);
    const BOOL hasFocus = HasFocusForDrawing();
    painter.setFont(font());
    painter.setBackgroundMode(Qt::TransparentMode);
    // The width of one space is the text margin; later columns use twice that.
    const int o = painter.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const UINT format = DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

    m_textBuffer[0] = L'\0';
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    item.iItem = row;
    // Asks for every state bit, so selection, focus, drop highlight, overlay and state image all
    // come back together.
    item.stateMask = 0xFFFF;
    item.pszText = m_textBuffer;
    item.cchTextMax = kTextBufferSize;
    if (!GetItem(&item)) return;
    // A hook that hands back a null text falls back to the member buffer, which was emptied first.
    if (!item.pszText) item.pszText = m_textBuffer;
    m_textBuffer[kTextBufferSize - 1] = L'\0';
    // A drop-highlighted row is painted like a selected one.
    const BOOL selected = (item.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;

    RowGeometry geometry;
    if (!GetRowGeometry(row, geometry)) return;
    CKVXRect highlight = geometry.label;
    // Without full-row selection the highlight covers only the measured text plus one space on
    // each side, and never goes past the label's right edge.
    if (!m_fullRowSelection) {
        CKVXRect measured = geometry.label;
        measured.DeflateRect(o, 0);
        DrawText(painter, item.pszText, -1, &measured, format | DT_CALCRECT);
        highlight.right = std::min(measured.right + o, geometry.label.right);
    } else {
        // With full-row selection the highlight spans the whole row across every column.
        highlight.right = geometry.bounds.right;
        highlight.top = geometry.bounds.top;
        highlight.bottom = geometry.bounds.bottom;
    }

    const QPen savedPen = painter.pen();
    const QBrush savedBackground = painter.background();
    if (!selected) {
        painter.setPen(KVXToQColor(GetTextColor(row, 0)));
        painter.setBackground(KVXToQColor(GetBkColor(row, 0)));
        painter.fillRect(highlight.ToQRect(), KVXToQColor(GetTextBkColor(row, 0)));
    } else {
        const QColor background = KVXToQColor(GetSelBkColor(row, 0, hasFocus));
        painter.setPen(KVXToQColor(GetSelTextColor(row, 0, hasFocus)));
        painter.setBackground(background);
        painter.fillRect(highlight.ToQRect(), background);
    }

    CKVXRect rect = drawItem->rcItem;
    DrawFirstColumn(&painter, row, rect, item, o, format);

    // DrawFirstColumn leaves rect as the label, whose right edge is column 0's right, so each
    // later cell starts where the previous one ended.
    for (int column = 1; column < GetColumnCount(); ++column) {
        LVCOLUMNW columnInfo;
        columnInfo.mask = LVCF_FMT | LVCF_WIDTH;
        if (!GetColumn(column, &columnInfo)) break;
        const CBasicString text = GetItemText(row, column);
        // The text is copied into the member buffer, truncated to its capacity.
        std::wcsncpy(m_textBuffer, text.GetString(), kTextBufferSize - 1);
        m_textBuffer[kTextBufferSize - 1] = L'\0';
        rect.left = rect.right;
        rect.right += columnInfo.cx;
        DrawColumnData(&painter, row, column, m_textBuffer, columnInfo, selected, rect, 2 * o);
    }

    if (IsDrawFocusRect() && (item.state & LVIS_FOCUSED) && hasFocus) {
        CKVXRect focusRect = highlight;
        // With grid lines the focus frame is one pixel shorter, so it does not cover the row's
        // grid line.
        if (m_extendedStyle & LVS_EX_GRIDLINES) focusRect.bottom -= 1;
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = focusRect.ToQRect();
        option.backgroundColor = painter.background().color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    if (selected) {
        painter.setPen(savedPen);
        painter.setBackground(savedBackground);
    }
}

// Draws the check box, icon and text of column 0, then sets rect to the label so DrawItem can
// place the next columns after it.
void CBasicListCtrl::DrawFirstColumn(QPainter* painter, int row, CKVXRect& rect, const LVITEMW& item, int margin,
                                     UINT format) {
    const COLORREF background = GetBkColor(row, 0);
    const UINT blend = GetImageBlend(item.state);
    RowGeometry geometry;
    GetRowGeometry(row, geometry);
    if (item.state & LVIS_STATEIMAGEMASK) {
        int index = 0;
        // A subclass can supply its own check image list and index; otherwise the built-in box is
        // drawn only in default drawing and only when the check box area has width.
        if (HIMAGELIST list = OnDrawCheckBox(row, index)) {
            DrawImageListPicture(*painter, list, index, QPoint(rect.left + 3, rect.top), ILD_TRANSPARENT);
        } else if (m_defaultDrawing && geometry.checkBox.Width() > 0) {
            // The list's own check box: image 1 unchecked, 2 checked.
            QStyleOptionButton option;
            option.initFrom(this);
            const int size = 13;
            // A 13-pixel box, 3 pixels in and centred vertically; in an 18-pixel row it starts 2
            // pixels below the top.
            option.rect = QRect(rect.left + 3, geometry.bounds.top + (geometry.bounds.Height() - size) / 2, size, size);
            option.state = QStyle::State_Enabled |
                           (STATEIMAGEMASKTOINDEX(item.state) >= 2 ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
        }
    }
    DrawItemImage(painter, item, rect, background, blend);
    rect = geometry.label;
    CKVXRect textRect = rect;
    textRect.DeflateRect(margin, 0);
    if (item.pszText) DrawText(*painter, item.pszText, -1, &textRect, format);
}

void CBasicListCtrl::DrawItemImage(QPainter* painter, const LVITEMW& item, const CKVXRect& rect, COLORREF,
                                   UINT blend) {
    // Nothing is drawn without small images, or when the given rect is under two pixels wide.
    if (!m_smallImages || rect.left >= rect.right - 1) return;
    RowGeometry geometry;
    if (!GetRowGeometry(item.iItem, geometry) || geometry.icon.Width() <= 0) return;
    // The icon is centred vertically and clipped to its box, so a narrow column 0 cuts it off;
    // overlay bits from the state go into the draw style.
    const int top = geometry.icon.top + (geometry.icon.Height() - kSmallIconSize) / 2;
    painter->save();
    painter->setClipRect(geometry.icon.ToQRect());
    DrawImageListPicture(*painter, m_smallImages, item.iImage, QPoint(geometry.icon.left, top),
                         blend | (item.state & LVIS_OVERLAYMASK));
    painter->restore();
}

void CBasicListCtrl::DrawColumnData(QPainter* painter, int row, int column, const wchar_t* text,
                                    const LVCOLUMNW& columnInfo, BOOL selected, CKVXRect cell, int margin) {
    // A selected row under full-row selection keeps the selection fill DrawItem already painted;
    // otherwise each cell takes its own colours.
    if (!m_fullRowSelection || !selected) {
        painter->setPen(KVXToQColor(GetTextColor(row, column)));
        painter->setBackground(KVXToQColor(GetBkColor(row, column)));
        painter->fillRect(cell.ToQRect(), KVXToQColor(GetTextBkColor(row, column)));
    }
    const int justify = columnInfo.fmt & LVCFMT_JUSTIFYMASK;
    // Cell text follows the column format: right, centre, or left for anything else.
    const UINT align = justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    cell.DeflateRect(margin, 0);
    if (text && *text) DrawText(*painter, text, -1, &cell, align | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CBasicListCtrl::paintEvent(QPaintEvent* event) {
    // The control draws its rows itself: only those the rectangle meets.
    QPainter painter(viewport());
    // Only rows the dirty rectangle meets are drawn; with 18-pixel rows, top index 10 and an area
    // from y 20 to 55, rows 11 to 13 are drawn.
    const QRect area = event->rect();
    const int height = std::max(1, GetRowHeight());
    const int first = GetTopIndex() + std::max(0, area.top()) / height;
    const int last = std::min(GetItemCount() - 1, GetTopIndex() + std::max(0, area.bottom()) / height);
    for (int row = first; row <= last; ++row) {
        RowGeometry geometry;
        if (GetRowGeometry(row, geometry)) DrawRow(&painter, row, geometry.bounds.ToQRect());
    }
    // Lines are drawn after the rows, so they lie over the row fills.
    if (m_extendedStyle & LVS_EX_GRIDLINES) DrawGridLines(painter);
    if (m_separatorLines && m_displayType == eReport) DrawSeparatorLines(painter);
}

// A black line ends each column, stopping at the first column whose edge lies past the viewport.
void CBasicListCtrl::DrawSeparatorLines(QPainter& painter) {
    painter.setPen(QPen(Qt::black, 1));
    const int right = viewport()->width();
    const int bottom = viewport()->height();
    int x = -horizontalOffset();
    for (int column = 0; column < GetColumnCount(); ++column) {
        x += m_header->sectionSize(column);
        if (x >= right) break;
        painter.drawLine(x - 1, 0, x - 1, bottom);
    }
}

// Horizontal lines mark the bottom of each shown row, and vertical lines run down to the last row;
// with 18-pixel rows the horizontal lines are at y 17, 35 and so on.
void CBasicListCtrl::DrawGridLines(QPainter& painter) {
    painter.setPen(QPen(KVXToQColor(GetSysColor(COLOR_BTNFACE)), 1));
    const int right = std::min(viewport()->width(), -horizontalOffset() + ColumnLeft(GetColumnCount()));
    const int height = GetRowHeight();
    // Limited both to the rows left from the top index and to the rows that fit, plus one for a
    // partly shown row.
    const int rows = std::min(GetItemCount() - GetTopIndex(), viewport()->height() / std::max(1, height) + 1);
    for (int i = 1; i <= rows; ++i) painter.drawLine(0, i * height - 1, right, i * height - 1);
    const int bottom = std::max(0, rows) * height;
    int x = -horizontalOffset();
    for (int column = 0; column < GetColumnCount(); ++column) {
        x += m_header->sectionSize(column);
        if (x > 0 && x <= right) painter.drawLine(x - 1, 0, x - 1, bottom);
    }
}

QModelIndex CBasicListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // An empty list gives no index; without a current row, up and down start at row 0.
    const int count = GetItemCount();
    if (count == 0) return QModelIndex();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // A page moves one row less than a full page, and at least one row.
    const int page = std::max(1, GetCountPerPage() - 1);
    int to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious: to = row < 0 ? 0 : std::max(0, row - 1); break;
    case MoveDown:
    case MoveNext: to = row < 0 ? 0 : std::min(count - 1, row + 1); break;
    case MovePageUp: to = std::max(0, row - page); break;
    // std::max(0, row) lets page down start from row 0 when there is no current row.
    case MovePageDown: to = std::min(count - 1, std::max(0, row) + page); break;
    case MoveHome: to = 0; break;
    case MoveEnd: to = count - 1; break;
    case MoveLeft:
    // Left and right scroll the view by one step and keep the current index, since rows are
    // selected as a whole.
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    }
    (void)modifiers;
    // The column of the current index is kept.
    return m_model->index(std::max(0, to), current.isValid() ? current.column() : 0);
}

void CBasicListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Both the old and the new current row are redrawn, so the focus frame moves.
    if (previous.isValid()) RedrawItems(previous.row(), previous.row());
    if (current.isValid()) RedrawItems(current.row(), current.row());
}

// ---------------------------------------------------------------------------
// Mouse, keys and focus

bool CBasicListCtrl::IsStateIconClicked(QPoint point) const {
    const int row = HitTest(POINT{point.x(), point.y()});
    // True when the point is over a row's check box area.
    return row >= 0 && row < GetItemCount() && IsCursorOnCheckBox(row, POINT{point.x(), point.y()});
}

BOOL CBasicListCtrl::IsCursorOnCheckBox(int row, POINT point) const {
    RowGeometry geometry;
    // A check box scrolled partly off the left edge does not count.
    if (!GetRowGeometry(row, geometry) || geometry.checkBox.left < 0) return FALSE;
    return geometry.checkBox.PtInRect(point);
}

// Shows a pointing hand over a check box and the normal cursor elsewhere.
void CBasicListCtrl::SetCheckBoxCursor() {
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    const int row = HitTest(POINT{point.x(), point.y()});
    if (HasCheckBoxes() && row >= 0 && IsCursorOnCheckBox(row, POINT{point.x(), point.y()}))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void CBasicListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Other buttons go straight to the view.
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int row = HitTest(POINT{point.x(), point.y()});
    // A check box reacts on the press, before the view changes the selection.
    if (row >= 0 && IsStateIconClicked(point)) ItemStateIconClicked(row);
    // The press is remembered so the move handler can start a drag and the release handler can
    // report a click.
    m_pressPending = true;
    m_pressRow = row;
    m_pressPoint = point;
    // A press on a selected row of a list whose rows can be dragged keeps the
    // selection until the release, so that all selected rows can be dragged.
    m_selectOnRelease = row >= 0 && EnableSwap() && event->modifiers() == Qt::NoModifier &&
                        selectionModel()->isRowSelected(row, QModelIndex());
    // Only the current row moves; skipping the view's handler keeps the other selected rows
    // selected.
    if (m_selectOnRelease)
        selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    else QTableView::mousePressEvent(event);
}

void CBasicListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A drag starts once the left button has moved at least the platform drag distance (Manhattan
    // length) from a press on a row, and only when swapping is allowed.
    if (!m_dragging && m_pressPending && (event->buttons() & Qt::LeftButton) && m_pressRow >= 0 && EnableSwap() &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressPending = false;
        m_selectOnRelease = false;
        BeginDrag(m_pressRow);
        // Click rules run from the press point once the drag has begun; because m_dragging is now
        // set, they cannot open an editor.
        RunClickRules(m_pressPoint);
    }
    if (!m_dragging) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // The last drag point is stored for DropItemOnList's hit test.
    m_dragPoint = POINT{point.x(), point.y()};
    // Only a point over this list moves its rows.
    m_dropWindow = viewport()->rect().contains(point) ? this : nullptr;
    if (m_dropWindow == this) DropItemOnList();
}

void CBasicListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A left release ends the drag and clears the drop window.
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = FALSE;
        m_dropWindow = nullptr;
        SortArrays(-1, TRUE);
        return;
    }
    if (event->button() == Qt::RightButton) {
        QTableView::mouseReleaseEvent(event);
        // The view handles the release first; the hook then gets the row under the point (or -1)
        // and the point in screen coordinates.
        const QPoint screen = viewport()->mapToGlobal(point);
        OnRightButtonClicked(HitTest(POINT{point.x(), point.y()}), POINT{screen.x(), screen.y()});
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    if (m_selectOnRelease) {
        // The press kept the selection for a drag that did not happen, so the selection now
        // narrows to the pressed row.
        m_selectOnRelease = false;
        selectionModel()->select(m_model->index(m_pressRow, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(m_model->index(m_pressRow, 0), QItemSelectionModel::NoUpdate);
    } else {
        QTableView::mouseReleaseEvent(event);
    }
    // The pending flag is already clear after a drag or a double-click, so each press yields
    // ItemClicked and the click rules at most once.
    if (!m_pressPending) return;
    m_pressPending = false;
    const int row = HitTest(POINT{point.x(), point.y()});
    // ItemClicked gets the row under the release point, while the click rules use the press point.
    if (row >= 0) ItemClicked(row);
    RunClickRules(m_pressPoint);
}

void CBasicListCtrl::RunClickRules(QPoint point) {
    // The rules get the row, the column and whether the row already has focus; they answer whether
    // to select the row, try an edit, or do nothing.
    POINT hit{point.x(), point.y()};
    int column = 0;
    const int row = HitTestEx(hit, &column);
    const bool focused = row >= 0 && currentIndex().isValid() && currentIndex().row() == row;
    switch (m_editRules.OnClick(row, column, focused)) {
    case CListEditRules::ClickSelectRow:
        SelectItem(row);
        break;
    case CListEditRules::ClickTryEdit:
        // An edit needs LVS_EDITLABELS, no drag under way, and EnableEdit's consent for that cell.
        if ((m_style & LVS_EDITLABELS) && !m_dragging && EnableEdit(row, column)) ShowEditCtrl(row, column);
        break;
    default:
        break;
    }
}

void CBasicListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The release that follows a double-click is not reported as another click.
    m_pressPending = false;
    const QPoint point = event->position().toPoint();
    UINT flags = 0;
    const int row = HitTest(POINT{point.x(), point.y()}, &flags);
    if (row < 0) return;
    // A double-click on a check box counts as one more state icon click; on the icon or label it
    // counts as a double-click on the row.
    if (IsStateIconClicked(point))
        ItemStateIconClicked(row);
    else if (flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL))
        ItemDBClicked(row);
}

bool CBasicListCtrl::event(QEvent* event) {
    // Whatever the list is about to do, its view knows every row first.
    if (m_constructed) m_model->AnnounceRows();
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the shortcut override makes these keys arrive as key presses here, instead of
        // triggering shortcuts such as a dialog's default or cancel button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return CKVXWnd<QTableView>::event(event);
}

bool CBasicListCtrl::viewportEvent(QEvent* event) {
    if (m_constructed) m_model->AnnounceRows();
    return CKVXWnd<QTableView>::viewportEvent(event);
}

void CBasicListCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // They stay with the list and never reach the dialog.
        event->accept();
        return;
    case Qt::Key_F2: {
        // F2 edits the first selected row at the column last clicked, if EnableEdit agrees; the
        // view still handles the key afterwards.
        const int row = GetFirstSelectedRow();
        const int column = m_editRules.GetLastClickedColumn();
        if (row >= 0 && row < GetItemCount() && EnableEdit(row, column)) ShowEditCtrl(row, column);
        break;
    }
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void CBasicListCtrl::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Focus selects and focuses the first selected row, or row 0 when none is; an empty list is
    // left alone.
    int row = GetFirstSelectedRow();
    if (row < 0 || row >= GetItemCount()) row = 0;
    if (row < GetItemCount()) SelectItem(row);
    // Under full-row selection in report view the highlight colours depend on focus, so selected
    // rows are repainted.
    if (m_fullRowSelection && m_displayType == eReport) RepaintSelectedItems();
}

void CBasicListCtrl::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (m_fullRowSelection && m_displayType == eReport) RepaintSelectedItems();
}

void CBasicListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint screen = event->globalPos();
    ShowContextMenu(0, POINT{screen.x(), screen.y()});
}

void CBasicListCtrl::scrollContentsBy(int dx, int dy) {
    // Scrolling ends an open edit first: the editor loses the focus.
    if (m_editorObject && !hasFocus()) setFocus(Qt::OtherFocusReason);
    QTableView::scrollContentsBy(dx, dy);
}

void CBasicListCtrl::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font changes the text height, so the row height is measured again.
    if (event->type() == QEvent::FontChange) UpdateRowHeight();
}

// ---------------------------------------------------------------------------
// The cell editor

CBasicListCtrlEdit* CBasicListCtrl::ShowEditCtrl(int row, int column) {
    // The row is scrolled at least partly into view; invalid rows, bad columns and columns under 5
    // pixels open nothing.
    if (!EnsureVisible(row, TRUE)) return nullptr;
    if (column < 0 || column >= GetColumnCount() || m_header->sectionSize(column) < kMinEditableWidth) return nullptr;
    RowGeometry geometry;
    if (!GetRowGeometry(row, geometry)) return nullptr;
    const int offset = ColumnLeft(column);
    const int width = m_header->sectionSize(column);
    const int clientRight = viewport()->width();
    int rowLeft = geometry.bounds.left;
    const int cellLeft = rowLeft + offset;
    // A cell whose left edge is off the viewport is scrolled to the left edge; the scroll bar may
    // clamp, so rowLeft moves by the amount actually scrolled. From value 50 with cellLeft -30 it
    // becomes 20, and rowLeft grows by 30.
    if (cellLeft < 0 || cellLeft > clientRight) {
        const int before = horizontalScrollBar()->value();
        horizontalScrollBar()->setValue(before + cellLeft);
        rowLeft -= horizontalScrollBar()->value() - before;
    }
    CKVXRect rect;
    // The editor starts 4 pixels into the cell and is cut at the viewport's right edge; a cell at
    // x 100, 80 wide, gives 104 to 181.
    rect.left = rowLeft + offset + 4;
    rect.right = std::min(rect.left + width - 3, clientRight);
    rect.top = geometry.bounds.top;
    rect.bottom = geometry.bounds.bottom;
    const int justify = m_model->ColumnAt(column).format & LVCFMT_JUSTIFYMASK;
    const DWORD align = justify == LVCFMT_RIGHT ? ES_RIGHT : justify == LVCFMT_CENTER ? ES_CENTER : ES_LEFT;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align;
    // The editor starts with the cell's current text.
    auto* editor = new CBasicListCtrlEdit(row, column, GetItemText(row, column), TRUE);
    m_editRules.OnEditorOpened();
    connect(editor, &CBasicListCtrlEdit::EditEnded, this, &CBasicListCtrl::OnEndLabelEdit);
    m_editor = editor;
    // While the editor is open, header clicks leave the focus with it; the destroyed handler gives
    // the focus proxy back to the list.
    m_header->setFocusProxy(editor);
    m_editorObject = editor;
    // While the editor is being destroyed only its address may be compared.
    connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone != m_editorObject) return;
        m_editorObject = nullptr;
        m_header->setFocusProxy(this);
    });
    // The editor is a child of the viewport, where the destructor looks for open editors to
    // disconnect.
    editor->Create(style, rect, viewport(), kEditorId);
    return editor;
}

void CBasicListCtrl::OnEndLabelEdit(int row, int column, const wchar_t* text) {
    // The edit rules may reject the end of an edit; a null text reports no change to ItemEdited.
    if (!m_editRules.OnEditEnded()) return;
    if (text) ItemEdited(row, column, text);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Dragging rows

void CBasicListCtrl::BeginDrag(int row) {
    // Dragging rows needs EnableSwap; taking the focus ends an open editor first.
    if (!EnableSwap()) return;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    m_dragging = TRUE;
    m_dragRow = row;
    m_dropWindow = this;
}

void CBasicListCtrl::DropItemOnList() {
    // Runs on each mouse move during a drag: the selected rows move by the distance from the drag
    // row to the row under the cursor.
    const std::vector<int> selected = GetSelectedRows();
    if (selected.empty()) return;
    // With 18-pixel rows, the drag row at 2 and the cursor at y 40 test y 45, target row 2 from
    // the top, so delta is 0 and nothing moves.
    const int target = HitTest(POINT{m_dragPoint.x, m_dragPoint.y + kDragTargetOffset});
    if (target < 0) return;
    const int delta = target - m_dragRow;
    if (delta == 0) return;
    ReportAssertion(m_header != nullptr, kSourceFile, kLineNoHeader);
    if (!m_header) return;
    // KVXPlanRowReorder turns the move into row swaps and the rows selected afterwards; an empty
    // plan leaves everything as it is.
    const KVXRowReorder plan = KVXPlanRowReorder(GetItemCount(), selected, delta);
    if (plan.swaps.empty()) return;
    for (const auto& swap : plan.swaps) SwapListItems(swap.first, swap.second);
    // The drag row follows the target, so the next move is measured from here.
    m_dragRow = target;
    // The old selection is cleared and the moved rows are selected again where they landed.
    ClearSelection();
    for (int row : plan.selected) SelectItem(row);
    RepaintSelectedItems();
}

void CBasicListCtrl::SwapListItems(int row1, int row2) {
    // Equal or out-of-range rows do nothing.
    if (row1 == row2 || row1 < 0 || row2 < 0 || row1 >= GetItemCount() || row2 >= GetItemCount()) return;
    void* data1 = GetItem(row1);
    void* data2 = GetItem(row2);
    // The data pointers are exchanged in the model, then SwapItems lets a subclass exchange
    // whatever it keeps per row.
    const BOOL done = SetItem(row1, data2) && SetItem(row2, data1);
    ReportAssertion(done, kSourceFile, kLineSwapFailed);
    if (done) SwapItems(row1, row2);
}

// ---------------------------------------------------------------------------
// Dropping files

void CBasicListCtrl::SelectDropTarget(int row) {
    // -1 clears the highlight; the list is repainted in every case.
    if (row == -1) {
        m_dropTarget = -1;
    } else if (row != m_dropTarget) {
        m_dropTarget = row;
    }
    viewport()->update();
}

LRESULT CBasicListCtrl::OnDragEnter(WPARAM wParam, LPARAM lParam) {
    // Entering clears the selection, so only the drop highlight marks the target row.
    ClearSelection();
    return OnDragOver(wParam, lParam);
}

LRESULT CBasicListCtrl::OnDragOver(WPARAM, LPARAM lParam) {
    // lParam points to a point in viewport coordinates, as HandleDragOver passes it; a null
    // pointer clears the highlight.
    const POINT* point = reinterpret_cast<const POINT*>(lParam);
    const int row = point ? HitTest(*point) : -1;
    // A row is highlighted only when IsDropTarget accepts it.
    if (row >= 0 && IsDropTarget(row))
        SelectDropTarget(row);
    else
        SelectDropTarget(-1);
    return TRUE;
}

LRESULT CBasicListCtrl::OnDragLeave(WPARAM, LPARAM) {
    SelectDropTarget(-1);
    return TRUE;
}

LRESULT CBasicListCtrl::OnDropFiles(WPARAM, LPARAM lParam) {
    const CStringList empty;
    // A null lParam is treated as an empty file list.
    const CStringList* files = lParam ? reinterpret_cast<const CStringList*>(lParam) : &empty;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SortArrays(-1, TRUE);
    // The target row is read before the highlight is cleared; -1 means the files were not dropped
    // on an accepted row.
    OnFilesDroped(GetDropTarget(), *files);
    SelectDropTarget(-1);
    QApplication::restoreOverrideCursor();
    return TRUE;
}

void CBasicListCtrl::dragEnterEvent(QDragEnterEvent* event) {
    HandleDragOver(event, true);
}

void CBasicListCtrl::dragMoveEvent(QDragMoveEvent* event) {
    HandleDragOver(event, false);
}

void CBasicListCtrl::HandleDragOver(QDragMoveEvent* event, bool entering) {
    // Only drags carrying URLs are accepted, and only when EnableDrop agrees.
    if (!EnableDrop() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    POINT point{p.x(), p.y()};
    // Entering goes through OnDragEnter so the selection is cleared once; later moves only update
    // the highlight.
    if (entering)
        OnDragEnter(0, reinterpret_cast<LPARAM>(&point));
    else
        OnDragOver(0, reinterpret_cast<LPARAM>(&point));
    event->acceptProposedAction();
}

void CBasicListCtrl::dragLeaveEvent(QDragLeaveEvent* event) {
    OnDragLeave(0, 0);
    event->accept();
}

void CBasicListCtrl::dropEvent(QDropEvent* event) {
    // The same check as the drag-over handler, so a drop that was refused there is refused here
    // too.
    if (!EnableDrop() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    CStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(KVXFromQString(url.toLocalFile()));
    OnDropFiles(0, reinterpret_cast<LPARAM>(&files));
    event->acceptProposedAction();
}
