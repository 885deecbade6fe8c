// The list editor window and the list-name dialog offscreen over the
// database component.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Pendrel/Controls/AdvertiseDialog.h"
#include "Pendrel/Controls/BasicListCtrlEdit.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Dialogs/WorkerProgress.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Pendrel/Theme/WinTheme.h"
#include "Quenzel/App/DataBaseCall.h"
#include "Quenzel/Shared/LanguageComboBox.h"
#include "Quenzel/Shared/MultilineListBox.h"
#include "Quenzel/Shared/VocabularyListCtrl.h"
#include "Quenzel/Shared/VocabularyListNameDlg.h"
#include "Quenzel/Shell/MainDlg.h"
#include "Quenzel/Shell/tests/DataFileCheck.h"
#include "Quenzel/Tutor/EditListDlg.h"
#include "Quenzel/Tutor/TutorDlg.h"
#include "Quenzel/Tutor/VocabularyListFile.h"
#include "TutorPageFixture.h"
#include "TutorTestData.h"
#include "testing/FullDisk.h"

using namespace tutortest;

namespace {

// An editor whose jobs stop after a number of rows, as a cancel in the
// progress dialog would.
class CStoppingEditListDlg : public CEditListDlg {
public:
    using CEditListDlg::CEditListDlg;
    int stopAfter = -1;  // -1: never

protected:
    ListFileProgress MakeJobProgress() override {
        ListFileProgress progress;
        auto asked = std::make_shared<int>(0);
        progress.isRunning = [this, asked] { return stopAfter < 0 || (*asked)++ < stopAfter; };
        return progress;
    }
};

using EditListDlgTest = TutorPageFixture;

} // namespace

TEST_F(EditListDlgTest, ACancelledImportKeepsTheRowsBeforeTheCancel) {
    MessageSink messages;
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        const std::string number = std::to_string(i);
        text.append("w").append(number).append("\tm").append(number).append("\r\n");
    }
    const std::wstring path = kvxtest::Widen(m_data.WriteFile("Big list.txt", text));
    CStoppingEditListDlg editor(main->Services(), page, main.get());
    editor.stopAfter = 120;
    ASSERT_TRUE(StartImport(editor, path, LIST_FILE_TAB));
    WaitForJob(editor);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{Text(31265, path.c_str())});
    ASSERT_EQ(RowCount(editor), 120);
    EXPECT_STREQ(editor.GetListBox()->GetRow(120)->word.m_text.GetString(), L"w119");
    EXPECT_EQ(editor.GetNameBox()->currentText(), QStringLiteral("Big list"));

    // Saving stores what was read and closes the import window.
    editor.stopAfter = -1;
    messages.texts.clear();
    editor.OnSave();
    WaitForJob(editor);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{Text(31031, path.c_str())});
    EXPECT_FALSE(editor.IsCreated());
    const auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].name, L"Big list");
    EXPECT_EQ(ListPairs(db, lists[0].id).size(), 120u);
    int row = -1;
    EXPECT_EQ(page->FindListRow(lists[0].id, row), 1);
}

TEST_F(EditListDlgTest, ASaveOnAFullDiskKeepsTheEditorWithItsRows) {
    MessageSink messages;
    const std::wstring path = kvxtest::Widen(m_data.WriteFile("Two.txt", "house\tHaus\r\ntree\tBaum\r\n"));
    CEditListDlg editor(main->Services(), page, main.get());
    ASSERT_TRUE(StartImport(editor, path, LIST_FILE_TAB));
    WaitForJob(editor);
    ASSERT_EQ(RowCount(editor), 2);
    {
        kvxtest::FullDisk full;
        ASSERT_TRUE(full.IsActive());
        editor.OnSave();
        WaitForJob(editor);
    }
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{StorageFailureText().GetString()});
    EXPECT_TRUE(editor.IsCreated());
    EXPECT_EQ(RowCount(editor), 2);
    EXPECT_TRUE(editor.GetDlgItem(IDC_EDIT_LIST_SAVE)->isEnabled());
    EXPECT_TRUE(Lists(db).empty());
    EXPECT_TRUE(page->GetRowRecords().empty());
    EXPECT_EQ(quenzeltest::DataFileIntegrity(m_data.Sub("Quenzel.pkv")), "ok");

    // With room again the same rows are stored once.
    messages.texts.clear();
    editor.OnSave();
    WaitForJob(editor);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{Text(31031, path.c_str())});
    EXPECT_FALSE(editor.IsCreated());
    const auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(ListPairs(db, lists[0].id), (Pairs{{L"house", L"Haus"}, {L"tree", L"Baum"}}));
}

