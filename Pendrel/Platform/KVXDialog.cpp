/*
 * Builds a Qt dialog from a dialog template looked up by id, then runs it modally or modelessly,
 * calling overridable hooks in the order OnCreate, OnInitDialog, run, OnDestroy. Build makes the
 * widgets once and records each control in m_controls by id. Buttons route their clicks to
 * OnCommand. DoModal runs its own QEventLoop, which only done() exits, so hiding the dialog does
 * not end the modal run. Return, Enter and Escape go through PressDialogKey to a button or to
 * IDOK/IDCANCEL. Plain-text edits flagged with kKVXNoReturnProperty are watched by eventFilter, so
 * Enter reaches the dialog and Ctrl+Enter adds a new line.
 */
#include "Pendrel/Platform/KVXDialog.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Pendrel/Platform/KVXDialogControls.h"
#include "Pendrel/Platform/KVXText.h"
#include "utility/ErrorReport.h"

namespace {

// These are the source name and fixed numbers reported with the two assertions in this file.
const char kSourceFile[] = ".\\KVXDialog";
constexpr int kLineNoTemplate = 40;
constexpr int kLineSubclass = 140;

// Pixels of a font size in points on the system's 96-dpi screen.
int PointsToPixels(int points) {
    // Adding 36, half of 72, makes the division round to nearest: 8 points gives (768 + 36) / 72 =
    // 11, where 10.67 would truncate to 10.
    return (points * 96 + 36) / 72;
}

} // namespace

CKVXDialog::CKVXDialog(UINT templateId, QWidget* parent) : CKVXWnd<QDialog>(parent), m_templateId(templateId) {
    // The dialog counts as created only while it is run by DoModal or shown by Create.
    SetCreated(false);
}

CKVXDialog::~CKVXDialog() = default;

// Build runs once: m_built makes later calls return true without adding controls again. A template
// id with no template reports an assertion and returns false, so DoModal then returns -1 and
// Create returns FALSE.
bool CKVXDialog::Build() {
    if (m_built) return true;
    const KVXDialogTemplate* dialogTemplate = KVXFindDialogTemplate(m_templateId);
    ReportAssertion(dialogTemplate != nullptr, kSourceFile, kLineNoTemplate);
    if (!dialogTemplate) return false;
    // A child-style template becomes a plain widget. By default PressDialogKey also ignores dialog
    // keys for it.
    m_childTemplate = (dialogTemplate->style & WS_CHILD) != 0;
    if (m_childTemplate) setWindowFlags(Qt::Widget);
    setWindowTitle(KVXToQString(dialogTemplate->caption));
    if (dialogTemplate->fontName || dialogTemplate->pointSize > 0) {
        QFont dialogFont = font();
        if (dialogTemplate->fontName) dialogFont.setFamilies({KVXToQString(dialogTemplate->fontName)});
        if (dialogTemplate->pointSize > 0) dialogFont.setPixelSize(PointsToPixels(dialogTemplate->pointSize));
        setFont(dialogFont);
    }
    const int width = KVXDialogUnitsToPixelsX(dialogTemplate->cx);
    const int height = KVXDialogUnitsToPixelsY(dialogTemplate->cy);
    // Child and thick-frame templates stay resizable; all others get a fixed size.
    if (dialogTemplate->style & (WS_CHILD | WS_THICKFRAME)) resize(width, height);
    else setFixedSize(width, height);
    for (size_t i = 0; i < dialogTemplate->controlCount; ++i) {
        const KVXDialogControl& control = dialogTemplate->controls[i];
        QWidget* widget = KVXCreateControl(control, this);
        m_controls.emplace(control.id, widget);
        ConnectCommand(widget, control.id);
        WatchReturn(widget);
    }
    m_built = true;
    return true;
}

// Only QAbstractButton subclasses send commands; other controls are not connected.
void CKVXDialog::ConnectCommand(QWidget* control, UINT id) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
}

