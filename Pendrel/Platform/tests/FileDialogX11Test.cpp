// The file dialog on an X server of the test's own, as a user sees it: what
// the screen shows where the dialog was, read from the server before the
// program goes back to its events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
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
    const auto ownerShown = [&] {
        const QImage screen = kvxtest::GrabScreen(display, owner.geometry());
        return screen == owner.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_TRUE(QTest::qWaitFor(ownerShown, 20000));

    kvxtest::TempFolder folder;
    const QString file = QDir(QString::fromStdString(folder.Path())).filePath(QStringLiteral("words.txt"));
    std::ofstream(file.toStdString()) << "casa\thouse\n";
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        // Once the dialog shows on the screen, a file is chosen.
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() &&
                       kvxtest::GrabScreen(display, dialog->geometry()) ==
                           dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
            },
            20000);
        EXPECT_TRUE(shown);
        if (!dialog) return;
        // The name as the user types it.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(name, nullptr);
        if (name) name->setText(file);
        answered = name != nullptr;
        QMetaObject::invokeMethod(dialog, answered ? "accept" : "reject");
    });
    KVXFileDialogRequest request;
    request.filter = L"Text|*.txt||";
    request.initialPath = KVXFromQString(QString::fromStdString(folder.Path()));
    KVXFileDialogAnswer answer;
    ASSERT_TRUE(KVXGetFileName(&owner, request, answer));
    ASSERT_TRUE(answered);
    EXPECT_EQ(KVXToQString(answer.path), file);

    // Nothing is painted until the events are processed.
    ASSERT_TRUE(kvxtest::SyncToolkitWithServer());
    EXPECT_TRUE(ownerShown());
    XCloseDisplay(display);
}
