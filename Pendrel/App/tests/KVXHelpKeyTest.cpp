// F1 and the program's help command, headless: which keys in which windows
// run it, that no window's shortcut takes F1 from it, and the F1 that a
// program learns of outside its own windows (the keyboard's hook).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "Pendrel/App/KVXHelpKey.h"

namespace {

class KVXHelpKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKVXHelpKey::SetCommand([this](QWidget* window) { m_windows.push_back(window); });
        m_window.resize(200, 100);
        m_window.move(50, 50);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
    }
    void TearDown() override { CKVXHelpKey::SetCommand({}); }

    QWidget m_window;
    std::vector<QWidget*> m_windows;
};

} // namespace

TEST_F(KVXHelpKeyTest, F1InAnActiveWindowRunsTheCommandAndNoShortcut) {
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), &m_window);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    auto* edit = new QLineEdit(&m_window);
    edit->show();
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(m_windows, std::vector<QWidget*>{&m_window});
    EXPECT_EQ(shortcuts, 0);
    EXPECT_TRUE(edit->text().isEmpty());

    // Chords of F1 and a held key's repeats run nothing.
    for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        QTest::keyClick(edit, Qt::Key_F1, modifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &repeat);
    EXPECT_EQ(m_windows.size(), 1u);

    // Without a command F1 is an ordinary key again.
    CKVXHelpKey::SetCommand({});
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(m_windows.size(), 1u);
    EXPECT_EQ(shortcuts, 1);
}

TEST_F(KVXHelpKeyTest, AModalDialogOverAHiddenWindowHasTheHelpToo) {
    m_window.hide();
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QApplication::setActiveWindow(&dialog);
        QTest::keyClick(&dialog, Qt::Key_F1);
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(m_windows, std::vector<QWidget*>{&dialog});
}

TEST_F(KVXHelpKeyTest, AKeyForAWindowThatIsNotActiveRunsNothing) {
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&m_window);
    ASSERT_FALSE(other.isActiveWindow());
    QTest::keyClick(&other, Qt::Key_F1);
    EXPECT_TRUE(m_windows.empty());
}

TEST_F(KVXHelpKeyTest, AnF1FromElsewhereCountsOnlyOnAWindowWhileNoneIsActive) {
    QCursor::setPos(m_window.frameGeometry().center());
    // The active window has the key itself.
    EXPECT_FALSE(CKVXHelpKey::OnKeyElsewhere(&m_window));
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_TRUE(CKVXHelpKey::OnKeyElsewhere(&m_window));
    EXPECT_EQ(m_windows, std::vector<QWidget*>{&m_window});

    // The pointer elsewhere, a hidden window, no window, no command.
    QCursor::setPos(m_window.frameGeometry().bottomRight() + QPoint(20, 20));
    EXPECT_FALSE(CKVXHelpKey::OnKeyElsewhere(&m_window));
    QCursor::setPos(m_window.frameGeometry().center());
    EXPECT_FALSE(CKVXHelpKey::OnKeyElsewhere(nullptr));
    m_window.hide();
    EXPECT_FALSE(CKVXHelpKey::OnKeyElsewhere(&m_window));
    m_window.show();
    QApplication::setActiveWindow(nullptr);
    CKVXHelpKey::SetCommand({});
    EXPECT_FALSE(CKVXHelpKey::OnKeyElsewhere(&m_window));
    EXPECT_EQ(m_windows.size(), 1u);
}
