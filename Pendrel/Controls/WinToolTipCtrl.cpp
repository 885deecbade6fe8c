/*
 * Implements the tooltip widget declared in the header. Each registered tool gets an event filter,
 * and its events reach RelayEvent, which sends moves, hovers, enters and leaves to OnMouseMove.
 * OnMouseMove finds the registered widget under the cursor, records its tool area in screen
 * coordinates, arms the tip and calls Show. Show formats the text and either starts the
 * single-shot timer or shows at once. When the timer fires, OnShowTimer shows the tip only if the
 * cursor is still in that area and the tip is still armed. ShowToolTip and paintEvent both use
 * Measure, so the window is sized and drawn from the same segment heights, fonts and padding.
 */
#include "Pendrel/Controls/WinToolTipCtrl.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <qdrawutil.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "Pendrel/Core/WinToolTipText.h"
#include "Pendrel/Image/KVXGdiIcon.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXDrawText.h"
#include "Pendrel/Platform/KVXFonts.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "Pendrel/Platform/KVXRect.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXText.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = "WinToolTipCtrl";
constexpr int kLineNoParent = 150;

constexpr int kPadX = 10;
constexpr int kPadY = 8;
constexpr int kStem = 25;

// Copies exactly GetLength() characters rather than reading up to a terminator.
std::wstring Wide(const CBasicString& text) {
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CBasicString Basic(const std::wstring& text) {
    return CBasicString(text.c_str());
}

// The size of a text drawn with the format, as DT_CALCRECT gives it.
QSize Extent(const QFont& font, const std::wstring& text, UINT format) {
    // An empty segment measures as zero without painting, so a missing heading or title adds no
    // height of its own.
    if (text.empty()) return QSize(0, 0);
    // The one-pixel image exists only to give DrawText a painter with the font set; the rectangle
    // starts empty and comes back sized to the text.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font);
    RECT rect{0, 0, 0, 0};
    DrawText(painter, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT | DT_NOPREFIX);
    return QSize(rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

// Built by Measure and used by both ShowToolTip and paintEvent, so the window's size and the drawn
// text come from the same split and the same extents.
struct CWinToolTipCtrl::Layout {
    CWinToolTipText::Parts parts;
    int width = 0;   // with the padding
    int height = 0;
};

// Mouse tracking lets mouseMoveEvent fire without a button held, so touching the tip hides it. The
// timer is single-shot, so one delay gives at most one OnShowTimer.
CWinToolTipCtrl::CWinToolTipCtrl() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &CWinToolTipCtrl::OnShowTimer);
}

CWinToolTipCtrl::~CWinToolTipCtrl() {
    m_showTimer.stop();
    // Tools destroyed earlier were already erased by their destroyed connection, so only live
    // widgets lose the filter here.
    for (auto& [tool, info] : m_tools)
        if (tool) tool->removeEventFilter(this);
}

// Until this succeeds m_parent is null, and RelayEvent ignores every event.
BOOL CWinToolTipCtrl::Create(QWidget* parent, DWORD shape, DWORD mode, CWinToolTipCtrlBase* provider) {
    ReportAssertion(parent != nullptr, kSourceFile, kLineNoParent);
    if (!parent) return FALSE;
    m_parent = parent;
    m_shape = shape;
    m_mode = mode;
    m_provider = provider;
    setParent(parent, Qt::ToolTip | Qt::FramelessWindowHint);
    setGeometry(0, 0, 0, 0);
    hide();
    return TRUE;
}

void CWinToolTipCtrl::SetLanguageCode(const wchar_t* code) {
    // Kept for FormatTipText, which is called on each Show.
    m_narrowWrap = CWinToolTipText::IsNarrowLanguage(code);
}

void CWinToolTipCtrl::AddTool(QWidget* tool, const CBasicString& text, UINT) {
    if (!tool) return;
    // Registering a tool again only replaces its text. The filter, tracking, hover attribute and
    // destroyed connection are added once, so a tool never gets a second filter.
    const bool known = m_tools.count(tool) != 0;
    m_tools[tool] = CToolTipInfo(nullptr, text.GetString());
    if (known) return;
    tool->installEventFilter(this);
    tool->setMouseTracking(true);
    // WA_Hover makes the tool send HoverMove events, which RelayEvent treats like mouse moves.
    tool->setAttribute(Qt::WA_Hover);
    // Erasing on destruction keeps m_tools free of dangling keys.
    connect(tool, &QObject::destroyed, this, [this, tool] { m_tools.erase(tool); });
}

void CWinToolTipCtrl::AddTool(QWidget* tool, UINT textId, UINT unused) {
    AddTool(tool, KVXLoadString(textId), unused);
}

void CWinToolTipCtrl::RemoveTool(QWidget* tool) {
    if (!tool || !m_tools.count(tool)) return;
    tool->removeEventFilter(this);
    // Drops every destroyed connection from this tool to the tooltip, including the lambda added
    // in AddTool.
    disconnect(tool, &QObject::destroyed, this, nullptr);
    m_tools.erase(tool);
}

CBasicString CWinToolTipCtrl::GetToolText(QWidget* tool) const {
    const auto it = m_tools.find(tool);
    // An unregistered tool gives an empty string.
    return it == m_tools.end() ? CBasicString() : it->second.text;
}

int CWinToolTipCtrl::CountStrPattern(const wchar_t* text, const wchar_t* pattern) {
    return CWinToolTipText::CountStrPattern(text, pattern);
}

void CWinToolTipCtrl::SetIcon(HICON icon) {
    if (!icon) {
        m_iconSize = {0, 0};
        return;
    }
    const QImage image = KVXIconToQImage(icon);
    // Half the image size times 1.3, truncated: a 32 by 32 icon gives 16 × 1.3 = 20.8, so 20 by
    // 20. Measure and paintEvent reserve cx + 2 pixels for it. Show resets the size to zero.
    m_iconSize = {static_cast<LONG>(image.width() / 2 * 1.3), static_cast<LONG>(image.height() / 2 * 1.3)};
}

bool CWinToolTipCtrl::eventFilter(QObject* watched, QEvent* event) {
    RelayEvent(event);
    // The base filter returns false, so the tool still receives every event after it is relayed.
    return QWidget::eventFilter(watched, event);
}

void CWinToolTipCtrl::RelayEvent(QEvent* event) {
    if (!event || !m_parent) return;
    // The event's own coordinates are not used: OnMouseMove decides from the global cursor
    // position. A press hides and disarms the tip, so a click cancels a pending delayed show.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        hide();
        m_armed = FALSE;
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
        OnMouseMove();
        break;
    default:
        break;
    }
}

