/*
 * Tests the main window against the fixture's application. They check how the two language combos
 * are filled and which pair they select. They check that Return, Enter and Escape never end the
 * window, whether it runs plainly or modally. They check how the page tabs change the header and
 * pass a pair change on to the dictionary page, the minimum size, and that a shown tooltip leaves
 * the event loop idle. Each test builds its own CMainDlg and destroys its window before the test
 * ends.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "Pendrel/Controls/WinToolTipCtrl.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Dictionary/DictionaryDlg.h"
#include "Quenzel/Shared/LanguageComboBox.h"
#include "Quenzel/Shell/MainDlg.h"
#include "Quenzel/Shell/TabCtrlEx.h"
#include "QuenzelAppFixture.h"
#include "testing/Qt/WakeUpCounter.h"

namespace {

using MainDlgTest = QuenzelAppFixture;

// sendEvent delivers synchronously to target itself, bypassing focus handling. Each key therefore
// reaches exactly the widget named, whether it has focus or not.
void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace

TEST_F(MainDlgTest, TheCombosListTheLanguagesLaterOnesFirstAndAStaleNameSelectsTheFirst) {
    const std::vector<LanguageRecord> languages = m_app.GetDataBase()->GetLanguages(0);
    ASSERT_GE(languages.size(), 2u);
    // The first name matches no language and the second names the database's first language. The
    // combos list later languages first, so that language stands last in the second combo.
    m_app.GetOptions().SetLanguageNames(L"No Such Language", languages.front().name.GetString());
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    CLanguageComboBox* first = dialog.GetFirstCombo();
    CLanguageComboBox* second = dialog.GetSecondCombo();
    ASSERT_EQ(first->count(), static_cast<int>(languages.size()));
    // Item 0 holds the last language, and the stale first name falls back to item 0.
    EXPECT_STREQ(first->GetItemText(0).GetString(), languages.back().name.GetString());
    EXPECT_EQ(first->GetItemData(0), languages.back().id);
    EXPECT_EQ(first->currentIndex(), 0);
    EXPECT_EQ(second->currentIndex(), second->count() - 1);
    int a = 0, b = 0;
    ASSERT_EQ(dialog.GetSelectedLanguages(&a, &b), 1);
    EXPECT_EQ(a, languages.back().id);
    EXPECT_EQ(b, languages.front().id);
    // An index one past the end yields an empty text rather than failing.
    EXPECT_TRUE(first->GetItemText(first->count()).IsEmpty());
    dialog.DestroyWindow();
}

TEST_F(MainDlgTest, EnterAndEscapeDoNotCloseTheMainWindow) {
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    // The keys go both to the focusable combo and to the window itself, the two places where
    // Return or Escape could end a dialog.
    for (QWidget* target : {static_cast<QWidget*>(dialog.GetFirstCombo()), static_cast<QWidget*>(&dialog)}) {
        PressKey(target, Qt::Key_Return);
        PressKey(target, Qt::Key_Enter);
        PressKey(target, Qt::Key_Escape);
    }
    // Lets anything the keys posted run before the window is checked.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsCreated());
    dialog.DestroyWindow();
}

TEST_F(MainDlgTest, PagesChangeTheHeaderAndAPairChangeReachesTheDictionaryPage) {
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    ASSERT_NE(dialog.GetDictionaryPage(), nullptr);
    ASSERT_NE(dialog.GetTutorPage(), nullptr);
    EXPECT_STREQ(dialog.GetHeaderTitle().GetString(), L"Translate a word or phrase.");
    CTabCtrlEx* tab = dialog.GetTabCtrl();
    EXPECT_EQ(tab->tabText(0), QStringLiteral("Dictionary"));
    EXPECT_EQ(tab->tabText(1), QStringLiteral("Tutor"));

    CLanguageComboBox* first = dialog.GetFirstCombo();
    ASSERT_GE(first->count(), 2);
    // Picks an item other than the current one, so the change is real whichever index the window
    // started on.
    const int other = first->currentIndex() == 0 ? 1 : 0;
    first->setCurrentIndex(other);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand.
    emit first->activated(other);
    EXPECT_EQ(dialog.GetDictionaryPage()->GetFirstLanguage(), first->GetItemData(other));

    tab->SetActiveTab(1);
    EXPECT_STREQ(dialog.GetHeaderTitle().GetString(), L"Select a vocabulary list and memorize easily and quickly.");
    // While the tutor page is shown a pair change refreshes nothing at once.
    first->setCurrentIndex(1 - other);
    emit first->activated(1 - other);
    // Still the earlier language: the dictionary page is brought up to date only when it is shown.
    EXPECT_EQ(dialog.GetDictionaryPage()->GetFirstLanguage(), first->GetItemData(other));
    // Shown again, the dictionary page has the new pair.
    tab->SetActiveTab(0);
    EXPECT_STREQ(dialog.GetHeaderTitle().GetString(), L"Translate a word or phrase.");
    EXPECT_EQ(dialog.GetDictionaryPage()->GetFirstLanguage(), first->GetItemData(1 - other));

    // Closing stores the pair shown.
    dialog.DestroyWindow();
    CBasicString from, to;
    m_app.GetOptions().GetLanguageNames(&from, &to);
    // Only the first name is checked; it must be what the first combo showed when the window
    // closed.
    EXPECT_STREQ(from.GetString(), first->GetItemText(1 - other).GetString());
}

TEST_F(MainDlgTest, TheWindowCannotShrinkBelow800By600) {
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    // 300 by 200 asks for less than the minimum. processEvents lets the resize be applied before
    // the size is read.
    dialog.resize(300, 200);
    QApplication::processEvents();
    EXPECT_GE(dialog.width(), 800);
    EXPECT_GE(dialog.height(), 600);
    dialog.DestroyWindow();
}

// The window runs modally as in the program. Return in an open language list
// takes the highlighted language and Escape keeps the old one; either key
// closes only the list, and the window runs on.
TEST_F(MainDlgTest, ReturnAndEscapeInAnOpenLanguageListCloseOnlyTheList) {
    CMainDlg dialog(m_app.Services());
    bool checked = false;
    // Queued on the event loop that DoModal starts below, so the checks run while the window is
    // modal, as in the program.
    QTimer::singleShot(0, &dialog, [&] {
        for (CLanguageComboBox* combo : {dialog.GetFirstCombo(), dialog.GetSecondCombo()}) {
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                const int before = combo->currentIndex();
                // Any row other than the current one, so taking it and keeping the old one give
                // different indices.
                const int wanted = before == 0 ? 1 : before - 1;
                combo->setFocus();
                combo->showPopup();
                QAbstractItemView* list = combo->view();
                ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
                list->setCurrentIndex(combo->model()->index(wanted, 0));
                // keyClick sends press and release to the open list, which has the key focus while
                // it is shown.
                QTest::keyClick(list, static_cast<Qt::Key>(key));
                QApplication::processEvents();
                EXPECT_FALSE(list->isVisible()) << key;
                EXPECT_EQ(combo->currentIndex(), key == Qt::Key_Escape ? before : wanted) << key;
                // What reaches the window after the list closed.
                QTest::keyClick(combo, static_cast<Qt::Key>(key));
                QApplication::processEvents();
                EXPECT_TRUE(dialog.isVisible()) << key;
                // result() stays 0 while nothing has ended the modal loop.
                EXPECT_EQ(dialog.result(), 0) << "the window was ended by key " << key;
            }
        }
        checked = true;
        // Ends DoModal, so the test only goes on once the window is gone.
        dialog.DestroyWindow();
    });
    dialog.DoModal();
    EXPECT_TRUE(checked);
}

// The cursor resting on a button with a tooltip (Close, Options, and the
// dictionary page's Search) wakes the program up for nothing once the tip
// is shown: no timer fires and nothing is painted.
TEST_F(MainDlgTest, NothingRunsWhileTheCursorRestsOnAButtonWithATip) {
    CMainDlg dialog(m_app.Services());
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_NE(dialog.GetDictionaryPage(), nullptr);
    const struct {
        const char* name;
        QWidget* button;
    } cases[] = {
        {"Close", dialog.GetDlgItem(IDOK)},
        {"Options", dialog.GetDlgItem(IDC_OPTIONS)},
        {"Search", dialog.GetDictionaryPage()->GetDlgItem(IDC_DICTIONARY_SEARCH)},
    };
    const auto tipShown = [&dialog] {
        for (CWinToolTipCtrl* tip : dialog.findChildren<CWinToolTipCtrl*>())
            if (tip->isVisible()) return true;
        return false;
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.name;
        // The button's centre, both local and on the screen, for the cursor and for the synthetic
        // events.
        const QPoint local(c.button->width() / 2, c.button->height() / 2);
        const QPoint global = c.button->mapToGlobal(local);
        QCursor::setPos(global);
        // Enter and move are delivered to the button directly, rather than relying on the server
        // to report the cursor move.
        QEnterEvent enter{QPointF(local), QPointF(local), QPointF(global)};
        QApplication::sendEvent(c.button, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(c.button, &move);
        ASSERT_TRUE(QTest::qWaitFor(tipShown, 10000)) << c.name;
        // What the showing left for the event loop is done first.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // Counting starts only after the tip is up, so the timers and paints that showed it are
        // not counted. Half a second must then pass with none of either.
        kvxtest::CWakeUpCounter counter;
        QTest::qWait(500);
        EXPECT_EQ(counter.timers, 0) << c.name;
        EXPECT_EQ(counter.paints, 0) << c.name;
        EXPECT_TRUE(tipShown()) << c.name;
        // The cursor leaves the button, which the button is told.
        QCursor::setPos(dialog.mapToGlobal(QPoint(-50, -50)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.button, &leave);
        // The tip must hide on leave, so the next case starts with no tip shown.
        EXPECT_FALSE(tipShown()) << c.name;
    }
    dialog.DestroyWindow();
}
