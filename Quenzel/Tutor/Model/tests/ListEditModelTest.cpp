// The list editor's model without its window, over the database component
// loaded as the program loads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Quenzel/Tutor/Model/ListEditModel.h"
#include "Quenzel/Tutor/Model/tests/StoredLists.h"
#include "compat/WinUser.h"
#include "testing/DataBaseComponent.h"
#include "testing/TempFolder.h"

using namespace tutortest;

namespace {

// The day handed to every Save here, fixed so that what the tests store does not follow the clock.
const CBasicString kToday = L"2026-12-10";

// Each test gets a fresh temporary folder, a database component loaded over a file in it, and the
// two languages every new list uses.
class ListEditModelTest : public ::testing::Test {
protected:
    // The ASSERT ends the test with the component's error when the library did not load; db, from
    // and to are valid only after it.
    void SetUp() override {
        ASSERT_NE(m_component.Get(), nullptr) << m_component.Error();
        db = m_component.Get();
        std::tie(from, to) = TwoLanguages(db);
    }

    // A record with just the word and meaning languages set: the start of every created or
    // imported list, and the fallback of Stored.
    VocabularyListRecord NewList() const {
        VocabularyListRecord list;
        list.fromLanguage = from;
        list.toLanguage = to;
        return list;
    }

    // Rebuilds the record of a stored list from what Lists reports for that id, as edit mode's
    // Reset takes it; an id no list has gives a plain NewList.
    VocabularyListRecord Stored(int64_t id) const {
        for (const StoredList& list : Lists(db))
            if (list.id == id) {
                VocabularyListRecord record = NewList();
                record.id = id;
                record.name = list.name.c_str();
                record.wordCount = list.wordCount;
                return record;
            }
        return NewList();
    }

    // AddRow gives the index of the new row and ChangeRow types into it; the ASSERT in this void
    // helper leaves only the helper, so the calling test goes on after a failure.
    static void AddTyped(CListEditModel& model, const wchar_t* word, const wchar_t* meaning) {
        ASSERT_TRUE(model.ChangeRow(model.AddRow(), [&](GridRow& row) {
            row.word.m_text = word;
            row.meaning.m_text = meaning;
        }));
    }
    // A failed CopyRow is reported and a default GridRow comes back.
    static GridRow RowOf(const CListEditModel& model, int index) {
        GridRow row;
        EXPECT_TRUE(model.CopyRow(index, row));
        return row;
    }

    // Opens a stored list for editing and loads its rows.
    CListEditModel Editing(int64_t id) {
        // Load returns 1 when it has read the list's rows.
        CListEditModel model(db);
        model.Reset(LIST_EDIT_EDIT, Stored(id));
        EXPECT_EQ(model.Load({}), 1);
        return model;
    }

    // Declared before m_component, so the folder exists when the component opens its file in it,
    // and outlives the component on teardown.
    kvxtest::TempFolder m_folder;
    kvxtest::DataBaseComponent m_component{KVX_DATABASE_LIBRARY, m_folder.WSub("Quenzel.pkv")};
    // Set by SetUp; from and to are the word and meaning languages of every list the tests make.
    CAbstractDataBase* db = nullptr;
    int from = 0, to = 0;
};

} // namespace