bool CWinToolTipCtrl::CursorInToolArea() const {
    return CKVXRect(m_toolArea).PtInRect(POINT{QCursor::pos().x(), QCursor::pos().y()});
}

void CWinToolTipCtrl::OnMouseMove() {
    // While the cursor stays inside the recorded area, moves neither restart the timer nor show
    // the tip again.
    if (CursorInToolArea()) return;
    const QPoint cursor = QCursor::pos();
    QWidget* tool = nullptr;
    // Walks up from the widget under the cursor, so a child of a registered widget counts as that
    // tool.
    for (QWidget* w = QApplication::widgetAt(cursor); w && !tool; w = w->parentWidget())
        if (m_tools.count(w)) tool = w;
    if (!tool) {
        Hide();
        m_armed = FALSE;
        return;
    }
    CToolTipInfo info = m_tools[tool];
    // A tool with empty text asks the provider, and the provider's area becomes the tool area;
    // otherwise the area is the tool's whole rectangle in screen coordinates.
    if (info.text.IsEmpty() && m_provider) {
        m_provider->GetTipInfo(info);
        m_toolArea = info.area;
    } else {
        m_toolArea = CKVXRect(QRect(tool->mapToGlobal(QPoint(0, 0)), tool->size()));
    }
    m_armed = TRUE;
    const POINT point{cursor.x(), cursor.y()};
    Show(info.text.GetString(), &point);
    // A provider area that does not contain the cursor hides and disarms the tip at once, so the
    // timer started by Show shows nothing.
    if (!CursorInToolArea()) {
        Hide();
        m_armed = FALSE;
    }
}

