/*
 * Keeps a row of pictures of one cell size and draws any of them, with a background fill and a
 * highlight tint on request. Create makes new list data and Attach takes given data; Detach gives
 * the data up without deleting it, and DeleteImageList deletes it unless it is marked shared.
 * Bitmaps, masks and icons are turned into ARGB images and all pass through the QImage overload of
 * Add, which cuts the image into cells, appends them and returns the index of the first.
 */
#include "Pendrel/Platform/KVXImageList.h"

#include <QPainter>

#include "Pendrel/Platform/KVXImageConversion.h"
#include "Pendrel/Platform/KVXSysColors.h"

CKVXImageList::~CKVXImageList() {
    DeleteImageList();
}

// Fails when a list is held already or a size is zero or negative; the other arguments are
// ignored.
BOOL CKVXImageList::Create(int cx, int cy, UINT, int, int) {
    if (m_list || cx <= 0 || cy <= 0) return FALSE;
    m_list = new KVXImageListData;
    m_list->cx = cx;
    m_list->cy = cy;
    return TRUE;
}

BOOL CKVXImageList::DeleteImageList() {
    HIMAGELIST list = Detach();
    if (!list) return FALSE;
    // Shared list data is only let go, never deleted here.
    if (!list->shared) delete list;
    return TRUE;
}

BOOL CKVXImageList::Attach(HIMAGELIST list) {
    if (m_list || !list) return FALSE;
    m_list = list;
    return TRUE;
}

HIMAGELIST CKVXImageList::Detach() {
    HIMAGELIST list = m_list;
    m_list = nullptr;
    return list;
}

int CKVXImageList::Add(const QImage& strip) {
    // The strip must be at least one cell tall and is cut into whole cells: 50 px wide with cx 16
    // gives 3 cells, and the last 2 columns and any rows below cy are dropped.
    if (!m_list || strip.isNull() || strip.height() < m_list->cy) return -1;
    const int count = strip.width() / m_list->cx;
    if (count == 0) return -1;
    const QImage pixels = strip.convertToFormat(QImage::Format_ARGB32);
    std::vector<QImage>& pictures = m_list->Pictures();
    const int first = static_cast<int>(pictures.size());
    for (int i = 0; i < count; ++i) pictures.push_back(pixels.copy(i * m_list->cx, 0, m_list->cx, m_list->cy));
    return first;
}

int CKVXImageList::Add(HBITMAP bitmap, HBITMAP mask) {
    QImage pixels = KVXBitmapToQImage(bitmap);
    if (pixels.isNull()) return -1;
    // The mask must match the bitmap's size; each mask pixel with a gray of 128 or more makes the
    // picture pixel fully transparent.
    if (mask) {
        const QImage maskPixels = KVXBitmapToQImage(mask);
        if (maskPixels.size() != pixels.size()) return -1;
        for (int y = 0; y < pixels.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            const QRgb* maskRow = reinterpret_cast<const QRgb*>(maskPixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                if (qGray(maskRow[x]) >= 128) row[x] = 0;
        }
    }
    return Add(pixels);
}

int CKVXImageList::Add(HBITMAP bitmap, COLORREF maskColor) {
    QImage pixels = KVXBitmapToQImage(bitmap);
    if (pixels.isNull()) return -1;
    // Only pixels exactly equal to the opaque key color become transparent; near colors stay.
    const QRgb key = KVXToQColor(maskColor).rgb();
    for (int y = 0; y < pixels.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (row[x] == key) row[x] = 0;
    }
    return Add(pixels);
}

int CKVXImageList::Add(HICON icon) {
    if (!m_list) return -1;
    const QImage pixels = KVXIconToQImage(icon);
    if (pixels.isNull()) return -1;
    // An icon of the cell size is added as it is; any other size is stretched to cx by cy without
    // keeping its aspect.
    if (pixels.size() == QSize(m_list->cx, m_list->cy)) return Add(pixels);
    return Add(pixels.scaled(m_list->cx, m_list->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

int CKVXImageList::GetImageCount() const { return m_list ? static_cast<int>(m_list->Pictures().size()) : 0; }

QImage CKVXImageList::GetImage(int index) const {
    // No list or an index out of range gives a null image, so Draw then returns FALSE.
    if (index < 0 || index >= GetImageCount()) return QImage();
    return m_list->Pictures()[static_cast<size_t>(index)];
}

COLORREF CKVXImageList::SetBkColor(COLORREF color) {
    if (!m_list) return CLR_NONE;
    const COLORREF previous = m_list->background;
    m_list->background = color;
    return previous;
}

COLORREF CKVXImageList::GetBkColor() const {
    return m_list ? m_list->background : CLR_NONE;
}

BOOL CKVXImageList::Draw(QPainter& painter, int index, QPoint point, UINT style) const {
    QImage picture = GetImage(index);
    if (picture.isNull()) return FALSE;
    // The cell is filled with the background color unless ILD_TRANSPARENT is set or the color is
    // CLR_NONE.
    if (!(style & ILD_TRANSPARENT) && m_list->background != CLR_NONE)
        painter.fillRect(QRect(point, picture.size()), KVXToQColor(m_list->background));
    // ILD_BLEND50 wins over ILD_BLEND25; the highlight color is laid over the opaque pixels only,
    // and the tint goes onto a copy, so the stored picture stays unchanged.
    const int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    if (percent > 0) {
        QPainter tint(&picture);
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        tint.setOpacity(percent / 100.0);
        tint.fillRect(picture.rect(), KVXToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    }
    painter.drawImage(point, picture);
    return TRUE;
}
