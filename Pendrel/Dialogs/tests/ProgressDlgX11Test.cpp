// The progress dialog on an X server of the test's own, as a user sees it:
// the first frame of a showing, read from the server before the program
// has painted anything, and the dialog's place among the windows.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Dialogs/WorkerProgress.h"
#include "testing/Qt/X11Screen.h"

namespace {

// A window full of thin dark lines on white, as a file list leaves on the
// screen when it closes.
class CLinedWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        for (int y = 3; y < height(); y += 9) painter.drawLine(0, y, width(), y);
    }
};

class ProgressDlgX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override {
        if (m_display) XCloseDisplay(m_display);
    }

    // Shows the window and waits until the screen shows what it painted.
    void ShowOnScreen(QWidget& window, const QRect& geometry) {
        window.setGeometry(geometry);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return kvxtest::ShowsOnScreen(m_display, window); }, 20000));
    }

    CKVXApp m_framework; // the window theme the buttons draw with
    Display* m_display = nullptr;
};

} // namespace

// The dialog appears over the window of the job. Until it has painted, the
// server shows the dialog's background, never the pictures that were on the
// screen where it appears.
TEST_F(ProgressDlgX11, TheFirstFrameOfAShowingIsTheDialogsBackground) {
    CLinedWindow owner;
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(owner, QRect(40, 40, 700, 400)));
    CProgressDlg progress;
    for (int showing = 0; showing < 2; ++showing) {
        KVXShowJobProgress(&progress, &owner);
        ASSERT_TRUE(progress.isVisible());
        // Nothing is painted until the events are processed.
        ASSERT_TRUE(kvxtest::SyncToolkitWithServer());
        const QImage first = kvxtest::GrabScreen(m_display, progress.geometry());
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(kvxtest::PixelsOtherThan(first, progress.palette().color(QPalette::Window)), 0) << showing;
        KVXEndJobProgress(&progress, nullptr, nullptr);
        // The place it leaves is the owner's again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return kvxtest::ShowsOnScreen(m_display, owner); }, 20000));
    }
}

// The application keeps one progress dialog for all jobs; shown over a
// window made after its earlier showings, it still comes on top, with its
// Cancel button drawn.
TEST_F(ProgressDlgX11, AShowingOverANewerWindowIsOnTopWithItsCancelButton) {
    CProgressDlg progress;
    {
        CLinedWindow first;
        ASSERT_NO_FATAL_FAILURE(ShowOnScreen(first, QRect(40, 40, 700, 400)));
        KVXShowJobProgress(&progress, &first);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
        KVXEndJobProgress(&progress, nullptr, nullptr);
    }
    CLinedWindow newer;
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(newer, QRect(40, 40, 700, 400)));
    KVXShowJobProgress(&progress, &newer);
    ASSERT_TRUE(kvxtest::SyncToolkitWithServer());
    EXPECT_TRUE(kvxtest::IsAbove(m_display, progress.winId(), newer.winId()));

    // Cancel shows on the screen as the dialog paints it.
    QWidget* cancel = progress.GetDlgItem(IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return kvxtest::ShowsOnScreen(m_display, *cancel); }, 20000));
    // Its caption and icon on the button's face.
    const QImage button = cancel->grab().toImage();
    EXPECT_GT(kvxtest::PixelsOtherThan(button, progress.palette().color(QPalette::Window)), 0);
    KVXEndJobProgress(&progress, nullptr, nullptr);
}
