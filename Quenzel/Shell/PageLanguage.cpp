/*
 * Edits the program's languages: a list control over a CLanguageListModel loaded from the database
 * and the flag cache. "Add", "Remove" and "Change Icon" change only the model and the list, and
 * set m_modified themselves. Apply writes the model to the database when something changed and
 * refills the flag cache. COptionsDialog::Save calls Apply only when IsModified is set, and keeps
 * the dialog open when it returns FALSE.
 */
#include "Quenzel/Shell/PageLanguage.h"

#include <iterator>

#include "DataBase/AbstractDataBase.h"
#include "Pendrel/Controls/WinButton.h"
#include "Pendrel/Platform/KVXFileDialog.h"
#include "Quenzel/App/DataBaseCall.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shell/LanguageListCtrl.h"
#include "Quenzel/App/FlagCache.h"
#include "Quenzel/App/QuenzelApp.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\PageLanguage";

constexpr UINT kNewName = 31149;
constexpr UINT kNewCode = 31372;
constexpr UINT kSelectLanguage = 11099;
constexpr UINT kDeleteOne = 31182;
constexpr UINT kDeleteMany = 31183;
constexpr UINT kLanguageInUse = 31181;
constexpr UINT kPngFilter = 30116;
constexpr UINT kNotAPicture = 31159;

const KVXDialogControl kControls[] = {
    {IDC_PAGE_LABEL, WC_STATIC, L"Add/Remove a language", 7, 8, 200, 10, WS_CHILD | WS_VISIBLE},
    {IDC_LANGUAGE_LIST, WC_LISTVIEW, L"", 7, 22, 306, 136, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER},
    {IDC_LANGUAGE_ADD, WC_BUTTON, L"Add", 7, 164, 60, 16, WS_CHILD | WS_TABSTOP | WS_DISABLED},
    {IDC_LANGUAGE_REMOVE, WC_BUTTON, L"Remove", 173, 164, 60, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    // Wide enough for its icon and its caption with room on either side.
    {IDC_LANGUAGE_ICON, WC_BUTTON, L"Change Icon", 237, 164, 76, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
const KVXDialogTemplate kTemplate = {IDD_PAGE_LANGUAGE, L"", WS_CHILD, 320, 186, 8, L"MS Shell Dlg",
                                     kControls, std::size(kControls)};
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

struct ButtonIcons {
    UINT id, icon, hot;
};
// Each entry gives a button's id and the two icon resources for KVXAttachWinButton; "Change Icon"
// passes the same resource for both.
const ButtonIcons kButtons[] = {{IDC_LANGUAGE_ADD, 300, 301}, {IDC_LANGUAGE_REMOVE, 302, 303},
                                {IDC_LANGUAGE_ICON, 318, 318}};

} // namespace

CPageLanguage::CPageLanguage(const QuenzelServices& services, COptionsDialog* options, QWidget* parent)
    : COptionsPage(IDD_PAGE_LANGUAGE, services, options, parent) {}

BOOL CPageLanguage::OnInitDialog() {
    const BOOL result = COptionsPage::OnInitDialog();
    for (const ButtonIcons& button : kButtons) KVXAttachWinButton(this, button.id, button.icon, button.hot, 16);
    // Without flags the model gets an empty image map, so its languages load with no pictures.
    if (m_services.database)
        m_model.Load(m_services.database->GetLanguages(0),
                     m_services.flags ? m_services.flags->GetImages() : std::map<int, QImage>());
    // The list control is created and subclassed only on the first OnInitDialog; a later one just
    // reloads it from the freshly loaded model.
    if (!m_list) {
        m_list = new CLanguageListCtrl(this, &m_model, this);
        SubclassDlgItem(IDC_LANGUAGE_LIST, m_list);
        m_list->InitializeListCtrl();
    } else {
        m_list->Reload();
    }
    ReportAssertion(m_list != nullptr, kSourceFile, 101);
    return result;
}

void CPageLanguage::OnCommand(UINT id) {
    switch (id) {
    case IDC_LANGUAGE_ADD: OnAdd(); break;
    case IDC_LANGUAGE_REMOVE: OnRemove(); break;
    case IDC_LANGUAGE_ICON: OnChangeIcon(); break;
    default: COptionsPage::OnCommand(id); break;
    }
}

void CPageLanguage::OnAdd() {
    // The new row takes its name and code from the program's string table; it reaches the database
    // only through Apply.
    m_model.AddRow(QuenzelString(kNewName).GetString(), QuenzelString(kNewCode).GetString());
    m_list->Reload();
    m_modified = 1;
}

void CPageLanguage::OnRemove() {
    const std::vector<int> selected = m_list->GetSelectedRows();
    if (selected.empty()) {
        QuenzelMessageBox(this, QuenzelString(kSelectLanguage).GetString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::vector<GridRow*> rows;
    // The row objects are collected before asking, so the question can name the single language or
    // give how many are selected.
    for (int row : selected) rows.push_back(static_cast<GridRow*>(m_list->GetItem(row)));
    CBasicString question;
    if (rows.size() == 1)
        question.Format(QuenzelString(kDeleteOne).GetString(), rows.front()->third.m_text.GetString());
    else
        question.Format(QuenzelString(kDeleteMany).GetString(), static_cast<int>(rows.size()));
    // Only an explicit "No" cancels; any other answer goes on to remove.
    if (QuenzelMessageBox(this, question.GetString(), MB_YESNO | MB_ICONQUESTION) == IDNO) return;

    if (!m_services.database) return;
    CBasicString blockedBy;
    // Remove can take away some rows and refuse others. It returns how many it removed and names
    // the refused ones in blockedBy, so both branches below may run for one click.
    const int removed = m_model.Remove(rows, *m_services.database, blockedBy);
    if (removed > 0) {
        m_list->Reload();
        m_modified = 1;
    }
    if (!blockedBy.IsEmpty()) {
        CBasicString text;
        text.Format(QuenzelString(kLanguageInUse).GetString(), blockedBy.GetString());
        QuenzelMessageBox(this, text.GetString(), MB_OK | MB_ICONINFORMATION);
    }
}

void CPageLanguage::OnChangeIcon() {
    // A negative row means nothing is selected, and then no file dialog opens.
    const int row = m_list->GetFirstSelectedRow();
    if (row < 0) return;
    KVXFileDialogRequest request;
    request.defaultExtension = L"png";
    request.filter = QuenzelString(kPngFilter);
    KVXFileDialogAnswer answer;
    if (!KVXGetFileName(this, request, answer)) return;
    const QImage image = CLanguageListModel::LoadFlagFile(answer.path.GetString());
    // SetImage gets both the path and the loaded picture; when it refuses them, the user is told
    // the file is not a picture.
    if (!m_list->SetImage(row, answer.path.GetString(), image))
        QuenzelMessageBox(this, QuenzelString(kNotAPicture).GetString(), MB_OK | MB_ICONINFORMATION);
}

BOOL CPageLanguage::Apply() {
    // An unchanged page, or no database, reports success so Save goes on to the next page.
    if (!m_modified) return TRUE;
    if (!m_services.database) return TRUE;
    const bool stored = m_model.Apply(*m_services.database);
    // The flag cache is refilled from the database whether or not storing worked, so the flags
    // match what is actually stored.
    if (m_services.flags) m_services.flags->Fill(m_services.database->GetLanguages(0));
    if (!stored) {
        ShowStorageFailure(this);
        return FALSE;
    }
    // The flag is cleared only after a successful store; on failure it stays set, so the next
    // "Save" tries again.
    m_modified = 0;
    return TRUE;
}
