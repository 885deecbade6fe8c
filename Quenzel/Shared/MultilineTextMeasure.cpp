/*
 * Gives the height a text needs in one font when wrapped at a width, with a shortcut for texts
 * that surely fit on one line. FitsOnOneLine adds up cached per-character advances, filling the
 * cache on each character's first use. Height returns the cached one-line height when that test
 * passes and lays the text out otherwise. SetFont empties the cache and measures the line height
 * again, so it must run on every font change, as the constructor does.
 */
#include "Quenzel/Shared/MultilineTextMeasure.h"

#include <QRect>
#include <QString>

#include <algorithm>

namespace {

constexpr int kTallest = 100000;
constexpr wchar_t kCharacterLimit = 0x2060; // the characters whose widths are cached lie below
// Room left for kerning and rounding: the added widths must stay this far
// inside the width.
constexpr double kShare = 1.03;
constexpr double kPixels = 3.0;

// Characters drawn one after another with their own widths: no joining,
// no marks, no controls.
bool AddsUp(wchar_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F && c != 0xAD) || (c >= 0x370 && c <= 0x482) ||
           (c >= 0x48A && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1FFF) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2030 && c <= 0x205E);
}

QString ToQString(const wchar_t* text, size_t length) {
    return QString::fromWCharArray(text, static_cast<qsizetype>(length));
}

} // namespace

CMultilineTextMeasure::CMultilineTextMeasure(const QFont& font) : m_font(font), m_metrics(font), m_exactMetrics(font) {
    SetFont(font);
}

void CMultilineTextMeasure::SetFont(const QFont& font) {
    m_font = font;
    m_metrics = QFontMetrics(font);
    m_exactMetrics = QFontMetricsF(font);
    m_advances.assign(kCharacterLimit, -1.0f);
    // The one-line height is a single glyph laid out at the full tall rectangle.
    m_lineHeight = LaidOutHeight(L"M", 1, kTallest);
}

int CMultilineTextMeasure::LaidOutHeight(const wchar_t* text, size_t length, int width) const {
    return m_metrics.boundingRect(QRect(0, 0, std::max(1, width), kTallest), Qt::TextWordWrap, ToQString(text, length))
        .height();
}

bool CMultilineTextMeasure::FitsOnOneLine(const wchar_t* text, size_t length, int width) const {
    if (length == 0 || !text) return false;
    // For width 200 the limit is (200 - 3) / 1.03, about 191.3 pixels of added advances.
    const double limit = (width - kPixels) / kShare;
    double sum = 0;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (!AddsUp(c)) return false;
        // AddsUp admits only characters below 0x205F, so the index stays inside the 0x2060 cache
        // entries.
        float& advance = m_advances[static_cast<size_t>(c)];
        if (advance < 0)
            advance = static_cast<float>(m_exactMetrics.horizontalAdvance(QChar(static_cast<char16_t>(c))));
        sum += advance;
        if (sum > limit) return false;
    }
    return true;
}

int CMultilineTextMeasure::Height(const wchar_t* text, size_t length, int width) const {
    if (FitsOnOneLine(text, length, width)) return m_lineHeight;
    // A null text is laid out as an empty string.
    return LaidOutHeight(text ? text : L"", text ? length : 0, width);
}
