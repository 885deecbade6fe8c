/*
 * Shows and edits word rows in a report list whose behaviour depends on m_mode, with plain,
 * marking and picture modes handled separately. m_rows owns each row through a unique_ptr, and the
 * base list keeps only raw pointers to them, so adding and deleting keep the two in step. In
 * marking mode a click marks or unmarks the selected rows, keeps the known and unknown counters
 * current and tells the owner window. In picture mode, column 2 takes a PNG path whose image goes
 * into the control's image list. Fonts, row height and colours come from the options, and
 * RebuildFonts applies them once the columns exist.
 */
#include "Quenzel/Shell/WordListCtrl.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>

#include "Pendrel/Platform/KVXFonts.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXText.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/Options.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shell/LanguageListModel.h"
#include "utility/ErrorReport.h"
#include "utility/LinguisticCollator.h"
#include "utility/StringTableRegistration.h"
#include "utility/UnicodeCase.h"

namespace {

// Source name and line values passed to ReportAssertion when a row lookup or the selection check
// fails.
const char kSourceFile[] = ".\\WordListCtrl";
constexpr int kLineNoRow = 319;
constexpr int kLineNoSelection = 742;
constexpr UINT kNotAPicture = 31159;
constexpr COLORREF kMarkingSelection = 0xFFFF80;
constexpr COLORREF kBlack = 0;
constexpr int kPictureSize = 16;
constexpr int kTextMargin = 4;

// Titles registered under the ids that kWordColumns and kPictureColumns use, so QuenzelString can
// find them.
const StringTableEntry kStrings[] = {
    {31061, L"Word"}, {31062, L"Mean"}, {31146, L"ID"}, {31158, L"Picture Path"}};
const CStringTableRegistration kStringsRegistration(kStrings);

// Column title ids by mode: two columns for word lists and three for the picture list.
const UINT kWordColumns[] = {31061, 31062};
const UINT kPictureColumns[] = {31146, 31147, 31158};

// The picture with its white pixels see-through, 16 x 16.
QImage ListPicture(const QImage& picture) {
    // The scaling keeps the aspect ratio, so a 32 x 16 image becomes 16 x 8, and the centring
    // below places it 4 pixels from the top of the transparent square.
    QImage image = picture.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    // Any pixel whose RGB is pure white becomes 0, which is fully transparent, whatever its alpha
    // was.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) image.setPixel(x, y, 0);
    QImage square(kPictureSize, kPictureSize, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage(QPoint((kPictureSize - image.width()) / 2, (kPictureSize - image.height()) / 2), image);
    return square;
}

} // namespace

// Both row colours start as the window colour, so the rows are not striped until SetRowColors is
// called; all three fonts start as the widget's font until RebuildFonts runs.
CWordListCtrl::CWordListCtrl(QWidget* owner, const COptions* settings, QWidget* parent)
    : CBasicListCtrl(eReport, parent),
      m_owner(owner),
      m_settings(settings),
      m_oddColor(GetSysColor(COLOR_WINDOW)),
      m_evenColor(GetSysColor(COLOR_WINDOW)) {
    m_normalFont = m_leftFont = m_rightFont = font();
}

CWordListCtrl::~CWordListCtrl() {
    // The rows go with the control; the list forgets them first.
    DeleteListItems(TRUE);
}

// Only repaints; the row height does not depend on the colours.
void CWordListCtrl::SetRowColors(COLORREF odd, COLORREF even) {
    m_oddColor = odd;
    m_evenColor = even;
    viewport()->update();
}

// Each description starts from the widget font, and the options may then overwrite it. A
// description that ends with an empty face name falls back to the widget font again. The row
// height is recomputed last, because it reads the lfHeight values set here.
void CWordListCtrl::RebuildFonts() {
    m_normalLog = m_leftLog = m_rightLog = KVXLogFontFromFont(font());
    if (const COptions* options = m_settings) {
        options->GetNormalFont(m_normalLog);
        options->GetLeftFont(m_leftLog);
        options->GetRightFont(m_rightLog);
    }
    auto make = [this](LOGFONTW& description) {
        if (description.lfFaceName[0] == L'\0') description = KVXLogFontFromFont(font());
        return KVXFontFromLogFont(description);
    };
    m_normalFont = make(m_normalLog);
    m_leftFont = make(m_leftLog);
    m_rightFont = make(m_rightLog);
    UpdateRowHeight();
    viewport()->update();
}

// The row is owned by m_rows before the list gets its pointer. If AddItem fails, the row is
// dropped again, so m_rows never holds a row that the list does not show.
int CWordListCtrl::AddRow(const GridRow& row) {
    m_rows.push_back(std::make_unique<GridRow>(row));
    const int index = AddItem(m_rows.back().get());
    if (index < 0) m_rows.pop_back();
    return index;
}

// An index outside the list gives null and an assertion report, so callers must check the result.
GridRow* CWordListCtrl::GetRow(int row) const {
    auto* data = static_cast<GridRow*>(row >= 0 && row < GetItemCount() ? GetItem(row) : nullptr);
    ReportAssertion(data != nullptr, kSourceFile, kLineNoRow);
    return data;
}

// The list drops its pointers before m_rows frees the rows, so it never refers to freed memory.
void CWordListCtrl::DeleteAllRows() {
    DeleteListItems(TRUE);
    m_rows.clear();
}

// The unknown count is always derived: for example, total 100 and known 65 give unknown 35.
void CWordListCtrl::SetCounters(int64_t total, int64_t known) {
    m_total = total;
    m_known = known;
    m_unknown = total - known;
}

// In picture mode the columns are id number, text and picture path; in the other modes they are
// word and meaning. Any other column gives an empty string.
CBasicString CWordListCtrl::CellText(const GridRow& row, int column, int mode) {
    CBasicString text;
    if (mode == WORDLIST_PICTURES) {
        switch (column) {
        case 0: text.Format(L"%I64d", static_cast<long long>(row.third.m_value)); break;
        case 1: text = row.third.m_text; break;
        case 2: text = row.secondText; break;
        default: break;
        }
        return text;
    }
    if (column == 0) text = row.word.m_text;
    if (column == 1) text = row.meaning.m_text;
    return text;
}

// Only columns 0 and 1 compare; any other column ranks every pair as equal. A descending sort just
// negates the result.
int CWordListCtrl::CompareRows(const GridRow& a, const GridRow& b, int column, bool ascending) {
    int order = 0;
    if (column == 0) order = CompareTextLinguistic(a.word.m_text.GetString(), b.word.m_text.GetString());
    if (column == 1) order = CompareTextLinguistic(a.meaning.m_text.GetString(), b.meaning.m_text.GetString());
    return ascending ? order : -order;
}

// Marking mode sizes for the largest of its three fonts. For example, heights -12, -16 and -14
// give min -16, so the row is 2*16+8 = 40. Picture mode leaves room for the picture: height -12
// gives 3*12+12 = 48.
int CWordListCtrl::RowHeight(int mode, LONG normal, LONG left, LONG right) {
    switch (mode) {
    case WORDLIST_MARKING: return 2 * std::abs(std::min({normal, left, right})) + 8;
    case WORDLIST_PICTURES: return 3 * std::abs(normal) + 12;
    default: return 2 * std::abs(normal) + 8;
    }
}

int CWordListCtrl::MeasureRowHeight() const {
    const int height = RowHeight(m_mode, m_normalLog.lfHeight, m_leftLog.lfHeight, m_rightLog.lfHeight);
    // Before the fonts are made (a zero LOGFONT) the list's own measure.
    return m_normalLog.lfHeight == 0 || height <= 0 ? CBasicListCtrl::MeasureRowHeight() : height;
}

// A missing row pointer ranks as equal instead of being dereferenced.
int CWordListCtrl::SortEntries(void* data1, void* data2) {
    if (!data1 || !data2) return 0;
    return CompareRows(*static_cast<const GridRow*>(data1), *static_cast<const GridRow*>(data2), m_sortColumn,
                       m_sortAscending != 0);
}

// The image index is filled only in picture mode. Text is cut to cchTextMax-1 characters and
// always ends with a terminator.
void CWordListCtrl::UnTyped_DisplayListCtrlData(void* data, LVITEMW* item) {
    if (!data || !item) return;
    const auto* row = static_cast<const GridRow*>(data);
    if ((item->mask & LVIF_IMAGE) && m_mode == WORDLIST_PICTURES) item->iImage = row->imageIndex;
    if (!(item->mask & LVIF_TEXT) || !item->pszText || item->cchTextMax <= 0) return;
    const CBasicString text = CellText(*row, item->iSubItem, m_mode);
    wcsncpy(item->pszText, text.GetString(), static_cast<size_t>(item->cchTextMax - 1));
    item->pszText[item->cchTextMax - 1] = L'\0';
}

BOOL CWordListCtrl::AfterCreatingListCtrl() {
    // Each column gets a third of the viewport, less the scrollbar, and at least 1 pixel. For
    // example, a viewport of 600 with an 18-pixel scrollbar gives 194.
    const int width = std::max(1, (viewport()->width() - verticalScrollBar()->sizeHint().width()) / 3);
    const UINT* titles = m_mode == WORDLIST_PICTURES ? kPictureColumns : kWordColumns;
    const size_t count = m_mode == WORDLIST_PICTURES ? std::size(kPictureColumns) : std::size(kWordColumns);
    for (size_t i = 0; i < count; ++i)
        AddColumn(static_cast<int>(i), QuenzelString(titles[i]).GetString(), width, LVCFMT_LEFT);
    // The image list is created only once, so calling this again keeps the pictures already added.
    if (m_mode == WORDLIST_PICTURES && m_pictures.GetSafeHandle() == nullptr) {
        m_pictures.Create(kPictureSize, kPictureSize, ILC_COLOR32 | ILC_MASK, 0, 1);
        SetImageList(m_pictures.GetSafeHandle(), LVSIL_SMALL);
    }
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES);
    // Runs after the columns exist, so the row height is measured for the current mode.
    RebuildFonts();
    return TRUE;
}

