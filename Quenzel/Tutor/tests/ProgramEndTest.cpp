// A log-out, `kill` or Ctrl+C while a window of the program is open ends
// the program as its Close does, and asks nothing: the main window's run
// ends, the rows, marks and texts the user has not saved are stored as
// Save or OK stores them, and the windows hand their places to the
// settings.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "LearnTestData.h"
#include "LearnTestFixture.h"
#include "Pendrel/App/KVXEndSignals.h"
#include "Pendrel/Controls/BasicListCtrlEdit.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Platform/KVXFileDialog.h"
#include "Pendrel/Platform/KVXMainWindow.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXProgramEnd.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/Options.h"
#include "Quenzel/Dictionary/AddTypeDialog.h"
#include "Quenzel/Dictionary/DictionaryDlg.h"
#include "Quenzel/Dictionary/EditAutoSearch.h"
#include "Quenzel/Dictionary/EditDictionaryDlg.h"
#include "Quenzel/Shared/LanguageComboBox.h"
#include "Quenzel/Shared/MultilineListBox.h"
#include "Quenzel/Shared/PronunciationDlg.h"
#include "Quenzel/Shared/VocabularyListCtrl.h"
#include "Quenzel/Shared/VocabularyListNameDlg.h"
#include "Quenzel/Shell/LanguageListCtrl.h"
#include "Quenzel/Shell/LanguageListModel.h"
#include "Quenzel/Shell/MainDlg.h"
#include "Quenzel/Shell/OptionsDialog.h"
#include "Quenzel/Shell/PageLanguage.h"
#include "Quenzel/Shell/TabCtrlEx.h"
#include "Quenzel/Tutor/EditListDlg.h"
#include "Quenzel/Tutor/LearnDlg.h"
#include "Quenzel/Tutor/Model/tests/StoredLists.h"
#include "Quenzel/Tutor/QuizDlg.h"
#include "Quenzel/Tutor/SyncOption.h"
#include "Quenzel/Tutor/TutorDlg.h"
#include "testing/TempFolder.h"

using learntest::ClickCell;
using tutortest::ListPairs;
using tutortest::Lists;
using tutortest::Pairs;
using tutortest::StoreList;

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// An editor whose job waits at its first row until the program ends, and
// then asks the application's progress dialog whether to go on: the signal
// comes while the job runs.
class CHeldEditListDlg : public CEditListDlg {
public:
    using CEditListDlg::CEditListDlg;

protected:
    ListFileProgress MakeJobProgress() override {
        ListFileProgress progress = CEditListDlg::MakeJobProgress();
        const std::function<bool()> running = progress.isRunning;
        progress.isRunning = [running] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!KVXIsProgramEnding() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return running();
        };
        return progress;
    }
};

