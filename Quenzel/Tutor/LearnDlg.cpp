/*
 * Runs the learning view on top of LearningSession and the multi-line list box, whose rows the
 * session works on. OnInitDialog builds the view from the registered template, moves the list box
 * into the template's list slot, shows the language line and advertisement, and starts the load
 * job. Every job follows one path: StartJob records m_job and starts the worker, and RunInstance
 * has the window show the progress dialog, disable the controls and run the session call. It then
 * re-enables the controls and posts the finish, which WindowProc passes to OnJobFinished. Closing
 * goes through AskToClose or OnProgramEnd, and both can chain a save before DestroyWindow.
 */
#include "Quenzel/Tutor/LearnDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QFont>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>

#include <algorithm>
#include <iterator>

#include "Pendrel/App/KVXWindowWork.h"
#include "Pendrel/App/WorkerResult.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Dialogs/WorkerProgress.h"
#include "Pendrel/Platform/KVXDialogTemplate.h"
#include "Pendrel/Platform/KVXFileDialog.h"
#include "Pendrel/Platform/KVXPrinterDeviceContext.h"
#include "Pendrel/Platform/KVXRect.h"
#include "Pendrel/Platform/KVXText.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/DataBaseCall.h"
#include "Quenzel/App/Options.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/Shared/HeaderBand.h"
#include "Quenzel/Shared/MultilineListBox.h"
#include "Quenzel/Tutor/ChildPlacement.h"
#include "Quenzel/Tutor/LearnDlgHelpers.h"
#include "Quenzel/Tutor/VocabularyListFile.h"
#include "utility/ErrorReport.h"
#include "utility/StringTableRegistration.h"

