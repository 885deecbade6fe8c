#pragma once
// The screen of the test's own X server as the server holds it, read
// without letting the program paint first: the suites labelled x11 use it
// to see what a window shows the moment it appears, before its first
// paint. And the toolkit's file dialog, answered once it shows.

#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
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

// Answers the next file dialog (the toolkit's own) with the file, typed into
// its name box as a user types it, once the dialog shows on the screen; a
// dialog that does not show within 20 s is cancelled.
inline void AnswerTheNextFileDialog(Display* display, const QString& file) {
    QTimer::singleShot(0, [display, file] {
        QFileDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() && ShowsOnScreen(display, *dialog);
            },
            20000);
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (shown && name) name->setText(file);
        if (dialog) QMetaObject::invokeMethod(dialog, shown && name ? "accept" : "reject");
    });
}

} // namespace kvxtest
