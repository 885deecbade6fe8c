// The tutor page's import on an X server of the test's own, as a user does
// it: Import, a file chosen in the file dialog, then the list editor with
// the rows of the file. What the screen shows is read from the server.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <fstream>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Platform/KVXFileDialog.h"
#include "Quenzel/Tutor/tests/TutorPageFixture.h"
#include "Quenzel/Tutor/tests/TutorTestData.h"
#include "testing/Qt/X11Screen.h"

namespace {

class ImportX11 : public TutorPageFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        KVXSetFileDialogHandler({}); // the toolkit's own dialog
        ASSERT_NO_FATAL_FAILURE(TutorPageFixture::SetUp());
    }
    void TearDown() override {
        TutorPageFixture::TearDown();
        if (m_display) XCloseDisplay(m_display);
    }

    // Until the screen shows what the window painted.
    void WaitUntilOnScreen(QWidget& window) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return kvxtest::ShowsOnScreen(m_display, window); }, 20000));
    }

    CKVXApp m_framework; // the window theme the buttons draw with
    Display* m_display = nullptr;
};

} // namespace

// The file dialog closes over the main window, and the list editor takes
// its place. The first frame after the dialog shows none of it: until the
// editor paints, its place is its plain background colour.
TEST_F(ImportX11, TheFirstFrameAfterTheFileDialogShowsNothingOfIt) {
    tutortest::MessageSink messages(IDNO); // the imported rows are not kept
    ASSERT_NO_FATAL_FAILURE(WaitUntilOnScreen(*main));
    const QString file = QDir(QString::fromStdString(m_data.Path())).filePath(QStringLiteral("pt-en60.txt"));
    std::ofstream(file.toStdString()) << "casa\thouse\r\ncão\tdog\r\n";
    // The editor's window is made anew for each list.
    for (int import = 0; import < 2; ++import) {
        kvxtest::AnswerTheNextFileDialog(m_display, file);
        SendMessage(page, WM_COMMAND, IDC_TUTOR_IMPORT, 0);
        CEditListDlg* editor = page->GetEditListDlg();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());

        // Nothing has been painted since the dialog closed: the program has
        // not gone back to its events.
        ASSERT_TRUE(kvxtest::SyncToolkitWithServer());
        const QImage first = kvxtest::GrabScreen(m_display, editor->geometry());
        EXPECT_EQ(kvxtest::PixelsOtherThan(first, editor->palette().color(QPalette::Window)), 0) << import;

        WaitForJob(*editor);
        EXPECT_EQ(RowCount(*editor), 2);
        ASSERT_NO_FATAL_FAILURE(WaitUntilOnScreen(*editor));
        editor->OnClose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible() && main->isVisible(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(WaitUntilOnScreen(*main));
    }
}
