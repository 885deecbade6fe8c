/*
 * A two-column list widget shows word and meaning rows held in CMultilineListRows, through a
 * CMultilineListModel that is told to resync after each change and is synced again by Relayout
 * before the view lays its items out. Row heights are measured once and cached in the rows until
 * texts, fonts or the viewport width change; DrawItem paints one row, and row 0, when it is a
 * heading, is pinned to the top by the overrides of visualRect, indexAt, scrollTo and paintEvent.
 * Mouse, keys and the context menu run click actions, marks, sorting and in-place edits, whose
 * results flow back through OnEndEdit and are reported to the owner window by message. When called
 * from another thread, AddRow, ResetContent and AfterMark queue their view work onto the widget's
 * thread. In dictionary mode, the selected rows can be stored into vocabulary lists of the paired
 * page through the database.
 */
#include "Quenzel/Shared/MultilineListBox.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QThread>

#include <algorithm>
#include <iterator>

#include "DataBase/AbstractDataBase.h"
#include "DataBase/DataBaseResult.h"
#include "Pendrel/Controls/BasicListCtrlEdit.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Image/KVXImage.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXFonts.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXText.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/DataBaseCall.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shared/MultilineListDelegate.h"
#include "Quenzel/Shared/MultilineListModel.h"
#include "Quenzel/Shared/PageHost.h"
#include "Quenzel/Shared/PronunciationDlg.h"
#include "Quenzel/Shared/VocabularyListCtrl.h"
#include "Quenzel/Shared/VocabularyListNameDlg.h"
#include "Quenzel/Shared/VocabularyListsPage.h"
#include "utility/ErrorReport.h"
#include "utility/StringTableRegistration.h"

namespace {

// Passed with __LINE__ to ReportAssertion so a failed check names this source.
const char kSourceFile[] = "MultilineListBox";

// Looked up by id through QuenzelString, Text and FormatString; each %s is filled in order by
// FormatString's string arguments.
const StringTableEntry kStrings[] = {
    {31107, L"(%s) has been updated successfully."},
    {31132, L"Vocabulary list (%s) has been created successfully."},
    {31226, L"Pronunciation"},
    {31227, L"Known"},
    {31228, L"Unknown"},
    {31229, L"Show Mean"},
    {31230, L"Edit"},
    {31231, L"Add to"},
    {31232, L"New Vocabulary List"},
    {31236, L"Failed to create (%s) vocabulary list."},
    {31237, L"Word (%s) and its Meaning (%s) already exists in (%s) vocabulary list."},
    {31355, L"Remove"},
};
// Built at namespace scope with the table, so the entries are handed over once during static
// initialization.
const CStringTableRegistration kStringsRegistration(kStrings);

// PNG resource ids loaded by LoadImages in this order; a row's image index selects among the
// loaded images, and DrawItem draws only indices inside the loaded count.
constexpr UINT kStatusImagePngs[CMultilineListRows::kStatusImageCount] = {412, 414, 416};
constexpr UINT kSortArrowsPng = 401;
// Both the width and the height of one tile of the sort-arrow strip; DrawItem uses tile 2 for an
// ascending sort and tile 1 for a descending one.
constexpr int kSortArrowSize = 16;
constexpr int kCellMargin = 4;
// A text whose wrapped height exceeds this many pixels is drawn wrapped and top-aligned with a
// 3-pixel inset; any lower text is drawn on one line, centred vertically.
constexpr int kSingleLineLimit = 30;  // a taller text wraps
// Caps GetPairLists, which bounds how many consecutive list ids from IDC_MULTILINE_FIRST_LIST the
// submenu hands out.
constexpr int kMaxPairLists = 99;
// Overrides every other background, including the not-stored colour, for a selected non-heading
// row.
const QColor kSelectedBackground(0, 255, 255);
// Rows with an even index get this colour and odd ones white, so index 0, 2, 4 are tinted.
const QColor kEvenBackground(237, 246, 193);
const QColor kSeparator(216, 216, 216);
const QColor kNotStoredBackground(255, 208, 208); // a row the list editor's save left out

// Copies the three channels of a Win32 COLORREF; the result is always opaque.
QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QString Text(UINT id) { return KVXToQString(QuenzelString(id)); }

// A failed load gives a null image rather than nothing, so LoadImages still pushes one entry per
// id and the indices stay aligned with the id table.
QImage LoadPendrelPng(UINT id) {
    CKVXImage png;
    if (!KVXLoadPng(KVXGetInstance(), id, png)) return {};
    return KVXImageToQImage(png);
}

// Always passes three string arguments to Format; those left as nullptr are read only when the
// format has that many %s.
CBasicString FormatString(UINT id, const wchar_t* a, const wchar_t* b = nullptr, const wchar_t* c = nullptr) {
    CBasicString text;
    text.Format(QuenzelString(id).GetString(), a, b, c);
    return text;
}

} // namespace

// The model is built over m_rows, and all three fonts start as the widget's font until LoadImages
// reads the options.
CMultilineListBox::CMultilineListBox(const QuenzelServices& services, QWidget* owner, QWidget* parent)
    : CKVXWnd<QListView>(parent), m_services(services), m_owner(owner), m_model(new CMultilineListModel(m_rows, this)) {
    ReportAssertion(owner != nullptr, kSourceFile, __LINE__);
    setModel(m_model);
    setItemDelegate(new CMultilineListDelegate(this));
    // Extended selection lets Ctrl and Shift clicks reach the base handler in mousePressEvent.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows differ in height, so each is measured on its own and scrolled by pixel rather than by
    // item.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    // Editing runs only through StartEdit with its own edit box, never through the view's delegate
    // editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    m_normalFont = m_leftFont = m_rightFont = font();
    m_headingMeasure.SetFont(m_normalFont);
    m_wordMeasure.SetFont(m_leftFont);
    m_meaningMeasure.SetFont(m_rightFont);
}

// Tears down in an order where nothing still running reads freed state: live editors, then the
// pronunciation dialog, then the model, then the rows.
CMultilineListBox::~CMultilineListBox() {
    // Editors that ended but are not deleted yet must not call back.
    for (CBasicListCtrlEdit* editor : viewport()->findChildren<CBasicListCtrlEdit*>()) {
        // Disconnected first so an editor's EditEnded signal cannot reach OnEndEdit while this
        // widget is being destroyed.
        disconnect(editor, nullptr, this, nullptr);
        delete editor;
    }
    m_pronunciation.reset();
    // The model reads the rows: it goes before them.
    setModel(nullptr);
    delete m_model;
    // Emptied only after the model is gone, since the model reads m_rows.
    m_rows.ResetContent();
}

// The mode is read at paint time for colours, underlines, menus and editing, so a repaint is
// enough; row heights do not depend on it.
void CMultilineListBox::SetMode(int mode) {
    m_rows.SetMode(mode);
    viewport()->update();
}