namespace {

// The source name every ReportAssertion in this file reports under.
const char kSourceFile[] = "LearnDlg";
// Enforced as the smallest tracking size by OnGetMinMaxInfo.
constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 600;
constexpr UINT IDC_KNOWN_LABEL = 11119;
constexpr UINT IDC_UNKNOWN_LABEL = 11120;
constexpr UINT IDC_TOTAL_LABEL = 11121;
// The close question in AskToClose, also entered in kStrings below.
constexpr UINT IDS_SAVE_QUESTION = 31354;
constexpr UINT IDS_INVALID_NAME = 31106;

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The template's controls. The list box and the list view placeholder share one rectangle;
// OnInitDialog hides and disables the view. The advertisement placeholder has no WS_VISIBLE, so it
// stays hidden until TutorShowAdvertisement decides on it.
const KVXDialogControl kControls[] = {
    {IDC_LEARN_TITLE, WC_STATIC, L"", 10, 8, 380, 12, kShown | SS_NOPREFIX},
    {IDC_LEARN_HELP, WC_STATIC, L"", 10, 22, 380, 18, kShown | SS_NOPREFIX},
    {IDC_LEARN_LINE, WC_STATIC, L"", 0, 44, 533, 1, kShown | SS_ETCHEDHORZ},
    {IDC_LEARN_ADVERTISEMENT, WC_STATIC, L"", 7, 46, 519, 40, WS_CHILD},
    {IDC_LEARN_LIST, WC_LISTBOX, L"", 7, 88, 519, 238, kShown | WS_TABSTOP},
    {IDC_LEARN_LIST_VIEW, WC_LISTVIEW, L"", 7, 88, 519, 238, WS_CHILD | WS_DISABLED},
    {IDC_LEARN_LANGUAGES, WC_STATIC, L"", 7, 332, 150, 10, kShown | SS_NOPREFIX},
    {IDC_LEARN_HIDE_MEANINGS, WC_BUTTON, L"Hide Meanings", 7, 348, 76, 12, kButton | BS_AUTOCHECKBOX},
    // Room for six-digit counters ("100000 / 100000") on one line.
    {IDC_KNOWN_LABEL, WC_STATIC, L"Known:", 160, 332, 30, 11, kShown},
    {IDC_LEARN_KNOWN_VALUE, WC_STATIC, L"0", 190, 332, 82, 11, kShown | SS_RIGHT},
    {IDC_UNKNOWN_LABEL, WC_STATIC, L"Unknown:", 276, 332, 40, 11, kShown},
    {IDC_LEARN_UNKNOWN_VALUE, WC_STATIC, L"0", 316, 332, 82, 11, kShown | SS_RIGHT},
    {IDC_TOTAL_LABEL, WC_STATIC, L"Total:", 402, 332, 28, 11, kShown},
    {IDC_LEARN_TOTAL_VALUE, WC_STATIC, L"0", 430, 332, 96, 11, kShown | SS_RIGHT},
    {ID_FILE_PRINT_PREVIEW, WC_BUTTON, L"Preview", 85, 346, 60, 18, kButton},
    {ID_FILE_PRINT, WC_BUTTON, L"Print", 148, 346, 60, 18, kButton},
    {IDC_LEARN_KNOWN, WC_BUTTON, L"Known", 211, 346, 60, 18, kButton},
    {IDC_LEARN_UNKNOWN, WC_BUTTON, L"Unknown", 274, 346, 60, 18, kButton},
    {IDC_LEARN_EXPORT, WC_BUTTON, L"Export", 337, 346, 60, 18, kButton},
    {IDC_LEARN_SAVE, WC_BUTTON, L"Save", 400, 346, 60, 18, kButton},
    {IDOK, WC_BUTTON, L"Close", 463, 346, 60, 18, kButton},
};
// The 533-wide frame matches the width of the etched line and the right edge of the counters and
// buttons.
const KVXDialogTemplate kTemplate = {IDD_LEARN, L"Learn View", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                     533, 369, 8, L"MS Shell Dlg", kControls, std::size(kControls)};
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

const StringTableEntry kStrings[] = {
    {31167, L"Learn your vocabulary list."},
    {31168, L"Click a word you know to mark it Known, click it again for Unknown; save your progress when done."},
    {31316, L"[H]Hide Meanings[D]Hide every meaning; click a hidden meaning to see it."},
    {31317, L"[H]Known[D]Mark the selected words as known."},
    {31318, L"[H]Unknown[D]Mark the selected words as unknown."},
    {31354, L"Do you want to save the status count of the modified words?"},
};
const CStringTableRegistration kStringsRegistration(kStrings);

// The controls whose template positions TutorKeepLayout records when no earlier layout can be
// restored.
const UINT kTemplateIds[] = {IDC_LEARN_TITLE,       IDC_LEARN_HELP,          IDC_LEARN_LINE,
                             IDC_LEARN_ADVERTISEMENT, IDC_LEARN_LIST,        IDC_LEARN_LIST_VIEW,
                             IDC_LEARN_LANGUAGES,   IDC_LEARN_HIDE_MEANINGS, IDC_KNOWN_LABEL,
                             IDC_LEARN_KNOWN_VALUE, IDC_UNKNOWN_LABEL,       IDC_LEARN_UNKNOWN_VALUE,
                             IDC_TOTAL_LABEL,       IDC_LEARN_TOTAL_VALUE,   ID_FILE_PRINT_PREVIEW,
                             ID_FILE_PRINT,         IDC_LEARN_KNOWN,         IDC_LEARN_UNKNOWN,
                             IDC_LEARN_EXPORT,      IDC_LEARN_SAVE,          IDOK};

// The controls a job holds off.
const UINT kJobControls[] = {IDC_LEARN_LIST,   IDC_LEARN_KNOWN, IDC_LEARN_UNKNOWN,      IDC_LEARN_SAVE, IDOK,
                             IDC_LEARN_EXPORT, ID_FILE_PRINT,   IDC_LEARN_HIDE_MEANINGS};

// Pairs a control with the string id of its tooltip; OnInitDialog adds one tool for each entry
// whose control exists.
struct Tip {
    UINT control, text;
};
const Tip kTips[] = {{IDC_LEARN_HIDE_MEANINGS, 31316}, {IDC_LEARN_KNOWN, 31317}, {IDC_LEARN_UNKNOWN, 31318},
                     {IDC_LEARN_EXPORT, 31293},        {IDC_LEARN_SAVE, 31314},  {IDOK, 31315}};

// The images TutorMakeButtons puts on the buttons.
const TutorButtonImage kButtons[] = {
    {ID_FILE_PRINT_PREVIEW, 421, 0, 0, 0}, {ID_FILE_PRINT, 421, 0, 0, 0},  {IDC_LEARN_KNOWN, 418, 0, 0, 0},
    {IDC_LEARN_UNKNOWN, 419, 0, 0, 0},     {IDC_LEARN_EXPORT, 409, 0, 0, 0}, {IDC_LEARN_SAVE, 0, 321, 322, 24},
    {IDOK, 0, 337, 337, 24},
};

// Turns a grid cell's text into the QString that QPainter draws in OnPrint.
QString CellText(const CGridListCtrl_Data& cell) { return KVXToQString(cell.m_text); }

} // namespace