// Returns -1 if the dialog is already created, the build fails or OnCreate returns -1; otherwise
// it returns the result set by EndDialog or done.
INT_PTR CKVXDialog::DoModal() {
    if (IsCreated() || !Build()) return -1;
    m_ended = false;
    setResult(0);
    SetCreated(true);
    if (OnCreate() == -1) {
        SetCreated(false);
        return -1;
    }
    OnInitDialog();
    // If OnInitDialog already called EndDialog while hidden, the dialog is never shown and its
    // result stands.
    if (!m_ended) {
        // Qt's own modal run would end as soon as the dialog is hidden.
        m_inModalLoop = true;
        const Qt::WindowModality modality = windowModality();
        const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
        // Turning delete-on-close off keeps closing during the loop from deleting the object while
        // DoModal is still running on it. Both settings are restored afterwards.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowModality(Qt::ApplicationModal);
        show();
        QEventLoop loop;
        m_modalLoop = &loop;
        // The loop runs until done() calls exit on it through m_modalLoop.
        loop.exec(QEventLoop::DialogExec);
        m_modalLoop = nullptr;
        setWindowModality(modality);
        setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        m_inModalLoop = false;
    }
    OnDestroy();
    SetCreated(false);
    return result();
}

BOOL CKVXDialog::Create(QWidget* parent) {
    if (IsCreated()) return FALSE;
    // The dialog is reparented only for a different parent, keeping its current window flags.
    if (parent && parent != parentWidget()) setParent(parent, windowFlags());
    if (!Build()) return FALSE;
    m_ended = false;
    SetCreated(true);
    if (OnCreate() == -1) {
        SetCreated(false);
        return FALSE;
    }
    OnInitDialog();
    // A dialog ended during OnInitDialog stays created but is not shown.
    if (!m_ended) show();
    return TRUE;
}

BOOL CKVXDialog::DestroyWindow() {
    if (!IsCreated()) return FALSE;
    // Inside the modal run only the loop is ended. DoModal then calls OnDestroy, so it does not
    // run twice.
    if (m_inModalLoop) {
        // The modal run ends; DoModal finishes the destruction.
        done(result());
        return TRUE;
    }
    hide();
    OnDestroy();
    SetCreated(false);
    return TRUE;
}

void CKVXDialog::done(int result) {
    QDialog::done(result);
    // QDialog::done hides the dialog and stores the result; the exit also ends DoModal's own loop.
    if (m_modalLoop) m_modalLoop->exit();
}

void CKVXDialog::EndDialog(int result) {
    setResult(result);
    // While hidden, for example during OnInitDialog, m_ended records the end so that DoModal and
    // Create skip showing the dialog.
    if (!isVisible()) m_ended = true;
    done(result);
}

QWidget* CKVXDialog::GetDlgItem(UINT id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Swaps the template control with this id for a new widget and deletes the old one. It carries
// over the parent, geometry, id, text, enabled state, default flag, no-return flag, stacking, tab
// position and visibility. It returns FALSE for an unknown id or a null control.
BOOL CKVXDialog::SubclassDlgItem(UINT id, QWidget* control) {
    auto it = m_controls.find(id);
    ReportAssertion(it != m_controls.end() && control != nullptr, kSourceFile, kLineSubclass);
    if (it == m_controls.end() || !control) return FALSE;
    QWidget* old = it->second;
    if (old == control) return TRUE;
    control->setParent(old->parentWidget());
    control->setGeometry(old->geometry());
    KVXSetDlgCtrlID(control, id);
    KVXSetWindowText(control, KVXGetWindowText(old).GetString());
    control->setEnabled(old->isEnabled());
    if (auto* oldButton = qobject_cast<QPushButton*>(old))
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            // With auto-default off, only the copied default flag decides which button Enter
            // presses.
            button->setAutoDefault(false);
            button->setDefault(oldButton->isDefault());
        }
    if (old->property(kKVXNoReturnProperty).toBool()) {
        control->setProperty(kKVXNoReturnProperty, true);
        WatchReturn(control);
    }
    control->stackUnder(old);
    // Placing the new control right after the old one in tab order gives it the old one's place
    // once the old one is deleted.
    QWidget::setTabOrder(old, control);
    control->setVisible(!old->isHidden());
    it->second = control;
    ConnectCommand(control, id);
    delete old;
    return TRUE;
}