TEST_F(EditListDlgTest, AnImportWithoutPairsSaysSoAndStoresNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        int badLine; // the line named as left out, 0 for none
    };
    const Case cases[] = {
        {"empty.txt", "", LIST_FILE_TAB, 0},
        {"binary.txt", std::string("\x00\x01\x02\xff\xfe\x00\x10", 7), LIST_FILE_TAB, 1},
    };
    for (const Case& c : cases) {
        MessageSink messages;
        const std::wstring path = kvxtest::Widen(m_data.WriteFile(c.name, c.bytes));
        CEditListDlg editor(main->Services(), page, main.get());
        ASSERT_TRUE(StartImport(editor, path, c.kind));
        WaitForJob(editor);
        std::wstring told = Text(31991, path.c_str());
        if (c.badLine > 0) {
            ListFileProblem problem;
            problem.badLineCount = 1;
            problem.badLines = {c.badLine};
            told += L"\n\n" + std::wstring(FormatImportProblem(problem, path.c_str()).GetString());
        }
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{told}) << c.name;
        EXPECT_FALSE(editor.IsCreated()) << c.name;
        EXPECT_TRUE(Lists(db).empty()) << c.name;
    }
}

TEST_F(EditListDlgTest, CreateAddsTypedRowsAndClosingWithChangesAsks) {
    MessageSink messages(IDYES);
    CEditListDlg editor(main->Services(), page, main.get());
    const VocabularyListRecord list = NewList();
    editor.SetList(&list, &list);
    editor.SetMode(LIST_EDIT_CREATE);
    ASSERT_TRUE(editor.Create());
    EXPECT_EQ(editor.GetDlgItemText(IDC_EDIT_LIST_TITLE).Compare(L"Create a new vocabulary list."), 0);

    // A blank name is refused.
    editor.OnAdd();
    TypeCell(editor, 0, 0, L"house");
    TypeCell(editor, 0, 1, L"Haus");
    editor.OnAdd();  // left with its placeholder texts
    editor.GetNameBox()->setEditText(QStringLiteral("   "));
    editor.OnSave();
    EXPECT_EQ(messages.Last(), Text(31106));
    EXPECT_EQ(editor.GetJob(), EDIT_JOB_NONE);

    // Close with changes: Yes saves, then closes.
    editor.GetNameBox()->setEditText(QStringLiteral("Home"));
    messages.texts.clear();
    editor.OnClose();
    WaitForJob(editor);
    EXPECT_EQ(messages.texts, (std::vector<std::wstring>{Text(31353, L"Home"), Text(31132, L"Home")}));
    EXPECT_FALSE(editor.IsCreated());
    EXPECT_TRUE(main->isVisible());
    const auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(ListPairs(db, lists[0].id), (Pairs{{L"house", L"Haus"}}));
    ASSERT_EQ(page->GetRowRecords().size(), 1u);
    EXPECT_STREQ(page->GetRowRecords()[0]->name.GetString(), L"Home");
}

TEST_F(EditListDlgTest, TheAdvertisementStripFollowsTheSettingAtEachOpening) {
    MessageSink messages(IDNO);
    CEditListDlg editor(main->Services(), page, main.get());
    const VocabularyListRecord list = NewList();
    editor.SetList(&list, &list);
    editor.SetMode(LIST_EDIT_CREATE);
    QWidget* rows = nullptr;
    const QWidget* strip = nullptr;
    const auto open = [&] {
        ASSERT_TRUE(editor.Create());
        rows = editor.GetListBox();
        strip = editor.GetDlgItem(IDC_EDIT_LIST_AD);
        ASSERT_NE(strip, nullptr);
    };

    m_app.GetOptions().SetAdvertisement(1);
    open();
    auto* panel = editor.findChild<CAdvertiseDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), strip->geometry());
    EXPECT_GT(rows->y(), panel->geometry().bottom());
    const int bottom = rows->geometry().bottom();
    editor.OnClose();

    // Without it the list grows up into the strip; with it again, the list
    // is back under the panel and never under it.
    m_app.GetOptions().SetAdvertisement(0);
    open();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(rows->y(), strip->y());
    EXPECT_EQ(rows->geometry().bottom(), bottom);
    editor.OnClose();
    m_app.GetOptions().SetAdvertisement(1);
    open();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GT(rows->y(), panel->geometry().bottom());
    EXPECT_EQ(rows->geometry().bottom(), bottom);
    editor.OnClose();
}