// Rows with a word and no meaning, or the reverse (blank, or still the
// placeholder text of Add), are not stored: the end text counts them, they
// stay marked in the list, and the list stays modified until they are
// completed and saved. A row with nothing typed is no row to store.
TEST_F(ListEditModelTest, CreateStoresTheTypedRowsAndKeepsTheIncompleteOnesMarked) {
    // Create mode with no name yet; the first save stores the list and turns the model to edit
    // mode.
    CListEditModel model(db);
    model.Reset(LIST_EDIT_CREATE, NewList());
    model.LoadListNames();
    AddTyped(model, L"house", L"Haus");
    model.AddRow();                       // still the placeholder texts: nothing typed
    AddTyped(model, L"   ", L"leer");     // a blank word
    AddTyped(model, L"tree", L"Baum");
    // The meaning keeps the placeholder text Add put in column 1, which counts as no meaning.
    AddTyped(model, L"cat", CListEditModel::PlaceholderText(1).GetString()); // a word without its meaning
    // The blanks around the name are trimmed: the list is stored as Animals.
    model.SetName(L"  Animals ");
    WorkerResult end;
    // Two rows are stored, yet the result is 0 with a warning, because rows were left out.
    EXPECT_EQ(model.Save({}, kToday, end), 0);
    // The saved message for the trimmed name, a blank line, then the left-out message with its
    // count 2.
    EXPECT_EQ(end.text.GetString(), Text(31132, L"Animals") + L"\n\n" + Text(31994, 2));
    EXPECT_EQ(end.flags, static_cast<UINT>(MB_ICONWARNING));
    // Rows 2 and 4 count; row 1, never typed into, is neither stored nor counted.
    EXPECT_EQ(model.GetLeftOutCount(), 2);
    // The list was new, so the list box gets a row added rather than updated.
    EXPECT_EQ(model.GetListRowChange(), LIST_ROW_ADD);
    EXPECT_EQ(model.GetMode(), LIST_EDIT_EDIT);
    const VocabularyListRecord& list = model.GetList();
    // list refers to the model's record, so its id stays in use for the second save below.
    EXPECT_GT(list.id, 0);
    EXPECT_STREQ(list.name.GetString(), L"Animals");
    // Stored pairs keep the row order.
    EXPECT_EQ(ListPairs(db, list.id), (Pairs{{L"house", L"Haus"}, {L"tree", L"Baum"}}));
    auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].wordCount, 2);
    EXPECT_GT(RowOf(model, 0).linkId, 0);
    // All five rows stay in the model, stored or not.
    ASSERT_EQ(model.GetRowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ((RowOf(model, row).flags & GRIDROW_NOT_STORED) != 0, row == 2 || row == 4) << row;
    // The left-out rows keep the list modified.
    EXPECT_TRUE(model.HasChanges());

    // Completed, they are stored by the next save and lose their marks.
    model.ChangeRow(2, [](GridRow& row) { row.word.m_text = L"empty"; });
    // Both rows are completed before row 1 goes, since removing it first would move them to 1 and
    // 3.
    model.ChangeRow(4, [](GridRow& row) { row.meaning.m_text = L"Katze"; });
    model.RemoveRows({1});
    // Nothing is left out now, so the save reports success.
    EXPECT_EQ(model.Save({}, kToday, end), 1);
    EXPECT_EQ(end.text.GetString(), Text(31107, L"Animals"));
    EXPECT_EQ(end.flags, static_cast<UINT>(MB_ICONINFORMATION));
    // The completed rows are added after the pairs stored before, in row order.
    EXPECT_EQ(ListPairs(db, list.id),
              (Pairs{{L"house", L"Haus"}, {L"tree", L"Baum"}, {L"empty", L"leer"}, {L"cat", L"Katze"}}));
    for (int row = 0; row < model.GetRowCount(); ++row) EXPECT_EQ(RowOf(model, row).flags & GRIDROW_NOT_STORED, 0);
    EXPECT_FALSE(model.HasChanges());
    lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    // The two pairs stored first plus the two completed.
    EXPECT_EQ(lists[0].wordCount, 4);
}