// Each value is read as a flag by DrawItem for its column; heading rows are always drawn left to
// right.
void CMultilineListBox::SetRightToLeft(int wordColumn, int meaningColumn) {
    m_rightToLeftWord = wordColumn;
    m_rightToLeftMeaning = meaningColumn;
    viewport()->update();
}

// Images load only once, since each block runs only when its vector is empty; fonts are re-read
// from the options on every call. The heights are then forgotten and measured again, because new
// fonts change them. Status images count in MeasureItem only after this has run.
void CMultilineListBox::LoadImages() {
    if (m_statusImages.empty()) {
        for (UINT id : kStatusImagePngs) m_statusImages.push_back(LoadPendrelPng(id));
    }
    if (m_sortArrows.empty()) {
        const QImage strip = LoadPendrelPng(kSortArrowsPng);
        ReportAssertion(!strip.isNull(), kSourceFile, __LINE__);
        // Cuts the strip into whole tiles; a 50-pixel strip gives tiles at x 0, 16 and 32, and the
        // last 2 pixels are dropped.
        for (int x = 0; x + kSortArrowSize <= strip.width(); x += kSortArrowSize)
            m_sortArrows.push_back(strip.copy(x, 0, kSortArrowSize, kSortArrowSize));
    }
    if (const COptions* options = m_services.options) {
        LOGFONTW font{};
        options->GetNormalFont(font);
        m_normalFont = KVXFontFromLogFont(font);
        options->GetLeftFont(font);
        m_leftFont = KVXFontFromLogFont(font);
        options->GetRightFont(font);
        m_rightFont = KVXFontFromLogFont(font);
    }
    m_headingMeasure.SetFont(m_normalFont);
    m_wordMeasure.SetFont(m_leftFont);
    m_meaningMeasure.SetFont(m_rightFont);
    RecalcHeights();
}

// The row is stored and the model told to resync on the calling thread; choosing the current cell
// touches the view and selection model, so it runs only on the widget's thread.
void CMultilineListBox::AddRow(const GridRow& row) {
    m_rows.AddRow(row);
    m_model->RequestSync();
    if (QThread::currentThread() != thread()) {
        // Queued to the widget's thread; by the time it runs more rows may have come or the rows
        // may have been reset, so it rereads the last row. A negative flags value, as for a row no
        // longer there, skips the selection.
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<int> selected;
                GetSelectedRows(selected);
                const int last = m_rows.GetRowCount() - 1;
                const int flags = m_rows.GetRowFlags(last);
                if (selected.empty() && flags >= 0 && !(flags & GRIDROW_HEADING)) SetCurrentCell(last, m_currentColumn);
            },
            Qt::QueuedConnection);
        return;
    }
    std::vector<int> selected;
    GetSelectedRows(selected);
    const int last = m_rows.GetRowCount() - 1;
    // Only the first non-heading row added to a list with nothing selected becomes current; once
    // it is selected, later rows leave the caret alone.
    if (selected.empty() && !(row.flags & GRIDROW_HEADING)) SetCurrentCell(last, m_currentColumn);
}

void CMultilineListBox::AddRows(std::vector<GridRow>&& rows) {
    std::vector<int> selected;
    GetSelectedRows(selected);
    // Read before the rows move into m_rows, since rows is empty afterwards.
    const bool selectFirst = selected.empty() && !rows.empty() && !(rows.front().flags & GRIDROW_HEADING);
    const int first = m_rows.AddRows(std::move(rows));
    // A negative first index means nothing was added, so neither a sync nor a selection follows.
    if (first < 0) return;
    m_model->RequestSync();
    if (selectFirst) SetCurrentCell(first, m_currentColumn);
}

void CMultilineListBox::AddHeadingRow(const wchar_t* first, const wchar_t* second) {
    // The model resyncs only when the rows report that a change happened.
    if (m_rows.AddHeadingRow(first, second) >= 0) m_model->RequestSync();
}

void CMultilineListBox::SetFirstRowTexts(const wchar_t* first, const wchar_t* second) {
    if (m_rows.SetFirstRowTexts(first, second)) m_model->RequestSync();
}

// Also drops the picture language and every cached picture, so a new list starts with text-only
// heights and fresh database reads.
void CMultilineListBox::ResetContent() {
    m_languageId = 0;
    m_rows.ResetContent();
    m_pictures.clear();
    m_model->RequestSync();
    if (QThread::currentThread() == thread()) {
        ReleaseLayout();
    } else {
        QMetaObject::invokeMethod(this, [this] { ReleaseLayout(); }, Qt::QueuedConnection);
    }
}

void CMultilineListBox::ReleaseLayout() {
    // The list view keeps the room of its row positions through a reset: 4
    // to 8 bytes for every row it once laid out, megabytes after a long
    // list. Its layout engine is made anew instead, and the list-mode
    // settings come back with it (those set here explicitly stay).
    setViewMode(QListView::IconMode);
    setViewMode(QListView::ListMode);
}

// The removal runs through the model so the view is told; a current row past the new end is
// cleared, e.g. with 5 rows and row 4 current, deleting any row leaves 4 rows and no current row.
void CMultilineListBox::DeleteRow(int index) {
    if (m_model->RemoveRow(index)) {
        if (m_currentRow >= m_rows.GetRowCount()) m_currentRow = -1;
        viewport()->update();
    } else {
        // A failed removal, such as an index out of range, is reported as an assertion and changes
        // nothing.
        ReportAssertion(FALSE, kSourceFile, __LINE__);
    }
}

// Gives the selected rows in ascending order, or, when nothing is selected, the caret's row if it
// is valid and inside the rows; otherwise it gives an empty vector.
void CMultilineListBox::GetSelectedRows(std::vector<int>& rows) const {
    rows.clear();
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) {
        const QModelIndex caret = currentIndex();
        if (caret.isValid() && caret.row() < m_rows.GetRowCount()) rows.push_back(caret.row());
    }
}

void CMultilineListBox::MarkSelected(BOOL known) {
    std::vector<int> rows;
    GetSelectedRows(rows);
    MarkRows(rows, known);
}

// The running check is set only when a progress dialog exists and is created, so Mark can ask
// whether that dialog still runs; otherwise it gets an empty function.
void CMultilineListBox::MarkRows(const std::vector<int>& rows, BOOL known) {
    CProgressDlg* progress = m_services.progress;
    std::function<bool()> running;
    if (progress && progress->IsCreated()) running = [progress] { return progress->IsRunning() != FALSE; };
    AfterMark(m_rows.Mark(rows, known != FALSE, running), rows.size() > 1);
}

