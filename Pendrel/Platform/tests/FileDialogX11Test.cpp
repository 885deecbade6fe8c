// The file dialog on an X server of the test's own, as a user sees it: what
// the screen shows where the dialog was, read from the server before the
// program goes back to its events.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <fstream>

#include "Pendrel/Platform/KVXFileDialog.h"
#include "Pendrel/Platform/KVXText.h"
#include "testing/Qt/X11Screen.h"
#include "testing/TempFolder.h"

// The answer goes back to the program, which often starts long work with
// it (an import builds its window first). Before that, the window under
// the dialog shows itself again, not the dialog's picture.
TEST(FileDialogX11, TheWindowUnderTheDialogShowsItselfWhenTheAnswerReturns) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A window with a list in it, as the programs' windows have.
    QWidget owner;
    QPalette palette = owner.palette();
    palette.setColor(QPalette::Window, QColor(40, 110, 190));
    owner.setPalette(palette);
    owner.setAutoFillBackground(true);
    owner.setGeometry(20, 20, 960, 700);
    QListWidget list(&owner);
    list.setGeometry(40, 60, 880, 560);
    for (int row = 0; row < 40; ++row) list.addItem(QStringLiteral("word %1").arg(row));
    owner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kvxtest::ShowsOnScreen(display, owner); }, 20000));

    kvxtest::TempFolder folder;
    const QString file = QDir(QString::fromStdString(folder.Path())).filePath(QStringLiteral("words.txt"));
    std::ofstream(file.toStdString()) << "casa\thouse\n";
    kvxtest::AnswerTheNextFileDialog(display, file);
    KVXFileDialogRequest request;
    request.filter = L"Text|*.txt||";
    request.initialPath = KVXFromQString(QString::fromStdString(folder.Path()));
    KVXFileDialogAnswer answer;
    ASSERT_TRUE(KVXGetFileName(&owner, request, answer));
    EXPECT_EQ(KVXToQString(answer.path), file);

    // Nothing is painted until the events are processed.
    ASSERT_TRUE(kvxtest::SyncToolkitWithServer());
    EXPECT_TRUE(kvxtest::ShowsOnScreen(display, owner));
    XCloseDisplay(display);
}