// The progress counts the rows as the job goes, against the rows it has in
// all, from its start.
TEST_F(ListEditModelTest, SaveAndLoadCountTheirRowsAsTheyGo) {
    CListEditModel model(db);
    model.Reset(LIST_EDIT_CREATE, NewList());
    // 250 rows give progress at 0, 100, 200 and a last report at 250, each against the total.
    for (int i = 0; i < 250; ++i)
        AddTyped(model, (L"w" + std::to_wstring(i)).c_str(), (L"m" + std::to_wstring(i)).c_str());
    model.SetName(L"Counted");
    std::vector<std::pair<int, int>> reports;
    ListFileProgress progress;
    // Records every report in the order it comes.
    progress.report = [&reports](int rows, int total) { reports.emplace_back(rows, total); };
    const std::vector<std::pair<int, int>> expected = {{0, 250}, {100, 250}, {200, 250}, {250, 250}};
    WorkerResult end;
    // The first report comes before any row is stored, with the total already known.
    ASSERT_EQ(model.Save(progress, kToday, end), 1);
    EXPECT_EQ(reports, expected);

    reports.clear();
    CListEditModel loaded(db);
    // A second model opens the list just saved, by the id the first save gave.
    loaded.Reset(LIST_EDIT_EDIT, Stored(model.GetList().id));
    ASSERT_EQ(loaded.Load(progress), 1);
    EXPECT_EQ(loaded.GetRowCount(), 250);
    // Loading reports at the same steps as saving did.
    EXPECT_EQ(reports, expected);
}

TEST_F(ListEditModelTest, ANameThatExistsMergesIntoThatListOfTheSamePair) {
    // Stored under the same word and meaning languages as NewList.
    const int64_t stored = StoreList(db, L"Animals", from, to, {{L"dog", L"Hund"}});
    CListEditModel model(db);
    model.Reset(LIST_EDIT_CREATE, NewList());
    model.LoadListNames();
    AddTyped(model, L"cat", L"Katze");
    AddTyped(model, L"dog", L"Hund");  // held by the list already
    // Differs from the stored name only in case, which is enough to match it.
    model.SetName(L"ANIMALS");
    WorkerResult end;
    // The typed rows go into the stored list instead of a new one.
    EXPECT_EQ(model.Save({}, kToday, end), 1);
    // The message is built with 1 and the name as typed, not as stored.
    EXPECT_EQ(end.text.GetString(), Text(31350, 1, L"ANIMALS"));
    // An existing list changed, so its row in the list box is updated.
    EXPECT_EQ(model.GetListRowChange(), LIST_ROW_UPDATE);
    EXPECT_EQ(model.GetList().id, stored);
    EXPECT_EQ(Lists(db).size(), 1u);
    // dog is not added twice; only cat joins, after the pair already there.
    EXPECT_EQ(ListPairs(db, stored), (Pairs{{L"dog", L"Hund"}, {L"cat", L"Katze"}}));

    // A list of the name with another pair takes nothing.
    const std::vector<LanguageRecord> languages = db->GetLanguages(0);
    // Colours is stored with languages[2] as its word language, which needs at least three
    // languages.
    ASSERT_GE(languages.size(), 3u);
    StoreList(db, L"Colours", languages[2].id, to, {{L"rouge", L"rot"}});
    CListEditModel other(db);
    other.Reset(LIST_EDIT_CREATE, NewList());
    other.LoadListNames();
    AddTyped(other, L"red", L"rot");
    other.SetName(L"colours");
    // The name matches Colours but the pair does not: the save fails and stores nothing.
    EXPECT_EQ(other.Save({}, kToday, end), 0);
    EXPECT_EQ(end.text.GetString(), Text(31136));
    EXPECT_EQ(Lists(db).size(), 2u);
    // Lists(db)[1] is Colours, stored second, still with its single pair.
    EXPECT_EQ(ListPairs(db, Lists(db)[1].id).size(), 1u);

    // An import of that name, even with the list chosen by its name, keeps
    // its own pair and makes a list of its own under a free name.
    CListEditModel import(db);
    import.Reset(LIST_EDIT_IMPORT, NewList());
    import.LoadListNames();
    const auto& names = import.GetListNames();
    // The import looks the list up by its name among the loaded names.
    const auto colours = std::find_if(names.begin(), names.end(), [](const VocabularyListRecord& list) {
        return list.name.Compare(L"Colours") == 0;
    });
    ASSERT_NE(colours, names.end());
    // ChooseList gives false for a list of another pair, and the import's languages stay those it
    // was reset with.
    EXPECT_FALSE(import.ChooseList(static_cast<size_t>(colours - names.begin())));
    EXPECT_EQ(import.GetWordsLanguage(), from);
    EXPECT_EQ(import.GetMeaningsLanguage(), to);
    AddTyped(import, L"red", L"rot");
    // The save succeeds by adding a list, not by merging.
    EXPECT_EQ(import.Save({}, kToday, end), 1);
    EXPECT_EQ(import.GetListRowChange(), LIST_ROW_ADD);
    // The taken name gets a number after it, so the new list's name is free.
    EXPECT_STREQ(import.GetList().name.GetString(), L"Colours (2)");
    EXPECT_EQ(import.GetList().fromLanguage, from);
    EXPECT_EQ(ListPairs(db, import.GetList().id), (Pairs{{L"red", L"rot"}}));
    EXPECT_EQ(Lists(db).size(), 3u);
    // The chosen list keeps only its own pair.
    EXPECT_EQ(ListPairs(db, Lists(db)[1].id), (Pairs{{L"rouge", L"rot"}}));
}