void CWinToolTipCtrl::Show(const wchar_t* text, const POINT* point) {
    // Empty text stays empty, so OnShowTimer and paintEvent show and draw nothing.
    const std::wstring source = text ? text : L"";
    m_text = source.empty() ? CBasicString() : Basic(CWinToolTipText::FormatTipText(source, m_narrowWrap));
    m_iconSize = {0, 0};
    if (point) {
        m_anchor = *point;
    } else {
        const QPoint cursor = QCursor::pos();
        m_anchor = {cursor.x(), cursor.y()};
    }
    if (m_mode == KVX_TIP_AFTER_DELAY) {
        // Each call restarts the timer, so the tip appears m_showDelay milliseconds after the last
        // Show.
        m_showTimer.start(m_showDelay);
    } else if (m_mode == KVX_TIP_AT_ONCE) {
        // In immediate mode the tip appears only when the formatted text has a heading, and
        // m_armed is not checked. Any other mode value shows nothing.
        if (!CWinToolTipText::Split(Wide(m_text)).heading.empty()) ShowToolTip(m_anchor.x, m_anchor.y);
    }
}

void CWinToolTipCtrl::Hide() {
    hide();
    // Zeroing the area lets the next move search for a tool again instead of returning early.
    m_toolArea = {0, 0, 0, 0};
}

void CWinToolTipCtrl::OnShowTimer() {
    // All three conditions must hold: the cursor is still in the area, no press or show has
    // disarmed the tip since, and there is text.
    if (CursorInToolArea() && m_armed && !m_text.IsEmpty()) {
        update();
        const QPoint cursor = QCursor::pos();
        // While it is shown, the tool's own mouse moves and its leaving
        // (and those the owner relays) hide it once the cursor is outside
        // the tool area: nothing runs while the cursor rests.
        ShowToolTip(cursor.x(), cursor.y());
    }
}

void CWinToolTipCtrl::CreateFonts() {
    // Fonts are built once, on first use. All three share m_fontHeight; the title font is
    // underlined and the heading font is bold.
    if (m_descriptionFont && m_titleFont && m_headingFont) return;
    LOGFONTW description{};
    description.lfHeight = m_fontHeight;
    description.lfWeight = 400;
    description.lfPitchAndFamily = FF_SWISS;
    std::wcsncpy(description.lfFaceName, L"Segeo UI", LF_FACESIZE - 1);
    LOGFONTW title = description;
    title.lfUnderline = 1;
    LOGFONTW heading = description;
    heading.lfWeight = 700;
    m_descriptionFont = KVXFontFromLogFont(description);
    m_titleFont = KVXFontFromLogFont(title);
    m_headingFont = KVXFontFromLogFont(heading);
}

// Stacks the segments in the order and fonts paintEvent draws them: heading, title, then each
// sub-heading with its description. The width is the widest segment.
CWinToolTipCtrl::Layout CWinToolTipCtrl::Measure() const {
    Layout layout;
    const std::wstring text = Wide(m_text);
    layout.parts = CWinToolTipText::Split(text);
    int width = 0;
    int height = 0;
    auto add = [&](const QFont& font, const std::wstring& segment, UINT format, bool gap) {
        const QSize size = Extent(font, segment, format);
        width = std::max(width, size.width());
        // The line gap follows the heading and title only when they are non-empty, and follows
        // every description.
        height += size.height() + (gap ? m_lineGap : 0);
    };
    add(*m_headingFont, layout.parts.heading, 0, !layout.parts.heading.empty());
    add(*m_titleFont, layout.parts.title, 0, !layout.parts.title.empty());
    for (const auto& [sub, description] : layout.parts.pairs) {
        add(*m_titleFont, sub, 0, false);
        add(*m_descriptionFont, description, DT_VCENTER, true);
    }
    const int subHeadings = CWinToolTipText::CountStrPattern(text.c_str(), L"[S]");
    // Adds one font height per [S] tag plus one more: two tags add 3 × 14 = 42 pixels at the
    // default height.
    if (subHeadings > 0) height += (subHeadings + 1) * m_fontHeight;
    // A 100 by 40 text block becomes 120 by 56.
    width += 2 * kPadX;
    height += 2 * kPadY;
    // The icon widens the tip by cx + 2 and makes it at least cy tall.
    if (m_iconSize.cx > 0 || m_iconSize.cy > 0) {
        width += m_iconSize.cx + 2;
        height = std::max<int>(height, m_iconSize.cy);
    }
    layout.width = width;
    layout.height = height;
    return layout;
}