// In picture mode the id column stays read-only; in the other modes every cell can be edited.
BOOL CWordListCtrl::EnableEdit(int, int column) {
    return m_mode == WORDLIST_PICTURES ? (column == 1 || column == 2) : TRUE;
}

void CWordListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // Stored before the base handler runs, so ItemClicked can hit-test the point of this release.
    m_releasePoint = event->position().toPoint();
    CBasicListCtrl::mouseReleaseEvent(event);
}

void CWordListCtrl::ItemClicked(int row) {
    if (m_mode != WORDLIST_MARKING) return;
    POINT point{m_releasePoint.x(), m_releasePoint.y()};
    int column = 0;
    // If the release point lies on a different row than the one clicked, the click counts as one
    // on the word column.
    if (HitTestEx(point, &column) != row) column = 0;
    ClickCell(row, column);
}

void CWordListCtrl::ClickCell(int row, int column) {
    if (m_mode != WORDLIST_MARKING) return;
    GridRow* clicked = GetRow(row);
    if (!clicked) return;
    // A click on a hidden meaning only reveals it. Any other click marks the selection with the
    // opposite of the clicked row's status: a row that is known makes every selected row unknown.
    if (column == 1 && clicked->IsMeaningHidden()) {
        clicked->SetMeaningHidden(false);
        RedrawItems(row, row);
        return;
    }
    Mark(!clicked->IsStatusA());
}