TEST_F(EditListDlgTest, EditLoadsTheListAndACaseChangeIsNotStored) {
    MessageSink messages(IDNO);
    const int64_t id = StoreList(db, L"Words", from, to, {{L"house", L"Haus"}, {L"tree", L"Baum"}});
    page->FillVocabularyLists();
    CEditListDlg editor(main->Services(), page, main.get());
    VocabularyListRecord list = NewList();
    list.id = id;
    list.name = L"Words";
    editor.SetList(&list, &list);
    editor.SetMode(LIST_EDIT_EDIT);
    ASSERT_TRUE(editor.Create());
    WaitForJob(editor);
    ASSERT_EQ(RowCount(editor), 2);
    EXPECT_FALSE(editor.GetDlgItem(IDC_EDIT_LIST_WORDS)->isEnabled());
    TypeCell(editor, 0, 0, L"HOUSE");
    TypeCell(editor, 1, 1, L"Baeume");
    editor.OnSave();
    WaitForJob(editor);
    EXPECT_EQ(messages.Last(), Text(31107, L"Words"));
    EXPECT_EQ(ListPairs(db, id), (Pairs{{L"house", L"Haus"}, {L"tree", L"Baeume"}}));
    EXPECT_TRUE(editor.IsCreated()) << "an edit stays open after its save";
    // Nothing changed since: Close closes without asking.
    messages.texts.clear();
    editor.OnClose();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(editor.IsCreated());
}

TEST_F(EditListDlgTest, TheNameDialogTrimsAndRefusesABlankName) {
    MessageSink messages;
    CVocabularyListNameDlg dialog(main->Services(), main.get());
    ASSERT_TRUE(dialog.Create());
    auto* edit = dialog.GetDlgItem<QLineEdit>(IDC_LIST_NAME_EDIT);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("   \t "));
    dialog.GetDlgItem<QPushButton>(IDOK)->click();
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{Text(31106)});
    EXPECT_TRUE(dialog.isVisible());
    edit->setText(QStringLiteral("  Verbs  "));
    dialog.GetDlgItem<QPushButton>(IDOK)->click();
    EXPECT_STREQ(dialog.GetListName().GetString(), L"Verbs");
    EXPECT_EQ(messages.texts.size(), 1u);
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* name;
    };
    for (const Case& c : {Case{L" a b ", true, L"a b"}, Case{L"", false, L""}, Case{L"\u00DC", true, L"\u00DC"}}) {
        CBasicString name = c.text;
        EXPECT_EQ(CVocabularyListNameDlg::CheckListName(name), c.ok);
        EXPECT_STREQ(name.GetString(), c.name);
    }
}

// Words typed into the cells of a row not stored yet are a change: Save
// comes back for a meaning typed after a save that left the row out for
// want of one, and the row is stored.
TEST_F(EditListDlgTest, TypingIntoANewRowIsAChangeToSave) {
    MessageSink messages(IDYES);
    CEditListDlg editor(main->Services(), page, main.get());
    const VocabularyListRecord list = NewList();
    editor.SetList(&list, &list);
    editor.SetMode(LIST_EDIT_CREATE);
    ASSERT_TRUE(editor.Create());
    CMultilineListBox* box = editor.GetListBox();
    auto type = [&](int row, int column, const QString& text) {
        ASSERT_TRUE(box->StartEdit(row + 1, column));
        QTest::keyClick(box->GetEditor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->GetEditor(), text);
        QTest::keyClick(box->GetEditor(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->GetEditor() == nullptr; }, 5000));
    };
    auto* save = editor.GetDlgItem<QPushButton>(IDC_EDIT_LIST_SAVE);
    ASSERT_NE(save, nullptr);

    editor.OnAdd();
    type(0, 0, QStringLiteral("Zug"));
    editor.GetNameBox()->setEditText(QStringLiteral("Travel"));
    save->click();
    WaitForJob(editor);
    // The word without its meaning was left out, said so, and is kept
    // marked, with Save on to store it once it is complete.
    EXPECT_EQ(messages.Last(), Text(31132, L"Travel") + L"\n\n" + Text(31994, 1));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(editor.IsCreated());
    EXPECT_NE(editor.GetListBox()->GetRows().GetRowFlags(1) & GRIDROW_NOT_STORED, 0);
    const auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(ListPairs(db, lists[0].id).empty());

    type(0, 1, QStringLiteral("train"));
    EXPECT_TRUE(save->isEnabled());
    save->click();
    WaitForJob(editor);
    EXPECT_EQ(messages.Last(), Text(31107, L"Travel"));
    EXPECT_EQ(ListPairs(db, lists[0].id), (Pairs{{L"Zug", L"train"}}));
    EXPECT_EQ(editor.GetListBox()->GetRows().GetRowFlags(1) & GRIDROW_NOT_STORED, 0);
    EXPECT_FALSE(save->isEnabled());
    editor.DestroyWindow();
}