// Does nothing when no row changed. Otherwise the model resyncs, the rows are laid out again on
// the widget's thread, and the owner receives a changed message and then a marked message carrying
// the last marked index.
void CMultilineListBox::AfterMark(const CMultilineListRows::MarkResult& result, bool) {
    if (!result.changed) return;
    m_model->RequestSync();
    // The mark forgot the heights of the rows it changed.
    if (QThread::currentThread() == thread()) {
        Relayout();
    } else {
        QMetaObject::invokeMethod(this, [this] { Relayout(); }, Qt::QueuedConnection);
    }
    SendMessage(m_owner, WM_MULTILINE_CHANGED, 0, 1);
    SendMessage(m_owner, WM_MULTILINE_MARKED, static_cast<WPARAM>(result.lastIndex), 0);
}

void CMultilineListBox::SetMeaningsHidden(BOOL hidden) {
    m_rows.SetMeaningsHidden(hidden != FALSE);
    viewport()->update();
}

// Forgetting every height makes the next layout measure each row again through MeasureItem.
void CMultilineListBox::RecalcHeights() {
    m_rows.ForgetHeights();
    Relayout();
}

void CMultilineListBox::RowsChanged() {
    // A reset of the rows frees the view's room for rows that are gone.
    const bool reset = m_rows.GetRowCount() < m_model->rowCount();
    Relayout();
    if (reset) ReleaseLayout();
}

// The model syncs first so the layout sees the current row count; doItemsLayout then asks for the
// height of every row.
void CMultilineListBox::Relayout() {
    m_model->Sync();
    doItemsLayout();
    viewport()->update();
}

void CMultilineListBox::SortRows(int wordColumn, BOOL ascending) {
    // Reorder wraps the sort, and the rows are laid out again only when it reports that the order
    // changed.
    if (m_model->Reorder([&] { return m_rows.Sort(wordColumn, ascending != FALSE); })) Relayout();
}

// The row and column are stored even when the index is invalid; for a valid one the selection is
// replaced by that single row.
void CMultilineListBox::SetCurrentCell(int row, int column) {
    m_currentRow = row;
    m_currentColumn = column;
    const QModelIndex index = m_model->index(row);
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

// Splits the viewport into two halves; with a width of 400, x 199 gives column 0, x 200 gives
// column 1, and x below 0 or at 400 and beyond gives -1.
int CMultilineListBox::ColumnAt(const QPoint& point) const {
    const int width = viewport()->width();
    if (point.x() < 0 || point.x() >= width) return -1;
    return point.x() < width / 2 ? 0 : 1;
}

// Measuring and drawing.

int CMultilineListBox::TextHeight(const QFont& font, int width, const CBasicString& text) const {
    // A 100000-pixel-tall rect keeps the wrapped height from being clipped, and the width is at
    // least 1 so an empty cell still measures.
    const QFontMetrics metrics(font);
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, KVXToQString(text))
        .height();
}

int CMultilineListBox::MeasureItem(int index) const {
    // The viewport's width leaves the vertical scroll bar out already.
    const int width = viewport()->width();
    // Any change of width makes every cached height stale, since the text wraps differently.
    if (width != m_measuredWidth) {
        m_rows.ForgetHeights();
        m_measuredWidth = width;
    }
    // Each row is measured once (until its texts, the fonts or the width
    // change) and read in place: every layout asks for every row.
    const int height = m_rows.Height(index, [&](const CCompactRow& row) {
        const bool hasImage = !m_statusImages.empty() && row.ImageIndex() >= 0;
        const int columnWidth = CMultilineListRows::ColumnWidth(width, 0, hasImage);
        const bool heading = row.IsHeading();
        int wordHeight = 0;
        // In the picture language, a non-heading row with a positive word id takes the fixed
        // picture height for its word, whatever its text.
        if (!heading && m_languageId == kPictureLanguageId && static_cast<int64_t>(row.WordId()) > 0)
            wordHeight = CMultilineListRows::kPictureHeight;
        else
            wordHeight =
                (heading ? m_headingMeasure : m_wordMeasure).Height(row.Text(0), row.TextLength(0), columnWidth);
        const int meaningHeight =
            (heading ? m_headingMeasure : m_meaningMeasure).Height(row.Text(1), row.TextLength(1), columnWidth);
        return CMultilineListRows::ItemHeight(wordHeight, meaningHeight);
    });
    // A zero or negative height from the rows, as for an index they do not hold, falls back to the
    // minimum item height.
    return height > 0 ? height : CMultilineListRows::kMinItemHeight;
}

// Only forgets the heights; the caller decides when to lay the rows out again.
void CMultilineListBox::SetLanguageId(int languageId) {
    if (languageId == m_languageId) return;
    m_languageId = languageId;
    // The picture language's words are pictures of their own height.
    m_rows.ForgetHeights();
}

// Column 0 runs from the margin, plus the image width when there is one, to the middle less the
// margin; column 1 runs from the middle plus the margin to the right edge less the margin. With
// left 0 and width 400 and no image, that gives x 4 to 196 and 204 to 396.
QRect CMultilineListBox::CellRect(const QRect& item, int column, bool hasImage) const {
    const int middle = item.left() + item.width() / 2;
    if (column == 0) {
        const int left = item.left() + kCellMargin + (hasImage ? CMultilineListRows::kStatusImageWidth : 0);
        return QRect(QPoint(left, item.top()), QPoint(middle - kCellMargin, item.bottom()));
    }
    return QRect(QPoint(middle + kCellMargin, item.top()), QPoint(item.right() - kCellMargin, item.bottom()));
}

