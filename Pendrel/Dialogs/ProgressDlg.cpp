/*
 * Implements the application's progress dialog: the template and the caption string are registered
 * at load, most log operations are stubs, and progress reports from the job's thread are merged
 * and shown on the dialog's thread. SetProgress stores the latest report of each kind in m_pending
 * under m_progressMutex. While m_progressQueued is set, it posts at most one ShowPendingProgress
 * call through KVXPostWindowWork. That call takes the reports, clears the flag and fills the
 * labels. OnInitDialog runs at each showing: it detaches the window from its Qt parent, centres it
 * over the owner, drops leftover reports, swaps in the custom bar, button and labels, and blanks
 * the texts. Escape and Cancel clear the running flag before closing, while Enter only closes.
 */
#include "Pendrel/Dialogs/ProgressDlg.h"

#include <QPalette>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/App/KVXWindowWork.h"
#include "Pendrel/Controls/TransparentStaticCtrl.h"
#include "Pendrel/Controls/WinButton.h"
#include "Pendrel/Controls/KVXProgressCtrl.h"
#include "Pendrel/Core/ProgressText.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXWindowBackground.h"
#include "utility/ErrorReport.h"
#include "utility/StringTableRegistration.h"
#include "utility/TextCodec.h"

namespace {

const char kSourceFile[] = ".\\ProgressDlg";
// kBusyBarPeriod is passed to the busy bar's Start; kCancelIconSize is the size given to SetIcon
// for the Cancel icon.
constexpr int kLineNullText = 174;
constexpr int kBusyBarPeriod = 80;
constexpr int kCancelIconSize = 16;

const KVXDialogControl kControls[] = {
    {CProgressDlg::IDC_CAPTION, WC_STATIC, L"", 7, 7, 354, 9, WS_CHILD | WS_VISIBLE | SS_NOPREFIX},
    {CProgressDlg::IDC_BAR, WC_PROGRESS, L"", 7, 20, 354, 12, WS_CHILD | WS_VISIBLE},
    {CProgressDlg::IDC_FIRST_LABEL, WC_STATIC, L"Vocabulary count:", 7, 40, 80, 9, WS_CHILD | WS_VISIBLE},
    {CProgressDlg::IDC_FIRST_PAIR, WC_STATIC, L"", 90, 40, 100, 9, WS_CHILD | WS_VISIBLE},
    {CProgressDlg::IDC_SECOND_LABEL, WC_STATIC, L"Word count:", 7, 52, 80, 9, WS_CHILD | WS_VISIBLE},
    {CProgressDlg::IDC_SECOND_PAIR, WC_STATIC, L"", 90, 52, 100, 9, WS_CHILD | WS_VISIBLE},
    {IDCANCEL, WC_BUTTON, L"Cancel", 301, 71, 60, 15, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
const KVXDialogTemplate kTemplate = {CProgressDlg::IDD, L"Please wait...", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     368, 92, 8, L"MS Shell Dlg", kControls, std::size(kControls)};
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

const StringTableEntry kStrings[] = {{CProgressDlg::IDS_SYNCING_LIST, L"Syncing vocabulary list: %s"}};
const CStringTableRegistration kStringsRegistration(kStrings);

enum BufferKind { kStringBuffer, kWideBuffer };

// The buffer of an operation of an object on the calling thread.
std::wstring& ThreadBuffer(const CProgressDlg* owner, BufferKind kind) {
    // Each thread has its own map, keyed by object and operation. Its first lookup creates an
    // empty string. A pointer into a string therefore stays valid until the same operation runs
    // again on the same object from the same thread.
    thread_local std::map<std::pair<const CProgressDlg*, int>, std::wstring> buffers;
    return buffers[{owner, kind}];
}

} // namespace

// The Qt parent is always null. The given widget is only remembered, through a QPointer that
// becomes null if that widget is destroyed, as the fallback owner for OnInitDialog.
CProgressDlg::CProgressDlg(QWidget* parent) : CKVXDialog(IDD, nullptr), m_defaultOwner(parent) {}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::AddLogMsg(const wchar_t*, const wchar_t*, LOG_ICON_TYPE, UINT) {}

const wchar_t* CProgressDlg::LoadStringW(UINT id) {
    std::wstring& buffer = ThreadBuffer(this, kStringBuffer);
    // The loaded text is copied into the per-thread buffer so the returned pointer outlives the
    // temporary string.
    buffer = KVXLoadString(id).GetString();
    return buffer.c_str();
}

const char* CProgressDlg::WideCharToMultiByte(UINT, const wchar_t*) {
    return "";
}

const wchar_t* CProgressDlg::MultiByteToWideChar(UINT, const char* text) {
    // Null input is reported and gives an empty string; any other input is decoded as UTF-8,
    // whatever code page is passed.
    ReportAssertion(text != nullptr, kSourceFile, kLineNullText);
    if (!text) return L"";
    std::wstring& buffer = ThreadBuffer(this, kWideBuffer);
    buffer = Utf8ToWide(text);
    return buffer.c_str();
}

const char* CProgressDlg::MultiByteToMultiByte(UINT, const char*, UINT) {
    return "";
}

const wchar_t* CProgressDlg::EncodeURL(const wchar_t*) {
    return L"";
}

const wchar_t* CProgressDlg::GetDocumentsPath() {
    return L"";
}

void CProgressDlg::SetProgress(const ProgressInfo* info) {
    // Kind 1 is stored in m_pending[0] and kind 2 in m_pending[1]; every other kind, and null, is
    // dropped.
    if (!info || (info->kind != 1 && info->kind != 2)) return;
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        // A newer report overwrites an unshown one of the same kind. For example, three kind-1
        // reports arriving before the queued call runs lead to one post, and only the third report
        // is shown.
        m_pending[info->kind - 1] = *info;
        queue = !m_progressQueued;
        m_progressQueued = true;
    }
    // One queued call shows whatever came in until its turn. When the
    // window has closed, the call is dropped; the next showing starts
    // afresh (OnInitDialog).
    if (queue && !KVXPostWindowWork(this, [this] { ShowPendingProgress(); })) {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        // Posting failed, so the flag is reset and a later report tries to post again. The stored
        // reports remain until OnInitDialog resets them.
        m_progressQueued = false;
    }
}

void CProgressDlg::ShowPendingProgress() {
    std::optional<ProgressInfo> first;
    std::optional<ProgressInfo> second;
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        first = std::exchange(m_pending[0], std::nullopt);
        second = std::exchange(m_pending[1], std::nullopt);
        // The flag is cleared in the same locked step that takes the reports. A report arriving
        // afterwards therefore sees no queued call and posts a new one, so it is not lost.
        m_progressQueued = false;
    }
    // The lock is released before the labels are set, so widget work does not hold up the job's
    // thread in SetProgress.
    if (first) {
        CBasicString caption;
        // The text of a kind-1 report fills the %s of the string registered above.
        caption.Format(KVXLoadString(IDS_SYNCING_LIST).GetString(), first->text.GetString());
        ShowLabel(IDC_CAPTION, caption);
        ShowLabel(IDC_FIRST_PAIR, FormatProgressPair(first->current1, first->total1));
        // The labels that OnInitDialog hid appear with their first report.
        if (QWidget* label = GetDlgItem(IDC_FIRST_LABEL)) label->show();
    }
    if (second) {
        ShowLabel(IDC_SECOND_PAIR, FormatProgressPair(second->current2, second->total2));
        if (QWidget* label = GetDlgItem(IDC_SECOND_LABEL)) label->show();
    }
}