class ProgramEndTest : public learntest::LearnTest {
protected:
    void SetUp() override {
        LearnTest::SetUp();
        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString& text, const CBasicString&, UINT) {
            asked.emplace_back(text.GetString());
            return IDOK;
        });
        ASSERT_TRUE(m_catcher.Install());
    }
    void TearDown() override {
        m_catcher.Uninstall();
        KVXSetMessageBoxHandler({});
        KVXSetFileDialogHandler({});
        LearnTest::TearDown();
    }

    // Runs the main window as the program runs it until it ends; `scene`
    // runs once it shows, opens what is open when the signal comes and
    // raises it. The result of the main window's run.
    INT_PTR RunUntilEnd(const std::function<void(CMainDlg&, CTutorDlg&)>& scene) {
        CMainDlg main(m_app.Services());
        KVXSetMainWnd(&main);
        QTimer::singleShot(0, &main, [&] {
            // English to German, the pair of the lists.
            main.GetFirstCombo()->SelectName(L"English");
            main.GetSecondCombo()->SelectName(L"German");
            CTutorDlg& page = *main.GetTutorPage();
            page.FillVocabularyLists();
            scene(main, page);
        });
        // A program that does not end fails the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the program did not end";
            KVXSetProgramEnding(false);
            QApplication::closeAllWindows();
            main.EndDialog(IDCANCEL);
        });
        guard.start(60000);
        const INT_PTR result = main.DoModal();
        KVXSetMainWnd(nullptr);
        return result;
    }
    // An editor of the type over the hidden main window, made as the tutor
    // page makes one, deleted when the main window's run ends.
    template <class Editor>
    static Editor* OpenEditor(CMainDlg& main, CTutorDlg& page, int mode, const std::wstring& importPath = {}) {
        auto* editor = new Editor(main.Services(), &page, &main);
        VocabularyListRecord list;
        list.fromLanguage = learntest::kEnglish;
        list.toLanguage = learntest::kGerman;
        editor->SetList(&list, &list);
        editor->SetMode(mode);
        editor->SetImportFile(importPath.c_str());
        editor->SetSeparatorKind(LIST_FILE_TAB);
        QObject::connect(&main, &QDialog::finished, editor, [editor] {
            EXPECT_FALSE(editor->IsCreated());
            delete editor;
        });
        EXPECT_TRUE(editor->Create());
        main.hide();
        return editor;
    }
    static void Select(CTutorDlg& page, int row) {
        page.GetListCtrl()->ClearSelection();
        page.GetListCtrl()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The learning view of the page's first list, as Learn opens it, with
    // its load started.
    static CLearnDlg* OpenLearningView(CTutorDlg& page) {
        Select(page, 0);
        page.OnLearn();
        return page.GetLearnDlg();
    }
    // Waits until the view's job has ended.
    static bool JobEnds(CLearnDlg& learn) {
        return QTest::qWaitFor([&] { return learn.GetJob() == LEARN_JOB_NONE && !learn.IsJobRunning(); }, 60000);
    }
    // An edit of a cell as the list box makes it (below the heading row).
    static void TypeCell(CEditListDlg& editor, int row, int column, const wchar_t* text) {
        editor.GetListBox()->EndEdit(); // an edit Add opened ends first
        ASSERT_TRUE(editor.GetListBox()->GetRows().ChangeRow(
            row + 1, [&](GridRow& target) { (column == 0 ? target.word : target.meaning).m_text = text; }));
        editor.GetListBox()->SetModified(TRUE);
        SendMessage(&editor, WM_MULTILINE_CHANGED, 0, 1);
    }
    CAbstractDataBase* db() { return m_app.GetDataBase(); }
    std::vector<std::wstring> ListNames() {
        std::vector<std::wstring> names;
        for (const auto& list : Lists(db())) names.push_back(list.name);
        return names;
    }

    // The meanings of the first language's word, as stored.
    std::vector<std::wstring> Meanings(const wchar_t* text) {
        std::vector<std::wstring> meanings;
        WordKeyRecord word;
        if (CAbstractRecordSet* found = db()->Search(text, SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0)) {
            if (!found->IsEOF()) found->GetInt64(0, word.id);
            db()->ReleaseRecordSet(found);
        }
        CAbstractRecordSet* set = word.id ? db()->QueryMeanings(word, kQueryAllOfWord) : nullptr;
        for (; set && !set->IsEOF(); set->MoveNext()) {
            CBasicString meaning;
            set->GetText(1, meaning);
            meanings.push_back(meaning.GetString());
        }
        db()->ReleaseRecordSet(set);
        return meanings;
    }
    int SoundCount(int64_t owner, int side) {
        CAbstractRecordSet* set = db()->QueryPronunciations(owner, side);
        const int count = set ? static_cast<int>(set->GetCount()) : 0;
        db()->ReleaseRecordSet(set);
        return count;
    }
    int64_t WordId(const wchar_t* text) {
        int64_t id = 0;
        if (CAbstractRecordSet* found = db()->Search(text, SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0)) {
            if (!found->IsEOF()) found->GetInt64(0, id);
            db()->ReleaseRecordSet(found);
        }
        return id;
    }
    // The word editor of the dictionary page, with a word and one meaning
    // typed and added.
    static CEditDictionaryDlg* OpenWordEditor(CMainDlg& main, const wchar_t* word, const wchar_t* meaning) {
        CDictionaryDlg* page = main.GetDictionaryPage();
        if (!page) return nullptr;
        SendMessage(page, WM_COMMAND, IDC_DICTIONARY_EDIT_WORD, 0);
        auto* editor = qobject_cast<CEditDictionaryDlg*>(page->GetWordEditor());
        if (!editor) return nullptr;
        editor->GetWordEdit()->setText(QString::fromWCharArray(word));
        editor->GetMeaningEdit()->setText(QString::fromWCharArray(meaning));
        editor->OnAddEntry();
        return editor;
    }
    // Runs `then` once the modal window of the type opens over the program.
    template <class Window>
    static void WhenOpen(QObject* context, std::function<void(Window&)> then) {
        QTimer::singleShot(0, context, [then] {
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            then(*window);
        });
    }

    CKVXEndSignals m_catcher;
    std::vector<std::wstring> asked;
};

} // namespace

