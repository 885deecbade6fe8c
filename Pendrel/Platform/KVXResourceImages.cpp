/*
 * Turns resource bytes into icons and bitmaps. For an icon, ChooseIconPicture reads the icon
 * file's directory, and BestFit picks the picture whose width suits the asked size. Only that
 * picture is decoded, and it is then scaled to a square. When the flags ask for it, ReduceColors
 * then brings the picture down to black and white or to sixteen colours.
 */
#include "Pendrel/Platform/KVXResourceImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <iterator>
#include <limits>
#include <vector>

#include "Pendrel/Platform/KVXImageConversion.h"

namespace {

// The sixteen colours that LR_VGACOLOR reduces each pixel to.
const QRgb kVgaColors[] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

QByteArray BytesOf(HRSRC resource) {
    // fromRawData does not copy, so the array is valid only while the resource's data stays in
    // place.
    if (!resource || !resource->data) return QByteArray();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource->data),
                                   static_cast<qsizetype>(resource->size));
}

// Which of the widths fits size best: the first of exactly size, else the
// narrowest wider one, else the widest; -1 when there is none.
int BestFit(const std::vector<int>& widths, int size) {
    // Example: widths {16, 32, 48} with size 24 give index 1 (32, the narrowest wider one); with
    // size 64 they give index 2 (48, the widest). A width of 0 or less is never chosen.
    int exact = -1, larger = -1, largest = -1;
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        const int width = widths[static_cast<size_t>(i)];
        if (width <= 0) continue;
        if (width == size && exact < 0) exact = i;
        if (width > size && (larger < 0 || width < widths[static_cast<size_t>(larger)])) larger = i;
        if (largest < 0 || width > widths[static_cast<size_t>(largest)]) largest = i;
    }
    return exact >= 0 ? exact : larger >= 0 ? larger : largest;
}

// The picture of the icon file that fits size best (see the header). The
// pictures' widths come from the file's directory and only the chosen one
// is decoded (a start shows dozens of icons of several pictures each);
// should the directory not tell them, every picture is decoded.
QImage ChooseIconPicture(const QByteArray& bytes, int size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // At least one, so a reader that cannot count still offers its first picture; the loop stops
    // at the first picture it cannot reach.
    const int count = std::max(1, reader.imageCount());
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        widths.push_back(reader.size().width());
    }
    const int best = BestFit(widths, size);
    QImage chosen;
    if (best >= 0 && reader.jumpToImage(best)) chosen = reader.read();
    // Also reached when the chosen picture fails to decode; the widths are then the decoded ones,
    // with 0 for a failure, so a broken picture is never chosen.
    if (chosen.isNull()) {
        std::vector<QImage> pictures;
        widths.clear();
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i)) break;
            pictures.push_back(reader.read());
            widths.push_back(pictures.back().isNull() ? 0 : pictures.back().width());
        }
        const int decoded = BestFit(widths, size);
        if (decoded >= 0) chosen = pictures[static_cast<size_t>(decoded)];
    }
    if (chosen.isNull() || chosen.size() == QSize(size, size)) return chosen;
    return chosen.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRgb NearestVgaColor(QRgb color) {
    QRgb best = kVgaColors[0];
    int bestDistance = std::numeric_limits<int>::max();
    for (QRgb candidate : kVgaColors) {
        const int dr = qRed(color) - qRed(candidate);
        const int dg = qGreen(color) - qGreen(candidate);
        const int db = qBlue(color) - qBlue(candidate);
        const int distance = dr * dr + dg * dg + db * db;
        // Squared RGB distance with a strict comparison, so a tie keeps the earlier colour, and
        // alpha is ignored. Example: (200,200,200) is 192 from silver (192,192,192) and 9075 from
        // white, so silver wins.
        if (distance < bestDistance) bestDistance = distance, best = candidate;
    }
    return best;
}

void ReduceColors(QImage& picture, UINT flags) {
    for (int y = 0; y < picture.height(); ++y) {
        // The picture is ARGB32 here (the caller converts it first), so each scan line is an array
        // of QRgb.
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // LR_MONOCHROME wins when both flags are set; alpha is also cut to fully opaque or
            // fully clear at 128.
            if (flags & LR_MONOCHROME) {
                const int level = qGray(row[x]) >= 128 ? 255 : 0;
                row[x] = qRgba(level, level, level, alpha >= 128 ? 255 : 0);
            } else {
                const QRgb color = NearestVgaColor(row[x]);
                row[x] = qRgba(qRed(color), qGreen(color), qBlue(color), alpha);
            }
        }
    }
}

} // namespace

HICON KVXCreateIconFromResource(HRSRC resource, int size, UINT flags) {
    const QByteArray bytes = BytesOf(resource);
    if (bytes.isEmpty()) return nullptr;
    // A size below 1 asks for KVX_SYSTEM_ICON_SIZE. The result is null when there are no bytes or
    // no picture decodes.
    QImage picture = ChooseIconPicture(bytes, size < 1 ? KVX_SYSTEM_ICON_SIZE : size);
    if (picture.isNull()) return nullptr;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (flags & (LR_MONOCHROME | LR_VGACOLOR)) ReduceColors(picture, flags);
    return KVXIconFromQImage(picture);
}

HBITMAP KVXCreateBitmapFromResource(HRSRC resource) {
    const QByteArray bytes = BytesOf(resource);
    if (bytes.isEmpty()) return nullptr;
    return KVXBitmapFromQImage(QImage::fromData(bytes, "BMP"));
}
