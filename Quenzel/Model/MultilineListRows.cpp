/*
 * Keeps a multi-line word list's rows as CCompactRow objects in one vector behind a recursive
 * mutex, together with the list mode, the sort column and direction, the word counters, a modified
 * mark and a layout generation. Every public method takes the lock itself, while helpers named
 * Locked expect it held; because the mutex is recursive, ClickAction can call Mark and
 * SortByHeadingClick can call Sort under one lock. A heading row is recognised only at the front,
 * where reset and sort keep it in place and marking skips it. Static helpers give status images,
 * widths, heights and colours, and two database helpers write GridRows into a vocabulary list
 * inside one transaction.
 */
#include "Quenzel/Model/MultilineListRows.h"

#include <algorithm>
#include <string>
#include <utility>

#include "DataBase/AbstractDataBase.h"
#include "DataBase/DataBaseResult.h"
#include "Quenzel/Model/StorageCall.h"
#include "utility/ErrorReport.h"
#include "utility/LinguisticCollator.h"
#include "utility/UnicodeCase.h"

namespace {

const char kSourceFile[] = "MultilineListBox";

bool IsHeading(const GridRow& row) { return (row.flags & GRIDROW_HEADING) != 0; }

} // namespace

void CMultilineListRows::SetMode(int mode) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mode = mode;
}

int CMultilineListRows::GetMode() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_mode;
}

// Caller holds the lock. In learning mode a word row's image comes from its status count; the
// return is the new row's index.
int CMultilineListRows::AppendLocked(CCompactRow row) {
    if (m_mode == MULTILINE_MODE_LEARNING && !row.IsHeading()) row.SetImageIndex(StatusImageFor(row, m_mode));
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size()) - 1;
}

int CMultilineListRows::AddRow(const GridRow& row) {
    // The GridRow is packed before locking, so the copying of texts does not hold other threads
    // back.
    CCompactRow compact(row);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return AppendLocked(std::move(compact));
}

int CMultilineListRows::AddRow(CCompactRow&& row) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return AppendLocked(std::move(row));
}

int CMultilineListRows::AddRows(std::vector<GridRow>&& rows) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An empty batch returns -1 and adds nothing.
    if (rows.empty()) return -1;
    const int first = static_cast<int>(m_rows.size());
    m_rows.reserve(m_rows.size() + rows.size());
    for (GridRow& row : rows) {
        AppendLocked(CCompactRow(row));
        // Clearing each GridRow once it is packed releases its texts early, and the swap below
        // releases the vector's capacity, so a large batch is not held twice.
        row = GridRow{}; // its texts go as it is kept
    }
    std::vector<GridRow>().swap(rows);
    return first;
}

int CMultilineListRows::AddHeadingRow(const wchar_t* first, const wchar_t* second) {
    ReportAssertion(first && second, kSourceFile, __LINE__);
    if (!first || !second) return -1;
    GridRow row;
    // Heading texts set loaded equal to shown, so Store keeps no second copy.
    row.word.m_text = row.word.m_secondText = first;
    row.meaning.m_text = row.meaning.m_secondText = second;
    row.flags = GRIDROW_HEADING;
    row.imageIndex = -1;
    return AddRow(row);
}

bool CMultilineListRows::SetFirstRowTexts(const wchar_t* first, const wchar_t* second) {
    ReportAssertion(first && second, kSourceFile, __LINE__);
    if (!first || !second) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only a heading at the front is renamed; without one this returns false and changes nothing.
    if (m_rows.empty() || !m_rows.front().IsHeading()) return false;
    GridRow heading;
    m_rows.front().Load(heading);
    heading.word.m_text = heading.word.m_secondText = first;
    heading.meaning.m_text = heading.meaning.m_secondText = second;
    m_rows.front().Store(heading);
    // The new texts may need a different height, so the measured one is dropped.
    m_rows.front().SetHeight(0);
    return true;
}

void CMultilineListRows::ResetContent() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The front heading survives the reset with its height dropped; every other row goes.
    std::optional<CCompactRow> heading;
    if (!m_rows.empty() && m_rows.front().IsHeading()) {
        heading.emplace(std::move(m_rows.front()));
        heading->SetHeight(0);
    }
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<CCompactRow>().swap(m_rows);
    if (heading) m_rows.push_back(std::move(*heading));
    ++m_generation;
}