TEST_F(ProgramEndTest, TheWindowsThatKeepTypedTextStoreItAsTheirOkOrSaveWould) {
    kvxtest::TempFolder files;
    const std::wstring mp3 = kvxtest::Widen(files.WriteFile("house.mp3", "ID3 house"));
    KVXSetFileDialogHandler([&](QWidget*, const KVXFileDialogRequest&, KVXFileDialogAnswer& answer) {
        answer.path = mp3.c_str();
        return true;
    });
    const int64_t list = learntest::MakeList(*db(), L"Words", {{L"one", L"eins"}});
    // The quiz offers the sounds of a word that has one.
    PronunciationRecord sound;
    sound.ownerId = WordId(L"one");
    sound.side = kPronunciationWord;
    sound.sound = {'I', 'D', '3', 0};
    ASSERT_EQ(db()->SavePronunciation(sound, nullptr), DATABASE_OK);
    struct Case {
        const char* what;
        // Opens the window, types and raises the signal.
        std::function<void(CMainDlg&, CTutorDlg&, int number)> scene;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the word editor",
         [&](CMainDlg& main, CTutorDlg&, int number) {
             ASSERT_NE(OpenWordEditor(main, L"river", L"Fluss"), nullptr);
             raise(number);
         },
         [&] { EXPECT_EQ(Meanings(L"river"), std::vector<std::wstring>{L"Fluss"}); }},
        {"the word editor's pronunciation dialog",
         [&](CMainDlg& main, CTutorDlg&, int number) {
             CEditDictionaryDlg* editor = OpenWordEditor(main, L"lake", L"See");
             ASSERT_NE(editor, nullptr);
             WhenOpen<CPronunciationDlg>(editor, [number](CPronunciationDlg& sounds) {
                 sounds.OnAdd();
                 raise(number);
             });
             editor->OnPronunciation(0);
         },
         [&] {
             EXPECT_EQ(Meanings(L"lake"), std::vector<std::wstring>{L"See"});
             EXPECT_EQ(SoundCount(WordId(L"lake"), kPronunciationWord), 1);
         }},
        {"the add-type dialog over the word editor",
         [&](CMainDlg& main, CTutorDlg&, int number) {
             CEditDictionaryDlg* editor = OpenWordEditor(main, L"sea", L"Meer");
             ASSERT_NE(editor, nullptr);
             WhenOpen<CAddTypeDialog>(editor, [number](CAddTypeDialog& dialog) {
                 dialog.GetDlgItem<QLineEdit>(IDC_TYPE_NAME)->setText(QStringLiteral("Idiom"));
                 dialog.GetDlgItem<QLineEdit>(IDC_TYPE_VALUE)->setText(QStringLiteral("id."));
                 raise(number);
             });
             editor->OnAddType();
         },
         [&] {
             EXPECT_EQ(Meanings(L"sea"), std::vector<std::wstring>{L"Meer"});
             std::vector<std::wstring> types;
             CAbstractRecordSet* set = db()->QueryMeanTypes();
             for (; set && !set->IsEOF(); set->MoveNext()) {
                 CBasicString name;
                 set->GetText(1, name);
                 types.push_back(name.GetString());
             }
             db()->ReleaseRecordSet(set);
             EXPECT_NE(std::find(types.begin(), types.end(), L"Idiom"), types.end());
         }},
        {"the quiz's pronunciation dialog",
         [&](CMainDlg&, CTutorDlg& page, int number) {
             Select(page, 0);
             page.OnQuiz();
             CQuizDlg* quiz = page.GetQuizDlg();
             ASSERT_NE(quiz, nullptr);
             quiz->GetDlgItem<QAbstractButton>(IDC_QUIZ_SOUND_WORD)->click();
             ASSERT_NE(quiz->GetPronunciationDlg(), nullptr);
             quiz->GetPronunciationDlg()->OnAdd();
             raise(number);
         },
         [&] { EXPECT_EQ(SoundCount(WordId(L"one"), kPronunciationWord), 2); }},
        {"the learning view's cell being edited",
         [&](CMainDlg&, CTutorDlg& page, int number) {
             CLearnDlg* learn = OpenLearningView(page);
             ASSERT_NE(learn, nullptr);
             ASSERT_TRUE(JobEnds(*learn));
             ASSERT_TRUE(learn->GetList()->StartEdit(1, 1));
             learn->GetList()->GetEditor()->setPlainText(QStringLiteral("ein"));
             raise(number);
         },
         [&] {
             EXPECT_EQ(ListPairs(db(), list), (Pairs{{L"one", L"ein"}}));
         }},
        {"the options dialog",
         [&](CMainDlg& main, CTutorDlg&, int number) {
             WhenOpen<COptionsDialog>(&main, [number](COptionsDialog& options) {
                 CLanguageListCtrl* languages = options.GetTabCtrl()->GetLanguagePage()->GetList();
                 languages->ItemEdited(0, CLanguageListModel::ColumnName, L"Klingon");
                 raise(number);
             });
             main.GetDlgItem<QAbstractButton>(IDC_OPTIONS)->click();
         },
         [&] {
             std::vector<std::wstring> names;
             for (const LanguageRecord& language : db()->GetLanguages(0)) names.push_back(language.name.GetString());
             EXPECT_NE(std::find(names.begin(), names.end(), L"Klingon"), names.end());
         }},
        {"the sync dialog",
         [&](CMainDlg&, CTutorDlg& page, int number) {
             WhenOpen<CSyncOption>(&page, [number](CSyncOption& dialog) {
                 dialog.GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL)->setText(QStringLiteral("ann@example.org"));
                 raise(number);
             });
             page.OnSync();
             EXPECT_FALSE(page.IsJobRunning()) << "no sync starts at the program's end";
         },
         [&] { EXPECT_STREQ(m_app.GetOptions().GetSyncEMail().GetString(), L"ann@example.org"); }},
    };
    int signal = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int number = kSignals[signal++ % 3];
        EXPECT_EQ(RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) { c.scene(main, page, number); }), IDCANCEL);
        c.check();
        EXPECT_TRUE(asked.empty());
        m_catcher.Uninstall();
        ASSERT_TRUE(m_catcher.Install());
    }
}

