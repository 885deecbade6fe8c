/*
 * Backs the vocabulary list editor: it loads a list's stored words or a file's pairs into list-box
 * rows, adds and removes rows, and saves them into a new or an existing list of the language pair
 * within one database transaction. The rows live in a CMultilineListRows, owned or shared, whose
 * row 0 may be a heading, so public indices pass through FirstRow. Save sorts each row by KindOf,
 * writes changed stored rows through SaveStoredRow and new rows through SaveNewRow, and records a
 * RowUndo for each. TakeState and RestoreState roll the editor back when the file stored nothing.
 * Removed entry links wait in m_removedLinks until a save deletes them.
 */
#include "Quenzel/Tutor/Model/ListEditModel.h"

#include <algorithm>
#include <cwctype>

#include "DataBase/AbstractDataBase.h"
#include "Quenzel/Model/QuenzelString.h"
#include "Quenzel/Model/StorageCall.h"
#include "Quenzel/Tutor/Model/WordUse.h"
#include "compat/WinUser.h"
#include "utility/ErrorReport.h"
#include "utility/PathName.h"
#include "utility/StringTableRegistration.h"
#include "utility/UnicodeCase.h"

namespace {

const char kSourceFile[] = ".\\EditListDlg";
// Rows between progress reports.
constexpr int kReportEvery = 100;
constexpr UINT kWordPlaceholder = 30111;
constexpr UINT kMeaningPlaceholder = 30112;
constexpr UINT kLeftOutText = 31994;
constexpr UINT kMadeUnderNewNameText = 31995;

// The list editor's texts; the tutor page and the editor's window show
// some of them too.
const StringTableEntry kStrings[] = {
    {kWordPlaceholder, L"Enter your word..."},
    {kMeaningPlaceholder, L"Your word means..."},
    {31030, L"Failed to import vocabulary list from following file.\n%s"},
    {31031, L"Successfully imported the vocabulary list from following file.\n%s"},
    {31107, L"(%s) has been updated successfully."},
    {31110, L"Failed to update vocabulary list (%s)."},
    {31132, L"Vocabulary list (%s) has been created successfully."},
    {31136, L"No vocabulary list is available for selected language."},
    {31264, L"Vocabulary list (%s) has been created partially."},
    {31265, L"Vocabulary list from file (%s) has been imported partially."},
    {31266, L"Vocabulary list (%s) has been updated partially."},
    {31350, L"Successfully merged (%d) items to vocabulary list (%s)."},
    {31351, L"Failed to merge (%d) items to vocabulary list (%s)."},
    {kLeftOutText, L"(%d) rows were not stored because their word or meaning is missing. They are marked in the list."},
    {kMadeUnderNewNameText,
     L"The words went into the new vocabulary list (%s): (%s) is the name of a list of another language pair."},
};
// Registration happens during this file's static initialization.
const CStringTableRegistration kStringsRegistration(kStrings);

// Case-insensitive: an edit that changes only letter case does not count as a change.
bool Differs(const CGridListCtrl_Data& cell) { return cell.m_text.CompareNoCase(cell.m_secondText.GetString()) != 0; }

// A shown text that differs from the loaded one other than in case.
bool Differs(const CCompactRow& row, int column) {
    // A column still marked as loaded counts as unchanged without comparing the texts.
    return !row.IsLoadedAsShown(column) && CompareTextNoCase(row.Text(column), row.LoadedText(column)) != 0;
}

// An empty text counts as blank.
bool IsBlank(const wchar_t* text) {
    for (; *text; ++text)
        if (!iswspace(static_cast<wint_t>(*text))) return false;
    return true;
}

// Each Formatted overload hands its arguments to the format in order, so the string for id must
// hold matching %s and %d fields.
CBasicString Formatted(UINT id, const wchar_t* text) {
    CBasicString result;
    result.Format(QuenzelString(id).GetString(), text);
    return result;
}

CBasicString Formatted(UINT id, int count) {
    CBasicString result;
    result.Format(QuenzelString(id).GetString(), count);
    return result;
}

CBasicString Formatted(UINT id, int count, const wchar_t* text) {
    CBasicString result;
    result.Format(QuenzelString(id).GetString(), count, text);
    return result;
}

} // namespace

// This model owns its rows; m_rows points at the rows with either constructor, so the code below
// never checks which constructor ran.
CListEditModel::CListEditModel(CAbstractDataBase* database)
    : m_database(database), m_ownRows(std::make_unique<CMultilineListRows>()), m_rows(m_ownRows.get()) {}