bool CMultilineListRows::DeleteRow(int index) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const bool valid = index >= 0 && index < static_cast<int>(m_rows.size());
    ReportAssertion(valid, kSourceFile, __LINE__);
    if (!valid) return false;
    // Erasing shifts every later row, so the generation is bumped.
    m_rows.erase(m_rows.begin() + index);
    ++m_generation;
    return true;
}

int CMultilineListRows::DeleteRows(std::vector<int> indexes) {
    // Sorting and removing duplicates first lets one pass compact the rows. Example: 5 rows and
    // indexes {3,1,1} become {1,3}, rows 0, 2 and 4 move to 0..2, and 2 is returned.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const int count = static_cast<int>(m_rows.size());
    auto gone = indexes.begin();
    int kept = 0, deleted = 0;
    for (int index = 0; index < count; ++index) {
        while (gone != indexes.end() && *gone < index) ++gone;
        if (gone != indexes.end() && *gone == index) {
            ++deleted;
            continue;
        }
        if (kept != index) m_rows[static_cast<size_t>(kept)] = std::move(m_rows[static_cast<size_t>(index)]);
        ++kept;
    }
    m_rows.resize(static_cast<size_t>(kept));
    // The generation moves only when a row actually went.
    if (deleted) ++m_generation;
    return deleted;
}

CCompactRow* CMultilineListRows::RowLocked(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<size_t>(index)];
}

const CCompactRow* CMultilineListRows::RowLocked(int index) const {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<size_t>(index)];
}

std::optional<GridRow> CMultilineListRows::GetRow(int index) const {
    // The GridRow is built in place so CopyRow can fill it; an index out of range gives nullopt.
    std::optional<GridRow> row(std::in_place);
    if (!CopyRow(index, *row)) return std::nullopt;
    return row;
}

bool CMultilineListRows::CopyRow(int index, GridRow& row) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const CCompactRow* found = RowLocked(index);
    if (!found) return false;
    found->Load(row);
    return true;
}

int CMultilineListRows::GetRowFlags(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const CCompactRow* found = RowLocked(index);
    // -1 marks an index out of range.
    return found ? found->Flags() : -1;
}

bool CMultilineListRows::SetRowFlags(int index, int set, int clear) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CCompactRow* found = RowLocked(index);
    if (!found) return false;
    // Bits in set are added before the bits in clear are removed, so a bit in both ends up
    // cleared.
    found->SetFlags((found->Flags() | set) & ~clear);
    return true;
}

bool CMultilineListRows::SetStored(int index, ULONGLONG wordId, ULONGLONG meaningId, LONGLONG linkId) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CCompactRow* found = RowLocked(index);
    if (!found) return false;
    // The row is rebuilt only when a loaded text differs from its shown one or an id changes;
    // otherwise only the status-changed mark is cleared.
    const bool asShown = found->IsLoadedAsShown(0) && found->IsLoadedAsShown(1);
    if (!asShown || (wordId && wordId != found->WordId()) || (meaningId && meaningId != found->MeaningId()) ||
        linkId != found->LinkId()) {
        GridRow whole;
        found->Load(whole);
        // A zero word or meaning id keeps the row's id, but the link id is always taken as given,
        // zero included.
        if (wordId) whole.word.m_value = wordId;
        if (meaningId) whole.meaning.m_value = meaningId;
        whole.linkId = linkId;
        // After storing, the loaded texts become the shown ones.
        whole.word.m_secondText = whole.word.m_text;
        whole.meaning.m_secondText = whole.meaning.m_text;
        found->Store(whole);
    }
    found->SetStatusChanged(0);
    return true;
}

bool CMultilineListRows::LoadedText(int index, int column, CBasicString& text) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const CCompactRow* found = RowLocked(index);
    if (!found) return false;
    text = found->LoadedText(column);
    return true;
}

int CMultilineListRows::GetRowCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_rows.size());
}

bool CMultilineListRows::HasHeadingRow() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !m_rows.empty() && m_rows.front().IsHeading();
}

uint64_t CMultilineListRows::GetLayoutGeneration() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_generation;
}

void CMultilineListRows::SetMeaningsHidden(bool hidden) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CCompactRow& row : m_rows)
        row.SetFlags(hidden ? (row.Flags() | GRIDROW_MEANING_HIDDEN) : (row.Flags() & ~GRIDROW_MEANING_HIDDEN));
}