TEST_F(ProgramEndTest, TheListNameDialogGivesItsTypedNameAndNoNameIsNoList) {
    for (const wchar_t* typed : {L"Holiday", L"  "}) {
        CVocabularyListNameDlg dialog(m_app.Services(), nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.GetDlgItem<QLineEdit>(IDC_LIST_NAME_EDIT)->setText(QString::fromWCharArray(typed));
            raise(SIGTERM);
        });
        if (typed[0] != L' ') {
            EXPECT_EQ(dialog.DoModal(), IDOK);
            EXPECT_STREQ(dialog.GetListName().GetString(), typed);
        } else {
            EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "a name Save refuses ends as Cancel";
        }
        EXPECT_TRUE(asked.empty());
        m_catcher.Uninstall();
        ASSERT_TRUE(m_catcher.Install());
    }
}

TEST_F(ProgramEndTest, TheOpenQuizEndsAndTheMainWindowEndsAfterItAtEachSignal) {
    StoreList(db(), L"Words", learntest::kEnglish, learntest::kGerman, {{L"one", L"eins"}, {L"two", L"zwei"}});
    for (int number : kSignals) {
        SCOPED_TRACE(number);
        CQuizDlg* quiz = nullptr;
        bool mainHidden = false;
        const INT_PTR result = RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
            Select(page, 0);
            page.OnQuiz();
            quiz = page.GetQuizDlg();
            mainHidden = !main.isVisible();
            raise(number);
        });
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_NE(quiz, nullptr);
        EXPECT_TRUE(mainHidden);
        WINDOWPLACEMENT placement{};
        EXPECT_TRUE(m_app.GetOptions().GetPlacement(PLACEMENT_QUIZ, placement)) << "the quiz kept its place";
        EXPECT_TRUE(asked.empty());
        m_catcher.Uninstall();
        ASSERT_TRUE(m_catcher.Install());
    }
}