// m_listBox must be built before m_session, which is bound to its rows. This holds only because
// the header declares m_listBox first, so reordering those members would hand the session an
// unbuilt list box.
CLearnDlg::CLearnDlg(const QuenzelServices& services, QWidget* owner)
    : CKVXResizableDlg(IDD_LEARN, nullptr),
      CWorkerThread(1),
      m_services(services),
      m_owner(owner),
      m_listBox(new CMultilineListBox(services, this, this)),
      m_session(services.database, m_listBox->GetRows()) {
    // Enter and Escape act on the focused control; neither closes the view.
    SetDialogKeys(false);
    // Kept hidden until OnInitDialog has placed it in the template's list slot.
    m_listBox->hide();
    m_listBox->SetMode(MULTILINE_MODE_LEARNING);
}

// Waits for the worker, which uses m_session, m_listBox and the job fields, before any of them are
// destroyed.
CLearnDlg::~CLearnDlg() { WaitForJob(); }

void CLearnDlg::SetListRecord(const VocabularyListRecord& list) { m_session.SetListRecord(list); }

void CLearnDlg::SetQueryOptions(const CQueryOptions& options) { m_session.SetQueryOptions(options); }

// Refuses while a job from an earlier opening still runs, so the new window's load cannot overlap
// it.
BOOL CLearnDlg::Open() {
    if (IsJobRunning()) return FALSE;
    return TutorOpenWindow(*this, PLACEMENT_LEARN, m_owner, m_services.options);
}