bool CMultilineListRows::Sort(int column, bool ascending) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Fewer than three rows returns false with nothing moved.
    if (m_rows.size() < 3) return false;
    // A front heading stays first and is left out of the sort.
    const size_t first = m_rows.front().IsHeading() ? 1 : 0;
    const int textColumn = column == 0 ? 0 : 1;
    // The rows' order, then the rows moved into it.
    std::vector<uint32_t> order(m_rows.size() - first);
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(first + i);
    // The texts in the user's language's order, each turned into its sort
    // key once: a list of a million rows compares keys, not texts.
    const CLinguisticCollator& collator = CLinguisticCollator::ForUser();
    std::vector<std::string> keys(order.size());
    for (size_t i = 0; i < order.size(); ++i) keys[i] = collator.SortKey(m_rows[first + i].Text(textColumn));
    // order holds absolute row indexes, so keys are looked up at a - first; stable_sort keeps rows
    // with equal keys in their current order.
    std::stable_sort(order.begin(), order.end(), [&keys, first, ascending](uint32_t a, uint32_t b) {
        const std::string& keyA = keys[a - first];
        const std::string& keyB = keys[b - first];
        return ascending ? keyA < keyB : keyB < keyA;
    });
    std::vector<CCompactRow> rows;
    rows.reserve(m_rows.size());
    // The heading, if any, is moved first so it stays at index 0.
    for (size_t i = 0; i < first; ++i) rows.push_back(std::move(m_rows[i]));
    for (uint32_t from : order) rows.push_back(std::move(m_rows[from]));
    m_rows.swap(rows);
    ++m_generation;
    return true;
}

void CMultilineListRows::ForgetHeight(int index) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // SetHeight works on a const row because the height is mutable.
    if (const CCompactRow* row = RowLocked(index)) row->SetHeight(0);
}

void CMultilineListRows::ForgetHeights() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const CCompactRow& row : m_rows) row.SetHeight(0);
}

bool CMultilineListRows::SortByHeadingClick(int column) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A click on a new column sorts it ascending; a click on the sorted column flips the
    // direction.
    m_sortAscending = column != m_sortedColumn ? true : !m_sortAscending;
    m_sortedColumn = column;
    return Sort(column, m_sortAscending);
}

int CMultilineListRows::GetSortedColumn() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_sortedColumn;
}

bool CMultilineListRows::IsSortAscending() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_sortAscending;
}

// Caller holds the lock. A row already in the wanted state is left alone and changed stays
// untouched. m_known counts rows with a nonzero status count, so marking known raises it only from
// 0 and marking unknown lowers it only from above 0; m_unknown is always recomputed as m_total -
// m_known.
void CMultilineListRows::MarkRowLocked(CCompactRow& row, bool known, bool& changed) {
    const int flags = row.Flags();
    if (known) {
        if (flags & GRIDROW_KNOWN) return;
        m_modified = true;
        if (row.StatusCount() == 0) ++m_known;
        m_unknown = m_total - m_known;
        // The status count rises by one per known mark and stops at kMaxStatusCount; an unknown
        // mark resets it to 0.
        row.SetStatusCount(std::min(row.StatusCount() + 1, kMaxStatusCount));
        row.SetFlags((flags | GRIDROW_KNOWN) & ~GRIDROW_UNKNOWN);
    } else {
        if (flags & GRIDROW_UNKNOWN) return;
        m_modified = true;
        if (row.StatusCount() > 0) --m_known;
        m_unknown = m_total - m_known;
        row.SetStatusCount(0);
        row.SetFlags((flags | GRIDROW_UNKNOWN) & ~GRIDROW_KNOWN);
    }
    // The image follows the new status count in learning mode.
    if (m_mode == MULTILINE_MODE_LEARNING && !row.IsHeading()) row.SetImageIndex(StatusImageFor(row, m_mode));
    row.SetStatusChanged(1);
    changed = true;
}

CMultilineListRows::MarkResult CMultilineListRows::Mark(const std::vector<int>& indexes, bool known,
                                                        const std::function<bool()>& running) {
    MarkResult result;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (int index : indexes) {
        // running is asked before each row, so a caller can stop a long marking; rows already
        // marked stay marked.
        if (running && !running()) break;
        const bool valid = index >= 0 && index < static_cast<int>(m_rows.size());
        ReportAssertion(valid, kSourceFile, __LINE__);
        if (!valid) continue;
        CCompactRow* row = RowLocked(index);
        ReportAssertion(row != nullptr, kSourceFile, __LINE__);
        if (!row) break;
        // The heading row is no word: a selection that takes it marks only
        // the words, so the counters never pass the number of words.
        if (row->IsHeading()) continue;
        MarkRowLocked(*row, known, result.changed);
        // Its status image may have come or gone, and the text's room with it.
        row->SetHeight(0);
        // lastIndex ends as the last row actually marked, not the last index given.
        result.lastIndex = index;
    }
    return result;
}