TEST_F(ProgramEndTest, TheQuizCloseBoxGivesTheMainWindowBack) {
    StoreList(db(), L"Words", learntest::kEnglish, learntest::kGerman, {{L"one", L"eins"}});
    bool shownAgain = false;
    RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
        Select(page, 0);
        page.OnQuiz();
        CQuizDlg* quiz = page.GetQuizDlg();
        ASSERT_NE(quiz, nullptr);
        quiz->close();
        shownAgain = main.isVisible() && !quiz->IsCreated();
        main.EndDialog(IDOK);
    });
    EXPECT_TRUE(shownAgain);
}

TEST_F(ProgramEndTest, TheListEditorStoresWhatSaveWouldStoreWithoutAsking) {
    const int64_t mine = StoreList(db(), L"Mine", learntest::kEnglish, learntest::kGerman, {{L"car", L"Auto"}});
    struct Case {
        const char* what;
        int mode;
        const wchar_t* name; // null: as the editor shows it
        const wchar_t* word; // null: the row keeps the texts of Add
        const wchar_t* meaning;
        bool leaveCellOpen;    // the meaning still in its in-place editor
        bool closePressed;     // Close was pressed: its question is open
        const wchar_t* stored; // the stored list's name, or the start of it
    };
    const Case cases[] = {
        {"a named new list", LIST_EDIT_CREATE, L"Trip", L"house", L"Haus", false, false, L"Trip"},
        {"a new list without a name", LIST_EDIT_CREATE, L"", L"tree", L"Baum", true, false, L"Unnamed list 2"},
        {"a changed stored row, Close asking", LIST_EDIT_EDIT, nullptr, L"car", L"Wagen", false, true, L"Mine"},
        {"only an untouched new row", LIST_EDIT_CREATE, L"", nullptr, nullptr, false, false, nullptr},
    };
    int signal = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Lists(db()).size();
        CEditListDlg* editor = nullptr;
        bool editorEnded = false; // before the main window's run ended
        RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
            if (c.mode == LIST_EDIT_EDIT) {
                int row = -1;
                ASSERT_EQ(page.FindListRow(mine, row), 1);
                Select(page, row);
                page.OnEditList();
            } else {
                page.OnCreateList();
            }
            editor = page.GetEditListDlg();
            ASSERT_NE(editor, nullptr);
            // The page deletes its editor when the main window goes.
            QObject::connect(&main, &QDialog::finished, editor, [&] { editorEnded = !editor->IsCreated(); });
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return editor->GetJob() == EDIT_JOB_NONE && !editor->IsJobRunning(); }, 60000));
            if (c.name) editor->GetNameBox()->setEditText(QString::fromWCharArray(c.name));
            if (c.mode != LIST_EDIT_EDIT) editor->OnAdd();
            if (c.word) TypeCell(*editor, 0, 0, c.word);
            if (c.meaning && !c.leaveCellOpen) TypeCell(*editor, 0, 1, c.meaning);
            if (c.meaning && c.leaveCellOpen) {
                ASSERT_TRUE(editor->GetListBox()->StartEdit(1, 1));
                editor->GetListBox()->GetEditor()->setPlainText(QString::fromWCharArray(c.meaning));
            }
            raise(kSignals[signal++ % 3]);
            if (c.closePressed) {
                // The question shows in a box of its own, which the end closes.
                KVXSetMessageBoxHandler({});
                editor->OnClose();
            }
        });
        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString& text, const CBasicString&, UINT) {
            asked.emplace_back(text.GetString());
            return IDOK;
        });
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editorEnded);
        EXPECT_TRUE(asked.empty());
        const auto lists = Lists(db());
        if (!c.stored) {
            EXPECT_EQ(lists.size(), before) << "nothing to keep, no list";
        } else if (c.mode == LIST_EDIT_EDIT) {
            EXPECT_EQ(ListPairs(db(), mine), (Pairs{{L"car", L"Wagen"}}));
        } else {
            ASSERT_EQ(lists.size(), before + 1);
            const auto made = std::find_if(lists.begin(), lists.end(),
                                           [&](const auto& list) { return list.name.rfind(c.stored, 0) == 0; });
            ASSERT_NE(made, lists.end()) << "no list named " << kvxtest::Narrow(c.stored);
            EXPECT_EQ(ListPairs(db(), made->id), (Pairs{{c.word, c.meaning}}));
        }
        m_catcher.Uninstall();
        ASSERT_TRUE(m_catcher.Install());
    }
}