// Runs on every creation, so per-opening state (flags, modified mark, counters) is reset here, and
// the load job starts last, once the controls and languages are set.
BOOL CLearnDlg::OnInitDialog() {
    const BOOL result = CKVXResizableDlg::OnInitDialog();
    m_services.SetWindowIcon(this);

    // The first opening records the template layout; later openings restore that layout.
    if (!TutorRestoreLayout(*this, m_firstLayout))
        TutorKeepLayout(*this, m_firstLayout, kTemplateIds, std::size(kTemplateIds));
    if (QWidget* placeholder = GetDlgItem(IDC_LEARN_ADVERTISEMENT)) placeholder->hide();
    TutorStyleCounters(*this, {IDC_KNOWN_LABEL, IDC_LEARN_KNOWN_VALUE, IDC_UNKNOWN_LABEL, IDC_LEARN_UNKNOWN_VALUE,
                               IDC_TOTAL_LABEL, IDC_LEARN_TOTAL_VALUE},
                       m_services.options);
    TutorMakeButtons(*this, kButtons, std::size(kButtons));
    if (QWidget* placeholder = GetDlgItem(IDC_LEARN_LIST_VIEW)) {
        placeholder->setEnabled(false);
        placeholder->hide();
    }
    // On a later creation the list box may already be the slot's control, and subclassing is then
    // skipped.
    if (GetDlgItem(IDC_LEARN_LIST) != m_listBox) SubclassDlgItem(IDC_LEARN_LIST, m_listBox);
    m_listBox->show();
    m_listBox->LoadImages();
    m_listBox->SetMode(MULTILINE_MODE_LEARNING);
    m_listBox->SetEditFlag(m_session.GetListRecord().editable);

    const CBasicString first = TutorLanguageName(m_services.database, m_session.GetFirstLanguage());
    const CBasicString second = TutorLanguageName(m_services.database, m_session.GetSecondLanguage());
    CBasicString pair;
    // String 31080 takes the two language names in order, first then second.
    pair.Format(QuenzelString(31080).GetString(), first.GetString(), second.GetString());
    SetDlgItemText(IDC_LEARN_LANGUAGES, pair.GetString());
    // The session learns the language names before the load that fills the rows.
    m_session.Reset(first, second);
    // Without the advertisement panel the list takes its place.
    const BOOL shown = TutorShowAdvertisement(*this, m_advertisement, IDC_LEARN_ADVERTISEMENT, {first, second},
                                               m_services.options);
    // m_listTop keeps the list box's top under the strip, so the list grows into the strip when
    // the panel is not shown.
    TutorFitListToAdvertisement(m_listBox, GetDlgItem(IDC_LEARN_ADVERTISEMENT), shown, m_listTop);
    m_listBox->SetLanguageId(m_session.GetFirstLanguage());
    m_listBox->RecalcHeights();
    if (auto* hide = GetDlgItem<QCheckBox>(IDC_LEARN_HIDE_MEANINGS)) hide->setChecked(false);

    TutorSetHeader(*this, IDC_LEARN_TITLE, 31167, IDC_LEARN_HELP, 31168);

    // A new opening starts with no pending close, no program-end save and nothing modified.
    m_closeAfterSave = false;
    m_endSaveDone = false;
    m_session.SetModified(false);
    AddResizableControls();
    for (const Tip& tip : kTips)
        if (QWidget* control = GetDlgItem(tip.control)) m_toolTip.AddTool(control, QuenzelString(tip.text));
    // Shows zeros until the load finishes and OnJobFinished updates the counters again.
    UpdateCounters();
    StartJob(LEARN_JOB_LOAD);
    return result;
}

// Rebuilt from scratch on each call. The top strip widens with the window, the list stretches both
// ways, and every control below the list keeps its distance from the bottom edge.
void CLearnDlg::AddResizableControls() {
    m_resizableCtrls.clear();
    const DWORD bottomLeft = RESIZE_KEEP_LEFT | RESIZE_ANCHOR_BOTTOM;
    const DWORD bottomRight = RESIZE_ANCHOR_RIGHT | RESIZE_ANCHOR_BOTTOM;
    m_resizableCtrls.emplace_back(IDC_LEARN_LINE, 0, RESIZE_KEEP_TOP | RESIZE_STRETCH_WIDTH);
    m_resizableCtrls.emplace_back(IDC_LEARN_ADVERTISEMENT, 0, RESIZE_KEEP_TOP | RESIZE_STRETCH_WIDTH);
    m_resizableCtrls.emplace_back(IDC_LEARN_LIST, 0, RESIZE_STRETCH_WIDTH | RESIZE_STRETCH_HEIGHT);
    m_resizableCtrls.emplace_back(IDC_LEARN_LANGUAGES, 0, bottomLeft);
    m_resizableCtrls.emplace_back(IDC_LEARN_HIDE_MEANINGS, 0, bottomLeft);
    for (UINT id : {IDC_KNOWN_LABEL, IDC_LEARN_KNOWN_VALUE, IDC_UNKNOWN_LABEL, IDC_LEARN_UNKNOWN_VALUE, IDC_TOTAL_LABEL,
                    IDC_LEARN_TOTAL_VALUE, UINT(ID_FILE_PRINT_PREVIEW), UINT(ID_FILE_PRINT), IDC_LEARN_KNOWN,
                    IDC_LEARN_UNKNOWN, IDC_LEARN_EXPORT, IDC_LEARN_SAVE, UINT(IDOK)})
        m_resizableCtrls.emplace_back(id, 0, bottomRight);
    CKVXResizableDlg::AddResizableControls();
}

