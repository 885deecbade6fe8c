/*
 * Checks CKVXImageList. Add fails before Create, and a strip is cut into cells. Transparency can
 * come from a color key, a mask bitmap or an icon. Draw treats clear pixels differently under a
 * background color, ILD_TRANSPARENT and blend styles. A picture-making hook on the list data runs
 * once, at the first access. The system icon lists are shared handles that outlive the objects
 * holding them.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "Pendrel/Platform/KVXImageList.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXSystemImageList.h"
#include "PlatformTestSupport.h"

using kvxplatformtest::Filled;

namespace {

// A strip of three 16 x 16 squares: red, green, blue, each with a clear
// top-left corner pixel.
QImage Strip() {
    QImage strip = Filled(48, 16, Qt::red);
    QPainter painter(&strip);
    painter.fillRect(16, 0, 16, 16, Qt::green);
    painter.fillRect(32, 0, 16, 16, Qt::blue);
    painter.end();
    // The clear corner of each cell lets the drawing test tell a kept background from a painted
    // pixel.
    for (int i = 0; i < 3; ++i) strip.setPixel(16 * i, 0, qRgba(0, 0, 0, 0));
    return strip;
}

TEST(ImageList, AStripBecomesOnePicturePerCell) {
    CKVXImageList list;
    // Before Create there are no cells to fill, so Add returns -1.
    EXPECT_EQ(list.Add(Strip()), -1);
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
    EXPECT_FALSE(list.Create(16, 16, 0, 0, 1));
    EXPECT_EQ(list.Add(Strip()), 0);
    // 40 pixels hold two whole 16-pixel cells (40 / 16 = 2). They take indices 3 and 4, after the
    // first strip's 0 to 2, and the 8 pixels left over are dropped.
    EXPECT_EQ(list.Add(Strip().copy(0, 0, 40, 16)), 3);  // the part past two cells is dropped
    EXPECT_EQ(list.GetImageCount(), 5);
    EXPECT_EQ(list.GetImage(1).pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(list.GetImage(2).pixel(0, 0)), 0);
    // Index 5 equals the count and -1 is below zero; both give a null image.
    EXPECT_TRUE(list.GetImage(5).isNull());
    EXPECT_TRUE(list.GetImage(-1).isNull());
    // An 8 x 8 picture is narrower than one cell, so no cell is added.
    EXPECT_EQ(list.Add(Filled(8, 8, Qt::red)), -1);
}

TEST(ImageList, MaskedBitmapsAndIconsAddTheirTransparency) {
    CKVXImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
    QImage keyed = Filled(16, 16, Qt::magenta);
    keyed.setPixel(3, 3, qRgb(10, 20, 30));
    HBITMAP bitmap = KVXBitmapFromQImage(keyed);
    // Pixels of the key color, magenta here, become transparent; other pixels keep their color.
    EXPECT_EQ(list.Add(bitmap, RGB(255, 0, 255)), 0);
    EXPECT_EQ(qAlpha(list.GetImage(0).pixel(0, 0)), 0);
    EXPECT_EQ(list.GetImage(0).pixel(3, 3), qRgb(10, 20, 30));

    QImage maskPicture = Filled(16, 16, Qt::black);
    maskPicture.setPixel(1, 1, qRgb(255, 255, 255));
    HBITMAP mask = KVXBitmapFromQImage(maskPicture);
    // White in the mask makes the pixel transparent, and black leaves it opaque.
    EXPECT_EQ(list.Add(bitmap, mask), 1);
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(0, 0)), 255);
    delete bitmap;
    delete mask;

    HICON icon = KVXIconFromQImage(Filled(32, 32, QColor(0, 0, 255, 255)));
    // The 32 x 32 icon is scaled down to the 16 x 16 cell.
    EXPECT_EQ(list.Add(icon), 2);
    EXPECT_EQ(list.GetImage(2).size(), QSize(16, 16));
    EXPECT_EQ(list.GetImage(2).pixel(8, 8), qRgb(0, 0, 255));
    delete icon;
}

TEST(ImageList, DrawingFillsTintsOrKeepsTheBackground) {
    CKVXImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32, 0, 1));
    list.Add(Strip());
    // Each draw paints cell 0 at (2, 2) on a fresh white surface. Surface pixel (2, 2) is then the
    // cell's clear corner, and (5, 5) lies in its red.
    auto draw = [&](UINT style) {
        QImage surface = Filled(20, 20, Qt::white);
        QPainter painter(&surface);
        EXPECT_TRUE(list.Draw(painter, 0, QPoint(2, 2), style));
        return surface;
    };
    EXPECT_EQ(draw(ILD_NORMAL).pixel(2, 2), qRgb(255, 255, 255));
    // SetBkColor returns the previous color, CLR_NONE on a new list. With black set, ILD_NORMAL
    // fills clear pixels with black, while ILD_TRANSPARENT keeps the white beneath.
    EXPECT_EQ(list.SetBkColor(RGB(0, 0, 0)), CLR_NONE);
    EXPECT_EQ(draw(ILD_NORMAL).pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(draw(ILD_TRANSPARENT).pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(draw(ILD_TRANSPARENT).pixel(5, 5), qRgb(255, 0, 0));
    const QColor highlight = KVXToQColor(GetSysColor(COLOR_HIGHLIGHT));
    // ILD_BLEND50 mixes the pixel half and half with the highlight color. Were the highlight (0,
    // 0, 200), red 255 would give 127 and blue 0 would give 100, within the tolerance of 1.
    const QRgb tinted = draw(ILD_TRANSPARENT | ILD_BLEND50).pixel(5, 5);
    EXPECT_NEAR(qRed(tinted), (255 + highlight.red()) / 2, 1);
    EXPECT_NEAR(qBlue(tinted), highlight.blue() / 2, 1);
    QImage surface = Filled(4, 4, Qt::white);
    QPainter painter(&surface);
    EXPECT_FALSE(list.Draw(painter, 9, QPoint(0, 0), ILD_NORMAL));
}

// A list whose pictures are made when first asked for (the system lists,
// from the icon theme) makes them once, at the first count, picture or
// addition, and not before.
TEST(ImageList, PicturesMadeWhenFirstAskedForAreMadeOnce) {
    // Static, so the lambda without captures can count its runs.
    static int made = 0;
    auto makeTwo = [](KVXImageListData& list) {
        ++made;
        list.images.push_back(Filled(list.cx, list.cy, Qt::red));
        list.images.push_back(Filled(list.cx, list.cy, Qt::green));
    };
    using Ask = int (*)(CKVXImageList&);
    // Three first accesses, each expected to give 2: the count of the two made pictures, 2 when
    // picture 1 exists, and the index of a blue picture added after the two.
    const Ask asks[] = {
        [](CKVXImageList& list) { return list.GetImageCount(); },
        [](CKVXImageList& list) { return list.GetImage(1).isNull() ? -1 : 2; },
        [](CKVXImageList& list) { return list.Add(Filled(16, 16, Qt::blue)); },
    };
    for (Ask ask : asks) {
        made = 0;
        CKVXImageList list;
        ASSERT_TRUE(list.Create(16, 16, 0, 0, 0));
        // The hook goes on the list data after Create, and made staying 0 shows that neither
        // Create nor the assignment makes pictures.
        list.GetSafeHandle()->makePictures = makeTwo;
        EXPECT_EQ(made, 0);
        EXPECT_EQ(ask(list), 2);
        EXPECT_EQ(made, 1);
        // At least 2, because the Add case leaves three pictures.
        EXPECT_GE(list.GetImageCount(), 2);
        EXPECT_EQ(list.GetImage(0).pixel(5, 5), QColor(Qt::red).rgb());
        EXPECT_EQ(made, 1);
    }
}

TEST(ImageList, TheSystemListsAreSharedAndNeverFreed) {
    CKVXImageList small;
    ASSERT_TRUE(KVXGetSystemIconImageList(SHGFI_SMALLICON | SHGFI_SYSICONINDEX, small));
    ASSERT_EQ(small.GetImageCount(), 7);
    EXPECT_EQ(small.GetImage(KVX_SYSTEM_ICON_FOLDER).size(), QSize(16, 16));
    HIMAGELIST shared = small.GetSafeHandle();
    // KVXDetachImageList clears the object's handle, and a second detach on the emptied object is
    // allowed.
    KVXDetachImageList(small);
    EXPECT_EQ(small.GetSafeHandle(), nullptr);
    KVXDetachImageList(small);

    {
        // This object is destroyed without a detach. The next request still gets the same handle
        // with its seven pictures, so the destruction left the shared list alive.
        CKVXImageList careless;
        KVXGetSystemIconImageList(SHGFI_SMALLICON, careless);
        EXPECT_EQ(careless.GetSafeHandle(), shared);
    }  // destroyed while holding the shared list
    CKVXImageList again;
    KVXGetSystemIconImageList(SHGFI_SMALLICON, again);
    EXPECT_EQ(again.GetSafeHandle(), shared);
    EXPECT_EQ(again.GetImageCount(), 7);
    KVXDetachImageList(again);

    CKVXImageList large;
    KVXGetSystemIconImageList(SHGFI_LARGEICON, large);
    EXPECT_EQ(large.GetImage(KVX_SYSTEM_ICON_FILE).size(), QSize(32, 32));
    // Attaching the small list's handle to an object that already holds the large list is refused.
    EXPECT_FALSE(large.Attach(shared));
    KVXDetachImageList(large);
}

} // namespace