void CWinToolTipCtrl::ShowToolTip(int x, int y) {
    m_anchor = {x, y};
    CreateFonts();
    const Layout layout = Measure();
    // Place gives the window rectangle and the sides the stem sits on; the shape region below is
    // built in window coordinates.
    const auto placement = CWinToolTipText::Place(m_shape, m_anchor, layout.width, layout.height);
    m_stemLeft = placement.stemLeft;
    m_stemBottom = placement.stemBottom;
    QRegion region;
    if (m_shape == KVX_TIP_BALLOON) {
        const auto stem = CWinToolTipText::BalloonStem(placement);
        QPainterPath body;
        // The balloon body starts at the stem's bodyTop, and the stem triangle is joined to it.
        body.addRoundedRect(QRectF(0, stem.bodyTop, layout.width, layout.height), 5, 4);
        QPolygon triangle;
        for (const POINT& p : stem.points) triangle << QPoint(p.x, p.y);
        region = QRegion(body.toFillPolygon().toPolygon()).united(QRegion(triangle));
    } else if (m_shape == KVX_TIP_ROUNDED) {
        QPainterPath body;
        body.addRoundedRect(QRectF(0, 0, layout.width, layout.height), 5, 4);
        region = QRegion(body.toFillPolygon().toPolygon());
    } else if (m_shape == KVX_TIP_RECTANGLE) {
        region = QRegion(0, 0, layout.width, layout.height);
    }
    setGeometry(placement.left, placement.top, placement.width, placement.height);
    // A shape value other than the three known ones leaves the region empty, so the mask is
    // cleared and the whole window shows.
    if (!region.isEmpty()) setMask(region);
    else clearMask();
    show();
    raise();
    update();
    // Disarming means a tip is shown once per entry into a tool, until OnMouseMove arms it again.
    m_armed = FALSE;
}

void CWinToolTipCtrl::paintEvent(QPaintEvent*) {
    if (m_text.IsEmpty()) return;
    CreateFonts();
    // The layout is measured again on every paint rather than cached.
    const Layout layout = Measure();
    QPainter painter(this);
    const QColor background = KVXToQColor(m_backgroundColor);
    const bool balloonUp = m_shape == KVX_TIP_BALLOON && !m_stemBottom;
    if (m_shape == KVX_TIP_RECTANGLE) {
        painter.fillRect(rect(), background);
        qDrawShadeRect(&painter, rect(), palette(), true, 1);
        painter.setPen(KVXToQColor(m_frameTopColor));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(KVXToQColor(m_frameBottomColor));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    } else {
        painter.fillRect(rect(), background);
        const QRegion region = mask();
        // The frame: the outline of the window's shape.
        painter.setPen(QPen(KVXToQColor(m_frameBottomColor), 2));
        QPainterPath outline;
        // The frame follows the mask: a 2-pixel line in the bottom colour with a 1-pixel line in
        // the top colour drawn over it.
        outline.addRegion(region.isEmpty() ? QRegion(rect()) : region);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline.simplified());
        painter.setPen(QPen(KVXToQColor(m_frameTopColor), 1));
        painter.drawPath(outline.simplified());
    }

    CKVXRect area(rect());
    // A balloon whose stem points up has the stem above its body, so the text moves down by the
    // stem's 25 pixels.
    if (balloonUp) area.OffsetRect(0, kStem);
    area.left += kPadX + (m_iconSize.cx > 0 ? m_iconSize.cx + 2 : 0);
    area.top += kPadY;
    painter.setBackgroundMode(Qt::TransparentMode);
    auto draw = [&](const QFont& font, COLORREF color, const std::wstring& segment, UINT format, int gap) {
        if (segment.empty()) return;
        painter.setFont(font);
        painter.setPen(KVXToQColor(color));
        // Each segment gets a box from the current top to the window's bottom. The top then
        // advances by the same Extent that Measure added, so the text fills the measured height.
        RECT box = area;
        DrawText(painter, segment.c_str(), static_cast<int>(segment.size()), &box, format | DT_NOPREFIX);
        area.top += Extent(font, segment, format).height() + gap;
    };
    draw(*m_headingFont, m_headingColor, layout.parts.heading, 0, m_lineGap);
    draw(*m_titleFont, m_titleColor, layout.parts.title, 0, m_lineGap);
    for (const auto& [sub, description] : layout.parts.pairs) {
        draw(*m_titleFont, m_titleColor, sub, 0, 0);
        draw(*m_descriptionFont, m_descriptionColor, description, DT_VCENTER, m_lineGap);
    }
}

void CWinToolTipCtrl::mouseMoveEvent(QMouseEvent*) {
    // Any cursor contact with the tip hides it, so the tip never sits under the pointer.
    Hide();
}

void CWinToolTipCtrl::mousePressEvent(QMouseEvent*) {
    Hide();
}