TEST_F(ListEditModelTest, EditStoresRealChangesAndRemovesKeptEntries) {
    // The three pairs become rows 0 to 2 in this order.
    const int64_t id = StoreList(db, L"Home", from, to, {{L"house", L"Haus"}, {L"door", L"Tuer"}, {L"roof", L"Dach"}});
    CListEditModel model = Editing(id);
    ASSERT_EQ(model.GetRowCount(), 3);
    // m_secondText holds the text as stored, beside the m_text being edited.
    EXPECT_STREQ(RowOf(model, 0).word.m_secondText.GetString(), L"house");
    model.ChangeRow(0, [](GridRow& row) { row.word.m_text = L"HOUSE"; }); // case only
    model.ChangeRow(1, [](GridRow& row) { row.meaning.m_text = L"T\u00FCr"; });
    model.RemoveRows({2});
    EXPECT_TRUE(model.HasChanges());
    WorkerResult end;
    EXPECT_EQ(model.Save({}, kToday, end), 1);
    EXPECT_EQ(end.text.GetString(), Text(31107, L"Home"));
    // The word that changed only in case is not stored as a change; the new meaning is, and the
    // removed pair is gone.
    EXPECT_EQ(ListPairs(db, id), (Pairs{{L"house", L"Haus"}, {L"door", L"T\u00FCr"}}));

    // A removal alone is stored by the next save.
    CListEditModel again = Editing(id);
    again.RemoveRows({0});
    EXPECT_EQ(again.Save({}, kToday, end), 1);
    // Removing row 0 alone is a change the save stores.
    EXPECT_EQ(ListPairs(db, id), (Pairs{{L"door", L"T\u00FCr"}}));
}

TEST_F(ListEditModelTest, AChangedWordUsedElsewhereBecomesAWordOfItsOwn) {
    // Both lists hold the same pair.
    const int64_t first = StoreList(db, L"One", from, to, {{L"bank", L"Bank"}});
    const int64_t second = StoreList(db, L"Two", from, to, {{L"bank", L"Bank"}});
    CListEditModel model = Editing(first);
    model.ChangeRow(0, [](GridRow& row) { row.word.m_text = L"shore"; });
    WorkerResult end;
    EXPECT_EQ(model.Save({}, kToday, end), 1);
    // Only the first list gets the new word; the shared entry stays with the second.
    EXPECT_EQ(ListPairs(db, first), (Pairs{{L"shore", L"Bank"}}));
    EXPECT_EQ(ListPairs(db, second), (Pairs{{L"bank", L"Bank"}}));
}