// The advertisement panel is moved after the base lays out the children, so it follows its resized
// placeholder.
void CLearnDlg::SetChildWindowPosition() {
    CKVXResizableDlg::SetChildWindowPosition();
    TutorPlaceAdvertisement(*this, m_advertisement, IDC_LEARN_ADVERTISEMENT);
}

// The minimum is written before the base handler, which sees it in info.
void CLearnDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = kMinimumWidth;
    info->ptMinTrackSize.y = kMinimumHeight;
    CKVXResizableDlg::OnGetMinMaxInfo(info);
}

// A progress interface set by SetJobProgress wins; otherwise the application's progress dialog is
// used.
CAbstractProgressStatus* CLearnDlg::JobProgress() const {
    if (m_jobProgress) return m_jobProgress;
    return m_services.progress;
}

// Returns FALSE while a job runs or when the worker fails to start. On that failure m_job goes
// back to LEARN_JOB_NONE, so GetJob and OnProgramEnd never see a job that does not run.
BOOL CLearnDlg::StartJob(int job) {
    if (IsJobRunning()) return FALSE;
    m_job = job;
    // The load reports under the caption the window shows now.
    if (job == LEARN_JOB_LOAD) m_loadCaption = GetDlgItemText(IDC_LEARN_LANGUAGES);
    if (Start()) return TRUE;
    m_job = LEARN_JOB_NONE;
    return FALSE;
}

// Runs on the worker and reads m_job, which StartJob set before Start. SendMessage blocks until
// the window has shown the progress dialog. KVXSendWindowWork runs the control changes on the
// window's thread.
DWORD CLearnDlg::RunInstance() {
    SendMessage(this, WM_KVX_WORKER_STARTED, 0, 0);
    auto result = std::make_unique<WorkerResult>();
    KVXSendWindowWork(this, [this] { EnableControls(false); });
    CAbstractProgressStatus* progress = JobProgress();
    switch (m_job) {
    case LEARN_JOB_LOAD: m_session.Load(progress, m_loadCaption); break;
    case LEARN_JOB_SAVE:
        // m_saveFailed is read later by OnJobFinished to decide whether a close after the save
        // goes ahead.
        m_saveFailed = m_session.Save(progress, &m_removedLinksSaved) == LearningSession::kSaveFailed;
        // The window stays open with the rows not stored, to be saved again.
        if (m_saveFailed) *result = WorkerResult{MB_ICONERROR, StorageFailureText()};
        break;
    case LEARN_JOB_EXPORT: *result = m_session.Export(m_exportPath, m_exportKind, progress); break;
    case LEARN_JOB_KNOWN:
    // m_jobRows were taken from the selection in OnCommand before the job started.
    case LEARN_JOB_UNKNOWN: m_session.Mark(m_jobRows, m_job == LEARN_JOB_KNOWN, progress); break;
    default: ReportAssertion(0, kSourceFile, 1213); break;
    }
    KVXSendWindowWork(this, [this] { EnableControls(true); });
    // Posted after the controls are enabled again, so OnJobFinished finds them usable.
    PostMessage(this, WM_KVX_WORKER_FINISHED, 0, std::move(result));
    return 0;
}

// Row 0 is the heading, so "rows" needs a count above 1. With only the heading (count 1), enabling
// turns on Close alone.
void CLearnDlg::EnableControls(bool enable) {
    const bool rows = m_listBox->GetRowCount() > 1;
    for (UINT id : kJobControls)
        if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable && (rows || id == IDOK));
}

