/*
 * Builds the Add Type dialog from a static template with two labelled edit fields and OK and
 * Cancel buttons, registered under IDD_ADD_TYPE. A caller presets the name and value with the
 * setters before DoModal, the fields show them on opening, and OnOK writes the trimmed texts back
 * for the getters to read.
 */
#include "Quenzel/Dictionary/AddTypeDialog.h"

#include <QLineEdit>

#include <iterator>

#include "Pendrel/Platform/KVXSysColors.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Dictionary/MeanTypes.h"

namespace {

const KVXDialogControl kControls[] = {
    {0xFFFF, WC_STATIC, L"Name:", 8, 10, 32, 9, WS_CHILD | WS_VISIBLE},
    {IDC_TYPE_NAME, WC_EDIT, L"", 44, 8, 148, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {0xFFFF, WC_STATIC, L"Value:", 8, 28, 32, 9, WS_CHILD | WS_VISIBLE},
    {IDC_TYPE_VALUE, WC_EDIT, L"", 44, 26, 148, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {IDOK, WC_BUTTON, L"OK", 86, 48, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, WC_BUTTON, L"Cancel", 142, 48, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
const KVXDialogTemplate kTemplate = {IDD_ADD_TYPE, L"Add Type", WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 72, 8,
                                     L"MS Shell Dlg", kControls, std::size(kControls)};
// The registration pairs kTemplate with IDD_ADD_TYPE, the id the constructor hands to CKVXDialog.
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

} // namespace

CAddTypeDialog::CAddTypeDialog(COLORREF background, QWidget* parent)
    : CKVXDialog(IDD_ADD_TYPE, parent), m_background(background) {}

BOOL CAddTypeDialog::OnInitDialog() {
    const BOOL result = CKVXDialog::OnInitDialog();
    SetDlgItemText(IDC_TYPE_NAME, m_name.GetString());
    SetDlgItemText(IDC_TYPE_VALUE, m_value.GetString());
    QPalette background = palette();
    background.setColor(QPalette::Window, KVXToQColor(m_background));
    setPalette(background);
    setAutoFillBackground(true);
    if (QWidget* name = GetDlgItem(IDC_TYPE_NAME)) name->setFocus();
    return result;
}

// Both texts are trimmed before the test, so fields holding only spaces count as empty and end the
// dialog as Cancel.
void CAddTypeDialog::OnProgramEnd() {
    if (CMeanTypes::Trimmed(GetDlgItemText(IDC_TYPE_NAME)).IsEmpty() &&
        CMeanTypes::Trimmed(GetDlgItemText(IDC_TYPE_VALUE)).IsEmpty())
        OnCancel();
    else EndAsOK();
}

// The texts are read before the base OnOK ends the dialog, so the getters hold them once DoModal
// returns.
void CAddTypeDialog::OnOK() {
    m_name = CMeanTypes::Trimmed(GetDlgItemText(IDC_TYPE_NAME));
    m_value = CMeanTypes::Trimmed(GetDlgItemText(IDC_TYPE_VALUE));
    CKVXDialog::OnOK();
}