TEST_F(ProgramEndTest, ARunningImportStopsUnstoredAndARunningSaveEndsFirst) {
    const std::wstring path = kvxtest::Widen(m_data.WriteFile("Food.txt", "bread\tBrot\r\nwater\tWasser\r\n"));
    // The import: what it read stays in the file.
    RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
        CEditListDlg* editor = OpenEditor<CHeldEditListDlg>(main, page, LIST_EDIT_IMPORT, path);
        EXPECT_TRUE(editor->IsJobRunning());
        raise(SIGTERM);
    });
    EXPECT_TRUE(Lists(db()).empty());
    m_catcher.Uninstall();
    ASSERT_TRUE(m_catcher.Install());

    // The save: the rows are stored before the window goes.
    RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
        CEditListDlg* editor = OpenEditor<CHeldEditListDlg>(main, page, LIST_EDIT_CREATE);
        editor->GetNameBox()->setEditText(QStringLiteral("Drinks"));
        editor->OnAdd();
        TypeCell(*editor, 0, 0, L"milk");
        TypeCell(*editor, 0, 1, L"Milch");
        editor->OnSave();
        EXPECT_TRUE(editor->IsJobRunning());
        raise(SIGINT);
    });
    const auto lists = Lists(db());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].name, L"Drinks");
    EXPECT_EQ(ListPairs(db(), lists[0].id), (Pairs{{L"milk", L"Milch"}}));
    EXPECT_TRUE(asked.empty());
}

// The program's end comes while the import has started and its start
// message still waits for the window (a signal as the file dialog closes
// on the chosen file): the showing of the progress dialog that the start
// message brings does not undo the stop, and the import stops at its first
// row instead of reading the whole file.
TEST_F(ProgramEndTest, AnImportStopsAtTheProgramsEndThatCameBeforeItsStartMessage) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i) + "\tWort" + std::to_string(i) + "\r\n";
    const std::wstring path = kvxtest::Widen(m_data.WriteFile("Big.txt", text));
    int rowsAtTheEnd = -1;
    RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
        CEditListDlg* editor = OpenEditor<CEditListDlg>(main, page, LIST_EDIT_IMPORT, path);
        ASSERT_TRUE(editor->IsJobRunning());
        // The round of the end, before the window's thread takes the job's
        // start message.
        KVXSetProgramEnding(true);
        editor->OnProgramEnd();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return editor->GetJob() == EDIT_JOB_NONE && !editor->IsJobRunning(); }, 60000));
        rowsAtTheEnd = editor->GetModel().GetRowCount();
        raise(SIGTERM);
    });
    EXPECT_EQ(rowsAtTheEnd, 0);
    EXPECT_TRUE(Lists(db()).empty());
    EXPECT_TRUE(asked.empty());
}