// A file refused for one of its lines says which line and stores nothing:
// a line too long, or a comma file's quote that is never closed (which
// would give one row holding every later line).
TEST_F(EditListDlgTest, AnImportOfARefusedFileSaysWhichLine) {
    const std::string overlong = "a\tb\r\nc\t" + std::string(static_cast<size_t>(kMaxImportLineBytes), 'm') + "\r\n";
    auto longLine = [](int line, const std::wstring& path) {
        CBasicString text;
        text.Format(QuenzelString(31890).GetString(), line, path.c_str(), static_cast<int>(kMaxImportLineBytes));
        return std::wstring(text.GetString());
    };
    auto openQuote = [](int line, const std::wstring& path) {
        CBasicString text;
        text.Format(QuenzelString(31891).GetString(), line, path.c_str());
        return std::wstring(text.GetString());
    };
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        int line;
        std::function<std::wstring(int, const std::wstring&)> message;
    };
    const Case cases[] = {
        {"Long line.txt", overlong, LIST_FILE_TAB, 2, longLine},
        {"first.csv", "house,\"casa\r\ndog,perro\r\n", LIST_FILE_COMMA, 1, openQuote},
        {"third.csv", "house,casa\r\ndog,perro\r\n\"cat,gato\r\nbird,pajaro\r\n", LIST_FILE_COMMA, 3, openQuote},
    };
    for (const Case& c : cases) {
        MessageSink messages;
        const std::wstring path = kvxtest::Widen(m_data.WriteFile(c.name, c.bytes));
        CEditListDlg editor(main->Services(), page, main.get());
        ASSERT_TRUE(StartImport(editor, path, c.kind));
        WaitForJob(editor);
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{c.message(c.line, path)}) << c.name;
        EXPECT_EQ(messages.flags, std::vector<UINT>{MB_ICONERROR}) << c.name;
        EXPECT_EQ(RowCount(editor), 0) << c.name;
        EXPECT_FALSE(editor.IsCreated()) << c.name;
        EXPECT_TRUE(Lists(db).empty()) << c.name;
    }
}

// A pipe is refused before it is read: the import ends at once with a
// message, also while a writer holds the pipe open, and the editor closes
// as it does for any refused file (it never waits with its buttons off).
TEST_F(EditListDlgTest, AnImportOfAPipeIsRefusedWithoutWaiting) {
    const std::string fifo = m_data.Sub("Pipe list.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "house\tHaus\r\n", 12), 12);
    MessageSink messages;
    const std::wstring path = kvxtest::Widen(fifo);
    CEditListDlg editor(main->Services(), page, main.get());
    ASSERT_TRUE(StartImport(editor, path, LIST_FILE_TAB));
    WaitForJob(editor);
    close(writer);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{Text(31897, path.c_str())});
    EXPECT_EQ(messages.flags, std::vector<UINT>{MB_ICONERROR});
    EXPECT_EQ(RowCount(editor), 0);
    EXPECT_FALSE(editor.IsCreated());
    EXPECT_TRUE(Lists(db).empty());
}

