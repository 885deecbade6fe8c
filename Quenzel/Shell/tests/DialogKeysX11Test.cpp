// The main program's windows on an X server of the test's own, keys pressed
// as a user presses them (XTest): Escape and Enter in the dialogs, the
// order of accented words in the learning view, and texts that must fit
// their controls. Screenshots of the windows go to the screenshot folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Controls/TransparentStaticImageCtrl.h"
#include "Pendrel/Platform/KVXDialogControls.h"
#include "Pendrel/Platform/KVXText.h"
#include "Quenzel/Tutor/LearnDlg.h"
#include "Quenzel/Tutor/QuizDlg.h"
#include "Quenzel/Tutor/SyncOption.h"
#include "Quenzel/Tutor/tests/TutorPageFixture.h"
#include "Quenzel/Tutor/tests/TutorTestData.h"

// X's headers after Qt's, whose names (KeyPress, None) they would take.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace tutortest;

namespace {

class DialogKeysX11 : public TutorPageFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        ASSERT_NO_FATAL_FAILURE(TutorPageFixture::SetUp());
    }
    void TearDown() override {
        TutorPageFixture::TearDown();
        if (m_display) XCloseDisplay(m_display);
    }

    static void Activate(QWidget* window) {
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 20000))
            << window->windowTitle().toStdString();
    }
    // The key pressed and let go on the X server.
    void Press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }
    static void Screenshot(const char* name) {
        QDir().mkpath(QStringLiteral(KVX_SCREENSHOT_FOLDER));
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/") + QLatin1String(name)));
    }
    // The text of a label fits it on one line.
    static void ExpectFits(QWidget* control) {
        auto* label = qobject_cast<QLabel*>(control);
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width()) << label->text().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << label->text().toStdString();
    }

    CKVXApp m_framework; // the window theme the buttons draw with
    Display* m_display = nullptr;
};

} // namespace

// Escape closes the synchronisation dialog and stores nothing; in the quiz
// Enter verifies the typed answer (a wrong one shows the red cross and its
// text in the unknown colour) and Escape closes the quiz.
TEST_F(DialogKeysX11, EscapeClosesTheSyncDialogAndEnterVerifiesInTheQuiz) {
    MessageSink messages;
    StoreList(db, L"Animals", from, to, {{L"dog", L"Hund"}, {L"cat", L"Katze"}});
    page->FillVocabularyLists();
    page->GetListCtrl()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const CBasicString email = m_app.Services().options->GetSyncEMail();

    bool closedByEscape = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (dialog = QApplication::activeModalWidget()) != nullptr && dialog->isVisible(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(Activate(dialog));
        if (auto* field = qobject_cast<CKVXDialog*>(dialog)->GetDlgItem(IDC_SYNC_EMAIL)) {
            field->setFocus();
            KVXSetWindowText(field, L"typed@example.org");
        }
        Screenshot("sync-dialog-keys-x11.png");
        Press(XK_Escape);
        closedByEscape = QTest::qWaitFor([&] { return !dialog->isVisible(); }, 20000);
        if (!closedByEscape) dialog->close();
    });
    page->OnSync();
    EXPECT_TRUE(closedByEscape);
    EXPECT_STREQ(m_app.Services().options->GetSyncEMail().GetString(), email.GetString());

    page->OnQuiz();
    CQuizDlg* quiz = page->GetQuizDlg();
    ASSERT_NE(quiz, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate(quiz));
    auto* answer = quiz->GetDlgItem<QPlainTextEdit>(IDC_QUIZ_MEANING);
    auto* image = quiz->GetDlgItem<CTransparentStaticImageCtrl>(IDC_QUIZ_ANSWER_IMAGE);
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(image, nullptr);
    const std::wstring first = quiz->GetWordText().GetString();
    const wchar_t* right = first == L"dog" ? L"Hund" : L"Katze";
    answer->setFocus();
    answer->setPlainText(KVXToQString(right));
    Press(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiz->GetWordText().GetString() != first; }, 20000));
    EXPECT_EQ(image->GetPictureId(), 319u);
    const QColor known = answer->palette().color(QPalette::Text);

    answer->setPlainText(QStringLiteral("wrong"));
    Press(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->GetPictureId() == 320u; }, 20000));
    EXPECT_EQ(answer->toPlainText(), QStringLiteral("wrong"));
    EXPECT_NE(answer->palette().color(QPalette::Text), known);
    QTest::qWait(100);
    Screenshot("quiz-wrong-verify-x11.png");

    Press(XK_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !quiz->isVisible() && main->isVisible(); }, 20000));
}

// The learning view lists Hungarian words in Hungarian order, accented ones
// beside their base letters; its counters of six-digit lists stay on one
// line.
TEST_F(DialogKeysX11, TheLearningViewSortsAccentedWordsAndItsCountersFit) {
    MessageSink messages;
    StoreList(db, L"Hungarian", from, to,
              {{L"tankhajó", L"tanker"},
               {L"árukötég", L"bale"},
               {L"fiziológia", L"physiology"},
               {L"félszegség", L"awkwardness"},
               {L"ablak", L"window"}});
    page->FillVocabularyLists();
    page->GetListCtrl()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    page->OnLearn();
    CLearnDlg* learn = page->GetLearnDlg();
    ASSERT_NE(learn, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return learn->GetJob() == LEARN_JOB_NONE && !learn->IsJobRunning(); }, 60000));
    std::vector<std::wstring> words;
    const CMultilineListRows& rows = learn->GetList()->GetRows();
    for (int i = 1; i < rows.GetRowCount(); ++i) words.emplace_back(rows.GetRow(i)->word.m_text.GetString());
    EXPECT_EQ(words, (std::vector<std::wstring>{L"ablak", L"árukötég", L"félszegség", L"fiziológia", L"tankhajó"}));

    // The counters of a list of 100,000 words.
    learn->GetList()->GetRows().SetCounters(100000, 65067, 34933);
    SendMessage(learn, WM_LEARN_COUNTERS, 99999, 0);
    ASSERT_NO_FATAL_FAILURE(Activate(learn));
    QTest::qWait(100);
    Screenshot("learn-view-x11.png");
    EXPECT_EQ(learn->GetDlgItem<QLabel>(11123)->text(), QStringLiteral("34933 / 100000"));
    const QRect languages = learn->GetDlgItem(11100)->geometry();
    for (UINT id : {11119u, 11120u, 11121u, 11122u, 11123u, 11124u}) {
        SCOPED_TRACE(id);
        ASSERT_NO_FATAL_FAILURE(ExpectFits(learn->GetDlgItem(id)));
        EXPECT_FALSE(learn->GetDlgItem(id)->geometry().intersects(languages));
    }
    SendMessage(learn, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible(); }, 20000));
}
