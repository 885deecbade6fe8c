/*
 * Tests CWinToolTipCtrl on a window holding two push buttons registered as tools, with a 20 ms
 * show delay. Tip text uses [H] for a heading and [D] for a description, and a tool registered
 * without text takes its text and area from a CWinToolTipCtrlBase provider. MoveTo sets the real
 * cursor and sends a mouse move. ShowOverTool builds on it to wait until the tip appears, and most
 * tests start from that shown tip. The tests cover placement, colours, hiding on leave, press or
 * touch, idle cost, plain text, providers, at-once mode, registration and line wrapping by
 * language.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QPushButton>
#include <QTest>

#include "ControlsTestSupport.h"
#include "Pendrel/Controls/WinToolTipCtrl.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXText.h"
#include "testing/Qt/WakeUpCounter.h"

using kvxcontrolstest::AssertionCounter;
using kvxcontrolstest::Render;
using kvxcontrolstest::SendMouse;

namespace {

// A heading "Import" followed by a one-sentence description.
const wchar_t kImportTip[] = L"[H]Import[D]Imports a vocabulary list from file.";

// Scans every pixel row by row and stops at the first match.
bool HasPixel(const QImage& image, QRgb color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color) return true;
    return false;
}

// A window with two registered buttons and a tooltip of 20 ms delay.
class WinToolTipCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 100, 400, 200);
        tool.setParent(&window);
        tool.setGeometry(20, 20, 100, 30);
        other.setParent(&window);
        other.setGeometry(200, 20, 100, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The tip is created before the tools are registered.
        ASSERT_TRUE(tip.Create(&window, KVX_TIP_ROUNDED, KVX_TIP_AFTER_DELAY, nullptr));
        tip.SetShowDelay(20);
        tip.AddTool(&tool, CBasicString(kImportTip));
        tip.AddTool(&other, CBasicString(L"[H]Other"));
    }
    // Puts the cursor over a point of a control and reports the move.
    void MoveTo(QWidget& control, QPoint local) {
        // The real cursor position and the move event carry the same point.
        QCursor::setPos(control.mapToGlobal(local));
        SendMouse(control, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
    }
    void ShowOverTool() {
        MoveTo(tool, QPoint(10, 10));
        EXPECT_FALSE(tip.isVisible());  // not before the delay
        // The first check ran right after the move, inside the 20 ms delay. The wait then allows
        // up to 5 seconds for the tip to appear.
        ASSERT_TRUE(QTest::qWaitFor([this] { return tip.isVisible(); }, 5000));
    }

    QWidget window;
    QPushButton tool;
    QPushButton other;
    CWinToolTipCtrl tip;
};

TEST_F(WinToolTipCtrlTest, ShowsAfterTheDelayAndHidesOnLeaving) {
    ShowOverTool();
    // Next to the cursor, below it unless it does not fit.
    const QPoint cursor = tool.mapToGlobal(QPoint(10, 10));
    // The tip's left edge lies within one pixel of 10 pixels left of the cursor.
    EXPECT_LE(std::abs(tip.geometry().left() - (cursor.x() - 10)), 1);
    const QImage image = Render(tip);
    // Both the heading colour and the description colour appear in the rendered tip.
    EXPECT_TRUE(HasPixel(image, KVXToQColor(tip.GetHeadingColor()).rgb()));
    EXPECT_TRUE(HasPixel(image, KVXToQColor(tip.GetDesColor()).rgb()));
    // The cursor leaves the control, which the control is told.
    QCursor::setPos(window.mapToGlobal(QPoint(380, 180)));
    QEvent leave(QEvent::Leave);
    // The leave event is sent at once, so the tip must already be hidden on the next line.
    QCoreApplication::sendEvent(&tool, &leave);
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(WinToolTipCtrlTest, NothingRunsWhileTheCursorRestsUnderAShownTip) {
    ShowOverTool();
    (void)Render(tip);
    // What the showing left for the event loop is done first.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // Counts timer and paint events from here on; across 500 ms of rest, both must stay at 0.
    kvxtest::CWakeUpCounter counter;
    QTest::qWait(500);
    EXPECT_EQ(counter.timers, 0);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(tip.isVisible());
    // The cursor moving inside the control keeps the tip without a repaint.
    MoveTo(tool, QPoint(12, 11));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(WinToolTipCtrlTest, APressOrTouchingTheTipHidesIt) {
    ShowOverTool();
    SendMouse(tool, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(tip.isVisible());

    // Moving to the other tool shows the tip again with that tool's text.
    MoveTo(other, QPoint(10, 10));  // another tool re-arms with its text
    ASSERT_TRUE(QTest::qWaitFor([this] { return tip.isVisible(); }, 5000));
    EXPECT_EQ(KVXToQString(tip.GetTipText()), QStringLiteral("[H]Other"));
    // A move over the tip itself hides it.
    SendMouse(tip, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(WinToolTipCtrlTest, TextWithoutTagsIsADescription) {
    tip.AddTool(&tool, CBasicString(L"Plain [hint] text"));
    ShowOverTool();
    // Untagged text gets a [D] prefix, and brackets inside it are kept as they are.
    EXPECT_EQ(KVXToQString(tip.GetTipText()), QStringLiteral("[D]Plain [hint] text"));
    // Sizes greater than 40 by 16 show that the untagged text was laid out and not dropped.
    EXPECT_GT(tip.width(), 40);
    EXPECT_GT(tip.height(), 16);
    EXPECT_TRUE(HasPixel(Render(tip), KVXToQColor(tip.GetDesColor()).rgb()));
}

// Gives the tip of a control registered without text, and an area: the
// left half of the control.
class HalfProvider : public CWinToolTipCtrlBase {
public:
    explicit HalfProvider(QWidget& control) : m_control(control) {}
    // The area is in screen coordinates. For the 100-pixel-wide tool it spans local x 0..50, so x
    // 10 is inside and x 80 is outside.
    void GetTipInfo(CToolTipInfo& info) override {
        info.text = CBasicString(L"[H]From the provider");
        const QPoint origin = m_control.mapToGlobal(QPoint(0, 0));
        info.area = RECT{origin.x(), origin.y(), origin.x() + m_control.width() / 2, origin.y() + m_control.height()};
    }

private:
    QWidget& m_control;
};

TEST_F(WinToolTipCtrlTest, AProviderGivesTextAndArea) {
    HalfProvider provider(tool);
    CWinToolTipCtrl provided;
    ASSERT_TRUE(provided.Create(&window, KVX_TIP_RECTANGLE, KVX_TIP_AFTER_DELAY, &provider));
    provided.SetShowDelay(20);
    // An empty text makes the tip ask the provider for its text.
    provided.AddTool(&tool, CBasicString());
    // Without this, the fixture's own tip would also react over the same tool.
    tip.RemoveTool(&tool);
    MoveTo(tool, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&provided] { return provided.isVisible(); }, 5000));
    EXPECT_EQ(KVXToQString(provided.GetTipText()), QStringLiteral("[H]From the provider"));
    // The right half of the control lies outside the provider's area.
    MoveTo(tool, QPoint(80, 10));
    EXPECT_FALSE(provided.isVisible());
}

TEST_F(WinToolTipCtrlTest, AtOnceModeNeedsAHeading) {
    CWinToolTipCtrl atOnce;
    ASSERT_TRUE(atOnce.Create(&window, KVX_TIP_BALLOON, KVX_TIP_AT_ONCE, nullptr));
    const POINT point{300, 300};
    // Only an empty heading before the description, so the tip is not shown.
    atOnce.Show(L"[H][D]Only a description", &point);
    QCoreApplication::processEvents();
    EXPECT_FALSE(atOnce.isVisible());
    atOnce.Show(L"[H]Heading[D]Text", &point);
    EXPECT_TRUE(atOnce.isVisible());
    // The balloon lies above the point with its stem down, the stem's tip
    // at the point.
    EXPECT_EQ(atOnce.geometry().bottom() + 1 - 8, 300);
}

TEST_F(WinToolTipCtrlTest, RegistrationAndLanguage) {
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.AddTool(&tool, CBasicString(L"[D]later"));
    // Adding a tool again replaces its text and does not add a second entry.
    EXPECT_EQ(tip.GetToolCount(), 2);
    EXPECT_EQ(KVXToQString(tip.GetToolText(&tool)), QStringLiteral("[D]later"));
    // A null control is ignored.
    tip.AddTool(nullptr, CBasicString(L"[D]x"));
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.RemoveTool(&other);
    EXPECT_EQ(tip.GetToolCount(), 1);
    {
        QPushButton shortLived(&window);
        tip.AddTool(&shortLived, CBasicString(L"[D]x"));
        EXPECT_EQ(tip.GetToolCount(), 2);
    }
    // A button destroyed at the end of its scope is removed from the count on its own.
    EXPECT_EQ(tip.GetToolCount(), 1);

    const std::wstring letters(60, L'x');
    tip.SetLanguageCode(L"JPN");
    tip.Show((L"[D]" + letters).c_str(), nullptr);
    // Under JPN, 60 letters wrap into 45 and 15 with a newline; under ENG they stay on one line.
    EXPECT_EQ(KVXToQString(tip.GetTipText()), QString::fromStdWString(L"[D]" + letters.substr(0, 45) + L"\n" +
                                                                       letters.substr(45)));
    tip.SetLanguageCode(L"ENG");
    tip.Show((L"[D]" + letters).c_str(), nullptr);
    EXPECT_EQ(KVXToQString(tip.GetTipText()), QString::fromStdWString(L"[D]" + letters));

    AssertionCounter asserts;
    CWinToolTipCtrl orphan;
    // Creating without a parent fails and reports exactly one assertion.
    EXPECT_FALSE(orphan.Create(nullptr, KVX_TIP_ROUNDED, KVX_TIP_AFTER_DELAY, nullptr));
    EXPECT_EQ(asserts.Count(), 1);
}

} // namespace