// A file that is UTF-8 but for a few bad bytes is imported without the
// lines that hold them, and the user is told which; a file that is no text
// at all is refused with a message and gives no rows.
TEST_F(EditListDlgTest, AnImportTellsWhichLinesHeldBytesThatAreNotText) {
    std::string binary;
    for (int line = 0; line < 40; ++line) binary += std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f", 10) + "\n";
    struct Case {
        const char* name;
        std::string bytes;
        ListFileProblem problem;
        UINT flags;
        int rows;
    };
    ListFileProblem leftOut;
    leftOut.badLineCount = 1;
    leftOut.badLines = {2};
    ListFileProblem refused(ListFileProblem::kBinary, 1);
    refused.badLineCount = 40;
    const Case cases[] = {
        {"Strasse.txt",
         "Stra\xc3\x9f"
         "e\tstreet\nT\xc3\xbcr\xff\tdoor\nK\xc3\xa4se\tcheese\n",
         leftOut, MB_ICONWARNING, 2},
        {"noise.txt", binary, refused, MB_ICONERROR, 0},
    };
    for (const Case& c : cases) {
        MessageSink messages;
        const std::wstring path = kvxtest::Widen(m_data.WriteFile(c.name, c.bytes));
        CEditListDlg editor(main->Services(), page, main.get());
        ASSERT_TRUE(StartImport(editor, path, LIST_FILE_TAB));
        WaitForJob(editor);
        const std::wstring told = FormatImportProblem(c.problem, path.c_str()).GetString();
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{told}) << c.name;
        EXPECT_EQ(messages.flags, std::vector<UINT>{c.flags}) << c.name;
        EXPECT_EQ(RowCount(editor), c.rows) << c.name;
        if (editor.IsCreated()) editor.DestroyWindow();
        EXPECT_TRUE(Lists(db).empty()) << c.name;
    }
}

// The tutor page keeps a closed editor for the next list: closing lets the
// rows and the window-system window go, and the next opening shows only the
// next list's rows, with the texts as the file gave them.
TEST_F(EditListDlgTest, AClosedEditorFreesItsRowsAndOpensAgainForTheNextList) {
    MessageSink messages;
    CEditListDlg editor(main->Services(), page, main.get());
    auto import = [&](const char* name, const std::string& bytes) {
        const std::wstring path = kvxtest::Widen(m_data.WriteFile(name, bytes));
        ASSERT_TRUE(StartImport(editor, path, LIST_FILE_TAB));
        WaitForJob(editor);
    };
    auto shown = [&] {
        Pairs pairs;
        CMultilineListBox* box = editor.GetListBox();
        for (int row = 1; row < box->GetRowCount(); ++row) {
            GridRow copy;
            EXPECT_TRUE(box->GetRows().CopyRow(row, copy));
            EXPECT_STREQ(copy.word.m_secondText.GetString(), copy.word.m_text.GetString());
            EXPECT_STREQ(copy.meaning.m_secondText.GetString(), copy.meaning.m_text.GetString());
            EXPECT_EQ(box->model()->index(row, 0).data().toString().toStdWString(), copy.word.m_text.GetString());
            pairs.emplace_back(copy.word.m_text.GetString(), copy.meaning.m_text.GetString());
        }
        return pairs;
    };

    import("First.txt", "Haus\thouse\r\nBaum\ttree\r\n");
    EXPECT_EQ(shown(), (Pairs{{L"Haus", L"house"}, {L"Baum", L"tree"}}));
    editor.DestroyWindow();
    EXPECT_FALSE(editor.IsCreated());
    EXPECT_EQ(editor.GetListBox()->GetRowCount(), 1);  // the heading row
    EXPECT_EQ(editor.GetModel().GetRowCount(), 0);
    EXPECT_EQ(editor.windowHandle(), nullptr);

    import("Second.txt", "Zug\ttrain\r\n");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_NE(editor.windowHandle(), nullptr);
    EXPECT_EQ(shown(), (Pairs{{L"Zug", L"train"}}));
    EXPECT_TRUE(messages.texts.empty());
    editor.DestroyWindow();
}

namespace {

// The text in the row's cells.
std::pair<std::wstring, std::wstring> Cells(CEditListDlg& editor, int row) {
    GridRow copy;
    EXPECT_TRUE(editor.GetListBox()->GetRows().CopyRow(row + 1, copy));
    return {copy.word.m_text.GetString(), copy.meaning.m_text.GetString()};
}

} // namespace