// Shared rows are not owned and must outlive the model.
CListEditModel::CListEditModel(CAbstractDataBase* database, CMultilineListRows& rows)
    : m_database(database), m_rows(&rows) {}

// Public indices skip the heading row: with a heading, word 0 is row 1.
int CListEditModel::FirstRow() const { return m_rows->HasHeadingRow() ? 1 : 0; }

// Never below 0, also when only the heading row is present.
int CListEditModel::GetRowCount() const { return std::max(0, m_rows->GetRowCount() - FirstRow()); }

bool CListEditModel::CopyRow(int index, GridRow& row) const {
    // A negative index is refused before the offset is added, so -1 cannot reach the heading row.
    return index >= 0 && m_rows->CopyRow(index + FirstRow(), row);
}

// Starts a session for the mode and the list: both language boxes take the list's pair, and the
// rows, removals, counts and name state are cleared.
void CListEditModel::Reset(int mode, const VocabularyListRecord& list) {
    m_mode = mode;
    m_list.Copy(list);
    m_name = list.name;
    m_importPath.Empty();
    m_wordsLanguage = list.fromLanguage;
    m_meaningsLanguage = list.toLanguage;
    m_rows->ResetContent();
    m_rows->SetModified(false);
    m_listNames.clear();
    m_removedLinks.clear();
    m_added = m_removed = m_leftOut = 0;
    m_nameChanged = false;
    m_rowsFromFileOut = false;
    m_rowChange = LIST_ROW_NONE;
}
void CListEditModel::LoadListNames() {
    m_listNames.clear();
    if (!m_database) return;
    // Only editable lists are read. The columns come in this order: id, name, the two languages,
    // word count, editable flag and second text.
    CAbstractRecordSet* set = m_database->QueryVocabularyLists(LIST_QUERY_EDITABLE, nullptr);
    while (set && !set->IsEOF()) {
        VocabularyListRecord list;
        int64_t id = 0;
        set->GetInt64(0, id);
        list.id = id;
        set->GetText(1, list.name);
        set->GetInt(2, list.fromLanguage);
        set->GetInt(3, list.toLanguage);
        set->GetInt(4, list.wordCount);
        set->GetInt(5, list.editable);
        set->GetText(6, list.secondText);
        m_listNames.push_back(list);
        set->MoveNext();
    }
    m_database->ReleaseRecordSet(set);
}

bool CListEditModel::ChooseList(size_t index) {
    if (index >= m_listNames.size()) return false;
    // An import does not adopt a list of another pair: it takes only that list's name, which Save
    // later gives way to under a free name, and returns false.
    if (m_mode == LIST_EDIT_IMPORT && !IsOfThePair(m_listNames[index])) {
        SetName(m_listNames[index].name);
        return false;
    }
    m_list.Copy(m_listNames[index]);
    m_name = m_list.name;
    m_nameChanged = false;
    m_wordsLanguage = m_list.fromLanguage;
    m_meaningsLanguage = m_list.toLanguage;
    return true;
}

bool CListEditModel::SetName(const CBasicString& name) {
    m_name = name;
    // Surrounding spaces are trimmed; the name counts as changed only when it differs from the
    // list's name other than in case.
    m_name.TrimLeft();
    m_name.TrimRight();
    m_nameChanged = m_name.CompareNoCase(m_list.name.GetString()) != 0;
    return m_nameChanged;
}

int CListEditModel::AddRow() {
    GridRow row;
    // A new row shows placeholders. KindOf treats placeholder text as missing, so an untouched row
    // is never stored.
    row.word.m_text = PlaceholderText(0);
    row.meaning.m_text = PlaceholderText(1);
    row.SetStatusB();
    // AddRow returns the absolute index; taking off the heading offset gives the public index.
    const int index = m_rows->AddRow(row) - FirstRow();
    m_rows->SetModified(true);
    return index;
}

CBasicString CListEditModel::PlaceholderText(int column) {
    return QuenzelString(column == 0 ? kWordPlaceholder : kMeaningPlaceholder);
}

bool CListEditModel::IsPlaceholder(const GridRow& row) {
    // A row with any stored id is never a placeholder; otherwise one column showing its
    // placeholder text is enough.
    if (row.word.m_value != 0 || row.meaning.m_value != 0) return false;
    return row.word.m_text.Compare(PlaceholderText(0).GetString()) == 0 ||
           row.meaning.m_text.Compare(PlaceholderText(1).GetString()) == 0;
}