// Every looked-up id is cached, a failed or empty one as a null image, so the database is asked at
// most once per id until ResetContent clears the cache; a null image gives nullptr.
const QImage* CMultilineListBox::WordPicture(int64_t wordId) const {
    auto found = m_pictures.find(wordId);
    if (found == m_pictures.end()) {
        QImage image;
        if (CAbstractDataBase* database = m_services.database) {
            PictureRecord picture;
            if (database->GetWordPicture(wordId, picture) == DATABASE_OK && !picture.bytes.empty())
                image.loadFromData(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
        }
        found = m_pictures.emplace(wordId, image).first;
    }
    return found->second.isNull() ? nullptr : &found->second;
}

void CMultilineListBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected,
                                 bool focused) const {
    GridRow row;
    // A row the rows cannot copy, such as one just removed, is not painted.
    if (!m_rows.CopyRow(index, row)) return;
    const int mode = m_rows.GetMode();
    const bool heading = (row.flags & GRIDROW_HEADING) != 0;
    painter.save();

    // Background.
    QColor background = (index % 2) ? QColor(Qt::white) : kEvenBackground;
    // A heading is drawn as a raised button bevel over the button face colour, and that colour
    // also becomes the background used below.
    if (heading) {
        QStyleOptionButton button;
        button.rect = rect;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = HeadingPalette();
        painter.fillRect(rect, ToQColor(GetSysColor(COLOR_BTNFACE)));
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
        background = ToQColor(GetSysColor(COLOR_BTNFACE));
    } else {
        // Not-stored colouring comes first so that a selection still wins over it.
        if (row.flags & GRIDROW_NOT_STORED) background = kNotStoredBackground;
        if (selected) background = kSelectedBackground;
        painter.fillRect(rect, background);
    }

    // Text colour.
    CMultilineListRows::Colors colors;
    // Colours are read from the options on every paint, so an option change shows at the next
    // repaint; without options the Colors defaults stay.
    if (const COptions* options = m_services.options) {
        colors.normal = options->GetNormalColor();
        colors.known = options->GetKnownColor();
        colors.unknown = options->GetUnknownColor();
    }
    colors.windowText = GetSysColor(COLOR_WINDOWTEXT);
    const QColor textColor = heading ? ToQColor(colors.windowText)
                                     : ToQColor(CMultilineListRows::TextColor(row, mode, colors));

    // The image index must lie inside the loaded images, so rows painted before LoadImages show no
    // image.
    const bool hasImage = !heading && row.imageIndex >= 0 && row.imageIndex < static_cast<int>(m_statusImages.size());
    if (hasImage) {
        const QImage& image = m_statusImages[static_cast<size_t>(row.imageIndex)];
        // Rows at the minimum height draw their image 1 pixel below the top; taller rows use
        // (height - 24) / 2 as the offset.
        const int top = rect.height() <= CMultilineListRows::kMinItemHeight ? 1 : (rect.height() - 24) / 2;
        painter.drawImage(QPoint(rect.left() + kCellMargin, rect.top() + top), image);
    }

    for (int column = 0; column < 2; ++column) {
        // The cell being edited shows its edit box only: its text would show
        // beside the box, which starts a little right of the cell's edge (an
        // empty edit greys the hint itself).
        if (m_editor && m_editor->GetCurrentItem() == index && m_editor->GetColumn() == column) continue;
        const QRect cell = CellRect(rect, column, hasImage);
        const CBasicString& text = column == 0 ? row.word.m_text : row.meaning.m_text;
        QFont font = heading ? m_normalFont : (column == 0 ? m_leftFont : m_rightFont);
        // The current cell is underlined only outside dictionary mode, on a selected or focused
        // row, in the remembered column.
        const bool current = !heading && mode != MULTILINE_MODE_DICTIONARY && (selected || focused) &&
                             column == m_currentColumn;
        if (heading) {
            font.setWeight(QFont::Bold);
            font.setUnderline(true);
        } else if (current) {
            font.setUnderline(true);
        }
        // A picture is drawn at 96 by 96, centred vertically in the word cell; with no picture
        // found the word's text is drawn instead.
        if (column == 0 && !heading && m_languageId == kPictureLanguageId &&
            static_cast<int64_t>(row.word.m_value) > 0) {
            if (const QImage* picture = WordPicture(static_cast<int64_t>(row.word.m_value))) {
                const QRect target(cell.left(), cell.top() + (cell.height() - 96) / 2, 96, 96);
                painter.drawImage(target, *picture);
                continue;
            }
        }
        QString shown = KVXToQString(text);
        QColor color = textColor;
        // A hidden meaning is drawn as as many spaces when it is the current cell, and otherwise
        // in the background colour, so its text never shows.
        if (column == 1 && !heading && row.IsMeaningHidden()) {
            if (current)
                shown = QString(shown.size(), QLatin1Char(' '));
            else
                color = background;
        }
        const bool rightToLeft = !heading && (column == 0 ? m_rightToLeftWord : m_rightToLeftMeaning);
        // Measured at each paint with the cell's own width and font, which may differ from the
        // measuring fonts when underline or bold is added.
        const bool wrap = TextHeight(font, cell.width(), text) > kSingleLineLimit;
        int flags = wrap ? (Qt::TextWordWrap | Qt::AlignTop) : (Qt::TextSingleLine | Qt::AlignVCenter);
        flags |= rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        QRect textRect = cell;
        if (wrap) textRect.adjust(0, 3, 0, -3);
        painter.setFont(font);
        painter.setPen(color);
        painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(textRect, flags, shown);
        // The sort arrow sits in the sorted column's half of the heading, 20 pixels in from that
        // half's right edge; a missing tile is not drawn.
        if (heading && column == m_rows.GetSortedColumn()) {
            const size_t arrow = m_rows.IsSortAscending() ? 2 : 1;
            const QRect columnRect = column == 0 ? QRect(QPoint(rect.left(), rect.top()),
                                                         QPoint(rect.left() + rect.width() / 2, rect.bottom()))
                                                 : QRect(QPoint(rect.left() + rect.width() / 2, rect.top()),
                                                         rect.bottomRight());
            if (arrow < m_sortArrows.size())
                painter.drawImage(QPoint(columnRect.right() - 20, columnRect.top() + 3), m_sortArrows[arrow]);
        }
    }

    const int middle = rect.left() + rect.width() / 2;
    painter.setPen(kSeparator);
    painter.drawLine(middle, rect.top(), middle, rect.bottom());
    // The blue focus frame is inset by one pixel on the right and bottom so it stays inside the
    // item rect.
    if (focused && !heading) {
        painter.setPen(QColor(0, 0, 255));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// The heading row on top.

const QPalette& CMultilineListBox::HeadingPalette() const {
    // Made again only when the list's palette or the button colour changed:
    // the style keeps each bevel it draws under the palette's identity, and
    // a palette made for every paint filled its cache with copies.
    const QColor face = ToQColor(GetSysColor(COLOR_BTNFACE));
    // Compared by cache key, so an unchanged palette and an unchanged button colour return the
    // same palette object.
    if (m_headingPaletteOf != palette().cacheKey() || m_headingPalette.color(QPalette::Button) != face) {
        m_headingPalette = palette();
        m_headingPaletteOf = palette().cacheKey();
        m_headingPalette.setColor(QPalette::Button, face);
    }
    return m_headingPalette;
}

// The base class's rect is used, since the height does not change when the row is pinned; no
// heading or no rows gives 0.
int CMultilineListBox::HeadingHeight() const {
    if (!m_rows.HasHeadingRow() || m_model->rowCount() == 0) return 0;
    return QListView::visualRect(m_model->index(0)).height();
}

// Only a heading row 0 is moved, and only vertically: scrolled by 300, its base top of -300
// becomes 0, so it stays at the top.
QRect CMultilineListBox::visualRect(const QModelIndex& index) const {
    const QRect rect = QListView::visualRect(index);
    if (!index.isValid() || index.row() != 0 || !m_rows.HasHeadingRow()) return rect;
    return rect.translated(0, -rect.top());
}

QModelIndex CMultilineListBox::indexAt(const QPoint& point) const {
    // The heading band is tested before the base lookup, so a row scrolled under the heading
    // cannot be hit there.
    if (point.y() >= 0 && point.y() < HeadingHeight() && point.x() >= 0 && point.x() < viewport()->width())
        return m_model->index(0);
    return QListView::indexAt(point);
}

// After the base scroll, a row that ends up under the pinned heading is scrolled further by the
// overlap; with a 30-pixel heading and a row top of 10, the scroll value drops by 20.
void CMultilineListBox::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QListView::scrollTo(index, hint);
    const int heading = HeadingHeight();
    if (!index.isValid() || index.row() == 0 || heading == 0) return;
    const int top = visualRect(index).top();
    if (top < heading) verticalScrollBar()->setValue(verticalScrollBar()->value() - (heading - top));
}

void CMultilineListBox::paintEvent(QPaintEvent* event) {
    CKVXWnd<QListView>::paintEvent(event);
    const int heading = HeadingHeight();
    // At offset 0 the base paint already put row 0 at the top, so it is drawn over only while
    // scrolled.
    if (heading == 0 || verticalOffset() == 0) return;
    // The rows under the heading row were drawn first; it covers them.
    QPainter painter(viewport());
    // Drawn neither selected nor focused, so the pinned heading always looks the same.
    DrawItem(painter, QRect(0, 0, viewport()->width(), heading), 0, false, false);
}

// Mouse and keys.

void CMultilineListBox::RunClickAction(int row, int column) {
    CMultilineListRows::MarkResult mark;
    switch (m_rows.ClickAction(row, column, &mark)) {
    case CMultilineListRows::CLICK_SHOWED_MEANING:
        viewport()->update();
        break;
    case CMultilineListRows::CLICK_MARKED:
        AfterMark(mark, false);
        break;
    default:
        break;
    }
}

void CMultilineListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const int column = ColumnAt(point);
    // Clicks outside any row or outside both halves fall through to the base class.
    if (!index.isValid() || column < 0) {
        CKVXWnd<QListView>::mousePressEvent(event);
        return;
    }
    const int row = index.row();
    const int flags = m_rows.GetRowFlags(row);
    const bool heading = flags >= 0 && (flags & GRIDROW_HEADING);
    setFocus(Qt::MouseFocusReason);
    // A right click on a row makes its cell current and then shows the menu; a heading or an empty
    // menu shows nothing, and the chosen action's data is the command id.
    if (event->button() == Qt::RightButton) {
        if (heading) return;
        SetCurrentCell(row, column);
        QMenu menu(this);
        BuildContextMenu(menu);
        if (menu.actions().isEmpty()) return;
        if (QAction* chosen = menu.exec(event->globalPosition().toPoint())) OnMenuCommand(chosen->data().toUInt());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (heading) {
        // A left click on the heading sorts by the clicked column; the repaint runs whether or not
        // the order changed.
        if (m_model->Reorder([&] { return m_rows.SortByHeadingClick(column); })) Relayout();
        viewport()->update();
        return;
    }
    // With Ctrl or Shift the base class extends the selection, and the cell is only remembered,
    // since SetCurrentCell would clear that selection.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        CKVXWnd<QListView>::mousePressEvent(event);
        m_currentRow = row;
        m_currentColumn = column;
        return;
    }
    // The click action runs before the selection changes. A second click on the current cell keeps
    // or restores its selection and, in editor mode, starts editing it.
    RunClickAction(row, column);
    if (row != m_currentRow || column != m_currentColumn) {
        SetCurrentCell(row, column);
    } else {
        if (!selectionModel()->isSelected(index)) SetCurrentCell(row, column);
        if (m_rows.GetMode() == MULTILINE_MODE_EDITOR) StartEdit(row, column);
    }
}