// The same for the tutor page's export: the main window's end asks the
// page's job to stop before its start message is handled; no file is
// written.
TEST_F(ProgramEndTest, AnExportStopsAtTheProgramsEndThatCameBeforeItsStartMessage) {
    learntest::MakeList(*db(), L"Words", {{L"one", L"eins"}, {L"two", L"zwei"}});
    const std::string path = m_data.Sub("Words-export.txt");
    KVXSetFileDialogHandler([&](QWidget*, const KVXFileDialogRequest&, KVXFileDialogAnswer& answer) {
        answer.path = kvxtest::Widen(path).c_str();
        return true;
    });
    RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
        Select(page, 0);
        auto* exportButton = qobject_cast<QAbstractButton*>(page.GetDlgItem(IDC_TUTOR_EXPORT));
        ASSERT_NE(exportButton, nullptr);
        exportButton->click();
        ASSERT_TRUE(page.IsJobRunning());
        // The round of the end: the main window, before the window's thread
        // takes the job's start message.
        KVXSetProgramEnding(true);
        main.OnProgramEnd();
    });
    EXPECT_FALSE(std::filesystem::exists(path)) << kvxtest::TempFolder::ReadFile(path);
}

// The same for the learning view's export and for the load of the list that
// the view starts as it opens.
TEST_F(ProgramEndTest, TheLearningViewsJobsStopAtTheProgramsEndThatCameBeforeTheirStartMessage) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (int i = 0; i < 3000; ++i) pairs.emplace_back(L"word" + std::to_wstring(i), L"Wort" + std::to_wstring(i));
    learntest::MakeList(*db(), L"Words", pairs);
    const std::string path = m_data.Sub("Words-learnt.txt");
    KVXSetFileDialogHandler([&](QWidget*, const KVXFileDialogRequest&, KVXFileDialogAnswer& answer) {
        answer.path = kvxtest::Widen(path).c_str();
        return true;
    });
    int rowsLoaded = -1;
    RunUntilEnd([&](CMainDlg&, CTutorDlg& page) {
        CLearnDlg* learn = OpenLearningView(page);
        ASSERT_NE(learn, nullptr);
        ASSERT_TRUE(JobEnds(*learn));
        SendMessage(learn, WM_COMMAND, IDC_LEARN_EXPORT, 0);
        ASSERT_TRUE(learn->IsJobRunning());
        // The round of the end, before the view's thread takes the job's
        // start message.
        KVXSetProgramEnding(true);
        learn->OnProgramEnd();
        ASSERT_TRUE(JobEnds(*learn));
        raise(SIGTERM);
    });
    // A stopped export keeps the rows it wrote: none.
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(path), "");
    m_catcher.Uninstall();
    ASSERT_TRUE(m_catcher.Install());
    KVXSetProgramEnding(false);

    // The load stops before its last row.
    RunUntilEnd([&](CMainDlg&, CTutorDlg& page) {
        CLearnDlg* learn = OpenLearningView(page);
        ASSERT_NE(learn, nullptr);
        ASSERT_TRUE(learn->IsJobRunning());
        KVXSetProgramEnding(true);
        learn->OnProgramEnd();
        ASSERT_TRUE(JobEnds(*learn));
        rowsLoaded = learn->GetList()->GetRowCount() - 1;
        raise(SIGTERM);
    });
    EXPECT_LT(rowsLoaded, 3000);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ProgramEndTest, AnEndedImportLeavesItsFileRowsOutAndStoresTheRowsEditedOrTypedAfterIt) {
    const std::wstring path =
        kvxtest::Widen(m_data.WriteFile("Food.txt", "bread\tBrot\r\nwater\tWasser\r\napple\tApfel\r\n"));
    struct Case {
        const char* what;
        bool edited;  // the first row's meaning edited in its cell
        bool typed;   // a row added and typed
        Pairs stored; // the list "Food", or no list when empty
    };
    const Case cases[] = {
        {"nothing typed", false, false, {}},
        {"a row edited", true, false, {{L"bread", L"Brötchen"}}},
        {"a row edited and one typed", true, true, {{L"bread", L"Brötchen"}, {L"milk", L"Milch"}}},
    };
    int signal = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
            CEditListDlg* editor = OpenEditor<CEditListDlg>(main, page, LIST_EDIT_IMPORT, path);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return editor->GetJob() == EDIT_JOB_NONE && !editor->IsJobRunning(); }, 60000));
            ASSERT_EQ(editor->GetModel().GetRowCount(), 3);
            if (c.edited) {
                // As the user edits a cell: the list box's own editor.
                ASSERT_TRUE(editor->GetListBox()->StartEdit(1, 1));
                editor->GetListBox()->GetEditor()->setPlainText(QStringLiteral("Brötchen"));
                editor->GetListBox()->EndEdit();
            }
            if (c.typed) {
                editor->OnAdd();
                TypeCell(*editor, 3, 0, L"milk");
                TypeCell(*editor, 3, 1, L"Milch");
            }
            raise(kSignals[signal++ % 3]);
        });
        const auto lists = Lists(db());
        if (c.stored.empty()) {
            EXPECT_TRUE(lists.empty());
        } else {
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_EQ(lists[0].name, L"Food");
            EXPECT_EQ(ListPairs(db(), lists[0].id), c.stored);
        }
        for (const auto& list : lists) db()->DeleteVocabularyList(list.id, 1);
        EXPECT_TRUE(asked.empty());
        m_catcher.Uninstall();
        ASSERT_TRUE(m_catcher.Install());
    }
}