void CListEditModel::RemoveRows(const std::vector<int>& indices) {
    const int first = FirstRow();
    const int count = GetRowCount();
    std::vector<int> gone;
    for (int index : indices) {
        // Out-of-range indices are ignored; the others become absolute indices, each taken once.
        if (index < 0 || index >= count) continue;
        gone.push_back(index + first);
    }
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (int index : gone) {
        LONGLONG link = 0;
        m_rows->ReadRow(index, [&link](const CCompactRow& row) { link = row.LinkId(); });
        // An import's rows have no list entry to delete, so only a stored link outside import mode
        // is kept for the save, counted in m_removed, and makes the rows modified.
        if (m_mode != LIST_EDIT_IMPORT && link > 0) {
            m_removedLinks.push_back(link);
            ++m_removed;
            m_rows->SetModified(true);
        }
    }
    // All rows are deleted at once after their links were read, so no index shifts while reading.
    m_rows->DeleteRows(std::move(gone));
}

int CListEditModel::Load(const ListFileProgress& progress) {
    // Earlier words are cleared first; an empty editor is not reset.
    if (GetRowCount() > 0) m_rows->ResetContent();
    if (!m_database) return 0;
    CQueryOptions options;
    options.AllWords = 1;
    options.ListIds.push_back(m_list.id);
    CAbstractRecordSet* set = m_database->QueryWords(options);
    const int total = set ? static_cast<int>(set->GetCount()) : 0;
    progress.Report(0, total);
    // The cells follow the language boxes: swapped when the list stands the
    // other way round.
    const bool swap = m_list.fromLanguage == m_meaningsLanguage && m_list.toLanguage == m_wordsLanguage &&
                      m_list.fromLanguage != m_list.toLanguage;
    int count = 0;
    bool stopped = false;
    WordRecord word;
    while (set && !set->IsEOF()) {
        if (!progress.IsRunning()) {
            stopped = true;
            break;
        }
        // A record that cannot be read is skipped and not counted; MoveNext still moves on.
        if (m_database->ReadWord(set, word) == 0) {
            // Kept compact at once: no GridRow for each of a long list's rows.
            const ULONGLONG wordId = static_cast<ULONGLONG>(word.wordId);
            const ULONGLONG meaningId = static_cast<ULONGLONG>(word.meaningId);
            // The loaded known state comes from the count: above 0 is known.
            const int flags = (swap ? GRIDROW_SWAPPED : 0) | (word.statusCount > 0 ? GRIDROW_KNOWN : GRIDROW_UNKNOWN);
            m_rows->AddRow(swap ? CCompactRow::Loaded(meaningId, word.meaningText, wordId, word.wordText, word.linkId,
                                                      flags, word.statusCount, word.dateText, word.typeId)
                                : CCompactRow::Loaded(wordId, word.wordText, meaningId, word.meaningText, word.linkId,
                                                      flags, word.statusCount, word.dateText, word.typeId));
            if (++count % kReportEvery == 0) progress.Report(count, total);
        }
        set->MoveNext();
    }
    m_database->ReleaseRecordSet(set);
    progress.Report(count, total);
    // Returns 0 only on a cancel; a missing record set gives an empty but complete load.
    return stopped ? 0 : 1;
}

int CListEditModel::Import(const ListFileProgress& progress, const ListFileImporter& read) {
    // The list is named after the file's title, trimmed, until it is renamed.
    SetName(GetFileTitleFromPath(m_importPath.GetString()));
    std::vector<GridRow> rows;
    // The reader fills rows and may set m_importProblem; its result is returned unchanged.
    const int result = read(m_database, m_importPath.GetString(), m_importKind, progress, rows, &m_importProblem);
    m_importedCount = static_cast<int>(rows.size());
    // GRIDROW_FROM_FILE lets KindOf recognize rows still as the file gave them.
    for (GridRow& row : rows) row.flags |= GRIDROW_FROM_FILE;
    m_rows->AddRows(std::move(rows));
    // A file that gave no pair leaves nothing to save.
    if (m_importedCount > 0) m_rows->SetModified(true);
    return result;
}

bool CListEditModel::WordIsLeft() const {
    // A create always puts the word on the left. An import puts it on the left only when the boxes
    // match the list straight. An edit puts it on the right only when the boxes stand opposite to
    // the list.
    const bool straight = m_wordsLanguage == m_list.fromLanguage && m_meaningsLanguage == m_list.toLanguage;
    const bool opposite = m_wordsLanguage == m_list.toLanguage && m_meaningsLanguage == m_list.fromLanguage;
    return m_mode == LIST_EDIT_CREATE || straight || !(m_mode == LIST_EDIT_IMPORT || opposite);
}