TEST_F(ListEditModelTest, AReservedIdStaysForTheNextNewWord) {
    StoreList(db, L"Old", from, to, {{L"known", L"bekannt"}});
    int64_t nextWord = 0;
    // The id the next new word gets, read before the save; 0 means the read worked.
    ASSERT_EQ(db->GetNextId(NEXT_ID_WORD, nextWord), 0);
    CListEditModel model(db);
    model.Reset(LIST_EDIT_CREATE, NewList());
    AddTyped(model, L"known", L"bekannt");  // the stored word comes back
    AddTyped(model, L"fresh", L"frisch");
    model.SetName(L"New");
    WorkerResult end;
    ASSERT_EQ(model.Save({}, kToday, end), 1);
    // The returning word keeps its older id, below the reserved one.
    EXPECT_LT(static_cast<int64_t>(RowOf(model, 0).word.m_value), nextWord);
    // The first new word takes exactly the reserved id.
    EXPECT_EQ(static_cast<int64_t>(RowOf(model, 1).word.m_value), nextWord);
}

TEST_F(ListEditModelTest, AnyFailedRowMakesTheSaveAFailure) {
    const int64_t id = StoreList(db, L"Broken", from, to, {{L"a", L"b"}});
    CListEditModel model = Editing(id);
    // A stored row whose meaning is gone, then a row that stores well.
    model.ChangeRow(0, [](GridRow& row) {
        row.meaning.m_value = 987654;
        row.meaning.m_text = L"changed";
    });
    AddTyped(model, L"good", L"gut");
    WorkerResult end;
    // One failed row makes the result 0 though the other row was stored.
    EXPECT_EQ(model.Save({}, kToday, end), 0);
    // The failure text names the list and carries the error icon.
    EXPECT_EQ(end.text.GetString(), Text(31110, L"Broken"));
    EXPECT_EQ(end.flags, static_cast<UINT>(MB_ICONERROR));
    // The broken row keeps its old pair, and good/gut is still added.
    EXPECT_EQ(ListPairs(db, id), (Pairs{{L"a", L"b"}, {L"good", L"gut"}}));
}

TEST_F(ListEditModelTest, ImportNamesTheListAfterTheFileAndACancelSaysPartially) {
    // The list file's reader, as the program's gives its rows: both texts of
    // each cell, unknown, with a status to save.
    std::vector<std::wstring> asked;
    // Checks what Import hands over and records every path asked for.
    const ListFileImporter read = [&](CAbstractDataBase* database, const wchar_t* path, int kind,
                                      const ListFileProgress&, std::vector<GridRow>& rows, ListFileProblem* problem) {
        EXPECT_EQ(database, db);
        EXPECT_EQ(kind, LIST_FILE_COMMA);
        asked.emplace_back(path);
        for (const auto& [word, meaning] : Pairs{{L"apple", L"Apfel"}, {L"pear", L"Birne"}, {L"plum", L"Pflaume"}}) {
            GridRow row;
            row.word.m_text = row.word.m_secondText = word.c_str();
            row.meaning.m_text = row.meaning.m_secondText = meaning.c_str();
            // Marked as the program's reader marks rows, with a status to save.
            row.SetStatusB();
            row.statusChanged = 1;
            rows.push_back(row);
        }
        *problem = ListFileProblem{};
        // 1 for a file read, with an empty problem.
        return 1;
    };
    const std::wstring path = m_folder.WSub("Fruit.csv");
    CListEditModel model(db);
    model.Reset(LIST_EDIT_IMPORT, NewList());
    model.LoadListNames();
    // The file and its comma kind are what Import passes to the reader.
    model.SetImportFile(path.c_str(), LIST_FILE_COMMA);
    ASSERT_EQ(model.Import({}, read), 1);
    // The reader is asked once, for that path.
    EXPECT_EQ(asked, std::vector<std::wstring>{path});
    // With no name given, the list is named after the file, without folder or extension.
    EXPECT_STREQ(model.GetName().GetString(), L"Fruit");
    EXPECT_EQ(model.GetImportedCount(), 3);
    // Imported rows count as changes.
    EXPECT_TRUE(model.HasChanges());
    ASSERT_EQ(model.GetRowCount(), 3);
    int running = 0;
    ListFileProgress stopAfterTwo;
    // isRunning is true on its first two calls and false on the third (0 < 2, 1 < 2, then 2 < 2),
    // so the save stops after two rows.
    stopAfterTwo.isRunning = [&running] { return running++ < 2; };
    WorkerResult end;
    // A stopped save is no success; its text names the file.
    EXPECT_EQ(model.Save(stopAfterTwo, kToday, end), 0);
    EXPECT_EQ(end.text.GetString(), Text(31265, path.c_str()));
    const auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].name, L"Fruit");
    // The list exists with the rows stored before the stop.
    EXPECT_EQ(ListPairs(db, lists[0].id), (Pairs{{L"apple", L"Apfel"}, {L"pear", L"Birne"}}));
}