// As a user types: Add opens the new row's word with its placeholder
// selected, so the keys typed next replace it; Tab goes on to the meaning,
// and past the last row's meaning out of the list; a click that puts the
// caret after the placeholder never lets it into the row; and a row left
// without its meaning is kept, marked, and counted by the save's message.
TEST_F(EditListDlgTest, KeysAfterAddReplaceThePlaceholderAndTabMovesThroughTheRow) {
    MessageSink messages(IDNO);
    CEditListDlg editor(main->Services(), page, main.get());
    const VocabularyListRecord list = NewList();
    editor.SetList(&list, &list);
    editor.SetMode(LIST_EDIT_CREATE);
    ASSERT_TRUE(editor.Create());
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    auto* add = editor.GetDlgItem<QPushButton>(IDC_EDIT_LIST_ADD);
    ASSERT_NE(add, nullptr);
    const auto focus = [] { return QApplication::focusWidget(); };

    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_NE(editor.GetListBox()->GetEditor(), nullptr);
    ASSERT_EQ(focus(), editor.GetListBox()->GetEditor());
    QTest::keyClicks(focus(), QStringLiteral("ciao"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    ASSERT_NE(editor.GetListBox()->GetEditor(), nullptr);
    EXPECT_EQ(editor.GetListBox()->GetEditor()->GetColumn(), 1);
    ASSERT_EQ(focus(), editor.GetListBox()->GetEditor());
    QTest::keyClicks(focus(), QStringLiteral("hello"));
    QTest::keyClick(focus(), Qt::Key_Tab); // past the last row: out of the list
    EXPECT_EQ(editor.GetListBox()->GetEditor(), nullptr);
    EXPECT_FALSE(editor.GetListBox()->isAncestorOf(focus()));
    EXPECT_EQ(Cells(editor, 0), (std::pair<std::wstring, std::wstring>{L"ciao", L"hello"}));

    // A second row: a click into the word's edit, which starts empty below
    // its hint; what is typed there is the word.
    QTest::mouseClick(add, Qt::LeftButton);
    CBasicListCtrlEdit* word = editor.GetListBox()->GetEditor();
    ASSERT_NE(word, nullptr);
    QTest::mouseClick(word->viewport(), Qt::LeftButton, {}, QPoint(word->viewport()->width() - 3, 8));
    QTest::keyClicks(word, QStringLiteral("bye"));
    // Shift+Tab from the word goes back to the row above's meaning.
    QTest::keyClick(focus(), Qt::Key_Backtab);
    ASSERT_NE(editor.GetListBox()->GetEditor(), nullptr);
    EXPECT_EQ(editor.GetListBox()->GetEditor()->GetCurrentItem(), 1);
    EXPECT_EQ(editor.GetListBox()->GetEditor()->GetColumn(), 1);
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_EQ(Cells(editor, 1).first, L"bye");
    EXPECT_EQ(Cells(editor, 0), (std::pair<std::wstring, std::wstring>{L"ciao", L"hello"}));

    editor.GetNameBox()->setEditText(QStringLiteral("Greetings"));
    editor.OnSave();
    WaitForJob(editor);
    EXPECT_EQ(messages.Last(), Text(31132, L"Greetings") + L"\n\n" + Text(31994, 1));
    ASSERT_FALSE(messages.flags.empty());
    EXPECT_EQ(messages.flags.back(), static_cast<UINT>(MB_ICONWARNING));
    const auto lists = Lists(db);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(ListPairs(db, lists[0].id), (Pairs{{L"ciao", L"hello"}}));
    EXPECT_EQ(RowCount(editor), 2);
    EXPECT_NE(editor.GetListBox()->GetRows().GetRowFlags(2) & GRIDROW_NOT_STORED, 0);
    EXPECT_TRUE(editor.GetDlgItem(IDC_EDIT_LIST_SAVE)->isEnabled());
    editor.DestroyWindow();
}

namespace {

class CProgressEditListDlg : public CEditListDlg {
public:
    using CEditListDlg::CEditListDlg;
    using CEditListDlg::MakeJobProgress;
};

} // namespace

// The progress dialog counts a job's rows against all it has from its
// start; a job that does not know them ahead counts what it read.
TEST_F(EditListDlgTest, TheProgressCountsTheRowsDoneAgainstAll) {
    CProgressEditListDlg editor(main->Services(), page, main.get());
    CProgressDlg* progress = main->Services().progress;
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(editor.Create());
    KVXShowJobProgress(progress, &editor);
    const ListFileProgress report = editor.MakeJobProgress();
    struct Case {
        int rows, total;
        const wchar_t* shown;
    };
    for (const Case& c : {Case{0, 38100, L"00 / 38100"}, Case{3100, 38100, L"3100 / 38100"}, Case{7, 0, L"07 / 07"}}) {
        report.Report(c.rows, c.total);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress->GetDlgItemText(2015).Compare(c.shown) == 0; }, 5000))
            << progress->GetDlgItemText(2015).GetString();
        EXPECT_TRUE(progress->GetDlgItem(2011)->isVisible());
    }
    KVXEndJobProgress(progress, nullptr, nullptr);
    editor.DestroyWindow();
}