void CListEditModel::BuildRecords(const wchar_t* left, ULONGLONG leftId, const wchar_t* right, ULONGLONG rightId,
                                  int typeId, RowRecords& records) const {
    const bool straight = m_wordsLanguage == m_list.fromLanguage && m_meaningsLanguage == m_list.toLanguage;
    const bool wordIsLeft = WordIsLeft();
    records.word.id = static_cast<int64_t>(wordIsLeft ? leftId : rightId);
    records.word.text = wordIsLeft ? left : right;
    records.meaning.id = static_cast<int64_t>(wordIsLeft ? rightId : leftId);
    records.meaning.text = wordIsLeft ? right : left;
    records.meaning.wordId = records.word.id;
    records.meaning.type = typeId;
    // A create or a straight pair takes the list's languages; otherwise the languages come from
    // the boxes, following which cell holds the word.
    if (m_mode == LIST_EDIT_CREATE || straight) {
        records.word.language = m_list.fromLanguage;
        records.meaning.language = m_list.toLanguage;
    } else if (wordIsLeft) {
        records.word.language = m_wordsLanguage;
        records.meaning.language = m_meaningsLanguage;
    } else {
        records.word.language = m_meaningsLanguage;
        records.meaning.language = m_wordsLanguage;
    }
}

// Both dates are today; the word, meaning and count are left to the caller.
WordLinkRecord CListEditModel::MakeLink(LONGLONG linkId, const CBasicString& today) const {
    WordLinkRecord link;
    link.linkId = linkId;
    link.listId = m_list.id;
    link.enteredDate = today;
    link.statusDate = today;
    return link;
}

// index is absolute. Returns true also when the row cannot be copied or nothing in it changed.
bool CListEditModel::SaveStoredRow(int index, const CBasicString& today) {
    GridRow row;
    if (!m_rows->CopyRow(index, row)) return true;
    RowRecords records;
    const bool wordIsLeft = WordIsLeft();
    BuildRecords(row.word.m_text.GetString(), row.word.m_value, row.meaning.m_text.GetString(), row.meaning.m_value,
                 row.typeId, records);
    CGridListCtrl_Data& wordCell = wordIsLeft ? row.word : row.meaning;
    CGridListCtrl_Data& meaningCell = wordIsLeft ? row.meaning : row.word;
    const bool wordChanged = Differs(wordCell);
    const bool meaningChanged = Differs(meaningCell);
    if (!wordChanged && !meaningChanged && !row.statusChanged) return true;

    // What the row takes is undone when the save keeps nothing.
    RowUndo undo{index, std::make_unique<GridRow>(row), row.statusChanged};
    auto storeLink = [&]() {
        WordLinkRecord link = MakeLink(row.linkId, today);
        link.statusCount = row.statusCount;
        link.wordId = records.word.id;
        link.meaningId = records.meaning.id;
        return Store([&] { return m_database->SaveWordLink(link, 0); });
    };
    bool ok = true;
    if (wordChanged) {
        int textHits = 0, idUses = 0;
        LookupWordUse(m_database, records.word, textHits, idUses);
        // A nonzero textHits means the new text is already a stored word; an idUses other than 1
        // means the old word serves other entries too. Either way the row gets a new word id and
        // the old word stays.
        if (textHits != 0 || idUses != 1) {
            // The word is used elsewhere, or the new text is a word already:
            // the entry moves to a word of its own.
            int64_t next = 0;
            // The reserved id is taken as it comes; the result of AddWord decides.
            Store([&] { return m_database->GetNextId(NEXT_ID_WORD, next); });
            records.word.id = next;
            if (Store([&] { return m_database->AddWord(records.word); }) != 0) {
                ReportAssertion(0, kSourceFile, 2210);
                ok = false;
            } else {
                records.meaning.wordId = records.word.id;
                // The meaning and the link must point at the new word; only when both are stored
                // does the cell take the new id.
                if (Store([&] { return m_database->UpdateMeaning(records.meaning); }) != 0 || storeLink() != 0) {
                    ok = false;
                } else {
                    wordCell.m_value = static_cast<ULONGLONG>(records.word.id);
                    wordCell.m_secondText = wordCell.m_text;
                }
            }
        } else if (Store([&] { return m_database->UpdateWord(records.word); }) != 0) {
            ok = false;
        } else {
            wordCell.m_secondText = wordCell.m_text;
        }
    }
    // Skipped once an earlier step failed.
    if (ok && meaningChanged) {
        if (Store([&] { return m_database->UpdateMeaning(records.meaning); }) != 0) ok = false;
        else meaningCell.m_secondText = meaningCell.m_text;
    }
    if (ok && row.statusChanged) {
        if (storeLink() != 0) {
            ReportAssertion(0, kSourceFile, 2260);
            ok = false;
        } else {
            row.statusChanged = 0;
        }
    }
    // The row takes what was stored even after a failure, so cells already saved do not count as
    // edits again; the undo record is kept either way.
    m_rows->ChangeRow(index, [&row](GridRow& target) { target = row; });
    m_undo.push_back(std::move(undo));
    return ok;
}