// A double click is handled as one more press, so in editor mode it reaches the current cell a
// second time and starts an edit.
void CMultilineListBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CMultilineListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Swallowed here and in event(), so these keys neither move the view nor reach shortcuts.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    // Runs the click action on every selected row, in ascending order, in the current column.
    case Qt::Key_Space: {
        std::vector<int> rows;
        GetSelectedRows(rows);
        for (int row : rows) RunClickAction(row, m_currentColumn);
        event->accept();
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        m_currentColumn = event->key() == Qt::Key_Left ? 0 : 1;
        const QModelIndex caret = currentIndex();
        // The column changes even with no caret; the selection moves only for a valid one.
        if (caret.isValid()) SetCurrentCell(caret.row(), m_currentColumn);
        event->accept();
        return;
    }
    case Qt::Key_Up: {
        const QModelIndex caret = currentIndex();
        // With a heading row, Up from row 1 is swallowed, so the caret never lands on the heading.
        if (caret.isValid() && caret.row() == 1 && m_rows.HasHeadingRow()) {
            event->accept();
            return;
        }
        break;
    }
    case Qt::Key_F2:
        if (currentIndex().isValid()) StartEdit(currentIndex().row(), m_currentColumn);
        event->accept();
        return;
    default: {
        const QString text = event->text();
        // A printable character without Ctrl jumps to the row found by FindRowStartingWith in the
        // current column; the key is accepted even when no row matches.
        if (text.size() == 1 && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
            const int row = m_rows.FindRowStartingWith(static_cast<wchar_t>(text.at(0).unicode()), m_currentColumn);
            if (row >= 0) {
                SetCurrentCell(row, m_currentColumn);
                scrollTo(m_model->index(row));
            }
            event->accept();
            return;
        }
        break;
    }
    }
    // Other keys move the caret through the base class, and the caret's row is then remembered as
    // the current row.
    CKVXWnd<QListView>::keyPressEvent(event);
    const QModelIndex caret = currentIndex();
    if (caret.isValid()) m_currentRow = caret.row();
}

bool CMultilineListBox::event(QEvent* event) {
    // Accepting the override makes Return, Enter and Escape arrive as key presses to this widget
    // rather than trigger a shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return CKVXWnd<QListView>::event(event);
}

void CMultilineListBox::resizeEvent(QResizeEvent* event) {
    // The edit ends: its cell moves with the new width.
    EndEdit();
    CKVXWnd<QListView>::resizeEvent(event);
    // Laid out again after the base resize; MeasureItem notices the new width and forgets every
    // height.
    doItemsLayout();
}

void CMultilineListBox::scrollContentsBy(int dx, int dy) {
    // The editor sits at fixed viewport coordinates, so it is ended before the rows move under it.
    EndEdit();
    CKVXWnd<QListView>::scrollContentsBy(dx, dy);
    // The scroll moved the heading row's pixels with the rows: drawn again.
    if (dy != 0 && m_rows.HasHeadingRow()) viewport()->update();
}

// In-place edit.

