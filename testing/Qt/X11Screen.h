#pragma once
// The screen of the test's own X server as the server holds it, read
// without letting the program paint first: the suites labelled x11 use it
// to see what a window shows the moment it appears, before its first
// paint. And the toolkit's file dialog, answered once it shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>

// X's headers after Qt's, whose names (KeyPress, None) they would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvxtest {

// Sends what the toolkit has asked of the X server so far and waits until
// the server has done it. Nothing is painted meanwhile: the toolkit paints
// only when its events are processed.
inline bool SyncToolkitWithServer() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    XSync(display, False);
    return true;
}

// The pixels of a rectangle of the screen as the server shows them now;
// a null image when the rectangle is not on the screen.
inline QImage GrabScreen(Display* display, const QRect& wanted) {
    if (!display) return QImage();
    const int screen = DefaultScreen(display);
    const QRect rect = wanted & QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    if (rect != wanted || rect.isEmpty()) return QImage();
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
                  static_cast<unsigned>(rect.height()), AllPlanes, ZPixmap);
    if (!image) return QImage();
    QImage result(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const auto channel = [pixel](unsigned long mask) {
                if (!mask) return 0;
                int shift = 0;
                while (!((mask >> shift) & 1)) ++shift;
                return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
            };
            result.setPixel(x, y,
                            qRgb(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)));
        }
    XDestroyImage(image);
    return result;
}

// The window is stacked above the other one (both children of the root
// window, as top-level windows are without a window manager).
inline bool IsAbove(Display* display, unsigned long window, unsigned long other) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    int windowAt = -1, otherAt = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == window) windowAt = static_cast<int>(i);
        if (children[i] == other) otherAt = static_cast<int>(i);
    }
    if (children) XFree(children);
    // Bottom first.
    return windowAt >= 0 && otherAt >= 0 && windowAt > otherAt;
}

// How many pixels of the image differ from the colour; -1 for no image.
inline int PixelsOtherThan(const QImage& image, const QColor& color) {
    if (image.isNull()) return -1;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != color.rgb()) ++count;
    return count;
}

// The screen shows the picture the widget paints.
inline bool ShowsOnScreen(Display* display, QWidget& widget) {
    const QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return GrabScreen(display, QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size())) == painted;
}

// Answers the next file dialog (the toolkit's own, opening a file) with the
// file, as a user does, once the dialog shows on the screen: it goes to the
// file's folder, waits until the list shows the file and the name box has
// the focus, puts the file's full path into the box and accepts the dialog
// if the box still holds it. (Without the focus, a name put into the box
// selects the file in the list, and the list puts the bare file name back
// into the box, which names no file in the folder the dialog shows.)
// Whatever goes wrong is a test failure and cancels the dialog, never a
// wait: a dialog that is not shown and ready within 20 s, a box that lost
// the path, and a message box of the dialog's own (shown when it cannot
// take the answer), which is closed first.
inline void AnswerTheNextFileDialog(Display* display, const QString& file) {
    QTimer::singleShot(0, [display, file] {
        // Message boxes of a file dialog are closed as they show, for as
        // long as this answer runs.
        struct MessageBoxCloser : QObject {
            QStringList texts;
            MessageBoxCloser() { qApp->installEventFilter(this); }
            ~MessageBoxCloser() override { qApp->removeEventFilter(this); }
            bool eventFilter(QObject* object, QEvent* event) override {
                auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(object) : nullptr;
                if (!box) return false;
                for (QWidget* owner = box->parentWidget(); owner; owner = owner->parentWidget())
                    if (qobject_cast<QFileDialog*>(owner)) {
                        texts << box->text();
                        QMetaObject::invokeMethod(
                            box, [box] { box->done(QMessageBox::Cancel); }, Qt::QueuedConnection);
                        break;
                    }
                return false;
            }
        } closer;
        const QFileInfo wanted(file);
        const QString path = wanted.absoluteFilePath();
        QPointer<QFileDialog> dialog;
        const auto fail = [&](const QString& why) {
            ADD_FAILURE() << "The file dialog answered with " << path.toStdString() << ": " << why.toStdString();
            if (dialog) {
                dialog->reject();
                return;
            }
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QFileDialog*>(window); other && other->isVisible()) other->reject();
        };
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() && ShowsOnScreen(display, *dialog);
            },
            20000);
        if (!shown) return fail(QStringLiteral("it did not show"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!name || !list) return fail(QStringLiteral("it has no name box or no list"));
        if (QDir(dialog->directory().absolutePath()) != wanted.absoluteDir())
            dialog->setDirectory(wanted.absolutePath());
        const auto listed = [&] {
            const QAbstractItemModel* model = list->model();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; model && row < model->rowCount(root); ++row)
                if (model->index(row, 0, root).data(QFileSystemModel::FilePathRole).toString() == path) return true;
            return false;
        };
        if (!QTest::qWaitFor([&] { return dialog && listed() && name->hasFocus(); }, 20000))
            return fail(QString::fromLatin1(!dialog    ? "it closed by itself"
                                            : listed() ? "its name box did not get the focus"
                                                       : "its list does not show the file"));
        name->setText(path);
        QCoreApplication::processEvents();
        if (!dialog) return fail(QStringLiteral("it closed by itself"));
        if (name->text() != path) return fail(QStringLiteral("its name box holds ") + name->text());
        QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
        if (!closer.texts.isEmpty()) return fail(QStringLiteral("it refused the answer: ") + closer.texts.join(u' '));
        if (dialog && dialog->isVisible()) return fail(QStringLiteral("it stayed open"));
    });
}

} // namespace kvxtest