void CKVXDialog::SetDlgItemText(UINT id, const wchar_t* text) {
    KVXSetWindowText(GetDlgItem(id), text);
}

CBasicString CKVXDialog::GetDlgItemText(UINT id) const {
    return KVXGetWindowText(GetDlgItem(id));
}

int CKVXDialog::OnCreate() {
    return 0;
}

BOOL CKVXDialog::OnInitDialog() {
    return TRUE;
}

void CKVXDialog::OnOK() {
    EndDialog(IDOK);
}

void CKVXDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CKVXDialog::OnProgramEnd() { OnCancel(); }

// If OnOK leaves the dialog shown, OnCancel ends it instead.
void CKVXDialog::EndAsOK() {
    OnOK();
    if (isVisible()) OnCancel();
}

void CKVXDialog::OnCommand(UINT id) {
    if (id == IDOK) OnOK();
    else if (id == IDCANCEL) OnCancel();
}

void CKVXDialog::OnDestroy() {}

void CKVXDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // These keys are consumed here, so QDialog's own handling never sees them.
        event->accept();
        PressDialogKey(event->key() != Qt::Key_Escape);
        return;
    default: QDialog::keyPressEvent(event);
    }
}

bool CKVXDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QPlainTextEdit*>(watched);
    // Only Return or Enter on a flagged QPlainTextEdit is taken over; every other event passes on.
    if (!edit || !edit->property(kKVXNoReturnProperty).toBool()) return QDialog::eventFilter(watched, event);
    // The edit does not want Return: Ctrl+Enter is its new line, Enter the
    // dialog's.
    if (key->modifiers() & Qt::ControlModifier) {
        if (!edit->isReadOnly()) edit->insertPlainText(QStringLiteral("\n"));
    } else {
        keyPressEvent(key);
    }
    // Returning true keeps the edit from handling the key itself.
    return true;
}

void CKVXDialog::PressDialogKey(bool enter) {
    // A negative m_dialogKeys means the default, which is on for top-level templates and off for
    // child ones; otherwise any nonzero value turns the keys on.
    const bool dialogKeys = m_dialogKeys < 0 ? !m_childTemplate : m_dialogKeys != 0;
    if (!dialogKeys || !IsCreated()) return;
    if (!enter) {
        const QWidget* cancel = GetDlgItem(IDCANCEL);
        // A disabled Cancel button blocks Escape.
        if (cancel && !cancel->isEnabled()) return;
        OnCommand(IDCANCEL);
        return;
    }
    // The focused push button of this dialog, else its default button.
    auto ownButton = [this](QWidget* widget) -> QPushButton* {
        auto* button = qobject_cast<QPushButton*>(widget);
        // The walk rejects buttons inside a nested CKVXDialog, so Enter never presses an embedded
        // dialog's button.
        if (!button || !isAncestorOf(button)) return nullptr;
        for (QWidget* up = button->parentWidget(); up && up != this; up = up->parentWidget())
            if (qobject_cast<CKVXDialog*>(up)) return nullptr;
        return button;
    };
    QPushButton* button = ownButton(focusWidget());
    if (!button)
        for (QPushButton* candidate : findChildren<QPushButton*>())
            if (candidate->isDefault() && ownButton(candidate)) {
                button = candidate;
                break;
            }
    if (button) {
        // A chosen button that is hidden or disabled swallows Enter without falling back to OK.
        if (button->isEnabled() && button->isVisible()) button->click();
        return;
    }
    // Without a default button the OK button is the default; a window that
    // has neither (an editor whose only way out is Close) takes Enter and
    // does nothing, so no work ends unasked.
    const QWidget* ok = GetDlgItem(IDOK);
    if (ok && ok->isEnabled()) OnCommand(IDOK);
}

void CKVXDialog::WatchReturn(QWidget* control) {
    // Only controls already flagged get the filter; Build and SubclassDlgItem both call this after
    // the flag is set.
    if (control && control->property(kKVXNoReturnProperty).toBool()) control->installEventFilter(this);
}

void CKVXDialog::accept() {
    // QDialog's own accept and reject paths go through OnOK and OnCancel, so overrides of those
    // apply.
    OnOK();
}

void CKVXDialog::reject() {
    OnCancel();
}