LRESULT CLearnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    CProgressDlg* progress = m_services.progress;
    switch (message) {
    // Every job but the save stops at the program's end (OnProgramEnd).
    case WM_KVX_WORKER_STARTED: return progress ? KVXShowJobProgress(progress, this, m_job != LEARN_JOB_SAVE) : 1;
    case WM_KVX_WORKER_FINISHED: {
        // The result is parented to the main window when that is visible, else to the view.
        QWidget* parent = m_owner && m_owner->isVisible() ? m_owner : this;
        if (progress) KVXEndJobProgress(progress, parent, reinterpret_cast<const WorkerResult*>(lParam));
        OnJobFinished();
        return 1;
    }
    case WM_LEARN_COUNTERS:
        // wParam is the row number the counters show as last marked.
        m_session.NoteMarkedRow(static_cast<int>(wParam));
        UpdateCounters();
        return 0;
    default: return CKVXResizableDlg::WindowProc(message, wParam, lParam);
    }
}

// m_job is copied and cleared first, so that the close or notification below, and any StartJob
// they lead to, see no job running.
void CLearnDlg::OnJobFinished() {
    const int job = m_job;
    m_job = LEARN_JOB_NONE;
    if (job != LEARN_JOB_EXPORT) m_listBox->RecalcHeights();
    // The view opens on its first word, selected, so that Known and Unknown
    // act on it at once.
    if (job == LEARN_JOB_LOAD && m_listBox->GetRowCount() > 1 && !m_listBox->selectionModel()->hasSelection())
        m_listBox->SetCurrentCell(1, 0);
    UpdateCounters();
    // The handler hears once per save that removed words, with the criteria's list ids.
    if (job == LEARN_JOB_SAVE && m_removedLinksSaved) {
        m_removedLinksSaved = false;
        if (m_listsChanged) m_listsChanged(m_session.GetQueryOptions().ListIds);
    }
    // After a failed save the flag is still cleared and the window stays open, so a later close
    // asks again.
    if (job == LEARN_JOB_SAVE && m_closeAfterSave) {
        m_closeAfterSave = false;
        if (!m_saveFailed) DestroyWindow();
    }
}

// Example: 12 known, 5 unknown and last mark on row 7 of 40 words gives "12 / 40", "5 / 40" and "7
// / 40".
void CLearnDlg::UpdateCounters() {
    const int64_t total = m_session.GetTotal();
    CBasicString known, unknown, position;
    known.Format(L"%I64d / %I64d", m_session.GetKnownCount(), total);
    unknown.Format(L"%I64d / %I64d", m_session.GetUnknownCount(), total);
    position.Format(L"%d / %I64d", m_session.GetLastMarkedRow(), total);
    SetDlgItemText(IDC_LEARN_KNOWN_VALUE, known.GetString());
    SetDlgItemText(IDC_LEARN_UNKNOWN_VALUE, unknown.GetString());
    SetDlgItemText(IDC_LEARN_TOTAL_VALUE, position.GetString());
}

std::vector<int> CLearnDlg::SelectedRows() const {
    std::vector<int> rows;
    m_listBox->GetSelectedRows(rows);
    return rows;
}

void CLearnDlg::OnCommand(UINT id) {
    switch (id) {
    case IDC_LEARN_KNOWN:
    case IDC_LEARN_UNKNOWN:
        // The selection is captured before StartJob, so the worker never reads the list box.
        m_jobRows = SelectedRows();
        StartJob(id == IDC_LEARN_KNOWN ? LEARN_JOB_KNOWN : LEARN_JOB_UNKNOWN);
        break;
    case IDC_LEARN_SAVE: StartJob(LEARN_JOB_SAVE); break;
    case IDC_LEARN_EXPORT: OnExport(); break;
    case IDC_LEARN_REMOVE: OnRemove(); break;
    case IDC_LEARN_HIDE_MEANINGS:
        if (auto* hide = GetDlgItem<QCheckBox>(IDC_LEARN_HIDE_MEANINGS))
            m_listBox->SetMeaningsHidden(hide->isChecked() ? TRUE : FALSE);
        break;
    default: CKVXResizableDlg::OnCommand(id);
    }
}