void CProgressDlg::ShowLabel(UINT id, const CBasicString& text) {
    SetDlgItemText(id, text.GetString());
    // repaint paints the label at once, rather than scheduling a paint as update would.
    if (QWidget* label = GetDlgItem(id)) label->repaint();
}

BOOL CProgressDlg::OnInitDialog() {
    CKVXDialog::OnInitDialog();
    // Shown over its owner, but never owned by it in Qt's sense.
    QPointer<QWidget> owner = parentWidget();
    // An owner given to Create arrives as the Qt parent. Reparenting to null while keeping the
    // window flags makes the dialog a top-level window.
    if (owner) setParent(nullptr, windowFlags());
    else owner = m_defaultOwner;
    if (owner) {
        const QRect ownerFrame = owner->window()->geometry();
        // Centres the dialog on the owner's top-level frame. For an owner at (40, 40), 700 by 400,
        // the centre is (389, 239), so a 400 by 150 dialog is moved to (189, 164).
        move(ownerFrame.center() - QPoint(width() / 2, height() / 2));
        // Forces a native window, so windowHandle() is not null and the transient parent can be
        // set.
        winId();
        if (QWindow* ownerWindow = owner->window()->windowHandle())
            if (QWindow* own = windowHandle()) own->setTransientParent(ownerWindow);
    }

    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        // Reports and the queued flag left from an earlier showing, for example one whose post
        // failed after the window closed, are discarded.
        m_pending[0].reset();
        m_pending[1].reset();
        m_progressQueued = false;
    }

    // The bar of an earlier showing goes with the control it replaced.
    if (m_mode == PROGRESS_MODE_BUSY) {
        auto* busyBar = new CKVXProgressCtrl(this);
        SubclassDlgItem(IDC_BAR, busyBar);
        m_busyBar = busyBar;
        busyBar->Start(kBusyBarPeriod);
    } else {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        SubclassDlgItem(IDC_BAR, bar);
        m_progressBar = bar;
    }

    // The Cancel button draws its icon beside its own caption; it is no
    // default button, so Enter reaches the dialog (OnOK).
    CWinButton* cancel = GetDlgItem<CWinButton>(IDCANCEL);
    // Only a control that is not a CWinButton yet is replaced; its caption comes from the control
    // it replaces.
    if (!cancel) {
        const CBasicString caption = GetDlgItemText(IDCANCEL);
        cancel = new CWinButton(WinButtonPush, this);
        SubclassDlgItem(IDCANCEL, cancel);
        cancel->SetButtonText(caption.GetString());
    }
    cancel->SetIcon(IDI_CANCEL, 0, kCancelIconSize);
    cancel->setAutoDefault(false);
    cancel->setDefault(false);

    // The labels and the dialog in the application's dialog colour.
    const COLORREF background = m_app ? m_app->GetDlgBkColor() : GetSysColor(COLOR_BTNFACE);
    for (UINT id : {IDC_CAPTION, IDC_FIRST_LABEL, IDC_FIRST_PAIR, IDC_SECOND_LABEL, IDC_SECOND_PAIR}) {
        auto* label = GetDlgItem<CTransparentStaticCtrl>(id);
        // A label that is already transparent is reused; one that exists but is of another class
        // is replaced; a missing one is skipped.
        if (!label && GetDlgItem(id)) {
            label = new CTransparentStaticCtrl(this);
            SubclassDlgItem(id, label);
        }
        if (!label) continue;
        label->SetEraseBackground(TRUE);
        label->SetBackgroudColor(background);
        // A list name may hold an ampersand: it is no mnemonic here.
        label->SetTextFormat(DT_NOPREFIX);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KVXToQColor(background));
    setPalette(palette);
    setAutoFillBackground(true);
    // Until its first paint the window shows that colour, not the pictures
    // the screen held where it appears (a file dialog that just closed).
    KVXSetWindowBackground(this, KVXToQColor(background));
    // The one dialog of all jobs comes over windows made since its last
    // showing too, also where no window manager raises it.
    raise();
    // Every showing starts with blank texts and hidden labels until the first report of each kind.
    for (UINT id : {IDC_CAPTION, IDC_FIRST_PAIR, IDC_SECOND_PAIR}) SetDlgItemText(id, L"");
    for (UINT id : {IDC_FIRST_LABEL, IDC_SECOND_LABEL})
        if (QWidget* label = GetDlgItem(id)) label->hide();
    return TRUE;
}

void CProgressDlg::OnOK() {
    // The running flag is left unchanged, so the job continues without its window.
    DestroyWindow();
}

void CProgressDlg::OnCancel() {
    // Cleared before the window goes, so a job testing IsRunning stops even though the window is
    // already closed.
    SetRunning(FALSE);
    DestroyWindow();
}

void CProgressDlg::OnDestroy() {
    // m_busyBar is a QPointer, so it is null in bar mode and after the busy bar was deleted.
    if (m_busyBar) m_busyBar->Stop();
    CKVXDialog::OnDestroy();
}

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    // Escape and Return/Enter are handled here and never reach the base dialog's key handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        OnCancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        OnOK();
        return;
    }
    CKVXDialog::keyPressEvent(event);
}