// Stores a new row's word and meaning with the reserved ids, then adds the pair to the list unless
// it is there already.
bool CListEditModel::SaveNewRow(int index, RowRecords& records, int statusChanged, int64_t& nextWord,
                                int64_t& nextMeaning, const CBasicString& today) {
    records.word.id = nextWord > 0 ? nextWord : 0;
    records.meaning.id = nextMeaning > 0 ? nextMeaning : 0;
    // AddMeaning may replace the ids with those of texts that are already stored.
    if (Store([&] { return m_database->AddMeaning(records.word, records.meaning, 0); }) != 0) return false;
    // A reserved id that came back is used up; a word or meaning that was
    // stored already leaves it for the next row.
    if (nextWord > 0 && records.word.id == nextWord) ++nextWord;
    const bool newMeaning = nextMeaning > 0 && records.meaning.id == nextMeaning;
    if (newMeaning) ++nextMeaning;
    const bool wordIsLeft = WordIsLeft();
    const auto leftId = static_cast<ULONGLONG>(wordIsLeft ? records.word.id : records.meaning.id);
    const auto rightId = static_cast<ULONGLONG>(wordIsLeft ? records.meaning.id : records.word.id);
    // A null before marks a new row: RestoreState clears its ids and link and restores its
    // status-changed flag.
    m_undo.push_back(RowUndo{index, nullptr, statusChanged});

    WordLinkRecord link = MakeLink(0, today);
    link.wordId = records.word.id;
    link.meaningId = records.meaning.id;
    // A meaning stored just now is in no list yet: nothing to look up.
    const int found =
        newMeaning ? DATABASE_NO_ROW : Store([&] { return m_database->UpdateListEntry(link, kListEntryLookUp); });
    bool ok = found == 0;
    if (found == DATABASE_NO_ROW) {
        ok = Store([&] { return m_database->AddListEntry(link, 0); }) == 0;
        // Only new entries count toward the list's word count.
        if (ok) ++m_added;
    }
    if (ok) {
        // The row becomes stored with its ids and the entry's link.
        m_rows->SetStored(index, leftId, rightId, link.linkId);
    } else {
        // The texts are stored: the row holds their ids, its entry is still
        // to be made.
        m_rows->ChangeRow(index, [&](GridRow& target) {
            // Equal texts keep the next save from storing these texts again.
            target.word.m_value = leftId;
            target.meaning.m_value = rightId;
            target.word.m_secondText = target.word.m_text;
            target.meaning.m_secondText = target.meaning.m_text;
        });
    }
    return ok;
}

// Deletes the entries of removed rows in a transaction of their own, before the save's
// transaction. A failed begin leaves them all kept.
void CListEditModel::RemoveKeptEntries() {
    if (m_removedLinks.empty()) return;
    if (Store([&] { return m_database->Transaction(TRANSACTION_BEGIN); }) != 0) return;
    for (int64_t link : m_removedLinks) {
        // A storage failure stops the loop; other failed removals are only reported.
        if (m_storageFailure != DATABASE_OK) break;
        const int result = Store([&] { return m_database->SetWordStatus(0, link, WORD_STATUS_REMOVE); });
        ReportAssertion(result == 0, kSourceFile, 2120);
    }
    // The entries stay kept for the next save until a commit stored them.
    if (Store([&] { return m_database->Transaction(TRANSACTION_COMMIT); }) == 0 && m_storageFailure == DATABASE_OK)
        m_removedLinks.clear();
}

// Captures what Save changes outside the rows; the rows themselves go back through m_undo.
CListEditModel::SavedState CListEditModel::TakeState() const {
    return SavedState{m_list, m_mode, m_removedLinks, m_added, m_removed, m_nameChanged, IsModified()};
}

void CListEditModel::RestoreState(SavedState&& state) {
    m_list = state.list;
    m_mode = state.mode;
    m_removedLinks = std::move(state.removedLinks);
    m_added = state.added;
    m_removed = state.removed;
    m_nameChanged = state.nameChanged;
    m_rows->SetModified(state.modified);
    // The rows give back what the save gave them, the last first.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
        // Applied last to first, so a row with more than one record ends up in its earliest state.
        m_rows->ChangeRow(it->index, [&it](GridRow& row) {
            if (it->before) {
                row = *it->before;
                return;
            }
            row.word.m_value = 0;
            row.meaning.m_value = 0;
            row.linkId = 0;
            row.statusChanged = it->statusChanged;
        });
    }
    DropUndo();
}

