/*
 * Holds the state shared by every options page: the services, the owning dialog and the "modified"
 * flag, and paints each page in the tab-page colour.
 */
#include "Quenzel/Shell/OptionsPage.h"

#include <QPalette>

#include "Pendrel/Platform/KVXSysColors.h"
#include "Quenzel/App/QuenzelApp.h"

COptionsPage::COptionsPage(UINT templateId, const QuenzelServices& services, COptionsDialog* options,
                           QWidget* parent)
    : CKVXDialog(templateId, parent), m_services(services), m_options(options) {}

BOOL COptionsPage::OnInitDialog() {
    const BOOL result = CKVXDialog::OnInitDialog();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KVXToQColor(m_services.TabPageBkColor()));
    setPalette(palette);
    setAutoFillBackground(true);
    return result;
}

LRESULT COptionsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUENZEL_PAGE_MODIFIED) {
        // The flag is whatever lParam holds, not a simple toggle. The message is answered here and
        // not passed to the base class.
        m_modified = static_cast<int>(lParam);
        return 0;
    }
    return CKVXDialog::WindowProc(message, wParam, lParam);
}
