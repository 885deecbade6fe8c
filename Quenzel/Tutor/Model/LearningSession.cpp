/*
 * Loads the words the query options select into the shared list-box rows, keeping the left cell in
 * the list's first language, and marks and removes rows while the total, known and unknown
 * counters stay in step. It saves edits, marks and removals through one database transaction and
 * writes the rows to a list file. Removed link ids collect in m_removedLinks under the mutex until
 * a save stores them, and m_lastMarkedRow is atomic. Save copies each row, writes the copy through
 * SaveRow, and hands the copies back to the rows only after the commit succeeded. Long loops poll
 * an optional progress object and stop once it no longer runs.
 */
#include "Quenzel/Tutor/Model/LearningSession.h"

#include <algorithm>
#include <string>

#include "Pendrel/Core/AbstractProgressStatus.h"
#include "Quenzel/Model/QuenzelString.h"
#include "Quenzel/Model/StorageCall.h"
#include "Quenzel/Tutor/Model/ListFileFormat.h"
#include "Quenzel/Tutor/Model/QuizSession.h"
#include "Quenzel/Tutor/Model/ReplacingFile.h"
#include "compat/WinUser.h"
#include "utility/ErrorReport.h"
#include "utility/TextCodec.h"

namespace {

const char kSourceFile[] = "LearnDlg";
// Rows between progress updates: with 250 rows the second pair moves at 100 and 200, then the
// final report shows the total.
constexpr int kProgressStep = 100;

constexpr UINT IDS_EXPORTED = 31144;
constexpr UINT IDS_EXPORT_FAILED = 31143;
constexpr UINT IDS_EXPORTED_PARTIALLY = 31267;

// A null progress counts as running, so without a job watching them the loops run to the end.
bool Running(CAbstractProgressStatus* progress) { return !progress || progress->IsRunning(); }

// Does nothing without a progress object; kind 2 carries the second counter pair, narrowed to 32
// bits.
void ReportSecondPair(CAbstractProgressStatus* progress, int64_t current, int64_t total) {
    if (!progress) return;
    ProgressInfo info;
    info.kind = 2;
    info.current2 = static_cast<int32_t>(current);
    info.total2 = static_cast<int32_t>(total);
    progress->SetProgress(&info);
}

// A word counts as known when it was marked on some day and its count is
// above 0; a count without a date (an imported or reset link) does not.
bool CountsAsKnown(const GridRow& row) { return !row.dateText.IsEmpty() && row.statusCount > 0; }

// A row in the known counter now: as its mark of this session says, else as
// loaded.
bool CountedKnown(const GridRow& row) {
    // A mark set in this session wins over the loaded state; known is checked first, so a row
    // carrying both flags counts as known.
    if (row.flags & GRIDROW_KNOWN) return true;
    if (row.flags & GRIDROW_UNKNOWN) return false;
    return CountsAsKnown(row);
}

// The database's word side and meaning side of a row.
CGridListCtrl_Data& WordSide(GridRow& row) { return (row.flags & GRIDROW_SWAPPED) ? row.meaning : row.word; }
// In a swapped row the left cell holds the database meaning, so these pick the cells by their
// database role rather than by column.
CGridListCtrl_Data& MeaningSide(GridRow& row) { return (row.flags & GRIDROW_SWAPPED) ? row.word : row.meaning; }

// The string for id must hold one %s, which takes the path.
CBasicString MessageText(UINT id, const CBasicString& path) {
    CBasicString text;
    text.Format(QuenzelString(id).GetString(), path.GetString());
    return text;
}

// Returns the integer in column 0 of the search's first record, or 0 when the search gives no set
// or no record; the set is released in every case.
int FirstColumnInt(CAbstractDataBase* database, const wchar_t* text, int kind) {
    int value = 0;
    CAbstractRecordSet* set = database->Search(text, kind, 0, 0);
    if (set && !set->IsEOF()) set->GetInt(0, value);
    database->ReleaseRecordSet(set);
    return value;
}

} // namespace

LearningSession::LearningSession(CAbstractDataBase* database, CMultilineListRows& rows)
    : m_database(database), m_rows(rows) {}

