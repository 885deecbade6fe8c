#pragma once
// CListEditModel: what the list editor edits and stores, apart from its
// window. It holds the edited list, the rows (word and meaning cells with
// their stored ids and loaded texts), the rows removed since the last save,
// and the three jobs that the editor runs on its worker: load a stored
// list, read a list file, and save everything in one transaction.
//
// Modes: import (0) reads a file into a new or an existing list, edit (1)
// changes a stored list, create (2) makes a new list; a save in create
// mode turns the model into edit mode.
//
// The rows: the model works on the word list's rows (CMultilineListRows)
// below their heading row, the same rows the list box shows, so that a list
// of hundreds of thousands of rows is kept once. Without rows handed in, the
// model keeps rows of its own.
//
// Saving: a name that another list has (case ignored) merges the rows into
// that list, when that list is of the same language pair; an import never
// goes into a list of another pair: it makes a list of its own pair under
// the first free name "<name> (2)", "<name> (3)", ..., which its end text
// names (a create is told 31136 instead); a row whose texts
// differ from the loaded ones only in case is not stored; a row with one
// side empty or still showing the placeholder text of Add is not stored: it
// stays, marked GRIDROW_NOT_STORED, the end text counts such rows and the
// model stays modified (a row with neither side typed is simply not
// stored); the outcome is a failure when any row or the list
// update failed; a create that fails ends its transaction. When the data
// file cannot be written (full disk, another program holding it, a failed
// commit), the save stops, keeps every row that was not stored as it was
// and stays modified.
//
// The program's end (a log-out, `kill`) stores only what the user typed or
// edited: an import marks its rows GRIDROW_FROM_FILE (an edit of a row
// takes the mark away), and a save that leaves such rows out does not
// store those that are not stored yet; the file still holds them.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DataBase/DataBaseRecords.h"
#include "DataBase/DataBaseResult.h"
#include "Pendrel/App/WorkerResult.h"
#include "Quenzel/Model/MultilineListRows.h"
#include "Quenzel/Model/ShellRecords.h"
#include "Quenzel/Model/StorageCall.h"
#include "Quenzel/Tutor/Model/ListFileFormat.h"
#include "Quenzel/Tutor/Model/ListFileProgress.h"
#include "utility/BasicString.h"

class CAbstractDataBase;

// Reads a list file into new rows of the editor (appended to rows); the
// program's is ImportVocabularyList (VocabularyListFile.h), which says what
// it gives.
using ListFileImporter =
    std::function<int(CAbstractDataBase* database, const wchar_t* path, int kind, const ListFileProgress& progress,
                      std::vector<GridRow>& rows, ListFileProblem* problem)>;

enum { LIST_EDIT_IMPORT = 0, LIST_EDIT_EDIT = 1, LIST_EDIT_CREATE = 2 };

// What the tutor page's list control must learn after a save.
enum { LIST_ROW_NONE = 0, LIST_ROW_ADD = 1, LIST_ROW_UPDATE = 2 };

class CListEditModel {
public:
    explicit CListEditModel(CAbstractDataBase* database = nullptr);
    // The model works on rows (not owned), below their heading row.
    CListEditModel(CAbstractDataBase* database, CMultilineListRows& rows);

    void SetDataBase(CAbstractDataBase* database) { m_database = database; }
    // Starts a new editing: the mode, the list (its id, name and languages;
    // a new list has id 0), no rows (the heading row stays) and nothing
    // removed.
    void Reset(int mode, const VocabularyListRecord& list);
    void SetImportFile(const CBasicString& path, int kind) {
        m_importPath = path;
        m_importKind = kind;
    }

    int GetMode() const { return m_mode; }
    const VocabularyListRecord& GetList() const { return m_list; }
    const CBasicString& GetImportPath() const { return m_importPath; }

    // The rows, as the list box shows them; the model's row i is the list's
    // row i + 1 below a heading row.
    CMultilineListRows& GetRows() { return *m_rows; }
    int GetRowCount() const;
    // A whole copy of row i; false when there is none.
    bool CopyRow(int index, GridRow& row) const;
    // Changes row i whole (CMultilineListRows::ChangeRow).
    template <class Change>
    bool ChangeRow(int index, Change change) {
        return m_rows->ChangeRow(index + FirstRow(), change);
    }

    // The language ids of the editor's two language boxes.
    void SetLanguages(int words, int meanings) {
        m_wordsLanguage = words;
        m_meaningsLanguage = meanings;
    }
    int GetWordsLanguage() const { return m_wordsLanguage; }
    int GetMeaningsLanguage() const { return m_meaningsLanguage; }

    // The lists of the name box (import and create): all editable lists.
    void LoadListNames();
    const std::vector<VocabularyListRecord>& GetListNames() const { return m_listNames; }
    // A list of the name box was chosen: it becomes the edited list, with
    // its languages (true). An import keeps its own pair: a list of another
    // pair gives only its name (false).
    bool ChooseList(size_t index);

