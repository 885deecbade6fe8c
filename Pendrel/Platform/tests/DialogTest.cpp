/*
 * Tests CKVXDialog built from a registered template: dialog units mapped to pixels, controls made
 * from their classes and styles, and the routing of Enter and Escape. They also cover the modal
 * run and its end, control subclassing, message delivery and window texts. CTestDialog counts its
 * init, destroy, command and message calls, so each test can check which hooks ran. RunModal
 * queues the test's actions so that they run inside DoModal's loop.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <iterator>
#include <vector>

#include "Pendrel/Platform/KVXDialog.h"
#include "Pendrel/Platform/KVXDialogControls.h"
#include "Pendrel/Platform/KVXStaticText.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "utility/tests/ReportCapture.h"

namespace {

// The id under which kRegistration makes kTemplate known, and CTestDialog's default.
constexpr UINT kTemplateId = 9508;
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

// Each control gives id, class, text, then left, top, width and height in dialog units, then its
// style. 2013 lacks WS_VISIBLE and stays hidden, and 3007 is disabled. 3005 has a class of its own
// that still yields a widget, and 3008 adds ES_WANTRETURN to a multi-line edit.
const KVXDialogControl kControls[] = {
    {2012, WC_STATIC, L"&Caption", 7, 7, 354, 8, kShown},
    {2010, WC_PROGRESS, L"", 7, 19, 354, 10, kShown},
    {2013, WC_STATIC, L"Vocabulary count:", 7, 35, 80, 8, WS_CHILD},
    {3000, WC_EDIT, L"word", 7, 50, 100, 14, kShown | WS_TABSTOP},
    {3001, WC_EDIT, L"", 120, 50, 100, 30, kShown | WS_TABSTOP | ES_MULTILINE},
    {3002, WC_LISTVIEW, L"", 230, 35, 130, 30, kShown | WS_TABSTOP},
    {3003, WC_BUTTON, L"&Hide Meanings", 7, 70, 80, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
    {3004, WC_COMBOBOX, L"", 90, 70, 60, 50, kShown | WS_TABSTOP | CBS_DROPDOWNLIST},
    {3005, L"SomeOwnClass", L"", 160, 70, 40, 10, kShown},
    {3006, WC_BUTTON, L"Group", 205, 66, 40, 20, kShown | BS_GROUPBOX},
    {3007, WC_BUTTON, L"Off", 250, 71, 2, 14, kShown | WS_DISABLED},
    {IDOK, WC_BUTTON, L"OK", 257, 71, 50, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, WC_BUTTON, L"Cancel", 311, 71, 50, 14, kShown | WS_TABSTOP},
    {3008, WC_EDIT, L"", 230, 66, 20, 20, kShown | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN},
};
const KVXDialogTemplate kTemplate = {kTemplateId, L"Please wait...", WS_POPUP | WS_CAPTION, 368, 92, 8,
                                     L"DejaVu Sans", kControls, std::size(kControls)};
// Made at static initialisation, so the template can be found by its id whenever a test creates
// the dialog.
const CKVXDialogTemplateRegistration kRegistration(kTemplate);

class CTestDialog : public CKVXDialog {
public:
    explicit CTestDialog(UINT id = kTemplateId) : CKVXDialog(id) {}

    int initCalls = 0;
    int destroyCalls = 0;
    std::vector<UINT> commands;
    std::vector<UINT> messages;
    int endInInit = 0;  // when not 0, OnInitDialog ends the dialog with it

protected:
    BOOL OnInitDialog() override {
        ++initCalls;
        if (endInInit) EndDialog(endInInit);
        return TRUE;
    }
    void OnCommand(UINT id) override {
        commands.push_back(id);
        CKVXDialog::OnCommand(id);
    }
    void OnDestroy() override { ++destroyCalls; }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
        messages.push_back(message);
        // Every message reaching a created dialog answers 5, which OnlyACreatedDialogTakesMessages
        // tells apart from the 0 an uncreated one gives.
        return 5;
    }
};

// Runs the dialog modally while action runs once it shows.
INT_PTR RunModal(CTestDialog& dialog, const std::function<void()>& action) {
    // A zero timer fires only once an event loop runs, here DoModal's; with the dialog as its
    // context, it is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, action);
    return dialog.DoModal();
}

TEST(DialogUnits, HorizontalAndVerticalUnitsRoundToTheNearestPixel) {
    struct Case {
        int units, x, y;
    } cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {3, 5, 5}, {4, 6, 7}, {8, 12, 13}, {92, 138, 150}, {-1, -2, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(KVXDialogUnitsToPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(KVXDialogUnitsToPixelsY(c.units), c.y) << c.units;
    }
    // Each edge is mapped by itself: 361 * 1.5 = 541.5 rounds to 542, and 15 * 1.625 = 24.375
    // rounds to 24.
    const RECT mapped = KVXMapDialogRect(RECT{7, 7, 361, 15});
    EXPECT_EQ(mapped.left, 11);
    EXPECT_EQ(mapped.top, 11);
    EXPECT_EQ(mapped.right, 542);
    EXPECT_EQ(mapped.bottom, 24);
}

TEST(Dialog, ATemplateBecomesWidgetsAtThePlacesItsDialogUnitsGive) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Please wait..."));
    // 368 x 92 units map to 552 and 149.5, which rounds to 150.
    EXPECT_EQ(dialog.size(), QSize(552, 150));
    EXPECT_EQ(dialog.font().pixelSize(), 11);

    // Edges in pixels: x * 6 / 4 and y * 13 / 8, rounded.
    struct Place {
        UINT id;
        QRect rect;
    } places[] = {
        {2012, QRect(11, 11, 531, 13)},  {2010, QRect(11, 31, 531, 16)}, {3000, QRect(11, 81, 150, 23)},
        {3002, QRect(345, 57, 195, 49)}, {IDOK, QRect(386, 115, 75, 23)}, {IDCANCEL, QRect(467, 115, 75, 23)},
    };
    // Width and height come from the mapped edges, not a mapped size. OK's left 257 maps to 386
    // and its right 307 to 461, so it is 75 wide; its top 71 maps to 115 and its bottom 85 to 138,
    // so it is 23 high.
    for (const Place& p : places) {
        QWidget* control = dialog.GetDlgItem(p.id);
        ASSERT_NE(control, nullptr) << p.id;
        EXPECT_EQ(control->geometry(), p.rect) << p.id;
        EXPECT_EQ(KVXGetDlgCtrlID(control), p.id);
        EXPECT_EQ(control->parentWidget(), &dialog);
    }

    EXPECT_NE(dialog.GetDlgItem<CKVXStaticText>(2012), nullptr);
    EXPECT_NE(dialog.GetDlgItem<QProgressBar>(2010), nullptr);
    EXPECT_NE(dialog.GetDlgItem<QLineEdit>(3000), nullptr);
    EXPECT_NE(dialog.GetDlgItem<QPlainTextEdit>(3001), nullptr);
    EXPECT_NE(dialog.GetDlgItem<QTreeWidget>(3002), nullptr);
    EXPECT_NE(dialog.GetDlgItem<QCheckBox>(3003), nullptr);
    ASSERT_NE(dialog.GetDlgItem<QComboBox>(3004), nullptr);
    EXPECT_FALSE(dialog.GetDlgItem<QComboBox>(3004)->isEditable());
    EXPECT_NE(dialog.GetDlgItem(3005), nullptr);
    EXPECT_NE(dialog.GetDlgItem<QGroupBox>(3006), nullptr);
    ASSERT_NE(dialog.GetDlgItem<QPushButton>(IDOK), nullptr);
    EXPECT_TRUE(dialog.GetDlgItem<QPushButton>(IDOK)->isDefault());
    EXPECT_FALSE(dialog.GetDlgItem<QPushButton>(IDCANCEL)->isDefault());
    // An id that no control has gives null.
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);

    EXPECT_TRUE(dialog.GetDlgItem(2012)->isVisible());
    EXPECT_TRUE(dialog.GetDlgItem(2013)->isHidden());
    EXPECT_FALSE(dialog.GetDlgItem(3007)->isEnabled());
    EXPECT_STREQ(dialog.GetDlgItemText(2012).GetString(), L"&Caption");
    EXPECT_STREQ(dialog.GetDlgItemText(3000).GetString(), L"word");
}

// Enter and Escape as in the system's own dialogs: Escape cancels; Enter
// clicks the focused push button, else the default button; a multi-line
// edit keeps Return only with ES_WANTRETURN (Ctrl+Enter is its new line
// without); a disabled default or Cancel button makes the key do nothing.
TEST(Dialog, EnterPressesTheDefaultButtonAndEscapeCancels) {
    struct Case {
        const char* name;
        UINT focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        UINT disabled;       // a button disabled before the key
        INT_PTR result;      // 0: the dialog stays open
        const wchar_t* text; // the focused edit's text afterwards, or null
    };
    // Ctrl+Enter in 3001 and plain Enter in 3008 leave the dialog open with a new line, read back
    // as \r\n; plain Enter in 3001 adds nothing and presses OK.
    const Case cases[] = {
        {"enter in an edit", 3000, Qt::Key_Return, Qt::NoModifier, 0, IDOK, L"word"},
        {"keypad enter in an edit", 3000, Qt::Key_Enter, Qt::KeypadModifier, 0, IDOK, nullptr},
        {"escape in an edit", 3000, Qt::Key_Escape, Qt::NoModifier, 0, IDCANCEL, nullptr},
        {"enter in a multi-line edit", 3001, Qt::Key_Return, Qt::NoModifier, 0, IDOK, L""},
        {"ctrl+enter in a multi-line edit", 3001, Qt::Key_Return, Qt::ControlModifier, 0, 0, L"\r\n"},
        {"escape in a multi-line edit", 3001, Qt::Key_Escape, Qt::NoModifier, 0, IDCANCEL, nullptr},
        {"enter in an edit that wants return", 3008, Qt::Key_Return, Qt::NoModifier, 0, 0, L"\r\n"},
        {"enter in a list", 3002, Qt::Key_Return, Qt::NoModifier, 0, IDOK, nullptr},
        {"enter on a check box", 3003, Qt::Key_Return, Qt::NoModifier, 0, IDOK, nullptr},
        {"enter on the focused cancel button", IDCANCEL, Qt::Key_Return, Qt::NoModifier, 0, IDCANCEL, nullptr},
        {"enter while the default button is disabled", 3000, Qt::Key_Return, Qt::NoModifier, IDOK, 0, nullptr},
        {"escape while cancel is disabled", 3000, Qt::Key_Escape, Qt::NoModifier, IDCANCEL, 0, nullptr},
    };
    // Each case runs a fresh modal dialog: it may disable a button, focuses one control and
    // presses one key, then records whether the dialog still shows and the focused control's text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDialog dialog;
        bool open = false;
        CBasicString text;
        const INT_PTR result = RunModal(dialog, [&] {
            if (c.disabled) dialog.GetDlgItem(c.disabled)->setEnabled(false);
            QWidget* control = dialog.GetDlgItem(c.focus);
            control->setFocus();
            QTest::keyClick(control, c.key, c.modifiers);
            open = dialog.isVisible();
            text = dialog.GetDlgItemText(c.focus);
            // A dialog still open is ended with 0 so the run returns; that end goes through no
            // command.
            if (open) dialog.EndDialog(0);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(open, c.result == 0);
        if (c.text) {
            EXPECT_STREQ(text.GetString(), c.text);
        }
        // A key that closed the dialog reached OnCommand exactly once, with the button's id; a key
        // that did not sent no command.
        const std::vector<UINT> commands =
            c.result ? std::vector<UINT>{static_cast<UINT>(c.result)} : std::vector<UINT>{};
        EXPECT_EQ(dialog.commands, commands);
    }
}

// A page and a window that keeps the keys away take Enter and Escape and
// close nothing.
TEST(Dialog, APageOrAWindowWithoutDialogKeysStaysOpen) {
    CTestDialog dialog;
    // With dialog keys off, no key closes the dialog, whether sent to a control or to the dialog
    // itself; only the OK click ends the run.
    dialog.SetDialogKeys(false);
    bool stayedOpen = true;
    const INT_PTR result = RunModal(dialog, [&] {
        for (UINT id : {3000u, 3001u, 3002u, 3003u}) {
            QWidget* control = dialog.GetDlgItem(id);
            control->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(control, key);
                stayedOpen = stayedOpen && dialog.isVisible();
            }
        }
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(&dialog, key);
        stayedOpen = stayedOpen && dialog.isVisible();
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.commands, std::vector<UINT>{IDOK});
    // After the modal run the window is destroyed: OnDestroy ran once and IsCreated is false.
    EXPECT_EQ(dialog.destroyCalls, 1);
    EXPECT_FALSE(dialog.IsCreated());
}

TEST(Dialog, TheCloseBoxCancels) {
    CTestDialog dialog;
    EXPECT_EQ(RunModal(dialog, [&] { dialog.close(); }), IDCANCEL);
}

TEST(Dialog, AModalRunOutlastsHidingAndEndsWithEndDialog) {
    CTestDialog dialog;
    bool runningWhileHidden = false;
    const INT_PTR result = RunModal(dialog, [&] {
        // a main window hides while a window of its own works on
        dialog.hide();
        // The inner timer runs on a later pass of the same modal loop, which shows the run was
        // still going after the hide.
        QTimer::singleShot(0, &dialog, [&] {
            runningWhileHidden = dialog.IsCreated();
            dialog.show();
            dialog.EndDialog(42);
        });
    });
    EXPECT_TRUE(runningWhileHidden);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(dialog.destroyCalls, 1);
}

TEST(Dialog, ButtonClicksReachOnCommand) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QTest::mouseClick(dialog.GetDlgItem(3003), Qt::LeftButton);
    EXPECT_TRUE(dialog.GetDlgItem<QCheckBox>(3003)->isChecked());
    QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
    // The check box click reaches OnCommand as the Cancel click does; Cancel then hides the dialog
    // with IDCANCEL as its result.
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{3003, IDCANCEL}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST(Dialog, EndingInOnInitDialogNeverShowsIt) {
    CTestDialog dialog;
    dialog.endInInit = 77;
    // EndDialog inside OnInitDialog makes DoModal return 77 without showing the dialog, and the
    // window is still destroyed once.
    EXPECT_EQ(dialog.DoModal(), 77);
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_EQ(dialog.destroyCalls, 1);
}

TEST(Dialog, AFailedCreationMakesNoWindow) {
    class CRefusingDialog : public CTestDialog {
    protected:
        // Returning -1 from OnCreate refuses creation: Create gives false, DoModal gives -1, and
        // OnInitDialog never runs.
        int OnCreate() override { return -1; }
    };
    CRefusingDialog dialog;
    EXPECT_FALSE(dialog.Create());
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.IsCreated());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.initCalls, 0);
}

TEST(Dialog, ASubclassedControlTakesTheTemplateControlsPlace) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* old = dialog.GetDlgItem(IDCANCEL);
    const QRect place = old->geometry();
    QPointer<QWidget> watch(old);
    auto* own = new QPushButton;
    ASSERT_TRUE(dialog.SubclassDlgItem(IDCANCEL, own));
    // The template's control is deleted once replaced; the new widget takes over its parent,
    // geometry, text, id and visibility.
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(dialog.GetDlgItem(IDCANCEL), own);
    EXPECT_EQ(own->parentWidget(), &dialog);
    EXPECT_EQ(own->geometry(), place);
    EXPECT_EQ(own->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(KVXGetDlgCtrlID(own), static_cast<UINT>(IDCANCEL));
    EXPECT_TRUE(own->isVisible());
    // Subclassing again with the widget already in place succeeds; an id with no control fails.
    EXPECT_TRUE(dialog.SubclassDlgItem(IDCANCEL, own));
    EXPECT_FALSE(dialog.SubclassDlgItem(4242, new QPushButton(&dialog)));

    QTest::mouseClick(own, Qt::LeftButton);
    EXPECT_EQ(dialog.commands, std::vector<UINT>{IDCANCEL});

    // A destroyed dialog is made again with the same controls.
    EXPECT_TRUE(dialog.DestroyWindow());
    // The second DestroyWindow finds no window and gives false; likewise Create on a dialog
    // already created.
    EXPECT_FALSE(dialog.DestroyWindow());
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.Create());
    EXPECT_EQ(dialog.initCalls, 2);
    // Re-creation runs OnInitDialog again but keeps the subclassed widget rather than making the
    // template's control anew.
    EXPECT_EQ(dialog.GetDlgItem(IDCANCEL), own);
}

TEST(Dialog, OnlyACreatedDialogTakesMessages) {
    CTestDialog dialog;
    EXPECT_FALSE(IsWindow(&dialog));
    // Before Create, SendMessage reaches no WindowProc and gives 0.
    EXPECT_EQ(SendMessage(&dialog, WM_USER + 201, 0, 0), 0);
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(IsWindow(&dialog));
    EXPECT_EQ(SendMessage(&dialog, WM_USER + 201, 0, 0), 5);
    ASSERT_TRUE(PostMessage(&dialog, WM_USER + 202, 0, 0));
    // The dialog is destroyed before the posted message is delivered, so that message is dropped
    // and only the sent one is recorded.
    dialog.DestroyWindow();
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_EQ(dialog.messages, std::vector<UINT>{WM_USER + 201});
    EXPECT_EQ(dialog.destroyCalls, 1);
}

TEST(Dialog, WindowTextsFollowTheirControls) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Edit texts convert line ends both ways: \r\n goes in as \n and comes back as \r\n.
    dialog.SetDlgItemText(3001, L"one\r\ntwo");
    EXPECT_EQ(dialog.GetDlgItem<QPlainTextEdit>(3001)->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_STREQ(dialog.GetDlgItemText(3001).GetString(), L"one\r\ntwo");
    dialog.SetDlgItemText(3006, L"Title");
    EXPECT_EQ(dialog.GetDlgItem<QGroupBox>(3006)->title(), QStringLiteral("Title"));
    // A control of an unknown class still keeps the text set on it.
    dialog.SetDlgItemText(3005, L"kept");
    EXPECT_STREQ(dialog.GetDlgItemText(3005).GetString(), L"kept");
    KVXSetWindowText(&dialog, L"Caption");
    EXPECT_STREQ(KVXGetWindowText(&dialog).GetString(), L"Caption");
}

class DialogReports : public ReportCapture {};

TEST_F(DialogReports, ADialogWithoutTemplateIsNotMade) {
    CTestDialog dialog(1);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create());
    EXPECT_EQ(dialog.initCalls, 0);
    // An id without a template is reported once by DoModal and once by Create, and neither call
    // makes a window.
    EXPECT_EQ(AssertionLines().size(), 2u);
}

} // namespace
