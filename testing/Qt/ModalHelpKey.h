#pragma once
// F1 pressed as a user presses it (XTest, on the test's own X server) in
// the modal dialog that a start-up shows, such as the licence window of a
// program's first start.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// X's headers after Qt's, whose names (KeyPress, None) they would take.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kvxtest {

// Runs run(), which shows a modal dialog; once it shows, the dialog is made
// active, F1 is pressed and let go in it, and the dialog is closed after
// helpOpened() has answered true (or 20 s went by). True when the help
// opened.
inline bool PressF1InTheModalDialogOf(Display* display, const std::function<void()>& run,
                                      const std::function<bool()>& helpOpened) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (dialog = QApplication::activeModalWidget()) != nullptr && dialog->isVisible(); }, 20000);
        if (!shown) return;
        dialog->raise();
        dialog->activateWindow();
        if (QTest::qWaitFor([&] { return dialog->isActiveWindow(); }, 20000)) {
            const KeyCode f1 = XKeysymToKeycode(display, XK_F1);
            XTestFakeKeyEvent(display, f1, True, CurrentTime);
            XTestFakeKeyEvent(display, f1, False, CurrentTime);
            XFlush(display);
            opened = QTest::qWaitFor(helpOpened, 20000);
        }
        dialog->close();
    });
    run();
    return opened;
}

} // namespace kvxtest