// At the program's end the editor stores only what the user typed or
// edited: rows an import read and nobody edited stay in their file.
TEST_F(ListEditModelTest, RowsReadFromAFileCanBeLeftOutAndOnlyTypedChangesCount) {
    // Rows with no status or flags; Import itself marks them as read from the file.
    const ListFileImporter read = [](CAbstractDataBase*, const wchar_t*, int, const ListFileProgress&,
                                     std::vector<GridRow>& rows, ListFileProblem*) {
        for (const auto& [word, meaning] : Pairs{{L"apple", L"Apfel"}, {L"pear", L"Birne"}}) {
            GridRow row;
            row.word.m_text = row.word.m_secondText = word.c_str();
            row.meaning.m_text = row.meaning.m_secondText = meaning.c_str();
            rows.push_back(row);
        }
        return 1;
    };
    const int64_t stored = StoreList(db, L"Stored", from, to, {{L"car", L"Auto"}});
    // what labels the trace, leaveOut says whether LeaveRowsFromFileOut runs before the question,
    // and typed is the expected answer of HasTypedChanges.
    struct Case {
        const char* what;
        int mode;
        std::function<void(CListEditModel&)> change;
        bool leaveOut;
        bool typed;
    };
    // Kept file rows count and left-out ones do not; a name counts for a new list but not for an
    // import; a blank name or an untouched Add row counts for nothing; a stored list counts only a
    // removal or a change.
    const Case cases[] = {
        {"an import", LIST_EDIT_IMPORT, [](CListEditModel&) {}, true, false},
        {"an import, its rows not left out", LIST_EDIT_IMPORT, [](CListEditModel&) {}, false, true},
        {"an import, a row edited", LIST_EDIT_IMPORT,
         // as the list box edits a row not stored yet
         [](CListEditModel& model) {
             model.ChangeRow(1, [](GridRow& row) {
                 row.meaning.m_text = row.meaning.m_secondText = L"Birnen";
                 // Clearing the mark makes the row the user's own, so leaving file rows out keeps
                 // it.
                 row.flags &= ~GRIDROW_FROM_FILE;
             });
         },
         true, true},
        {"an import, a row typed", LIST_EDIT_IMPORT, [](CListEditModel& model) { AddTyped(model, L"fig", L"Feige"); },
         true, true},
        {"an import, another name", LIST_EDIT_IMPORT, [](CListEditModel& model) { model.SetName(L"Obst"); }, true,
         false},
        {"a new list named", LIST_EDIT_CREATE, [](CListEditModel& model) { model.SetName(L"Obst"); }, true, true},
        {"a new list, a blank name", LIST_EDIT_CREATE, [](CListEditModel& model) { model.SetName(L"  "); }, true,
         false},
        {"a new list, a row of Add untouched", LIST_EDIT_CREATE, [](CListEditModel& model) { model.AddRow(); }, true,
         false},
        {"a stored list", LIST_EDIT_EDIT, [](CListEditModel&) {}, true, false},
        {"a stored list, a row removed", LIST_EDIT_EDIT, [](CListEditModel& model) { model.RemoveRows({0}); }, true,
         true},
        {"a stored list, a row changed", LIST_EDIT_EDIT,
         [](CListEditModel& model) {
             model.ChangeRow(0, [](GridRow& row) { row.meaning.m_text = L"Wagen"; });
             // The model is marked modified along with the changed row.
             model.SetModified(true);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CListEditModel model(db);
        // Only the edit cases open the stored list and load its one row.
        model.Reset(c.mode, c.mode == LIST_EDIT_EDIT ? Stored(stored) : NewList());
        if (c.mode == LIST_EDIT_EDIT) {
            ASSERT_EQ(model.Load({}), 1);
        }
        if (c.mode == LIST_EDIT_IMPORT) {
            model.SetImportFile(m_folder.WSub("Fruit.txt").c_str(), LIST_FILE_TAB);
            ASSERT_EQ(model.Import({}, read), 1);
            for (int row = 0; row < model.GetRowCount(); ++row)
                EXPECT_NE(RowOf(model, row).flags & GRIDROW_FROM_FILE, 0);
        }
        c.change(model);
        // The file's rows are dropped before the question is asked.
        if (c.leaveOut) model.LeaveRowsFromFileOut();
        EXPECT_EQ(model.HasTypedChanges(), c.typed);
    }

    // A save that leaves them out stores the rest as ever.
    CListEditModel model(db);
    model.Reset(LIST_EDIT_IMPORT, NewList());
    model.SetImportFile(m_folder.WSub("Fruit.txt").c_str(), LIST_FILE_TAB);
    ASSERT_EQ(model.Import({}, read), 1);
    // The same edited row and typed row as in the cases above.
    model.ChangeRow(1, [](GridRow& row) {
        row.meaning.m_text = row.meaning.m_secondText = L"Birnen";
        row.flags &= ~GRIDROW_FROM_FILE;
    });
    AddTyped(model, L"fig", L"Feige");
    // Left out, apple is skipped by the save, which goes on with the rest.
    model.LeaveRowsFromFileOut();
    WorkerResult end;
    EXPECT_EQ(model.Save({}, kToday, end), 1);
    EXPECT_EQ(ListPairs(db, model.GetList().id), (Pairs{{L"pear", L"Birnen"}, {L"fig", L"Feige"}}));
    // Row 0, apple, stays in the model with no link, as it was never stored.
    EXPECT_EQ(RowOf(model, 0).linkId, 0) << "the file's row is not stored";
}

TEST_F(ListEditModelTest, AFileRefusedForAnOverlongLineAddsNoRowAndNamesTheLine) {
    const ListFileImporter refuse = [](CAbstractDataBase*, const wchar_t*, int, const ListFileProgress&,
                                       std::vector<GridRow>&, ListFileProblem* problem) {
        *problem = ListFileProblem{ListFileProblem::kLongLine, 7};
        return 0;
    };
    CListEditModel model(db);
    model.Reset(LIST_EDIT_IMPORT, NewList());
    // The path only goes to the reader and is never opened here.
    model.SetImportFile(L"/data/Long.txt", LIST_FILE_TAB);
    // 0 on the refusal, with the reader's problem kept for the window to report.
    EXPECT_EQ(model.Import({}, refuse), 0);
    EXPECT_EQ(model.GetImportProblem().kind, ListFileProblem::kLongLine);
    EXPECT_EQ(model.GetImportProblem().line, 7);
    EXPECT_EQ(model.GetImportedCount(), 0);
    EXPECT_EQ(model.GetRowCount(), 0);
    // A refused file leaves the list unmodified.
    EXPECT_FALSE(model.IsModified());
}
