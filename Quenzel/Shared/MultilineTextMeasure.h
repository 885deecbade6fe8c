#pragma once
// CMultilineTextMeasure: the height a text of the word list needs in one
// font when it wraps at a width, as QFontMetrics::boundingRect gives it with
// word wrap, but without laying out every text. Most words and meanings fit
// on one line: a text made only of characters whose widths add up (Latin,
// Greek, Cyrillic, common punctuation) and whose added widths leave room
// in the width is one line high, from the characters' cached widths. Any
// other text (another script, marks, line ends, a text near the width) is
// laid out.

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <cstddef>
#include <vector>

class CMultilineTextMeasure {
public:
    explicit CMultilineTextMeasure(const QFont& font = QFont());

    void SetFont(const QFont& font);
    const QFont& GetFont() const { return m_font; }

    int Height(const wchar_t* text, size_t length, int width) const;
    // Whether the text is one line at the width without laying it out;
    // false also when that cannot be told so.
    bool FitsOnOneLine(const wchar_t* text, size_t length, int width) const;

private:
    int LaidOutHeight(const wchar_t* text, size_t length, int width) const;

    QFont m_font;
    QFontMetrics m_metrics;
    QFontMetricsF m_exactMetrics;
    int m_lineHeight = 0;
    mutable std::vector<float> m_advances; // by character; below 0 until asked
};
