// The file dialog on an X server of the test's own, as a user sees it: what
// the screen shows where the dialog was, read from the server before the
// program goes back to its events.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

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

namespace {

// Calls the function with each file dialog as it shows, while it lives.
class OnFileDialogShown : public QObject {
public:
    explicit OnFileDialogShown(std::function<void(QFileDialog&)> shown) : m_shown(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~OnFileDialogShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(object)) m_shown(*dialog);
        return false;
    }

private:
    std::function<void(QFileDialog&)> m_shown;
};

// A connection to the test's X server of its own.
struct OwnDisplay {
    Display* display = XOpenDisplay(nullptr);
    ~OwnDisplay() {
        if (display) XCloseDisplay(display);
    }
};

// A dialog or message box still shown.
bool AnyDialogShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (qobject_cast<QFileDialog*>(window) || qobject_cast<QMessageBox*>(window)))
            return true;
    return false;
}

} // namespace

// The tests' answer to the file dialog: the dialog may show before its name
// box has the focus. A name put into the box then selects the file in the
// dialog's list, and the list puts the bare file name back into the box,
// which names no file in the folder the dialog shows. The answer waits for
// the focus, and for the file's folder in the list.
TEST(FileDialogX11, TheTestsAnswerWaitsUntilTheNameBoxHasTheFocus) {
    const OwnDisplay x11;
    ASSERT_NE(x11.display, nullptr);
    kvxtest::TempFolder folder, elsewhere;
    const QString file = QDir(QString::fromStdString(folder.Path())).filePath(QStringLiteral("words.txt"));
    std::ofstream(file.toStdString()) << "casa\thouse\n";
    // The name box takes the focus only after the file's folder is listed.
    std::vector<bool> focusedWhenNamed;
    OnFileDialogShown late([&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_TRUE(name && model);
        name->setEnabled(false);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, name, [&folder, name](const QString& path) {
            if (QDir::cleanPath(path) != QDir::cleanPath(QString::fromStdString(folder.Path()))) return;
            QTimer::singleShot(0, name, [name] {
                name->setEnabled(true);
                name->setFocus(Qt::OtherFocusReason);
            });
        });
        QObject::connect(name, &QLineEdit::textChanged, name,
                         [&focusedWhenNamed, name] { focusedWhenNamed.push_back(name->hasFocus()); });
    });
    kvxtest::AnswerTheNextFileDialog(x11.display, file);
    KVXFileDialogRequest request;
    request.filter = L"Text|*.txt||";
    request.initialPath = KVXFromQString(QString::fromStdString(elsewhere.Path()));
    KVXFileDialogAnswer answer;
    EXPECT_TRUE(KVXGetFileName(nullptr, request, answer));
    EXPECT_EQ(KVXToQString(answer.path), file);
    EXPECT_EQ(focusedWhenNamed, std::vector<bool>{true});
    EXPECT_FALSE(AnyDialogShown());
}

// A dialog that cannot take the answer says so in a message box of its own
// (here the file is gone once its name is in the box): the test fails, and
// neither that box nor the dialog is left waiting.
TEST(FileDialogX11, AnAnswerTheDialogRefusesIsAFailureNotAWait) {
    const OwnDisplay x11;
    ASSERT_NE(x11.display, nullptr);
    kvxtest::TempFolder folder;
    const QString file = QDir(QString::fromStdString(folder.Path())).filePath(QStringLiteral("words.txt"));
    std::ofstream(file.toStdString()) << "casa\thouse\n";
    OnFileDialogShown gone([&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QObject::connect(name, &QLineEdit::textChanged, name, [file](const QString& text) {
            if (text == file) QFile::remove(file);
        });
    });
    bool answered = true;
    KVXFileDialogRequest request;
    request.filter = L"Text|*.txt||";
    request.initialPath = KVXFromQString(QString::fromStdString(folder.Path()));
    KVXFileDialogAnswer answer;
    EXPECT_NONFATAL_FAILURE(
        {
            kvxtest::AnswerTheNextFileDialog(x11.display, file);
            answered = KVXGetFileName(nullptr, request, answer);
        },
        "refused the answer");
    EXPECT_FALSE(answered);
    EXPECT_FALSE(AnyDialogShown());
}
