/*
 * Builds the sync account dialog from a template defined and registered here, then moves values
 * between its controls and the settings in services.options. OnInitDialog fills the e-mail,
 * password and remember box from the settings, checks "To Local", and turns the two static labels
 * into hyperlinks whose addresses come from the application's link table. OnOK reads the direction
 * into m_direction and stores the account. OnProgramEnd also stores the account but closes along
 * the Cancel path, so a caller waiting on DoModal sees no IDOK.
 */
#include "Quenzel/Tutor/SyncOption.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <iterator>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Controls/BasicHyperlinkCtrl.h"
#include "Pendrel/Controls/WinButton.h"
#include "Pendrel/Core/LinkTable.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXDialogTemplate.h"
#include "Quenzel/App/Options.h"
#include "Quenzel/App/QuenzelApp.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\SyncOption";
// The OK and Cancel buttons' icons (normal, hot) and their size.
constexpr UINT kOkIcon = 319, kOkHotIcon = 358;
constexpr UINT kCancelIcon = 320, kCancelHotIcon = 359;
constexpr int kButtonIconSize = 24;

// Positions and sizes are in dialog units of the template font. Labels with id 0xFFFF are never
// looked up. The signup and lost-password statics get real ids because their controls are replaced
// by hyperlink controls.
const KVXDialogControl kControls[] = {
    {0xFFFF, WC_STATIC, L"E-mail:", 10, 12, 50, 9, WS_CHILD | WS_VISIBLE},
    {IDC_SYNC_EMAIL, WC_EDIT, L"", 64, 10, 150, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {0xFFFF, WC_STATIC, L"Password:", 10, 30, 50, 9, WS_CHILD | WS_VISIBLE},
    {IDC_SYNC_PASSWORD, WC_EDIT, L"", 64, 28, 150, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD},
    {IDC_SYNC_REMEMBER, WC_BUTTON, L"Remember password", 64, 46, 150, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {IDC_SYNC_SIGNUP, WC_STATIC, L"Signup", 64, 62, 60, 10, WS_CHILD | WS_VISIBLE},
    {IDC_SYNC_LOST_PASSWORD, WC_STATIC, L"Lost password", 130, 62, 84, 10, WS_CHILD | WS_VISIBLE},
    {IDC_SYNC_TO_LOCAL, WC_BUTTON, L"To Local", 64, 80, 70, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
    {IDC_SYNC_TO_ONLINE, WC_BUTTON, L"To Online", 140, 80, 74, 10, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON},
    {IDOK, WC_BUTTON, L"OK", 108, 100, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, WC_BUTTON, L"Cancel", 164, 100, 50, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
const KVXDialogTemplate kTemplate = {IDD_SYNC_OPTION, L"Synchronize Vocabulary Lists",
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU, 224, 124, 8, L"MS Shell Dlg",
                                     kControls, std::size(kControls)};
// Registers the template during static initialisation, so it exists before any CSyncOption is
// constructed with IDD_SYNC_OPTION.
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

struct Tip {
    UINT control, text;
};
// Pairs each control id with a string id for its tooltip. A control that GetDlgItem cannot find is
// skipped.
const Tip kTips[] = {{IDC_SYNC_EMAIL, 31319},     {IDC_SYNC_PASSWORD, 31320},      {IDC_SYNC_REMEMBER, 31321},
                     {IDC_SYNC_SIGNUP, 31322},    {IDC_SYNC_LOST_PASSWORD, 31323}, {IDC_SYNC_TO_LOCAL, 31324},
                     {IDC_SYNC_TO_ONLINE, 31325}};

} // namespace

// The two hyperlink controls are parented to the dialog but hidden until OnInitDialog puts them in
// place of their template statics.
CSyncOption::CSyncOption(const QuenzelServices& services, QWidget* parent)
    : CKVXResizableDlg(IDD_SYNC_OPTION, parent),
      m_services(services),
      m_options(services.options),
      m_signup(new CBasicHyperlinkCtrl(this)),
      m_lostPassword(new CBasicHyperlinkCtrl(this)) {
    m_signup->hide();
    m_lostPassword->hide();
}

// The base class creates the template controls first, so every GetDlgItem below depends on that
// call having run.
BOOL CSyncOption::OnInitDialog() {
    const BOOL result = CKVXResizableDlg::OnInitDialog();
    KVXAttachWinButton(this, IDOK, kOkIcon, kOkHotIcon, kButtonIconSize);
    KVXAttachWinButton(this, IDCANCEL, kCancelIcon, kCancelHotIcon, kButtonIconSize);
    // The direction goes back to "To Local" on every opening, whatever was chosen the last time.
    m_direction = 0;
    if (auto* local = GetDlgItem<QRadioButton>(IDC_SYNC_TO_LOCAL)) local->setChecked(true);
    // With no settings object the fields keep the template's empty texts.
    if (m_options) {
        if (auto* email = GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL))
            email->setText(QString::fromWCharArray(m_options->GetSyncEMail().GetString()));
        if (auto* password = GetDlgItem<QLineEdit>(IDC_SYNC_PASSWORD))
            password->setText(QString::fromWCharArray(m_options->GetSyncPassword().GetString()));
        if (auto* remember = GetDlgItem<QCheckBox>(IDC_SYNC_REMEMBER))
            remember->setChecked(m_options->GetRememberSyncPassword() != 0);
    }
    // Each template caption is still in place at this point, so SetUpLink can read it afterwards
    // with GetDlgItemText.
    SubclassDlgItem(IDC_SYNC_SIGNUP, m_signup);
    SubclassDlgItem(IDC_SYNC_LOST_PASSWORD, m_lostPassword);
    AddResizableControls();
    for (const Tip& tip : kTips)
        if (QWidget* control = GetDlgItem(tip.control)) m_toolTip.AddTool(control, QuenzelString(tip.text));
    SetUpLink(m_signup, IDC_SYNC_SIGNUP, 56, 64);
    SetUpLink(m_lostPassword, IDC_SYNC_LOST_PASSWORD, 57, 79);
    return result;
}

// Sets the label's text to an underlined anchor around the label's current caption. linkId selects
// the address in the application's link table, and line is passed through to ReportAssertion.
void CSyncOption::SetUpLink(CBasicHyperlinkCtrl* label, UINT id, int linkId, int line) {
    CKVXApp* app = KVXGetApp();
    const wchar_t* address = app && app->GetLinkTable() ? app->GetLinkTable()->GetLinkURL(linkId) : nullptr;
    const CBasicString caption = GetDlgItemText(id);
    // An address is missing when there is no application, no link table, or an empty entry.
    if (!address || !*address) {
        // Without an address the label keeps its plain text.
        ReportAssertion(0, kSourceFile, line);
        return;
    }
    CBasicString markup;
    markup.Format(L"<u> <a href= %s > %s </a></u>", address, caption.GetString());
    label->SetTextColor(L"Blue");
    label->SetBkColor(m_services.DlgBkColor());
    label->SetWindowTextW(markup.GetString());
}

void CSyncOption::AddResizableControls() {
    // Clears the list first, so a repeated call does not register controls twice. No control is
    // added, so the base class sees an empty list.
    m_resizableCtrls.clear();
    CKVXResizableDlg::AddResizableControls();
}

void CSyncOption::OnOK() {
    // The radio button is read before the base OnOK closes the dialog. If the control is missing,
    // m_direction keeps its value from OnInitDialog.
    if (auto* online = GetDlgItem<QRadioButton>(IDC_SYNC_TO_ONLINE)) m_direction = online->isChecked() ? 1 : 0;
    StoreAccount();
    CKVXResizableDlg::OnOK();
}

// Called at the program's end. The account is stored as on OK, but the dialog closes as on Cancel,
// so OnSync does not start a sync.
void CSyncOption::OnProgramEnd() {
    StoreAccount();
    CKVXResizableDlg::OnCancel();
}

// Does nothing without a settings object. Each field is stored only if its control exists. The
// password is stored whatever the remember box holds, and the box's state is stored next to it.
void CSyncOption::StoreAccount() {
    if (m_options) {
        if (auto* email = GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL))
            m_options->SetSyncEMail(email->text().toStdWString().c_str());
        if (auto* password = GetDlgItem<QLineEdit>(IDC_SYNC_PASSWORD))
            m_options->SetSyncPassword(password->text().toStdWString().c_str());
        if (auto* remember = GetDlgItem<QCheckBox>(IDC_SYNC_REMEMBER))
            m_options->SetRememberSyncPassword(remember->isChecked() ? 1 : 0);
    }
}