void CListEditModel::DropUndo() {
    // A record for each row saved: megabytes after a long list, given back
    // rather than kept by the window the tutor page keeps for the next list.
    std::vector<RowUndo>().swap(m_undo);
}

// The error icon and the storage failure's text replace the end message.
void CListEditModel::SetStorageFailureText(WorkerResult& end) {
    end.flags = MB_ICONERROR;
    end.text = StorageFailureText();
}

// Returns the first list whose name matches other than in case, or null when none does.
const VocabularyListRecord* CListEditModel::FindListByName(const CBasicString& name) const {
    for (const VocabularyListRecord& list : m_listNames)
        if (list.name.CompareNoCase(name.GetString()) == 0) return &list;
    return nullptr;
}

bool CListEditModel::IsOfThePair(const VocabularyListRecord& list) const {
    // Either direction counts: a French-German list also belongs to the pair German-French.
    return (list.fromLanguage == m_wordsLanguage && list.toLanguage == m_meaningsLanguage) ||
           (list.fromLanguage == m_meaningsLanguage && list.toLanguage == m_wordsLanguage);
}

// Checks every list, not only the editable ones. Example: with "Verbs" and "Verbs (2)" taken,
// "Verbs" gives "Verbs (3)"; each try is built from the original name, so numbers never stack.
CBasicString CListEditModel::FreeListName(const CBasicString& name) const {
    std::vector<CBasicString> taken;
    CAbstractRecordSet* set = m_database->QueryVocabularyLists(LIST_QUERY_ALL, L"");
    while (set && !set->IsEOF()) {
        CBasicString listName;
        set->GetText(1, listName);
        taken.push_back(listName);
        set->MoveNext();
    }
    m_database->ReleaseRecordSet(set);
    auto isTaken = [&](const CBasicString& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&](const CBasicString& listName) {
            return listName.CompareNoCase(candidate.GetString()) == 0;
        });
    };
    CBasicString candidate = name;
    for (int number = 2; isTaken(candidate); ++number) candidate.Format(L"%s (%d)", name.GetString(), number);
    return candidate;
}

void CListEditModel::SetEndText(WorkerResult& end, bool merged, bool ok, bool cancelled) const {
    const wchar_t* name = m_list.name.GetString();
    const wchar_t* path = m_importPath.GetString();
    // Net added entries, never below 0: 2 added and 5 removed give 0.
    const int net = std::max(0, m_added - m_removed);
    // A cancel gives the mode's partial message, whatever else happened.
    if (cancelled) {
        end.flags = MB_ICONINFORMATION;
        end.text = m_mode == LIST_EDIT_IMPORT ? Formatted(31265, path)
                   : m_mode == LIST_EDIT_EDIT ? Formatted(31266, name)
                                              : Formatted(31264, name);
        return;
    }
    end.flags = ok ? MB_ICONINFORMATION : MB_ICONERROR;
    // Edits use the update messages; a merge into an existing list reports the net count;
    // otherwise the create or import messages apply.
    if (m_mode == LIST_EDIT_EDIT) end.text = Formatted(ok ? 31107 : 31110, name);
    else if (merged) end.text = Formatted(ok ? 31350 : 31351, net, name);
    else if (ok) end.text = m_mode == LIST_EDIT_CREATE ? Formatted(31132, name) : Formatted(31031, path);
    else end.text = Formatted(31030, m_mode == LIST_EDIT_IMPORT ? path : name);
}

CListEditModel::RowKind CListEditModel::KindOf(const CCompactRow& row, const CBasicString (&placeholders)[2]) const {
    // A stored row counts only when a text changed other than in case, or its mark changed.
    if (row.WordId() > 0 || row.MeaningId() > 0)
        return Differs(row, 0) || Differs(row, 1) || row.StatusChanged() ? kStoredRow : kUnchanged;
    // Still as the file gave it: the file keeps it.
    if (m_rowsFromFileOut && (row.Flags() & GRIDROW_FROM_FILE)) return kUnchanged;
    // Example: a word typed with the meaning still a placeholder is one side missing, so it is
    // left out; both sides placeholder or blank is two missing, so there is nothing to store.
    int missing = 0;
    for (int column = 0; column < 2; ++column)
        if (IsBlank(row.Text(column)) || placeholders[column].Compare(row.Text(column)) == 0) ++missing;
    // A row with nothing typed is nothing to store; one with a side missing
    // is left out.
    if (missing > 0) return missing == 1 ? kLeftOut : kUnchanged;
    return kNewRow;
}