void CMultilineListBox::EndEdit() {
    // Taking the focus can end the edit through the editor's own EditEnded, which clears m_editor;
    // the repeated checks stop the edit from being ended twice.
    if (!m_editor) return;
    CBasicListCtrlEdit* editor = m_editor;
    setFocus(Qt::OtherFocusReason);
    // Without the window's focus the editor keeps its own: ended here.
    if (m_editor == editor) editor->clearFocus();
    if (m_editor == editor) {
        m_editor = nullptr;
        // The text and position are read before the editor is hidden; deleteLater keeps it alive
        // until control returns to the event loop, so OnEndEdit can still ask it for its row and
        // column.
        const CBasicString text = editor->GetText();
        disconnect(editor, nullptr, this, nullptr);
        editor->hide();
        editor->deleteLater();
        OnEndEdit(editor->GetCurrentItem(), editor->GetColumn(), text.GetString());
    }
}

// These hint texts are compared with cell texts by StartEdit and WithoutPlaceholder; an empty hint
// matches no cell.
void CMultilineListBox::SetPlaceholderTexts(const CBasicString& word, const CBasicString& meaning) {
    m_placeholders[0] = word;
    m_placeholders[1] = meaning;
}

// While the editor has the focus, Tab walks the cells: column 1 goes on to the next row's column
// 0, and backwards column 0 goes to the previous row's column 1. Editing row 3 column 1, Tab moves
// to row 4 column 0.
bool CMultilineListBox::focusNextPrevChild(bool next) {
    if (!m_editor || !m_editor->hasFocus()) return CKVXWnd<QListView>::focusNextPrevChild(next);
    const int row = m_editor->GetCurrentItem();
    const int column = m_editor->GetColumn();
    int toRow = row, toColumn = next ? column + 1 : column - 1;
    if (toColumn > 1) {
        toRow = row + 1;
        toColumn = 0;
    } else if (toColumn < 0) {
        toRow = row - 1;
        toColumn = 1;
    }
    const int flags = m_rows.GetRowFlags(toRow);
    // A target past the rows or on the heading ends the edit and lets the focus leave the list.
    if (flags < 0 || (flags & GRIDROW_HEADING)) {
        // Past the list's rows: the edit ends and the focus moves on.
        EndEdit();
        return CKVXWnd<QListView>::focusNextPrevChild(next);
    }
    EndEdit();
    SetCurrentCell(toRow, toColumn);
    scrollTo(m_model->index(toRow));
    StartEdit(toRow, toColumn);
    return true;
}

BOOL CMultilineListBox::StartEdit(int row, int column) {
    // No editing in dictionary mode, outside columns 0 and 1, on a heading or on a row the rows
    // cannot copy.
    if (m_rows.GetMode() == MULTILINE_MODE_DICTIONARY || column < 0 || column > 1) return FALSE;
    GridRow copy;
    if (!m_rows.CopyRow(row, copy) || (copy.flags & GRIDROW_HEADING)) return FALSE;
    EndEdit();
    const QRect item = visualRect(m_model->index(row));
    const int middle = item.left() + item.width() / 2;
    const bool hasImage = copy.imageIndex >= 0 && !m_statusImages.empty();
    RECT rect{};
    // The RECT's right and bottom are exclusive, so the QRect's inclusive bottom gets 1 added.
    // Column 1 starts 8 pixels right of the middle; column 0 starts past the status image when
    // there is one.
    if (column == 1) {
        rect = {middle + 8, item.top(), item.right() - 4, item.bottom() + 1};
    } else {
        rect = {item.left() + (hasImage ? CMultilineListRows::kStatusImageWidth : 0), item.top(), middle - 4,
                item.bottom() + 1};
    }
    // A cell that shows its hint (a new row's) starts an empty edit: the
    // hint stays a grey hint and is never text to type into.
    const CBasicString& text = column == 0 ? copy.word.m_text : copy.meaning.m_text;
    const CBasicString& placeholder = m_placeholders[column];
    const bool showsHint = !placeholder.IsEmpty() && text.Compare(placeholder.GetString()) == 0;
    // A cell showing its hint starts empty with the hint as the placeholder; any other cell starts
    // with its text.
    auto* editor = new CBasicListCtrlEdit(row, column, showsHint ? CBasicString() : text, 0);
    if (showsHint) editor->setPlaceholderText(KVXToQString(placeholder.GetString()));
    // A failed Create deletes the editor and leaves m_editor as it was; a previous edit has
    // already been ended.
    if (!editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL, rect, viewport(),
                        IDC_MULTILINE_EDITOR)) {
        delete editor;
        return FALSE;
    }
    editor->setFont(column == 0 ? m_leftFont : m_rightFont);
    CMultilineListRows::Colors colors;
    if (const COptions* options = m_services.options) {
        colors.normal = options->GetNormalColor();
        colors.known = options->GetKnownColor();
        colors.unknown = options->GetUnknownColor();
    }
    colors.windowText = GetSysColor(COLOR_WINDOWTEXT);
    QPalette palette = editor->palette();
    // The edit text takes the same colour the cell's text is drawn in for this row and mode.
    palette.setColor(QPalette::Text, ToQColor(CMultilineListRows::TextColor(copy, m_rows.GetMode(), colors)));
    editor->setPalette(palette);
    m_editor = editor;
    // Repainting the item hides the cell's own text, since DrawItem skips the cell being edited.
    viewport()->update(item);
    // Only the current editor clears m_editor; EndEdit disconnects before it calls OnEndEdit
    // itself, so one edit reaches OnEndEdit only once.
    connect(editor, &CBasicListCtrlEdit::EditEnded, this,
            [this, editor](int editedRow, int editedColumn, const wchar_t* text) {
                if (m_editor == editor) m_editor = nullptr;
                OnEndEdit(editedRow, editedColumn, text);
            });
    return TRUE;
}

// Any nonzero column uses the meaning's hint. An empty edit over a cell that showed its hint keeps
// the hint, and any other result is the typed text.
CBasicString CMultilineListBox::WithoutPlaceholder(int column, const CBasicString& before, const wchar_t* text) const {
    const CBasicString& placeholder = m_placeholders[column == 0 ? 0 : 1];
    // Nothing typed over the hint (the edit started empty): the cell keeps
    // showing it.
    if (!*text && !placeholder.IsEmpty() && before.Compare(placeholder.GetString()) == 0) return before;
    return CBasicString(text);
}

