/*
 * Google Test checks of the agreement dialog and of the HTML view it uses: layout and minimum
 * size, how keys and buttons end the modal run, the page shown, script and link handling, and how
 * the scroll thumb looks. Two of the tests save screenshots to KVX_SCREENSHOT_FOLDER.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "Pendrel/Controls/KVXHTMLCtrl.h"
#include "Pendrel/Controls/KVXHtmlView.h"
#include "Pendrel/Dialogs/EULADlg.h"
#include "testing/Qt/UrlOpenRecorder.h"
#include "testing/TempFolder.h"

namespace {

QAbstractButton* Button(CEULADlg& dialog, UINT id) { return dialog.GetDlgItem<QAbstractButton>(id); }

TEST(EULADlgTest, NeverSmallerThan800By600AndStretchesTheTextArea) {
    CEULADlg dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* separator = dialog.GetDlgItem(3000);
    QWidget* placeholder = dialog.GetDlgItem(12000);
    ASSERT_TRUE(separator && placeholder && Button(dialog, IDOK) && Button(dialog, IDCANCEL));
    // The dialog opens at no less than its minimum size of 800 by 600.
    EXPECT_GE(dialog.width(), 800);
    EXPECT_GE(dialog.height(), 600);
    EXPECT_EQ(dialog.GetHtmlCtrl()->geometry(), placeholder->geometry());

    const QSize start = dialog.size();
    const QRect separatorStart = separator->geometry();
    const QRect placeholderStart = placeholder->geometry();
    const QRect acceptStart = Button(dialog, IDOK)->geometry();
    const QRect cancelStart = Button(dialog, IDCANCEL)->geometry();

    dialog.resize(1200, 900);
    const int dx = 1200 - start.width();
    const int dy = 900 - start.height();
    // Each expectation mirrors one rule of AddResizableControls: the separator widens by dx, the
    // placeholder grows by dx and dy, and the buttons move by both.
    EXPECT_EQ(separator->geometry(), separatorStart.adjusted(0, 0, dx, 0));
    EXPECT_EQ(placeholder->geometry(), placeholderStart.adjusted(0, 0, dx, dy));
    EXPECT_EQ(Button(dialog, IDOK)->geometry(), acceptStart.translated(dx, dy));
    EXPECT_EQ(Button(dialog, IDCANCEL)->geometry(), cancelStart.translated(dx, dy));
    EXPECT_EQ(dialog.GetHtmlCtrl()->geometry(), placeholder->geometry());
    // The buttons keep their distance from the lower right corner.
    EXPECT_EQ(dialog.width() - Button(dialog, IDCANCEL)->geometry().right(),
              start.width() - cancelStart.right());

    dialog.resize(300, 200);
    // A resize below the minimum is clamped to exactly 800 by 600.
    EXPECT_EQ(dialog.size(), QSize(800, 600));
    EXPECT_GE(placeholder->width(), 1);
    dialog.DestroyWindow();
}

// Runs the dialog modally while steps act on it; its result.
INT_PTR RunModal(CEULADlg& dialog, const std::function<void()>& steps) {
    // DoModal blocks in its own event loop, so a zero-delay timer runs the steps once that loop
    // has started.
    QTimer::singleShot(0, [&] { steps(); });
    return dialog.DoModal();
}

TEST(EULADlgTest, EnterAndEscapeKeepItOpenOnlyAcceptAccepts) {
    CEULADlg dialog;
    bool stillOpen = false;
    INT_PTR result = RunModal(dialog, [&] {
        QAbstractButton* accept = Button(dialog, IDOK);
        accept->setFocus();
        // Each key is sent to the button, the dialog and the HTML view, nine clicks in all, and
        // none of them may close the dialog.
        for (QWidget* target : {static_cast<QWidget*>(accept), static_cast<QWidget*>(&dialog),
                                static_cast<QWidget*>(dialog.GetHtmlCtrl()->GetView())})
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(target, key);
        stillOpen = dialog.isVisible();
        accept->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDOK);

    EXPECT_EQ(RunModal(dialog, [&] { Button(dialog, IDCANCEL)->click(); }), IDCANCEL);
    // Closing the window counts as Cancel.
    EXPECT_EQ(RunModal(dialog, [&] { dialog.close(); }), IDCANCEL);
}

TEST(EULADlgTest, ShowsTheAgreementPageFromTheResources) {
    CEULADlg dialog;
    ASSERT_TRUE(dialog.Create());
    CKVXHtmlView* view = dialog.GetHtmlCtrl()->GetView();
    EXPECT_TRUE(view->isVisible());
    const QString text = view->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("End User License Agreement"))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("By pressing \"Accept\" you agree")));
    const std::wstring url = dialog.GetHtmlCtrl()->GetCurrentURL().GetString();
    EXPECT_EQ(url.rfind(L"res://", 0), 0u);
    EXPECT_EQ(url.substr(url.size() - 4), L"/151");

    // A screenshot for a look at the dialog.
    std::filesystem::create_directories(KVX_SCREENSHOT_FOLDER);
    dialog.grab().save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/agreement.png"));
    dialog.DestroyWindow();
}

TEST(KVXHtmlViewTest, RunsNoScriptsAndOpensLinksOutside) {
    kvxtest::TempFolder folder;
    const std::string page = folder.WriteFile(
        "page.html",
        "<html><head><script>document.write('INJECTED');</script></head><body onload=\"alert('x')\">"
        "<p>Plain text</p><script>document.title='changed'</script>"
        "<a href=\"https://example.org/terms\">terms</a></body></html>");
    kvxtest::UrlOpenRecorder receiver({QStringLiteral("https")});
    {
        CKVXHtmlView view;
        ASSERT_TRUE(view.Navigate(QString::fromStdString(page)));
        const QString text = view.toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("Plain text")));
        EXPECT_FALSE(text.contains(QStringLiteral("INJECTED")));
        EXPECT_FALSE(text.contains(QStringLiteral("document.")));
        EXPECT_FALSE(text.contains(QStringLiteral("alert")));

        // A click on the link opens it outside and leaves the page.
        view.resize(400, 200);
        view.show();
        QTextCursor cursor = view.document()->find(QStringLiteral("terms"));
        ASSERT_FALSE(cursor.isNull());
        const QRect place = view.cursorRect(cursor);
        // find selects the word and leaves the cursor after it, so cursorRect lies at the end of
        // "terms"; moving 4 px left lands on its last letter.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, place.center() - QPoint(4, 0));
        ASSERT_EQ(receiver.opened.size(), 1);
        EXPECT_EQ(receiver.opened[0], QUrl(QStringLiteral("https://example.org/terms")));
        EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Plain text")));

        // Navigate fails for an empty address, an unknown resource page, a missing file and a web
        // address.
        EXPECT_FALSE(view.Navigate(QString()));
        EXPECT_FALSE(view.Navigate(QStringLiteral("res://nowhere/99999")));
        EXPECT_FALSE(view.Navigate(QString::fromStdString(folder.Sub("missing.html"))));
        // Web pages need the online-services library, which is not loaded.
        EXPECT_FALSE(view.Navigate(QStringLiteral("http://127.0.0.1:1/")));
    }
}

} // namespace

// The agreement nearly fits its window: the scroll bar's thumb fills most
// of it. The thumb shows where the text stands, from the top, drawn darker
// than its track; a light thumb beside a small grey rest of the track read
// as a thumb at the bottom while the text showed its top.
TEST(EULADlgTest, TheScrollThumbStandsAtTheTopWithTheText) {
    CEULADlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CKVXHtmlView* view = dialog.GetHtmlCtrl()->GetView();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    const QImage picture = bar->grab().toImage();
    // The track is drawn in palette(base), as kScrollBarStyle sets. Rows of the middle column more
    // than 30 lightness below it are counted as the thumb.
    const int track = bar->palette().color(QPalette::Base).lightness();
    std::vector<int> thumbRows;
    for (int y = 0; y < picture.height(); ++y)
        if (picture.pixelColor(picture.width() / 2, y).lightness() < track - 30) thumbRows.push_back(y);
    ASSERT_FALSE(thumbRows.empty());
    // The thumb must begin in the top quarter of the bar, matching the value of 0.
    EXPECT_LT(thumbRows.front(), picture.height() / 4);
    // The page is most of the text: so is the thumb of the bar.
    EXPECT_GT(static_cast<int>(thumbRows.size()), picture.height() / 2);
    std::filesystem::create_directories(KVX_SCREENSHOT_FOLDER);
    dialog.grab().save(QStringLiteral(KVX_SCREENSHOT_FOLDER "/agreement-scrolled-top.png"));
    dialog.DestroyWindow();
}