TEST_F(ProgramEndTest, TheLearningViewSavesItsMarks) {
    const int64_t list = learntest::MakeList(*db(), L"learn", {{L"a", L"1"}, {L"b", L"2"}});
    RunUntilEnd([&](CMainDlg&, CTutorDlg& page) {
        CLearnDlg* learn = OpenLearningView(page);
        ASSERT_NE(learn, nullptr);
        ASSERT_TRUE(JobEnds(*learn));
        ClickCell(*learn->GetList(), 1, 0); // marks the first word Known
        ASSERT_TRUE(learn->Session().IsModified());
        raise(SIGHUP);
    });
    EXPECT_EQ(learntest::Entries(*db(), list)[0].count, 1);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ProgramEndTest, ModalWindowsAndMessageBoxesEnd) {
    StoreList(db(), L"Words", learntest::kEnglish, learntest::kGerman, {{L"one", L"eins"}});
    struct Case {
        const char* what;
        std::function<void(CMainDlg&, CTutorDlg&)> open; // runs the window modally
    };
    const Case cases[] = {
        {"options", [](CMainDlg& main, CTutorDlg&) { main.GetDlgItem<QAbstractButton>(IDC_OPTIONS)->click(); }},
        {"sync dialog", [](CMainDlg&, CTutorDlg& page) { page.OnSync(); }},
        {"message box", [](CMainDlg&, CTutorDlg& page) { page.OnDeleteLists(); }}, // nothing selected
        {"file dialog", [](CMainDlg&, CTutorDlg& page) { page.OnImportList(); }},
    };
    int signal = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The real windows, as the user sees them.
        KVXSetMessageBoxHandler({});
        KVXSetFileDialogHandler({});
        bool opened = false;
        RunUntilEnd([&](CMainDlg& main, CTutorDlg& page) {
            QTimer::singleShot(0, &main, [&] {
                opened = QApplication::activeModalWidget() != &main;
                raise(kSignals[signal++ % 3]);
            });
            c.open(main, page);
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(ListNames(), std::vector<std::wstring>{L"Words"});
        m_catcher.Uninstall();
        ASSERT_TRUE(m_catcher.Install());
    }
}