// The path is cleared first, so a cancelled dialog leaves no earlier path behind. A path whose
// separator kind comes back 0 raises an assertion and starts no job.
void CLearnDlg::OnExport() {
    m_exportPath.Empty();
    KVXFileDialogRequest request;
    request.save = true;
    request.filter = QuenzelString(IDS_LIST_FILE_FILTER);
    request.defaultExtension = kListFileExtension;
    KVXFileDialogAnswer answer;
    if (!KVXGetFileName(this, request, answer)) return;
    m_exportPath = answer.path;
    if (m_exportPath.IsEmpty()) {
        QuenzelMessageBox(this, QuenzelString(IDS_INVALID_NAME).GetString(), MB_ICONINFORMATION);
        return;
    }
    m_exportKind = LearningSession::SeparatorKindForPath(m_exportPath);
    if (m_exportKind == 0) {
        ReportAssertion(0, kSourceFile, 1402);
        return;
    }
    StartJob(LEARN_JOB_EXPORT);
}

// Ignored while a job works on the rows.
void CLearnDlg::OnRemove() {
    if (IsJobRunning()) return;
    m_session.Remove(SelectedRows());
    m_listBox->clearSelection();
    m_listBox->RecalcHeights();
    UpdateCounters();
}

void CLearnDlg::OnOK() { AskToClose(); }

void CLearnDlg::OnCancel() { AskToClose(); }