    // The name box's text: true when it differs (case ignored) from the
    // list's name.
    bool SetName(const CBasicString& name);
    const CBasicString& GetName() const { return m_name; }
    bool IsNameChanged() const { return m_nameChanged; }
    // The rows changed since they were loaded or saved.
    bool IsModified() const { return m_rows->IsModified(); }
    void SetModified(bool modified) { m_rows->SetModified(modified); }
    // Something to save: the name or the rows changed.
    bool HasChanges() const { return m_nameChanged || IsModified(); }
    // From now on (until Reset) saves leave out the rows read from a list
    // file that are not stored yet and were not edited.
    void LeaveRowsFromFileOut() { m_rowsFromFileOut = true; }
    // Something the user typed or edited that a save would store: a new
    // name that is not blank (not an import's: its list is new), a stored
    // row removed, a row with both sides typed, or a stored row changed;
    // with LeaveRowsFromFileOut, rows read from a list file do not count.
    bool HasTypedChanges() const;

    // Add: a row with the placeholder texts; its index.
    int AddRow();
    // Remove: the rows (indices as GetRowCount counts), a stored row's
    // entry kept to be removed at the next save.
    void RemoveRows(const std::vector<int>& indices);
    static bool IsPlaceholder(const GridRow& row);
    // The placeholder text Add gives the word (column 0) or the meaning.
    static CBasicString PlaceholderText(int column);

    // The jobs; each runs on the editor's worker and fills the end record.
    // Load and import give 1 when they read everything; import reads the
    // import file with read.
    int Load(const ListFileProgress& progress);
    int Import(const ListFileProgress& progress, const ListFileImporter& read);
    // The rows the last import read (0: the file held no pair).
    int GetImportedCount() const { return m_importedCount; }
    // After a failed import: why the file was refused and at which line.
    const ListFileProblem& GetImportProblem() const { return m_importProblem; }
    // today: "YYYY-MM-DD" for the entries' dates. 1 when everything stored.
    int Save(const ListFileProgress& progress, const CBasicString& today, WorkerResult& end);

    // After a save: LIST_ROW_ADD or LIST_ROW_UPDATE with the stored list.
    int GetListRowChange() const { return m_rowChange; }
    int GetAddedCount() const { return m_added; }
    // The last save met a storage failure (the message says so): the rows
    // not stored are kept, and the editor stays open to save them again.
    bool IsSaveNotStored() const { return m_storageFailure != 0; }
    int GetRemovedCount() const { return m_removed; }
    // The rows the last save left out for a missing word or meaning.
    int GetLeftOutCount() const { return m_leftOut; }

private:
    struct RowRecords {
        WordKeyRecord word;
        MeaningRecord meaning;
    };
    // What a save did to a row, to be undone when nothing of it was kept.
    struct RowUndo {
        int index;
        std::unique_ptr<GridRow> before; // a stored row's whole state; null for a new row
        int statusChanged;
    };
    enum RowKind { kUnchanged, kStoredRow, kNewRow, kLeftOut };
    // What a save does with the row; placeholders are the texts of Add.
    RowKind KindOf(const CCompactRow& row, const CBasicString (&placeholders)[2]) const;
    int FirstRow() const;
    bool WordIsLeft() const;
    void BuildRecords(const wchar_t* left, ULONGLONG leftId, const wchar_t* right, ULONGLONG rightId, int typeId,
                      RowRecords& records) const;
    bool SaveStoredRow(int index, const CBasicString& today);
    bool SaveNewRow(int index, RowRecords& records, int statusChanged, int64_t& nextWord, int64_t& nextMeaning,
                    const CBasicString& today);
    WordLinkRecord MakeLink(LONGLONG linkId, const CBasicString& today) const;
    void RemoveKeptEntries();
    // A write whose storage failure is remembered for the save.
    template <class Write>
    int Store(Write&& write) {
        const int result = CallDataBase(std::forward<Write>(write));
        if (IsStorageFailure(result) && m_storageFailure == DATABASE_OK) m_storageFailure = result;
        return result;
    }
    struct SavedState {
        VocabularyListRecord list;
        int mode;
        std::vector<int64_t> removedLinks;
        int added;
        int removed;
        bool nameChanged;
        bool modified;
    };
    SavedState TakeState() const;
    // Puts back the state and the rows as they were before the save.
    void RestoreState(SavedState&& state);
    // Forgets the running save's undo records and their room.
    void DropUndo();
    static void SetStorageFailureText(WorkerResult& end);
    const VocabularyListRecord* FindListByName(const CBasicString& name) const;
    bool IsOfThePair(const VocabularyListRecord& list) const;
    // The name, else the first of "<name> (2)", "<name> (3)", ... that no
    // list of the database has.
    CBasicString FreeListName(const CBasicString& name) const;
    void SetEndText(WorkerResult& end, bool merged, bool ok, bool cancelled) const;

    CAbstractDataBase* m_database;
    std::unique_ptr<CMultilineListRows> m_ownRows;
    CMultilineListRows* m_rows;
    int m_mode = LIST_EDIT_CREATE;
    VocabularyListRecord m_list;
    CBasicString m_name;
    CBasicString m_importPath;
    int m_importKind = LIST_FILE_TAB;
    ListFileProblem m_importProblem;
    int m_wordsLanguage = 0;
    int m_meaningsLanguage = 0;
    std::vector<VocabularyListRecord> m_listNames;
    std::vector<int64_t> m_removedLinks;
    std::vector<RowUndo> m_undo; // of the running save
    int m_added = 0;
    int m_removed = 0;
    int m_leftOut = 0;
    bool m_nameChanged = false;
    bool m_rowsFromFileOut = false;
    int m_rowChange = LIST_ROW_NONE;
    int m_storageFailure = 0;  // the first storage failure of the running save
    int m_importedCount = 0;
};