CMultilineListRows::ClickResult CMultilineListRows::ClickAction(int index, int column, MarkResult* mark) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Clicks do nothing outside learning mode or on a heading.
    if (m_mode != MULTILINE_MODE_LEARNING) return CLICK_NOTHING;
    CCompactRow* row = RowLocked(index);
    if (!row || row->IsHeading()) return CLICK_NOTHING;
    // A click on a hidden meaning only reveals it; every other click toggles known against not
    // known.
    if (column == 1 && (row->Flags() & GRIDROW_MEANING_HIDDEN)) {
        row->SetFlags(row->Flags() & ~GRIDROW_MEANING_HIDDEN);
        return CLICK_SHOWED_MEANING;
    }
    // Mark re-locks the held recursive mutex.
    const MarkResult result = Mark({index}, (row->Flags() & GRIDROW_KNOWN) == 0);
    if (mark) *mark = result;
    return CLICK_MARKED;
}

int CMultilineListRows::FindRowStartingWith(wchar_t character, int column) const {
    const wchar_t text[2] = {character, 0};
    const int textColumn = column == 0 ? 0 : 1;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const CCompactRow& row = m_rows[i];
        if (row.IsHeading()) continue;
        // Agreeing over the shorter of the two lengths.
        const size_t length = std::min<size_t>(row.TextLength(textColumn), 1);
        if (CompareTextNoCaseN(row.Text(textColumn), text, length) == 0) return static_cast<int>(i);
    }
    return -1;
}

int CMultilineListRows::StatusImageFor(const GridRow& row, int mode) {
    // Headings and every mode but learning get -1, no image.
    if (mode != MULTILINE_MODE_LEARNING || IsHeading(row)) return -1;
    // Counts below 0 take the first image and counts past the last image take the last.
    return std::clamp(row.statusCount, 0, kStatusImageCount - 1);
}

int CMultilineListRows::StatusImageFor(const CCompactRow& row, int mode) {
    if (mode != MULTILINE_MODE_LEARNING || row.IsHeading()) return -1;
    return std::clamp(row.StatusCount(), 0, kStatusImageCount - 1);
}

// Each of the two columns gets half the room left after the scroll bar and any status image, less
// 8. Example: 400 wide with a 20-wide bar and no image gives 380 / 2 - 8 = 182; the result never
// drops below 1.
int CMultilineListRows::ColumnWidth(int clientWidth, int scrollBarWidth, bool rowHasImage) {
    const int width = clientWidth - scrollBarWidth - (rowHasImage ? kStatusImageWidth : 0);
    return std::max(1, width / 2 - 8);
}

int CMultilineListRows::ItemHeight(int wordHeight, int meaningHeight) {
    // The taller cell plus 6, kept within kMinItemHeight..kMaxItemHeight.
    return std::clamp(std::max(wordHeight, meaningHeight) + 6, kMinItemHeight, kMaxItemHeight);
}

COLORREF CMultilineListRows::TextColor(const GridRow& row, int mode, const Colors& colors) {
    switch (mode) {
    case MULTILINE_MODE_LEARNING:
        if (row.IsStatusA()) return colors.known;
        if (row.IsStatusB()) return colors.unknown;
        return colors.windowText;
    case MULTILINE_MODE_DICTIONARY:
        // In dictionary mode a linked row is drawn blue before its status count is looked at.
        if (row.linkId > 0) return RGB(0, 0, 255);
        if (row.statusCount > 0) return colors.known;
        return colors.normal;
    case MULTILINE_MODE_PLAIN:
        return colors.windowText;
    default:
        return colors.normal;
    }
}

// The counters are taken as given; MarkRowLocked then keeps m_unknown as m_total - m_known.
void CMultilineListRows::SetCounters(int64_t total, int64_t known, int64_t unknown) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_total = total;
    m_known = known;
    m_unknown = unknown;
}

int64_t CMultilineListRows::GetTotalCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_total;
}