// Does nothing while a job runs. Yes sets m_closeAfterSave, so OnJobFinished closes after a
// successful save; if the save cannot start, the flag is dropped and the view stays. Cancel leaves
// everything as it is.
void CLearnDlg::AskToClose() {
    if (IsJobRunning()) return;
    if (!m_session.IsModified()) {
        DestroyWindow();
        return;
    }
    QWidget* parent = m_owner && m_owner->isVisible() ? m_owner : this;
    switch (QuenzelMessageBox(parent, QuenzelString(IDS_SAVE_QUESTION).GetString(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        m_closeAfterSave = true;
        if (!StartJob(LEARN_JOB_SAVE)) m_closeAfterSave = false;
        break;
    case IDNO:
        m_closeAfterSave = false;
        DestroyWindow();
        break;
    default: break;
    }
}

// While a job runs, or its finish has not been handled, this call only asks any job but a save to
// stop and does not close the view.
void CLearnDlg::OnProgramEnd() {
    // A job's end is handled before the view goes.
    if (IsJobRunning() || m_job != LEARN_JOB_NONE) {
        if (m_job != LEARN_JOB_SAVE)
            if (CProgressDlg* progress = m_services.progress) progress->SetRunning(FALSE);
        return;
    }
    // A cell still being edited keeps its text.
    m_listBox->EndEdit();
    // m_endSaveDone makes a second call close without saving again. That covers a save that
    // failed, after which OnJobFinished left the view open.
    if (m_endSaveDone || !m_session.IsModified()) {
        DestroyWindow();
        return;
    }
    // One save: whatever it stores, the view closes after it.
    m_endSaveDone = true;
    m_closeAfterSave = true;
    // If the save cannot even start, the view closes at once, dropping the unsaved changes.
    if (!StartJob(LEARN_JOB_SAVE)) DestroyWindow();
}

// The placement is stored while the window still has its geometry; the owner is shown only after
// the base has torn the view down.
void CLearnDlg::OnDestroy() {
    StoreChildPlacement(this, PLACEMENT_LEARN, m_owner, m_services.options);
    CKVXResizableDlg::OnDestroy();
    TutorShowOwner(m_owner);
}

// The header band is drawn over the etched line after the base paint.
void CLearnDlg::paintEvent(QPaintEvent* event) {
    CKVXResizableDlg::paintEvent(event);
    QuenzelPaintHeaderBand(this, GetDlgItem(IDC_LEARN_LINE), m_services.logo);
}

// The heading row is not counted, and even an empty list prints one page. Example: 61 rows give 60
// words, so (60 + 29) / 30 = 2 pages.
UINT CLearnDlg::GetPageCount() const {
    const int words = std::max(0, m_listBox->GetRowCount() - 1);
    return static_cast<UINT>(std::max(1, (words + kLearnRowsPerPage - 1) / kLearnRowsPerPage));
}

// Sets the last page from GetPageCount before the base prepares printing.
BOOL CLearnDlg::OnPreparePrinting(CPrintInfo* info) {
    if (!info) return FALSE;
    info->SetMaxPage(GetPageCount());
    return CKVXResizableDlg::OnPreparePrinting(info);
}

void CLearnDlg::OnPrint(CKVXPrinterDeviceContext* dc, CPrintInfo* info) {
    if (!dc || !info) return;
    CKVXResizableDlg::OnPrint(dc, info);
    QPainter& painter = dc->Painter();
    const QRect page = CKVXRect(info->m_drawRect).ToQRect();
    // Clamped to at least 1 so that margin and font sizes stay positive. The margin is half an
    // inch on each side.
    const int dpi = std::max(1, dc->GetDeviceCaps(LOGPIXELSY));
    const int margin = dpi / 2;
    const QRect area = page.adjusted(margin, margin, -margin, -margin);
    if (area.isEmpty()) return;
    auto arial = [dpi](int points, bool bold) {
        QFont font(QStringLiteral("Arial"));
        // Points become device pixels: 11 points at 600 dpi gives 11 * 600 / 72 = 91 pixels.
        font.setPixelSize(std::max(1, points * dpi / 72));
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        return font;
    };
    // The names of the lists head each page; the page number stands at its
    // foot, in small print.
    const QFont title = arial(14, true);
    const QFont text = arial(11, false);
    const QFont heading = arial(11, true);
    const QFont caption = arial(9, false);
    const int titleHeight = QFontMetrics(title, painter.device()).height() * 3 / 2;
    const int footer = QFontMetrics(caption, painter.device()).height();

    // The rows are copied once, so the page is drawn from a fixed snapshot.
    std::vector<GridRow> rows(static_cast<size_t>(std::max(0, m_listBox->GetRowCount())));
    for (size_t i = 0; i < rows.size(); ++i) m_listBox->GetRows().CopyRow(static_cast<int>(i), rows[i]);
    // The space is split into kLearnRowsPerPage + 2 row heights: one for the heading, a half for
    // the gap under its rule, and the rest for up to 30 words.
    const int rowHeight = (area.height() - titleHeight - footer) / (kLearnRowsPerPage + 2);
    const int half = area.width() / 2;
    auto drawElided = [&](const QRect& rect, const QString& line) {
        const QFontMetrics metrics(painter.font(), painter.device());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(line, Qt::ElideRight, rect.width()));
    };
    auto drawRow = [&](int y, const QString& word, const QString& meaning) {
        // The word column stops a tenth of an inch short of the middle, leaving a gap before the
        // meanings.
        drawElided(QRect(area.left(), y, half - dpi / 10, rowHeight), word);
        drawElided(QRect(area.left() + half, y, half, rowHeight), meaning);
    };
    int y = area.top();
    painter.setFont(title);
    drawElided(QRect(area.left(), y, area.width(), titleHeight), KVXToQString(m_session.GetListNames()));
    y += titleHeight;
    if (!rows.empty()) {
        painter.setFont(heading);
        drawRow(y, CellText(rows[0].word), CellText(rows[0].meaning));
        y += rowHeight;
        painter.drawLine(area.left(), y, area.right(), y);
        y += rowHeight / 2;
    }
    painter.setFont(text);
    // Page n starts at row 1 + (n - 1) * 30, so page 2 prints rows 31 to 60.
    const size_t first = 1 + static_cast<size_t>(info->m_currentPage - 1) * kLearnRowsPerPage;
    for (size_t i = first; i < rows.size() && i < first + kLearnRowsPerPage; ++i) {
        drawRow(y, CellText(rows[i].word), CellText(rows[i].meaning));
        y += rowHeight;
    }

    CBasicString number;
    number.Format(L"PAGE %1d of %1d", static_cast<int>(info->m_currentPage), static_cast<int>(info->GetMaxPage()));
    painter.setFont(caption);
    painter.drawText(QRect(area.left(), area.bottom() - footer, area.width(), footer), Qt::AlignCenter,
                     KVXToQString(number));
}