void CMultilineListBox::OnEndEdit(int row, int column, const wchar_t* edited) {
    viewport()->update();
    // A null text only repaints; an empty text is still applied.
    if (!edited) return;
    bool stored = false;
    int changed = 0;
    CBasicString kept;
    const bool found = m_rows.ChangeRow(row, [&](GridRow& target) {
        CGridListCtrl_Data& cell = column == 0 ? target.word : target.meaning;
        kept = WithoutPlaceholder(column, cell.m_text, edited);
        const wchar_t* text = kept.GetString();
        // A cell with a nonzero value counts as stored; only a stored cell keeps its second text
        // apart, so its change is measured against that text.
        stored = cell.m_value != 0;
        if (!stored) {
            // A row not stored yet takes the text as loaded too; a new text
            // is still a change its owner has to offer to save, and no
            // longer the text a list file gave.
            changed = cell.m_text.Compare(text) != 0 ? 1 : 0;
            // Setting both texts keeps an unstored cell's loaded text equal to what was typed.
            cell.m_text = text;
            cell.m_secondText = text;
            if (changed) target.flags &= ~GRIDROW_FROM_FILE;
            return;
        }
        cell.m_text = text;
        // Nonzero whenever the new text differs from the second text; that value is passed on to
        // the owner as the message's last argument.
        changed = cell.m_text.Compare(cell.m_secondText.GetString());
    });
    if (!found) return;
    // The rows are laid out again only when the row's height changed: a
    // layout asks every row of a long list.
    const int height = MeasureItem(row);
    m_rows.ForgetHeight(row);
    if (MeasureItem(row) != height) Relayout();
    else viewport()->update();
    // An unstored row reports a change with the value 1 and only when its text really changed.
    if (!stored) {
        if (changed) {
            m_rows.SetModified(true);
            SendMessage(m_owner, WM_MULTILINE_CHANGED, 0, 1);
        }
        return;
    }
    if (changed != 0) {
        m_rows.SetModified(true);
        SendMessage(m_owner, WM_MULTILINE_CHANGED, 0, changed);
    }
}

// The context menu.

void CMultilineListBox::BuildContextMenu(QMenu& menu) {
    // Heading rows and a current row the rows cannot copy leave the menu empty, and
    // mousePressEvent then shows nothing.
    const int mode = m_rows.GetMode();
    GridRow row;
    if (!m_rows.CopyRow(m_currentRow, row) || (row.flags & GRIDROW_HEADING)) return;
    auto add = [&menu](QMenu& into, const QString& text, UINT id) {
        QAction* action = into.addAction(text);
        action->setData(id);
        return action;
    };
    if (mode == MULTILINE_MODE_LEARNING || mode == MULTILINE_MODE_DICTIONARY) {
        const bool wordSide = m_currentColumn == 0;
        const int64_t owner = static_cast<int64_t>(wordSide ? row.word.m_value : row.meaning.m_value);
        // The dialog is kept in m_pronunciation, so a sound item chosen from this menu plays
        // through it in PlayCellSound; the word side passes 1 and the meaning side 0.
        m_pronunciation = std::make_unique<CPronunciationDlg>(m_services.database, this, owner, FALSE,
                                                              wordSide ? 1 : 0);
        m_pronunciation->LoadPronunciations(owner, wordSide ? 1 : 0);
        const std::vector<PronunciationRecord>* sounds = m_pronunciation->GetCurrentSounds();
        if (sounds && !sounds->empty()) {
            UINT id = IDC_MULTILINE_FIRST_SOUND;
            for (const PronunciationRecord& sound : *sounds) {
                // Sound items take consecutive ids from the first sound id, and any sounds past
                // the last id get no item.
                if (id > IDC_MULTILINE_LAST_SOUND) break;
                CBasicString text;
                text.Format(L"%s %d", QuenzelString(31226).GetString(), sound.number);
                add(menu, KVXToQString(text), id++);
            }
            menu.addSeparator();
        }
    }
    if (mode == MULTILINE_MODE_LEARNING) {
        add(menu, Text(31227), IDC_MULTILINE_KNOWN);
        add(menu, Text(31228), IDC_MULTILINE_UNKNOWN);
        menu.addSeparator();
        if (row.IsMeaningHidden()) {
            add(menu, Text(31229), IDC_MULTILINE_SHOW_MEAN);
            menu.addSeparator();
        }
        // Edit and Remove stay visible but do nothing without the edit flag.
        add(menu, Text(31230), IDC_MULTILINE_EDIT)->setEnabled(m_editFlag != 0);
        add(menu, Text(31355), IDC_MULTILINE_REMOVE)->setEnabled(m_editFlag != 0);
    } else if (mode == MULTILINE_MODE_EDITOR) {
        add(menu, Text(31226), IDC_MULTILINE_PRONUNCIATION);
        menu.addSeparator();
        add(menu, Text(31230), IDC_MULTILINE_EDIT);
        add(menu, Text(31355), IDC_MULTILINE_REMOVE);
    } else if (mode == MULTILINE_MODE_DICTIONARY && m_pairWindow) {
        QMenu* addTo = menu.addMenu(Text(31231));
        add(*addTo, Text(31232), IDC_MULTILINE_NEW_LIST);
        addTo->addSeparator();
        UINT id = IDC_MULTILINE_FIRST_LIST;
        for (const VocabularyListRecord* list : GetPairLists()) add(*addTo, KVXToQString(list->name), id++);
    }
}

// Known, Unknown and Remove are forwarded to the owner as commands; Edit and Show Mean act on the
// first selected row.
void CMultilineListBox::OnMenuCommand(UINT id) {
    std::vector<int> selected;
    GetSelectedRows(selected);
    switch (id) {
    case IDC_MULTILINE_KNOWN:
    case IDC_MULTILINE_UNKNOWN:
    case IDC_MULTILINE_REMOVE:
        SendMessage(m_owner, WM_COMMAND, id, 0);
        return;
    case IDC_MULTILINE_EDIT:
        if (!selected.empty()) StartEdit(selected.front(), m_currentColumn);
        return;
    case IDC_MULTILINE_SHOW_MEAN:
        if (!selected.empty()) {
            // Showing the meaning changes only the drawing, so the rows keep their heights and a
            // repaint is enough.
            m_rows.ChangeRow(selected.front(), [](GridRow& row) { row.SetMeaningHidden(false); });
            viewport()->update();
        }
        return;
    case IDC_MULTILINE_PRONUNCIATION:
        OpenPronunciation();
        return;
    case IDC_MULTILINE_NEW_LIST:
        OnNewList();
        return;
    default:
        break;
    }
    // The ranges map a menu id back to a zero-based sound number or a list number.
    if (id >= IDC_MULTILINE_FIRST_SOUND && id <= IDC_MULTILINE_LAST_SOUND)
        PlayCellSound(static_cast<int>(id - IDC_MULTILINE_FIRST_SOUND));
    else if (id >= IDC_MULTILINE_FIRST_LIST && id <= IDC_MULTILINE_LAST_LIST)
        OnAddToList(static_cast<int>(id - IDC_MULTILINE_FIRST_LIST));
}

void CMultilineListBox::OpenPronunciation() {
    std::vector<int> selected;
    GetSelectedRows(selected);
    GridRow row;
    if (selected.empty() || !m_rows.CopyRow(selected.front(), row) || (row.flags & GRIDROW_HEADING)) return;
    const bool wordSide = m_currentColumn == 0;
    const int64_t owner = static_cast<int64_t>(wordSide ? row.word.m_value : row.meaning.m_value);
    // Replaces any dialog kept from the menu and runs it modally, for the word side or the meaning
    // side by the current column.
    m_pronunciation = std::make_unique<CPronunciationDlg>(m_services.database, this, owner, TRUE,
                                                              wordSide ? 1 : 0);
    m_pronunciation->SetListCtrl(m_rows.GetMode());
    m_pronunciation->DoModal();
}