// Rows already in the target status are skipped, so they change neither counter nor notification.
// For example, with total 10 and known 4, marking two unmarked rows known gives known 6 and
// unknown 4. Unmarking a known row lowers known, but never below 0.
void CWordListCtrl::Mark(bool known) {
    const std::vector<int> selected = GetSelectedRows();
    ReportAssertion(!selected.empty(), kSourceFile, kLineNoSelection);
    int last = -1;
    for (int index : selected) {
        GridRow* row = GetRow(index);
        if (!row || (known ? row->IsStatusA() : row->IsStatusB())) continue;
        if (known) {
            ++m_known;
            row->SetStatusA();
        } else {
            if (row->IsStatusA() && m_known > 0) --m_known;
            row->SetStatusB();
        }
        m_unknown = m_total - m_known;
        row->statusChanged = 1;
        RedrawItems(index, index);
        last = index;
    }
    // The owner hears once, with the last changed row, and only if some row changed.
    if (last >= 0 && m_owner) SendMessage(m_owner, WM_WORDLIST_MARKED, static_cast<WPARAM>(last), 0);
}

BOOL CWordListCtrl::SetPicture(GridRow& row, const CBasicString& path) {
    const QFileInfo file(KVXToQString(path.GetString()));
    // Only an existing file whose suffix begins with png, in any case, is accepted. Any failure
    // returns FALSE and leaves the row untouched.
    if (!file.isFile() || !file.suffix().startsWith(QLatin1String("png"), Qt::CaseInsensitive)) return FALSE;
    const QImage picture = CLanguageListModel::LoadFlagFile(path.GetString());
    if (picture.isNull()) return FALSE;
    if (!m_pictures.GetSafeHandle()) return FALSE;
    // The row's image index and path are set only after the image list accepted the picture.
    const int index = m_pictures.Add(ListPicture(picture));
    if (index < 0) return FALSE;
    row.imageIndex = index;
    row.secondText = path;
    return TRUE;
}