int64_t CMultilineListRows::GetKnownCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_known;
}

int64_t CMultilineListRows::GetUnknownCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_unknown;
}

bool CMultilineListRows::IsModified() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_modified;
}

void CMultilineListRows::SetModified(bool modified) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_modified = modified;
}

int CMultilineListRows::AddRowsToList(CAbstractDataBase& database, int64_t listId, const std::vector<GridRow>& rows,
                                      const wchar_t* date, int& added) {
    // added counts only entries this call created.
    added = 0;
    int failure = DATABASE_OK;
    for (const GridRow& row : rows) {
        WordLinkRecord link;
        link.linkId = row.linkId;
        link.listId = listId;
        link.wordId = static_cast<int64_t>(row.word.m_value);
        link.meaningId = static_cast<int64_t>(row.meaning.m_value);
        link.statusCount = 0;
        link.enteredDate = date ? date : L"";
        link.statusDate = link.enteredDate;
        // The lookup tells whether the list already holds the word and meaning; only
        // DATABASE_NO_ROW leads to adding.
        const int found = CallDataBase([&] { return database.UpdateListEntry(link, kListEntryLookUp); });
        if (found == DATABASE_OK) continue;  // the list holds the entry already
        // A storage failure ends the loop at once; other failures are remembered and the next row
        // is tried.
        if (IsStorageFailure(found)) return found;
        if (found != DATABASE_NO_ROW) {
            failure = found;
            continue;
        }
        const int stored = CallDataBase([&] { return database.AddListEntry(link, 0); });
        ReportAssertion(stored == DATABASE_OK, kSourceFile, __LINE__);
        // The file cannot take more: the rows after this one would fail too.
        if (IsStorageFailure(stored)) return stored;
        if (stored != DATABASE_OK) {
            failure = stored;
            continue;
        }
        ++added;
    }
    // Any added row makes the call succeed. Otherwise the last failure is returned, or
    // DATABASE_EXISTS when every row was already there, which is also the result for an empty rows
    // vector.
    if (added > 0) return DATABASE_OK;
    return failure != DATABASE_OK ? failure : DATABASE_EXISTS;
}

int CMultilineListRows::StoreRowsInList(CAbstractDataBase& database, VocabularyListRecord& list, bool create,
                                        const std::vector<GridRow>& rows, const wchar_t* date, int& added) {
    added = 0;
    // The list creation, the entries, the count update and any cleanup share one transaction.
    const int begun = CallDataBase([&] { return database.Transaction(TRANSACTION_BEGIN); });
    if (begun != DATABASE_OK) return IsStorageFailure(begun) ? begun : DATABASE_STORAGE_FAILED;
    int result = DATABASE_OK;
    if (create) {
        list.id = 0;
        try {
            list.id = database.CreateVocabularyList(list);
        } catch (DATABASE_RESULT code) {
            result = code == DATABASE_OK ? DATABASE_FAILED : code;
        }
        if (result == DATABASE_OK && list.id <= 0) result = DATABASE_FAILED;
    }
    if (result == DATABASE_OK) result = AddRowsToList(database, list.id, rows, date, added);
    if (result == DATABASE_OK) {
        // The count the list shows is the number of its entries.
        list.wordCount = create ? added : list.wordCount + added;
        const int updated = CallDataBase([&] { return database.UpdateVocabularyList(list); });
        ReportAssertion(updated == DATABASE_OK, kSourceFile, __LINE__);
        if (IsStorageFailure(updated)) result = updated;
    }
    // A new list that took no row is not kept.
    if (create && result != DATABASE_OK && list.id > 0) {
        const int deleted = CallDataBase([&] { return database.DeleteVocabularyList(list.id, 0); });
        if (deleted != DATABASE_OK && !IsStorageFailure(result)) result = deleted;
    }
    // The transaction is committed on failure too, so the cleanup above is kept.
    const int committed = CallDataBase([&] { return database.Transaction(TRANSACTION_COMMIT); });
    if (committed != DATABASE_OK) {
        ReportAssertion(0, kSourceFile, __LINE__);
        added = 0;
        // If the commit fails, nothing is reported as stored, and a new list's id is cleared.
        if (create) list.id = 0;
        return IsStorageFailure(committed) ? committed : DATABASE_STORAGE_FAILED;
    }
    // A new list that failed was deleted above, so its id is cleared for the caller.
    if (create && result != DATABASE_OK) list.id = 0;
    return result;
}