bool CListEditModel::HasTypedChanges() const {
    // Without any change there is nothing typed.
    if (!HasChanges()) return false;
    // A new name counts only outside import mode and when not blank; kept removals always count.
    if ((m_nameChanged && m_mode != LIST_EDIT_IMPORT && !IsBlank(m_name.GetString())) || !m_removedLinks.empty())
        return true;
    const CBasicString placeholders[2] = {PlaceholderText(0), PlaceholderText(1)};
    const int first = FirstRow();
    // Stops at the first row that would be stored.
    for (int index = first; index < first + GetRowCount(); ++index) {
        RowKind kind = kUnchanged;
        m_rows->ReadRow(index, [&](const CCompactRow& row) { kind = KindOf(row, placeholders); });
        if (kind == kStoredRow || kind == kNewRow) return true;
    }
    return false;
}

int CListEditModel::Save(const ListFileProgress& progress, const CBasicString& today, WorkerResult& end) {
    // Starts from a default end message and no row change, so an early return leaves both clear.
    end = WorkerResult{};
    m_rowChange = LIST_ROW_NONE;
    m_storageFailure = DATABASE_OK;
    if (!m_database) return 0;
    // What the editor holds before the save comes back when the file took
    // nothing of it, so that the rows can be saved again.
    SavedState before = TakeState();
    // Undo records from an earlier save are dropped; only this save's records are rolled back.
    m_undo.clear();
    m_leftOut = 0;
    // Used for every failure where the file took nothing: it puts the editor back as it was, keeps
    // the rows modified, sets the storage failure text and returns 0.
    auto notStored = [&]() {
        RestoreState(std::move(before));
        m_rows->SetModified(true);
        SetStorageFailureText(end);
        return 0;
    };
    // Kept removals go first, in their own transaction; a storage failure there ends the save
    // before any row is written.
    RemoveKeptEntries();
    if (m_storageFailure != DATABASE_OK) return notStored();

    // An edit saves into its own list; a create or an import looks for a list of the same name.
    bool merged = m_mode == LIST_EDIT_EDIT;
    // The name of another pair's list that an import gave way to.
    CBasicString givenWayTo;
    if (!merged) {
        if (const VocabularyListRecord* same = FindListByName(m_name)) {
            // Only a list of the same pair takes the rows; an import makes
            // a list of its own pair beside one of another.
            if (IsOfThePair(*same)) {
                m_list.Copy(*same);
                merged = true;
            } else if (m_mode == LIST_EDIT_IMPORT) {
                givenWayTo = m_name;
                m_name = FreeListName(m_name);
            } else {
                // A create that names another pair's list stops with the no-list message and
                // stores nothing.
                end.flags = MB_ICONINFORMATION;
                end.text = QuenzelString(31136);
                return 0;
            }
        }
    }
    m_list.name = m_name;
    if (Store([&] { return m_database->Transaction(TRANSACTION_BEGIN); }) != 0) return notStored();
    if (!merged) {
        m_list.id = 0;
        m_list.fromLanguage = m_wordsLanguage;
        m_list.toLanguage = m_meaningsLanguage;
        m_list.wordCount = 0;
        m_list.editable = 1;
        int64_t id = 0;
        try {
            id = m_database->CreateVocabularyList(m_list);
        } catch (DATABASE_RESULT code) {
            id = 0;
            // A throw always records a failure: a thrown code of OK is taken as DATABASE_FAILED.
            m_storageFailure = code == DATABASE_OK ? DATABASE_FAILED : code;
        }
        if (id <= 0) {
            ReportAssertion(0, kSourceFile, 2180);
            // The commit closes the transaction that was begun, even though nothing was stored in
            // it.
            Store([&] { return m_database->Transaction(TRANSACTION_COMMIT); });
            if (m_storageFailure != DATABASE_OK) return notStored();
            SetEndText(end, false, false, false);
            return 0;
        }
        m_list.id = id;
    }

    int64_t nextWord = 0, nextMeaning = 0;
    // Reserves ids for new words and meanings; SaveNewRow moves them on as it uses them, and where
    // one is 0 it passes id 0.
    CallDataBase([&] { return m_database->GetNextId(NEXT_ID_WORD, nextWord); });
    CallDataBase([&] { return m_database->GetNextId(NEXT_ID_MEANING, nextMeaning); });
    ReportAssertion(nextWord != 0 && nextMeaning != 0, kSourceFile, 2195);

    bool ok = true, cancelled = false;
    const int first = FirstRow();
    const int count = GetRowCount();
    const CBasicString placeholders[2] = {PlaceholderText(0), PlaceholderText(1)};
    int handled = 0;
    progress.Report(0, count);
    for (int index = first; index < first + count; ++index) {
        // The file takes no more: the rows after would fail the same way.
        if (m_storageFailure != DATABASE_OK) break;
        // A cancel keeps the rows saved so far; they are committed below.
        if (!progress.IsRunning()) {
            cancelled = true;
            break;
        }
        // A row is read in place: a new row's texts go straight into its
        // records, and only a stored row that changed is copied whole.
        RowKind kind = kUnchanged;
        bool marked = false;
        int statusChanged = 0;
        RowRecords records;
        // Only a new row's records are built inside the read; a changed stored row is copied later
        // by SaveStoredRow.
        m_rows->ReadRow(index, [&](const CCompactRow& row) {
            marked = (row.Flags() & GRIDROW_NOT_STORED) != 0;
            kind = KindOf(row, placeholders);
            if (kind != kNewRow) return;
            statusChanged = row.StatusChanged();
            BuildRecords(row.Text(0), 0, row.Text(1), 0, row.TypeId(), records);
        });
        if (kind == kLeftOut) {
            // Kept and marked: a word without its meaning, or the reverse.
            ++m_leftOut;
            // The mark is set once and cleared again when the row is complete, so the list shows
            // only the rows this save left out.
            if (!marked) m_rows->SetRowFlags(index, GRIDROW_NOT_STORED, 0);
        } else if (marked) {
            m_rows->SetRowFlags(index, 0, GRIDROW_NOT_STORED);
        }
        if (kind == kStoredRow && !SaveStoredRow(index, today)) ok = false;
        if (kind == kNewRow && !SaveNewRow(index, records, statusChanged, nextWord, nextMeaning, today)) ok = false;
        if (++handled % kReportEvery == 0) progress.Report(handled, count);
    }
    progress.Report(handled, count);

    // Example: 40 words, 3 added and 5 removed give 38; never below 0.
    m_list.wordCount = std::max(0, m_list.wordCount + m_added - m_removed);
    // Skipped after a storage failure; the rows stored before the failure are still committed.
    if (m_storageFailure == DATABASE_OK && Store([&] { return m_database->UpdateVocabularyList(m_list); }) != 0) {
        ReportAssertion(0, kSourceFile, 2290);
        ok = false;
    }
    // A commit that fails stores nothing of the save.
    if (CallDataBase([&] { return m_database->Transaction(TRANSACTION_COMMIT); }) != 0) {
        // If only the commit fails, the save still counts as a storage failure.
        if (m_storageFailure == DATABASE_OK) m_storageFailure = DATABASE_STORAGE_FAILED;
        return notStored();
    }

    SetEndText(end, merged, ok, cancelled);
    // Added only when an import gave way to another pair's list name.
    if (!givenWayTo.IsEmpty()) {
        // The message names the list the words went into.
        CBasicString made;
        made.Format(QuenzelString(kMadeUnderNewNameText).GetString(), m_list.name.GetString(), givenWayTo.GetString());
        end.text += L"\n\n";
        end.text += made;
    }
    // Tells the caller whether a list was updated or added.
    m_rowChange = merged ? LIST_ROW_UPDATE : LIST_ROW_ADD;
    // The created list now exists, so the next save merges into it.
    if (m_mode == LIST_EDIT_CREATE) m_mode = LIST_EDIT_EDIT;
    // The counters start again, since they are now part of the list's word count.
    m_added = m_removed = 0;
    m_nameChanged = false;
    DropUndo();
    if (m_storageFailure != DATABASE_OK) {
        // The rows before the failure are stored (they hold their ids now);
        // the others are still to be saved.
        SetStorageFailureText(end);
        m_rows->SetModified(true);
        return 0;
    }
    // Rows left out stay to be completed and saved.
    m_rows->SetModified(m_leftOut > 0);
    // No left-out note after a cancel; otherwise a success message becomes a warning.
    if (m_leftOut > 0 && !cancelled) {
        end.text += L"\n\n";
        end.text += Formatted(kLeftOutText, m_leftOut);
        if (end.flags == MB_ICONINFORMATION) end.flags = MB_ICONWARNING;
    }
    // Returns 1 only when every row was stored, nothing was cancelled and no row was left out.
    return ok && !cancelled && m_leftOut == 0 ? 1 : 0;
}