// The names follow the order of m_options.ListIds, not the database's order, and an id with no
// list adds nothing. Example: ListIds {7, 3}, with list 3 named A and list 7 named B, gives "B,
// A".
CBasicString LearningSession::GetListNames() const {
    std::vector<std::pair<int64_t, CBasicString>> lists;
    if (m_database) {
        CAbstractRecordSet* set = m_database->QueryVocabularyLists(LIST_QUERY_ALL, L"");
        while (set && !set->IsEOF()) {
            int64_t id = 0;
            CBasicString name;
            set->GetInt64(0, id);
            set->GetText(1, name);
            lists.emplace_back(id, name);
            set->MoveNext();
        }
        // Released also when the query gave no set.
        m_database->ReleaseRecordSet(set);
    }
    CBasicString names;
    for (int64_t id : m_options.ListIds)
        for (const auto& [listId, name] : lists)
            if (listId == id) {
                if (!names.IsEmpty()) names += L", ";
                names += name;
                break;
            }
    return names;
}

void LearningSession::Reset(const CBasicString& firstName, const CBasicString& secondName) {
    // The heading row is made only once and relabelled afterwards, so row 0 stays the heading
    // while the words go.
    m_rows.ResetContent();
    if (!m_rows.HasHeadingRow())
        m_rows.AddHeadingRow(firstName.GetString(), secondName.GetString());
    else
        m_rows.SetFirstRowTexts(firstName.GetString(), secondName.GetString());
    m_rows.SetCounters(0, 0, 0);
    m_lastMarkedRow = 0;
}

int LearningSession::Load(CAbstractProgressStatus* progress, const CBasicString& caption) {
    // Everything from the earlier load goes first, including the removed links: their rows are
    // gone from the view, so a save after this load does not act on them.
    m_rows.ResetContent();
    m_rows.SetCounters(0, 0, 0);
    m_lastMarkedRow = 0;
    m_rows.SetModified(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_removedLinks.clear();
    }
    if (progress) {
        ProgressInfo info;
        info.kind = 1;
        info.text = caption;
        progress->SetProgress(&info);
    }
    if (!m_database) return 0;
    CAbstractRecordSet* set = m_database->QueryWords(m_options);
    if (!set) {
        ReportAssertion(0, kSourceFile, 371);
        return 0;
    }
    // A word whose language is not the list's first language is loaded swapped: its meaning goes
    // to the left cell, so the left column always shows the first language.
    const int firstLanguage = m_list.fromLanguage;
    int64_t read = 0;
    int64_t total = 0;
    int64_t known = 0;
    while (!set->IsEOF() && Running(progress)) {
        WordRecord word;
        if (m_database->ReadWord(set, word) == DATABASE_OK) {
            GridRow row;
            const bool swapped = word.languageId != firstLanguage;
            if (swapped) row.SetSwapped();
            // Both texts start equal; an edit changes m_text only, and SaveRow compares the two to
            // find the edit.
            row.word.m_value = static_cast<ULONGLONG>(swapped ? word.meaningId : word.wordId);
            row.word.m_text = row.word.m_secondText = swapped ? word.meaningText : word.wordText;
            row.meaning.m_value = static_cast<ULONGLONG>(swapped ? word.wordId : word.meaningId);
            row.meaning.m_text = row.meaning.m_secondText = swapped ? word.wordText : word.meaningText;
            row.linkId = word.linkId;
            // Counts from the database are held to the range 0 through kMaxStatusCount.
            row.statusCount = std::clamp(word.statusCount, 0, CMultilineListRows::kMaxStatusCount);
            row.dateText = word.dateText;
            row.typeId = word.typeId;
            m_rows.AddRow(row);
            ++total;
            if (CountsAsKnown(row)) ++known;
            // The counters are set after each row, so the window sees them grow during the load.
            m_rows.SetCounters(total, known, total - known);
        } else {
            ReportAssertion(0, kSourceFile, 388);
        }
        // read counts every record tried, including those ReadWord rejected, so progress follows
        // the record set's count; total counts only the rows added.
        ++read;
        if (read % kProgressStep == 0) ReportSecondPair(progress, read, set->GetCount());
        // A failed MoveNext stops the loop before the end; IsEOF is then false below, and the load
        // returns 0.
        if (set->MoveNext() != DATABASE_OK) break;
    }
    const bool complete = set->IsEOF() != 0;
    m_database->ReleaseRecordSet(set);
    // After a cancel the final pair is not sent, so the progress stays at its last step of 100.
    if (Running(progress)) ReportSecondPair(progress, total, total);
    // Sorted by column 0 once all rows are in.
    m_rows.Sort(0, true);
    return complete ? 1 : 0;
}