namespace {

// An editor whose job waits at its first row until the test let it go, so
// that the progress dialog can be looked at while the job runs.
class CHoldingEditListDlg : public CEditListDlg {
public:
    using CEditListDlg::CEditListDlg;
    std::atomic<bool> released{false};

protected:
    ListFileProgress MakeJobProgress() override {
        ListFileProgress progress = CEditListDlg::MakeJobProgress();
        const std::function<bool()> running = progress.isRunning;
        auto waited = std::make_shared<bool>(false);
        progress.isRunning = [this, running, waited] {
            if (!*waited) {
                *waited = true;
                for (int i = 0; i < 60000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return running();
        };
        return progress;
    }
};

} // namespace

// The progress dialog's caption line names the list of the job: an
// import's after its file, a load's and a save's by the list's name.
TEST_F(EditListDlgTest, TheProgressDialogNamesTheListOfTheJob) {
    MessageSink messages(IDNO);
    const std::string file = m_data.WriteFile("pt-en60.txt", "casa\thouse\r\ncão\tdog\r\n");
    const int64_t stored = StoreList(db, L"Animals & Co", from, to, {{L"dog", L"Hund"}});
    CProgressDlg* progress = main->Services().progress;
    ASSERT_NE(progress, nullptr);
    struct Case {
        const char* what;
        std::function<void(CHoldingEditListDlg&)> start;
        QString caption;
        const char* screenshot;
    };
    const Case cases[] = {
        {"import",
         [&](CHoldingEditListDlg& editor) { ASSERT_TRUE(StartImport(editor, kvxtest::Widen(file), LIST_FILE_TAB)); },
         QStringLiteral("Syncing vocabulary list: pt-en60"), "progress-import.png"},
        {"load",
         [&](CHoldingEditListDlg& editor) {
             VocabularyListRecord list = NewList();
             list.id = stored;
             list.name = L"Animals & Co";
             editor.SetList(&list, &list);
             editor.SetMode(LIST_EDIT_EDIT);
             ASSERT_TRUE(editor.Create());
         },
         QStringLiteral("Syncing vocabulary list: Animals & Co"), nullptr},
        {"save",
         [&](CHoldingEditListDlg& editor) {
             const VocabularyListRecord list = NewList();
             editor.SetList(&list, &list);
             editor.SetMode(LIST_EDIT_CREATE);
             ASSERT_TRUE(editor.Create());
             SendMessage(&editor, WM_COMMAND, IDC_EDIT_LIST_ADD, 0);
             editor.GetNameBox()->setEditText(QStringLiteral("Travel"));
             editor.OnSave();
         },
         QStringLiteral("Syncing vocabulary list: Travel"), nullptr},
    };
    const auto Caption = [&] {
        return QString::fromWCharArray(progress->GetDlgItemText(CProgressDlg::IDC_CAPTION).GetString());
    };
    // The buttons draw through the window theme, as in the program: the
    // screenshot shows Cancel.
    std::unique_ptr<CAbstractWinTheme> theme(CreateWinTheme());
    KVXSetCurrentWinTheme(theme.get());
    for (const Case& c : cases) {
        CHoldingEditListDlg editor(main->Services(), page, main.get());
        ASSERT_NO_FATAL_FAILURE(c.start(editor)) << c.what;
        const bool named = QTest::qWaitFor([&] { return progress->isVisible() && Caption() == c.caption; }, 20000);
        EXPECT_TRUE(named) << c.what << ": " << Caption().toStdString();
        if (named && c.screenshot) {
            QDir().mkpath(QStringLiteral(KVX_SCREENSHOT_FOLDER));
            progress->grab().save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/") + QLatin1String(c.screenshot));
        }
        editor.released = true;
        WaitForJob(editor);
        editor.DestroyWindow();
    }
    KVXSetCurrentWinTheme(nullptr);
}
