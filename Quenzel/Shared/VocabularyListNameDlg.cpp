/*
 * Builds and runs the "Create a vocabulary list" dialog from an in-code template of a prompt, an
 * edit box, OK and Cancel. The constructor turns off the dialog keys. OnInitDialog sets the icon,
 * swaps in a transparent prompt, registers the resize rules and focuses the edit box. OnOK reads
 * the edit box and applies CheckListName. A name that passes is kept and the dialog closes;
 * otherwise a message is shown and the dialog stays open.
 */
#include "Quenzel/Shared/VocabularyListNameDlg.h"

#include <QLineEdit>

#include <iterator>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Controls/TransparentStaticCtrl.h"
#include "Pendrel/Platform/KVXDialogTemplate.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shared/PageHost.h"

namespace {

const KVXDialogControl kControls[] = {
    {IDC_LIST_NAME_PROMPT, WC_STATIC, L"Please enter a name for vocabulary list:", 10, 10, 210, 10,
     WS_CHILD | WS_VISIBLE},
    {IDC_LIST_NAME_EDIT, WC_EDIT, L"", 10, 24, 210, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL},
    {IDOK, WC_BUTTON, L"OK", 116, 48, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, WC_BUTTON, L"Cancel", 170, 48, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
// The template carries IDD_LIST_NAME, the same id the constructor passes to the base.
const KVXDialogTemplate kTemplate = {IDD_LIST_NAME, L"Create a vocabulary list",
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 230, 72, 8, L"MS Shell Dlg",
                                     kControls, std::size(kControls)};
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

} // namespace

CVocabularyListNameDlg::CVocabularyListNameDlg(const QuenzelServices& services, CPageHost* mainDlg, QWidget* parent)
    : CKVXResizableDlg(IDD_LIST_NAME, parent), m_services(services), m_mainDlg(mainDlg) {
    // Enter and Escape go to the focused control, not to OK or Cancel.
    SetDialogKeys(false);
}

bool CVocabularyListNameDlg::CheckListName(CBasicString& name) {
    // Trims in place, so the caller keeps the trimmed text: "  Verbs " becomes "Verbs" and passes,
    // while "   " becomes empty and fails.
    name.TrimLeft();
    name.TrimRight();
    return !name.IsEmpty();
}

BOOL CVocabularyListNameDlg::OnInitDialog() {
    const BOOL result = CKVXResizableDlg::OnInitDialog();
    m_services.SetWindowIcon(this);
    // The prompt is replaced only when it is not already a CTransparentStaticCtrl, so it is never
    // wrapped twice.
    if (!GetDlgItem<CTransparentStaticCtrl>(IDC_LIST_NAME_PROMPT))
        SubclassDlgItem(IDC_LIST_NAME_PROMPT, new CTransparentStaticCtrl(this));
    AddResizableControls();
    // Focus starts in the edit box, so typing goes straight into the name.
    if (QWidget* edit = GetDlgItem(IDC_LIST_NAME_EDIT)) edit->setFocus();
    return result;
}

void CVocabularyListNameDlg::AddResizableControls() {
    // Cleared first, so a repeated call does not add each control twice.
    m_resizableCtrls.clear();
    m_resizableCtrls.emplace_back(IDC_LIST_NAME_PROMPT, 0, RESIZE_KEEP_LEFT | RESIZE_KEEP_TOP | RESIZE_STRETCH_WIDTH);
    m_resizableCtrls.emplace_back(IDC_LIST_NAME_EDIT, 0, RESIZE_KEEP_LEFT | RESIZE_KEEP_TOP | RESIZE_STRETCH_WIDTH);
    // OK keeps its left offset and Cancel stays against the right edge; both follow the bottom as
    // the dialog grows.
    m_resizableCtrls.emplace_back(IDOK, 0, RESIZE_KEEP_LEFT | RESIZE_ANCHOR_BOTTOM);
    m_resizableCtrls.emplace_back(IDCANCEL, 0, RESIZE_ANCHOR_RIGHT | RESIZE_ANCHOR_BOTTOM);
    CKVXResizableDlg::AddResizableControls();
}

void CVocabularyListNameDlg::OnOK() {
    CBasicString name;
    // Without the edit box the name stays empty, and the check below refuses it.
    if (auto* edit = GetDlgItem<QLineEdit>(IDC_LIST_NAME_EDIT)) name = edit->text().toStdWString().c_str();
    if (!CheckListName(name)) {
        const CBasicString text = QuenzelString(31106);
        // The message goes through the host window when there is one, otherwise to the
        // application's message box owned by this dialog.
        if (m_mainDlg) m_mainDlg->ShowMessageBox(text.GetString(), MB_ICONINFORMATION, this);
        else QuenzelMessageBox(this, text.GetString(), MB_ICONINFORMATION);
        // Returning without calling the base OnOK keeps the dialog open for another try.
        return;
    }
    // Only a name that passed is stored, and it is already trimmed.
    m_name = name;
    CKVXResizableDlg::OnOK();
}