void CMultilineListBox::PlayCellSound(int number) {
    // Does nothing when no dialog has been made yet; the number is the zero-based place in the
    // sounds listed by the last menu.
    if (m_pronunciation) m_pronunciation->PlaySound(static_cast<size_t>(number));
}

// Adding rows to vocabulary lists.

std::vector<GridRow> CMultilineListBox::SelectedRowCopies() const {
    std::vector<int> selected;
    GetSelectedRows(selected);
    std::vector<GridRow> rows;
    for (int index : selected) {
        GridRow row;
        if (m_rows.CopyRow(index, row) && !(row.flags & GRIDROW_HEADING)) rows.push_back(row);
    }
    return rows;
}

int CMultilineListBox::StoreSelectedRows(VocabularyListRecord& list, bool create, int& added) {
    // The count is reset before any check, so it reads 0 when the database is missing.
    added = 0;
    CAbstractDataBase* database = m_services.database;
    if (!database) return DATABASE_NOT_OPEN;
    const CBasicString today = Today();
    return CMultilineListRows::StoreRowsInList(*database, list, create, SelectedRowCopies(), today.GetString(),
                                               added);
}

CVocabularyListsPage* CMultilineListBox::TutorPage() const {
    // Gives nullptr unless the pair window is a CPageHost.
    auto* main = qobject_cast<CPageHost*>(m_pairWindow);
    return main ? main->GetVocabularyListsPage() : nullptr;
}

std::vector<VocabularyListRecord*> CMultilineListBox::GetPairLists() const {
    std::vector<VocabularyListRecord*> lists;
    auto* main = qobject_cast<CPageHost*>(m_pairWindow);
    CVocabularyListsPage* tutor = TutorPage();
    CVocabularyListCtrl* control = tutor ? tutor->GetListCtrl() : nullptr;
    if (!main || !control) return lists;
    int first = 0, second = 0;
    main->GetSelectedLanguages(&first, &second);
    // Keeps only the lists whose languages match the host's selected pair, in the control's row
    // order, and never more than kMaxPairLists.
    for (int row = 0; row < control->GetItemCount() && static_cast<int>(lists.size()) < kMaxPairLists; ++row) {
        auto* list = static_cast<VocabularyListRecord*>(control->GetItem(row));
        if (list && list->fromLanguage == first && list->toLanguage == second) lists.push_back(list);
    }
    return lists;
}

QWidget* CMultilineListBox::MessageParent() const { return m_pairWindow ? m_pairWindow : window(); }

int CMultilineListBox::ShowMessage(const wchar_t* text, UINT flags) {
    // The page host's own message box is used when there is one; otherwise a message box opens
    // over MessageParent.
    if (auto* main = qobject_cast<CPageHost*>(m_pairWindow)) return main->ShowMessageBox(text, flags);
    return QuenzelMessageBox(MessageParent(), text, flags);
}

CBasicString CMultilineListBox::Today() const {
    const QDate today = QDate::currentDate();
    CBasicString text;
    // Four-digit year, then two-digit month and day, joined by hyphens.
    text.Format(L"%04d-%02d-%02d", today.year(), today.month(), today.day());
    return text;
}

bool CMultilineListBox::AskNewListName(CBasicString& name) {
    CVocabularyListNameDlg dialog(m_services, qobject_cast<CPageHost*>(m_pairWindow), this);
    // Any result other than IDOK leaves the name untouched and returns false.
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.GetListName();
    return true;
}

void CMultilineListBox::OnAddToList(int listNumber) {
    const std::vector<VocabularyListRecord*> lists = GetPairLists();
    // The menu number is checked against a fresh list of lists, so a number the current lists do
    // not hold does nothing.
    if (listNumber < 0 || listNumber >= static_cast<int>(lists.size())) return;
    VocabularyListRecord* list = lists[static_cast<size_t>(listNumber)];
    VocabularyListRecord updated;
    // The selection is stored into a copy, and the page's row is then updated from that copy,
    // found by its id.
    updated.Copy(*list);
    int added = 0;
    const int result = StoreSelectedRows(updated, false, added);
    if (result == DATABASE_OK) {
        int row = -1;
        if (CVocabularyListsPage* tutor = TutorPage(); tutor && tutor->FindListRow(updated.id, row))
            tutor->SetListRow(&updated, row, 1);
        ShowMessage(FormatString(31107, updated.name.GetString()).GetString(), MB_OK | MB_ICONINFORMATION);
    } else if (result == DATABASE_EXISTS) {
        const std::vector<GridRow> rows = SelectedRowCopies();
        // The message for an existing entry shows the second texts of the first selected row; with
        // none selected both are empty.
        const CBasicString word = rows.empty() ? CBasicString() : rows.front().word.m_secondText;
        const CBasicString meaning = rows.empty() ? CBasicString() : rows.front().meaning.m_secondText;
        ShowMessage(FormatString(31237, word.GetString(), meaning.GetString(), list->name.GetString()).GetString(),
                    MB_OK | MB_ICONINFORMATION);
    } else if (IsStorageFailure(result)) {
        ShowMessage(StorageFailureText().GetString(), MB_OK | MB_ICONERROR);
    } else {
        ShowMessage(FormatString(31236, list->name.GetString()).GetString(), MB_OK | MB_ICONERROR);
    }
}

void CMultilineListBox::OnNewList() {
    auto* main = qobject_cast<CPageHost*>(m_pairWindow);
    CAbstractDataBase* database = m_services.database;
    CBasicString name;
    if (!main || !database || !AskNewListName(name)) return;
    // The list is made in the same store call as its rows, with the selected language pair, a word
    // count of 0 and today's date.
    auto list = std::make_unique<VocabularyListRecord>();
    list->name = name;
    main->GetSelectedLanguages(&list->fromLanguage, &list->toLanguage);
    list->wordCount = 0;
    list->secondText = Today();
    // The list is made together with its rows: a failure leaves none.
    int added = 0;
    const int result = StoreSelectedRows(*list, true, added);
    if (result == DATABASE_OK) {
        // Formatted before ownership passes; the page takes the record only on success and only
        // when it exists, otherwise the unique pointer frees it.
        const CBasicString text = FormatString(31132, list->name.GetString());
        if (CVocabularyListsPage* tutor = TutorPage()) tutor->SetListRow(list.release(), 0, 0);
        ShowMessage(text.GetString(), MB_OK | MB_ICONINFORMATION);
    } else if (IsStorageFailure(result)) {
        ShowMessage(StorageFailureText().GetString(), MB_OK | MB_ICONERROR);
    } else {
        ShowMessage(FormatString(31236, list->name.GetString()).GetString(), MB_OK | MB_ICONERROR);
    }
}
