/*
 * Shows word counts for one language chosen in a combo box, fetched by a background job. Recount
 * records the language id and starts the job; RunInstance queries the database and leaves the
 * result in m_counts under m_mutex. The started and finished messages lock and unlock the dialog's
 * controls, run the progress display and show the counts on the page. A choice made during a count
 * is remembered in m_recountAsked and started once the job has fully ended, through
 * RecountWhenEnded. The destructor and OnDestroy both wait for the job, since it uses this page.
 */
#include "Quenzel/Shell/PageStatics.h"

#include <QTimer>

#include <iterator>

#include "DataBase/AbstractDataBase.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Dialogs/WorkerProgress.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shared/LanguageComboBox.h"
#include "Quenzel/Shell/MainDlg.h"
#include "Quenzel/Shell/OptionsDialog.h"
#include "Quenzel/App/FlagCache.h"
#include "Quenzel/App/QuenzelApp.h"

namespace {

const KVXDialogControl kControls[] = {
    {IDC_STATICS_LANGUAGE, WC_COMBOBOX, L"", 10, 10, 150, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
    {IDC_PAGE_LABEL, WC_STATIC, L"Word count:", 10, 38, 100, 10, WS_CHILD | WS_VISIBLE},
    {IDC_STATICS_WORDS, WC_EDIT, L"", 115, 36, 80, 13, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY},
    {IDC_PAGE_LABEL, WC_STATIC, L"In short term memory:", 10, 58, 100, 10, WS_CHILD | WS_VISIBLE},
    {IDC_STATICS_SHORT_TERM, WC_EDIT, L"", 115, 56, 80, 13, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY},
    {IDC_PAGE_LABEL, WC_STATIC, L"In long term memory:", 10, 78, 100, 10, WS_CHILD | WS_VISIBLE},
    {IDC_STATICS_LONG_TERM, WC_EDIT, L"", 115, 76, 80, 13, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY},
    {IDC_PAGE_LABEL, WC_STATIC, L"Unknown:", 10, 98, 100, 10, WS_CHILD | WS_VISIBLE},
    {IDC_STATICS_UNKNOWN, WC_EDIT, L"", 115, 96, 80, 13, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY},
};
const KVXDialogTemplate kTemplate = {IDD_PAGE_STATICS, L"", WS_CHILD, 320, 186, 8, L"MS Shell Dlg",
                                     kControls, std::size(kControls)};
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

} // namespace

CPageStatics::CPageStatics(const QuenzelServices& services, COptionsDialog* options, QWidget* parent)
    : COptionsPage(IDD_PAGE_STATICS, services, options, parent), m_language(new CLanguageComboBox(this)) {
    m_language->hide();
}

CPageStatics::~CPageStatics() { WaitForJob(); }

BOOL CPageStatics::OnInitDialog() {
    const BOOL result = COptionsPage::OnInitDialog();
    SubclassDlgItem(IDC_STATICS_LANGUAGE, m_language);
    connect(m_language, &QComboBox::activated, this, [this](int) { Recount(); });

    if (m_services.database) {
        m_language->clear();
        m_language->SetImageCache(m_services.flags ? &m_services.flags->GetImages() : nullptr);
        // Each language is inserted at index 0, so the database's later entries come first, as in
        // the main window's combos.
        for (const LanguageRecord& language : m_services.database->GetLanguages(0))
            m_language->InsertItem(0, language.name.GetString(), language.id);
        CBasicString wordLanguage;
        CMainDlg* main = m_options ? m_options->GetOwner() : nullptr;
        if (main && main->GetFirstCombo())
            wordLanguage = main->GetFirstCombo()->GetItemText(main->GetFirstCombo()->currentIndex());
        // The page starts on the main window's first language, so its name must match an entry
        // here.
        m_language->SelectName(wordLanguage.GetString());
    }
    Recount();
    return result;
}

void CPageStatics::OnDestroy() {
    // Clearing the request first keeps a pending timer or the finish message from starting a new
    // count while the page closes.
    m_recountAsked = false;
    WaitForJob();
    COptionsPage::OnDestroy();
}

void CPageStatics::Recount() {
    // m_running is checked first: while it is set, the finish message re-arms the request itself.
    // Otherwise only the thread's return is left, and this call starts the polling.
    if (m_running.load() || IsJobRunning()) {
        // The combo box holds the last choice when the count starts.
        m_recountAsked = true;
        if (!m_running.load()) RecountWhenEnded();
        return;
    }
    m_recountAsked = false;
    const int index = m_language->currentIndex();
    // With no selection the id is -1, and RunInstance then skips the query, so the fields keep
    // what they showed before.
    m_languageId.store(index >= 0 ? m_language->GetItemData(index) : -1);
    // A failed start clears m_running, so later recounts are not refused.
    if (!Start()) m_running.store(0);
}

void CPageStatics::RecountWhenEnded() {
    // Only the thread's own return is left: look again on the next turns
    // of the event loop (no wait here, as the window may be closing). A
    // count started meanwhile arms this again at its end.
    QTimer::singleShot(IsJobRunning() ? 1 : 0, this, [this] {
        if (!m_recountAsked || m_running.load()) return;
        if (IsJobRunning()) RecountWhenEnded();
        else Recount();
    });
}

DWORD CPageStatics::RunInstance() {
    SendMessage(this, WM_KVX_WORKER_STARTED, 0, 0);
    const int languageId = m_languageId.load();
    // The counts are kept only when the query returns 0 and, if there is a progress dialog, it is
    // still running; otherwise m_counts stays empty and the page shows nothing new.
    if (languageId >= 0 && m_services.database) {
        StatisticsRecord counts;
        counts.selector = languageId;
        const int result = m_services.database->GetStatistics(counts);
        CProgressDlg* progress = m_services.progress;
        if (result == 0 && (!progress || progress->IsRunning())) {
            // m_counts is shared with WindowProc, which takes it when the job ends, so it is
            // written only under the mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_counts = counts;
        }
    }
    SendMessage(this, WM_KVX_WORKER_FINISHED, 0, 0);
    return 0;
}

LRESULT CPageStatics::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    CProgressDlg* progress = m_services.progress;
    if (message == WM_KVX_WORKER_STARTED) {
        if (m_options) m_options->EnableControls(FALSE);
        // The started message's result is whatever the progress display returns.
        return KVXShowJobProgress(progress, this);
    }
    if (message == WM_KVX_WORKER_FINISHED) {
        if (m_options) m_options->EnableControls(TRUE);
        KVXEndJobProgress(progress, nullptr, nullptr);
        std::optional<StatisticsRecord> counts;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The swap takes the counts and leaves m_counts empty for the next run.
            counts.swap(m_counts);
        }
        if (counts) ShowCounts(*counts);
        // m_running is cleared before the pending request is re-armed, so the timer's Recount is
        // not refused.
        m_running.store(0);
        if (m_recountAsked) RecountWhenEnded();
        return 1;
    }
    return COptionsPage::WindowProc(message, wParam, lParam);
}

void CPageStatics::ShowCounts(const StatisticsRecord& counts) {
    const std::pair<UINT, int64_t> fields[] = {{IDC_STATICS_WORDS, counts.wordCount},
                                               {IDC_STATICS_LONG_TERM, counts.longTerm},
                                               {IDC_STATICS_SHORT_TERM, counts.shortTerm},
                                               {IDC_STATICS_UNKNOWN, counts.unknown}};
    for (const auto& [id, value] : fields) {
        CBasicString text;
        // %I64d prints the 64-bit counts in full; for example, 120345 shows as "120345".
        text.Format(L"%I64d", value);
        SetDlgItemText(id, text.GetString());
    }
}
