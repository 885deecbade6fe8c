/*
 * Turns the controls of dialog templates into Qt widgets and gives every widget an id and a window
 * text. KVXCreateControl lets MakeWidget choose the widget by class name and style, then parents
 * it, maps the template's dialog-unit rectangle to pixels, stores the id as a dynamic property and
 * applies WS_DISABLED, WS_TABSTOP and WS_VISIBLE. KVXSetWindowText and KVXGetWindowText test the
 * widget kinds in the same order, a top-level window first, and multi-line edits convert between
 * CR LF and LF on the way in and out.
 */
#include "Pendrel/Platform/KVXDialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariant>

#include "Pendrel/Platform/KVXStaticText.h"
#include "Pendrel/Platform/KVXText.h"

namespace {

// KVXSetDlgCtrlID stores the id under this property name and KVXGetDlgCtrlID reads it back; a
// widget that never got one converts an empty QVariant to 0.
const char kIdProperty[] = "kvxControlId";

// A null class name never matches; names compare without case, so "button" and "BUTTON" both take
// the button branch.
bool IsClass(const wchar_t* className, const wchar_t* name) {
    return className && KVXToQString(className).compare(KVXToQString(name), Qt::CaseInsensitive) == 0;
}

Qt::Alignment EditAlignment(DWORD style) {
    if (style & ES_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (style & ES_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget* MakeButton(const QString& text, DWORD style) {
    // Only the BS_TYPEMASK bits choose the widget; every type not listed here becomes a push
    // button, BS_PUSHBUTTON and BS_DEFPUSHBUTTON included.
    switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX: return new QGroupBox(text);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new QCheckBox(text);
        box->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return new QRadioButton(text);
    default: {
        auto* button = new QPushButton(text);
        // With autoDefault off, a push button does not become the default when it gets the focus,
        // so only BS_DEFPUSHBUTTON makes a default button.
        button->setAutoDefault(false);
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return button;
    }
    }
}

QWidget* MakeStatic(const QString& text, DWORD style) {
    auto line = [](QFrame::Shape shape) {
        auto* frame = new QFrame;
        frame->setFrameShape(shape);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    };
    // The etched types become sunken frames and drop the text, and icons and bitmaps get an empty
    // label; every other static shows its text.
    switch (style & SS_TYPEMASK) {
    case SS_ETCHEDHORZ: return line(QFrame::HLine);
    case SS_ETCHEDVERT: return line(QFrame::VLine);
    case SS_ETCHEDFRAME: return line(QFrame::Box);
    case SS_ICON:
    case SS_BITMAP: return new QLabel;
    default: {
        auto* label = new CKVXStaticText(text, style);
        if (style & WS_BORDER) label->setFrameShape(QFrame::Box);
        return label;
    }
    }
}

QWidget* MakeEdit(const QString& text, DWORD style) {
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit;
        edit->setPlainText(text);
        // The masked style bit converts to bool, so any nonzero result makes the edit read-only.
        edit->setReadOnly(style & ES_READONLY);
        // ES_AUTOHSCROLL turns wrapping off, so long lines scroll sideways instead of breaking.
        if (style & ES_AUTOHSCROLL) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The dialog's event filter looks for this property to take Enter; with ES_WANTRETURN it
        // stays unset and the edit keeps Enter.
        if (!(style & ES_WANTRETURN)) edit->setProperty(kKVXNoReturnProperty, true);
        return edit;
    }
    auto* edit = new QLineEdit(text);
    edit->setReadOnly(style & ES_READONLY);
    edit->setAlignment(EditAlignment(style));
    if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    // ES_NUMBER lets only the digits 0-9 be typed; the validator is parented to the edit, so it is
    // deleted with it.
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget* MakeWidget(const KVXDialogControl& control, const QString& text) {
    const wchar_t* name = control.className;
    if (IsClass(name, WC_BUTTON)) return MakeButton(text, control.style);
    if (IsClass(name, WC_STATIC)) return MakeStatic(text, control.style);
    if (IsClass(name, WC_EDIT)) return MakeEdit(text, control.style);
    if (IsClass(name, WC_COMBOBOX)) {
        auto* combo = new QComboBox;
        // The two low style bits hold the combo box type; only CBS_DROPDOWNLIST gives a fixed
        // list, and any other value makes the box editable.
        combo->setEditable((control.style & 0x3u) != CBS_DROPDOWNLIST);
        return combo;
    }
    if (IsClass(name, WC_LISTBOX)) return new QListWidget;
    if (IsClass(name, WC_LISTVIEW) || IsClass(name, WC_TREEVIEW)) {
        auto* tree = new QTreeWidget;
        // List views and tree views both become a QTreeWidget; only a tree view draws the root
        // decoration.
        tree->setRootIsDecorated(IsClass(name, WC_TREEVIEW));
        return tree;
    }
    if (IsClass(name, WC_TABCONTROL)) return new QTabWidget;
    if (IsClass(name, WC_PROGRESS)) {
        auto* bar = new QProgressBar;
        // A progress bar starts empty on the range 0 to 100 and shows no percentage text.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    if (IsClass(name, WC_TRACKBAR)) return new QSlider(Qt::Horizontal);
    // An unknown class gets a bare widget; its window title keeps the text, which is where the
    // text functions fall back to.
    auto* placeholder = new QWidget;
    placeholder->setWindowTitle(text);
    return placeholder;
}

} // namespace

QWidget* KVXCreateControl(const KVXDialogControl& control, QWidget* parent) {
    QWidget* widget = MakeWidget(control, KVXToQString(control.text));
    widget->setParent(parent);
    // The template gives an origin and a size, so right and bottom are x + cx and y + cy (x 7 and
    // cx 50 give 7 to 57) before mapping, and the pixel width is right minus left.
    const RECT pixels = KVXMapDialogRect(
        RECT{control.x, control.y, static_cast<LONG>(control.x + control.cx), static_cast<LONG>(control.y + control.cy)});
    widget->setGeometry(pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top);
    KVXSetDlgCtrlID(widget, control.id);
    widget->setEnabled(!(control.style & WS_DISABLED));
    // Without WS_TABSTOP, Tab skips the control but a click still focuses it; a widget that takes
    // no focus keeps NoFocus.
    if (!(control.style & WS_TABSTOP) && widget->focusPolicy() != Qt::NoFocus) widget->setFocusPolicy(Qt::ClickFocus);
    // The control stays hidden unless its style has WS_VISIBLE.
    widget->setVisible(control.style & WS_VISIBLE);
    return widget;
}

void KVXSetDlgCtrlID(QWidget* control, UINT id) {
    if (control) control->setProperty(kIdProperty, QVariant::fromValue(id));
}

UINT KVXGetDlgCtrlID(const QWidget* control) {
    return control ? control->property(kIdProperty).value<UINT>() : 0;
}

void KVXSetWindowText(QWidget* window, const wchar_t* text) {
    if (!window) return;
    QString value = KVXToQString(text);
    // A top-level widget always gets its caption, whatever kind of widget it is.
    if (window->isWindow()) window->setWindowTitle(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(window)) button->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(window)) label->setText(value);
    else if (auto* line = qobject_cast<QLineEdit*>(window)) line->setText(value);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(window))
        edit->setPlainText(value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    else if (auto* combo = qobject_cast<QComboBox*>(window)) {
        // A combo box that is not editable keeps its current item, and the text is ignored.
        if (combo->isEditable()) combo->setEditText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(window)) group->setTitle(value);
    else window->setWindowTitle(value);
}

CBasicString KVXGetWindowText(const QWidget* window) {
    if (!window) return CBasicString();
    if (window->isWindow()) return KVXFromQString(window->windowTitle());
    if (auto* button = qobject_cast<const QAbstractButton*>(window)) return KVXFromQString(button->text());
    if (auto* label = qobject_cast<const QLabel*>(window)) return KVXFromQString(label->text());
    if (auto* line = qobject_cast<const QLineEdit*>(window)) return KVXFromQString(line->text());
    // The reverse of the setter: every LF becomes CR LF, so "a\nb" reads back as "a\r\nb".
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(window))
        return KVXFromQString(edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    // A combo box gives its current text, whether it is editable or not.
    if (auto* combo = qobject_cast<const QComboBox*>(window)) return KVXFromQString(combo->currentText());
    if (auto* group = qobject_cast<const QGroupBox*>(window)) return KVXFromQString(group->title());
    // Any other widget gives its window title, where KVXSetWindowText puts its text.
    return KVXFromQString(window->windowTitle());
}