int LearningSession::Mark(const std::vector<int>& rows, bool known, CAbstractProgressStatus* progress) {
    std::function<bool()> running;
    // The function object stays empty when there is no progress object.
    if (progress) running = [progress] { return progress->IsRunning() != FALSE; };
    const CMultilineListRows::MarkResult result = m_rows.Mark(rows, known, running);
    // Recorded even when nothing changed; NoteMarkedRow ignores values of 0 or below, so the
    // heading row and -1 never replace the last marked row.
    NoteMarkedRow(result.lastIndex);
    return result.changed ? result.lastIndex : -1;
}

void LearningSession::NoteMarkedRow(int row) {
    if (row > 0) m_lastMarkedRow = row;
}

void LearningSession::Remove(std::vector<int> rows) {
    // Sorting and removing duplicates deletes each row once. The loop runs from the highest index
    // down, so a deletion never shifts a row that is still to be deleted.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool collected = false;
    int64_t total = m_rows.GetTotalCount();
    int64_t known = m_rows.GetKnownCount();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        GridRow row;
        // Rows that cannot be copied, and the heading row, are skipped.
        if (!m_rows.CopyRow(*it, row) || (row.flags & GRIDROW_HEADING)) continue;
        // Only a row with a stored link (id above 0) leaves something for Save to delete; a row
        // never stored is just dropped.
        if (row.linkId > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_removedLinks.push_back(row.linkId);
            collected = true;
        }
        if (!m_rows.DeleteRow(*it)) continue;
        // The counters follow the words that remain.
        --total;
        // The known counter is never taken below 0.
        if (CountedKnown(row) && known > 0) --known;
    }
    m_rows.SetCounters(total, known, total - known);
    if (collected) m_rows.SetModified(true);
    // Example: last marked row 40, with 35 words remaining after the removal, becomes 35.
    if (m_lastMarkedRow > total) m_lastMarkedRow = static_cast<int>(total);
}