void CWordListCtrl::ItemEdited(int row, int column, const wchar_t* text) {
    GridRow* edited = GetRow(row);
    if (!edited || !text) return;
    // differs tells the owner whether the new text differs, ignoring case, from the cell's second
    // text. For example, "hund" against "Hund" gives 0.
    LPARAM differs = 0;
    if (m_mode == WORDLIST_PICTURES) {
        if (column == 1) {
            edited->third.m_text = text;
            differs = CompareTextNoCase(edited->third.m_text.GetString(), edited->third.m_secondText.GetString()) != 0;
        } else if (column == 2) {
            const CBasicString path(text);
            if (!SetPicture(*edited, path)) {
                // An empty path is refused silently; any other refused path shows a message.
                // Either way the owner is not told.
                if (!path.IsEmpty()) QuenzelMessageBox(this, QuenzelString(kNotAPicture).GetString(), MB_ICONINFORMATION);
                return;
            }
            differs = 1;
        } else {
            return;
        }
    } else {
        // The cell is picked before the column check, but nothing is written for columns other
        // than 0 and 1.
        CGridListCtrl_Data& cell = column == 0 ? edited->word : edited->meaning;
        if (column != 0 && column != 1) return;
        cell.m_text = text;
        differs = CompareTextNoCase(cell.m_text.GetString(), cell.m_secondText.GetString()) != 0;
    }
    RedrawItems(row, row);
    if (m_owner) SendMessage(m_owner, WM_WORDLIST_EDITED, 0, differs);
}

// Outside marking mode every row uses the normal font. In marking mode, status A uses the left
// font and status B the right font.
const QFont& CWordListCtrl::RowFont(int row) const {
    if (m_mode != WORDLIST_MARKING) return m_normalFont;
    const auto* data = static_cast<const GridRow*>(row >= 0 && row < GetItemCount() ? GetItem(row) : nullptr);
    if (data && data->IsStatusA()) return m_leftFont;
    if (data && data->IsStatusB()) return m_rightFont;
    return m_normalFont;
}

void CWordListCtrl::DrawColumnData(QPainter* painter, int row, int column, const wchar_t* text,
                                   const LVCOLUMNW& columnInfo, BOOL selected, CKVXRect cell, int margin) {
    painter->setFont(RowFont(row));
    // The text margin is never less than kTextMargin.
    CBasicListCtrl::DrawColumnData(painter, row, column, text, columnInfo, selected, cell, std::max(margin, kTextMargin));
}

void CWordListCtrl::DrawFirstColumn(QPainter* painter, int row, CKVXRect& rect, const LVITEMW& item, int margin,
                                    UINT format) {
    painter->setFont(RowFont(row));
    CBasicListCtrl::DrawFirstColumn(painter, row, rect, item, std::max(margin, kTextMargin), format);
}

COLORREF CWordListCtrl::GetTextColor(int row, int column) {
    const auto* data = static_cast<const GridRow*>(row >= 0 && row < GetItemCount() ? GetItem(row) : nullptr);
    if (!data) return kBlack;
    // A hidden meaning is written in its background colour.
    if (column == 1 && m_mode != WORDLIST_PICTURES && data->IsMeaningHidden()) return GetBkColor(row, column);
    switch (m_mode) {
    // Without options, every colour falls back to black.
    case WORDLIST_PLAIN: return m_settings ? m_settings->GetNormalColor() : kBlack;
    case WORDLIST_MARKING:
        if (data->IsStatusA()) return m_settings ? m_settings->GetKnownColor() : kBlack;
        if (data->IsStatusB()) return m_settings ? m_settings->GetUnknownColor() : kBlack;
        return kBlack;
    default: return kBlack;
    }
}

// Rows 0, 2, 4 and so on get m_oddColor; rows 1, 3 and so on get m_evenColor.
COLORREF CWordListCtrl::GetBkColor(int row, int) { return row % 2 ? m_evenColor : m_oddColor; }

COLORREF CWordListCtrl::GetTextBkColor(int row, int column) { return GetBkColor(row, column); }

// In marking mode a selected row keeps its status colour, so the marking stays readable.
COLORREF CWordListCtrl::GetSelTextColor(int row, int column, BOOL hasFocus) {
    if (m_mode == WORDLIST_MARKING) return GetTextColor(row, column);
    return hasFocus ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
}

COLORREF CWordListCtrl::GetSelBkColor(int row, int column, BOOL hasFocus) {
    // Marking mode uses one fixed selection colour. The other modes highlight only the last
    // clicked column and leave the rest of the row in its stripe colour.
    if (m_mode == WORDLIST_MARKING) return kMarkingSelection;
    if (column != GetLastClickedColumn()) return GetBkColor(row, column);
    return hasFocus ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
}
