/*
 * Tests that CKVXHtmlView loads web pages through the online library loaded into the application
 * object. A LoopbackHttpServer serves a page, a PNG and nothing else, and the server's log of
 * requested paths shows what the view fetched. The single test follows one page through loading,
 * the later arrival of its picture and a link click. The click is caught by a UrlOpenRecorder
 * instead of opening anything. A final failed navigation leaves the shown page in place.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <string>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Controls/KVXHtmlView.h"
#include "Pendrel/Pendrel.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/Qt/UrlOpenRecorder.h"
#include "testing/TempFolder.h"
#include "utility/Posix/Modules.h"

namespace {

// Encodes a 4x3 red image as PNG in memory, for the server to send as the page's picture.
std::string PngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Web pages come through the real online-services library, loaded as the
// application object holds it.
class KVXHtmlViewWebTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library must be loaded before the application object is installed globally.
        m_app.GetOnlineLibrary().Reset(LoadDynamicLibrary(kvxtest::Widen(KVX_REAL_SENDRIX).c_str()));
        ASSERT_TRUE(m_app.GetOnlineLibrary().IsLoaded());
        KVXSetApp(&m_app);
    }
    void TearDown() override {
        // TearDown undoes SetUp in reverse order: the global application is cleared before the
        // library is unloaded.
        KVXSetApp(nullptr);
        m_app.GetOnlineLibrary().Reset(nullptr);
    }

    CKVXApp m_app;
    kvxtest::UrlOpenRecorder m_links;
};

TEST_F(KVXHtmlViewWebTest, FetchesPagesAndPicturesThroughTheLibrary) {
    kvxtest::LoopbackHttpServer server;
    server.Serve("/kvx/page.html", 200,
                 "<p>Web page</p><p><img src=\"pic.png\"></p><p><a href=\"next.html\">next page</a></p>");
    server.Serve("/kvx/pic.png", 200, PngBytes(), "image/png");
    server.Start();

    CKVXHtmlView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &CKVXHtmlView::pageLoaded);
    QSignalSpy changed(view.document(), &QTextDocument::contentsChanged);
    const QUrl page(QString::fromStdString(server.Url("/kvx/page.html")));
    ASSERT_TRUE(view.Navigate(page.toString()));
    // The second argument of pageLoaded is true for a page that loaded.
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.at(0).at(1).toBool(), true);
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Web page")));

    // The picture arrives on its own and the page is laid out again with it.
    const QUrl picture(QString::fromStdString(server.Url("/kvx/pic.png")));
    // Each contentsChanged signal is a chance that the picture has been laid in. The loop ends
    // when the picture's resource becomes valid, or when a 10-second wait passes with no change.
    while (!view.document()->resource(QTextDocument::ImageResource, picture).isValid() && changed.wait(10000)) {
    }
    EXPECT_TRUE(view.document()->resource(QTextDocument::ImageResource, picture).isValid());
    // The server saw exactly the page and then the picture, each once.
    EXPECT_EQ(server.RequestedPaths(), (std::vector<std::string>{"/kvx/page.html", "/kvx/pic.png"}));

    // A link opens outside, resolved against the page.
    QTextCursor cursor = view.document()->find(QStringLiteral("next page"));
    ASSERT_FALSE(cursor.isNull());
    // cursorRect gives the end of the found text, so 8 pixels to the left lands inside the link.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.cursorRect(cursor).center() - QPoint(8, 0));
    ASSERT_EQ(m_links.opened.size(), 1);
    // The relative href "next.html" resolves against the page's URL to /kvx/next.html on the same
    // server.
    EXPECT_EQ(m_links.opened[0], QUrl(QString::fromStdString(server.Url("/kvx/next.html"))));

    // A page the server does not have leaves the page shown.
    loaded.clear();
    ASSERT_TRUE(view.Navigate(QString::fromStdString(server.Url("/kvx/missing.html"))));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.at(0).at(1).toBool(), false);
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Web page")));
}

} // namespace