// An edit shows as m_text differing from m_secondText, which takes the new text once it is stored.
// Returns 1, or 0 when a step failed. A failed meaning update still goes on to the word and the
// mark; a failed word step returns at once, leaving the mark unsaved.
int LearningSession::SaveRow(GridRow& row) {
    CGridListCtrl_Data& wordSide = WordSide(row);
    CGridListCtrl_Data& meaningSide = MeaningSide(row);
    const bool swapped = (row.flags & GRIDROW_SWAPPED) != 0;
    // The languages follow the database sides: in a swapped row the word is in the list's second
    // language.
    const int wordLanguage = swapped ? m_list.toLanguage : m_list.fromLanguage;
    const int meaningLanguage = swapped ? m_list.fromLanguage : m_list.toLanguage;
    const bool meaningChanged = meaningSide.m_text.Compare(meaningSide.m_secondText.GetString()) != 0;
    const bool wordChanged = wordSide.m_text.Compare(wordSide.m_secondText.GetString()) != 0;
    int result = 1;

    MeaningRecord meaning;
    meaning.id = static_cast<int64_t>(meaningSide.m_value);
    meaning.text = meaningSide.m_text;
    meaning.language = meaningLanguage;
    // The meaning keeps the row's present word id; if the word below moves to a new id, the
    // meaning is updated again.
    meaning.wordId = static_cast<int64_t>(wordSide.m_value);
    meaning.type = row.typeId;
    if (meaningChanged) {
        if (m_database->UpdateMeaning(meaning) == DATABASE_OK) {
            meaningSide.m_secondText = meaningSide.m_text;
        } else {
            ReportAssertion(0, kSourceFile, 1012);
            result = 0;
        }
    }

    if (wordChanged) {
        WordKeyRecord word;
        word.id = static_cast<int64_t>(wordSide.m_value);
        word.text = wordSide.m_text;
        word.language = wordLanguage;
        CBasicString id;
        id.Format(L"%I64d", word.id);
        // uses is the number of uses of the old word id; exists is nonzero when the new text is
        // already a stored word.
        const int uses = FirstColumnInt(m_database, id.GetString(), SEARCH_WORD_USES);
        const int exists = FirstColumnInt(m_database, word.text.GetString(), SEARCH_TEXT_EXISTS);
        // Example: a word used by three entries (uses 3) gets a new word instead of an update, so
        // the other two entries keep their text.
        if (exists != 0 || uses != 1) {
            // The old word stays for its other uses: the row gets a word of
            // its own.
            int64_t next = 0;
            // The result of GetNextId is not checked here; the result of AddWord decides.
            m_database->GetNextId(NEXT_ID_WORD, next);
            word.id = next;
            if (m_database->AddWord(word) != DATABASE_OK) {
                ReportAssertion(0, kSourceFile, 1046);
                return 0;
            }
            meaning.wordId = word.id;
            m_database->UpdateMeaning(meaning);
            WordLinkRecord link;
            link.linkId = row.linkId;
            link.wordId = word.id;
            link.meaningId = meaning.id;
            link.statusCount = row.statusCount;
            link.enteredDate = link.statusDate = TutorTodayText();
            if (m_database->SaveWordLink(link, 0) != DATABASE_OK) {
                ReportAssertion(0, kSourceFile, 1060);
                return 0;
            }
            wordSide.m_value = static_cast<ULONGLONG>(word.id);
            wordSide.m_secondText = wordSide.m_text;
        } else if (m_database->UpdateWord(word) == DATABASE_OK) {
            wordSide.m_secondText = wordSide.m_text;
        } else {
            ReportAssertion(0, kSourceFile, 1068);
            return 0;
        }
    }

    if (row.statusChanged) {
        WordLinkRecord link;
        link.linkId = row.linkId;
        link.enteredDate = link.statusDate = TutorTodayText();
        // A row that is not IsStatusA stores a count of 0.
        link.statusCount = row.IsStatusA() ? row.statusCount : 0;
        link.wordId = static_cast<int64_t>(wordSide.m_value);
        link.meaningId = static_cast<int64_t>(meaningSide.m_value);
        if (m_database->SaveWordLink(link, 0) == DATABASE_OK) {
            row.statusChanged = 0;
            // The row takes the stored date; with a count above 0 it now counts as known.
            row.dateText = link.statusDate;
        } else {
            ReportAssertion(0, kSourceFile, 1090);
            result = 0;
        }
    }
    return result;
}

int LearningSession::Save(CAbstractProgressStatus* progress, bool* removedLinks) {
    // Set to false first, so every early return reports that no removals were stored.
    if (removedLinks) *removedLinks = false;
    if (!m_database) return 0;
    // The rows are saved as copies, which the rows take only once the
    // transaction is committed: a failed save leaves every mark, edit and
    // removal not stored in the view, still to be saved.
    const std::vector<int64_t> removed = GetRemovedLinks();
    int result = 1;
    // No write happens before the transaction begins; if the begin fails, the rows stay exactly as
    // they are.
    int failure = CallDataBase([&] { return m_database->Transaction(TRANSACTION_BEGIN); });
    if (failure != DATABASE_OK) {
        ReportAssertion(0, kSourceFile, 960);
        return kSaveFailed;
    }
    bool removalsDone = true;
    for (int64_t link : removed) {
        const int status = CallDataBase([&] { return m_database->SetWordStatus(0, link, WORD_STATUS_REMOVE); });
        // A storage failure stops the removals and, through failure, the row loop as well; other
        // failed removals are only reported.
        if (IsStorageFailure(status)) {
            failure = status;
            removalsDone = false;
            break;
        }
        if (status != DATABASE_OK) ReportAssertion(0, kSourceFile, 970);
    }
    std::vector<std::pair<int, GridRow>> saved;
    // Row 0 is the heading, so rows 1 through count are the words.
    const int count = m_rows.GetRowCount() - 1;
    int index = 1;
    for (; failure == DATABASE_OK && index <= count && Running(progress); ++index) {
        GridRow copy;
        if (!m_rows.CopyRow(index, copy)) {
            ReportAssertion(0, kSourceFile, 1001);
            continue;
        }
        int rowResult = 0;
        // The lambda itself returns DATABASE_OK, so failure changes only through what CallDataBase
        // returns; SaveRow's own result goes to rowResult.
        failure = CallDataBase([&] {
            rowResult = SaveRow(copy);
            return DATABASE_OK;
        });
        if (failure != DATABASE_OK) break;
        if (rowResult == 0) result = 0;
        // The copy is kept even when its row reported a failed step, because the parts that were
        // stored are recorded in its texts and ids.
        saved.emplace_back(index, std::move(copy));
        if (index % kProgressStep == 0) ReportSecondPair(progress, index, count);
    }
    // index stays at or below count only after a storage failure or a cancel, so the save counts
    // as incomplete.
    if (index <= count) result = 0;
    // The writes before a failure are committed with the others when the
    // file takes them; only what the commit stored counts as saved.
    const int committed = CallDataBase([&] { return m_database->Transaction(TRANSACTION_COMMIT); });
    if (committed != DATABASE_OK) {
        ReportAssertion(0, kSourceFile, 1105);
        return kSaveFailed;
    }
    if (failure == DATABASE_OK && Running(progress) && count > 0) ReportSecondPair(progress, count, count);
    for (const auto& entry : saved) {
        const GridRow& copy = entry.second;
        // Only the cells, the status-changed flag and the date go back; the row's other fields
        // keep their present values.
        m_rows.ChangeRow(entry.first, [&copy](GridRow& target) {
            target.word = copy.word;
            target.meaning = copy.meaning;
            target.statusChanged = copy.statusChanged;
            target.dateText = copy.dateText;
        });
    }
    if (!removed.empty() && removalsDone) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Erases from the front the links this save stored; links that Remove added meanwhile sit
        // behind them and stay. The min covers a list that has shrunk since the copy was taken, as
        // a Load clears it.
        const size_t stored = std::min(removed.size(), m_removedLinks.size());
        m_removedLinks.erase(m_removedLinks.begin(), m_removedLinks.begin() + static_cast<ptrdiff_t>(stored));
        if (removedLinks) *removedLinks = true;
    }
    // The commit kept what came before the failure, but the rows stay modified for the rest.
    if (failure != DATABASE_OK) {
        ReportAssertion(0, kSourceFile, 1110);
        return kSaveFailed;
    }
    m_rows.SetModified(false);
    return result;
}

int LearningSession::SeparatorKindForPath(const CBasicString& path) { return GetListFileKind(path.GetString()); }

WorkerResult LearningSession::Export(const CBasicString& path, int separatorKind, CAbstractProgressStatus* progress) {
    WorkerResult failed{MB_ICONERROR, MessageText(IDS_EXPORT_FAILED, path)};
    // Only tab- and comma-separated files can be written; any other kind gives the failure
    // message.
    if (separatorKind != LIST_FILE_TAB && separatorKind != LIST_FILE_COMMA) {
        ReportAssertion(0, kSourceFile, 1148);
        return failed;
    }
    // The words go to a new file of a unique name beside the target, which
    // then replaces it: an earlier longer file leaves nothing behind, a
    // failure leaves the old file as it was, and no file or link of another
    // name is written through.
    CReplacingFile file(path.GetString());
    if (!file.IsOpen()) {
        ReportAssertion(0, kSourceFile, 1160);
        return failed;
    }
    bool cancelled = false;
    const int count = m_rows.GetRowCount();
    // Starts at row 0. A row that cannot be copied, or whose word and meaning ids are both 0, is
    // not written.
    for (int index = 0; index < count; ++index) {
        // A cancel stops before the next row, but the lines written so far are still committed,
        // and the message says the export was partial.
        if (!Running(progress)) {
            cancelled = true;
            break;
        }
        GridRow row;
        if (!m_rows.CopyRow(index, row) || (row.word.m_value == 0 && row.meaning.m_value == 0)) continue;
        const std::string bytes =
            FormatListFileLine(row.word.m_text.GetString(), row.meaning.m_text.GetString(), separatorKind);
        // A failed write returns without Commit, so the file at path is not replaced.
        if (!file.Write(bytes)) return failed;
    }
    if (!file.Commit()) return failed;
    if (cancelled) return WorkerResult{MB_ICONINFORMATION, MessageText(IDS_EXPORTED_PARTIALLY, path)};
    return WorkerResult{MB_ICONINFORMATION, MessageText(IDS_EXPORTED, path)};
}

// Returns a copy taken under the mutex, so the caller can read it while the worker changes the
// list.
std::vector<int64_t> LearningSession::GetRemovedLinks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_removedLinks;
}
