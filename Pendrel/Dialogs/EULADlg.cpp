/*
 * Shows the licence agreement as a resizable modal dialog and installs it as the application's
 * agreement prompt when the library loads. Static objects register the dialog template and hand
 * AskForAgreement to KVXSetAgreementPrompt. OnInitDialog loads two PNG pictures, lets the base
 * class build the controls from the template, lists how each control follows a resize, and creates
 * the HTML control for page 151 over a hidden placeholder. resizeEvent keeps the HTML control over
 * the placeholder after the base class moves it. paintEvent draws the pictures into the strip
 * above the etched separator.
 */
#include "Pendrel/Dialogs/EULADlg.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <iterator>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Controls/KVXHTMLCtrl.h"
#include "Pendrel/Controls/KVXHtmlView.h"
#include "Pendrel/Image/KVXImage.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXDialogTemplate.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\EULADlg";
constexpr int kLineRightPicture = 196;
constexpr int kLineLeftPicture = 204;

// Control ids of the template below; kAgreementPage is the resource page the HTML control shows
// and the last two are PNG resource ids.
constexpr UINT kSeparator = 3000;
constexpr UINT kPlaceholder = 12000;
constexpr UINT kAgreementPage = 151;
constexpr UINT kRightPicture = 427;
constexpr UINT kLeftPicture = 428;

// A plain track in the text's background with a grey thumb; no arrows.
const char kScrollBarStyle[] =
    "QScrollBar:vertical { background: palette(base); width: 14px; margin: 0; }"
    "QScrollBar::handle:vertical { background: palette(mid); min-height: 24px; margin: 2px; border-radius: 4px; }"
    "QScrollBar::handle:vertical:hover { background: palette(dark); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

// Coordinates are in dialog units. The placeholder lacks WS_VISIBLE, so it only reserves the area
// that the HTML control is laid over.
const KVXDialogControl kControls[] = {
    {kSeparator, WC_STATIC, L"", 7, 45, 546, 1, WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ},
    {IDOK, WC_BUTTON, L"Accept", 443, 337, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, WC_BUTTON, L"Cancel", 503, 337, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {kPlaceholder, WC_STATIC, L"", 7, 47, 546, 285, WS_CHILD},
};
const KVXDialogTemplate kTemplate = {553, L"End User License Agreement",
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 560, 358, 8,
                                     L"MS Shell Dlg", kControls, std::size(kControls)};
const CKVXDialogTemplateRegistration kTemplateRegistration(kTemplate);

// A picture of Pendrel's PNG resources; a null image when it is missing.
QImage LoadPicture(UINT id, int line) {
    CKVXImage image(CKVXImage::ImageTypePng);
    // A PNG that fails to load gives a null image without an assertion; paintEvent then skips the
    // header. Only a loaded PNG that fails to convert is reported.
    if (!KVXLoadPng(KVXGetInstance(), id, image)) return QImage();
    QImage picture = KVXImageToQImage(image);
    ReportAssertion(!picture.isNull(), kSourceFile, line);
    return picture;
}

// The application object asks for the agreement with this dialog from the
// moment the library is loaded.
BOOL AskForAgreement() {
    // Returns TRUE only when the dialog ends through Accept; Cancel and closing the window both
    // give IDCANCEL.
    CEULADlg dialog;
    return dialog.DoModal() == IDOK;
}

struct AgreementPromptRegistration {
    AgreementPromptRegistration() { KVXSetAgreementPrompt(&AskForAgreement); }
};
// Constructing this namespace-scope object during static initialisation is what installs the
// prompt.
const AgreementPromptRegistration kAgreementPromptRegistration;

} // namespace

CEULADlg::CEULADlg(QWidget* parent) : CKVXResizableDlg(553, parent), m_icon(nullptr), m_html(nullptr) {
    // Only the Accept button accepts: Enter and Escape do nothing.
    SetDialogKeys(false);
    // Created here with the dialog as its Qt parent, but its window is only created in
    // OnInitDialog, after the placeholder exists.
    m_html = new CKVXHTMLCtrl(kAgreementPage, this);
    // The dialog owns the icon and deletes it in the destructor; without an application object
    // m_icon stays null.
    if (CKVXApp* app = KVXGetApp()) m_icon = app->GetApplicationIcon(0);
}

CEULADlg::~CEULADlg() {
    delete m_icon;
}

BOOL CEULADlg::OnInitDialog() {
    m_rightPicture = LoadPicture(kRightPicture, kLineRightPicture);
    m_leftPicture = LoadPicture(kLeftPicture, kLineLeftPicture);
    // The base class builds the template's controls, so GetDlgItem below only finds them after
    // this call.
    BOOL result = CKVXResizableDlg::OnInitDialog();
    if (m_icon) setWindowIcon(QIcon(QPixmap::fromImage(KVXIconToQImage(m_icon))));
    m_separator = GetDlgItem(kSeparator);
    m_placeholder = GetDlgItem(kPlaceholder);
    // The resize rules are registered before the HTML control exists; it is not in the list and
    // follows the placeholder through resizeEvent instead.
    AddResizableControls();
    m_html->Create(this);
    if (m_placeholder) m_html->setGeometry(m_placeholder->geometry());
    // The thumb stands out from its track: the agreement nearly fits, and
    // the style's light thumb beside a small grey rest of the track looked
    // like a thumb at the bottom while the text showed its top.
    if (CKVXHtmlView* view = m_html->GetView())
        view->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    m_html->show();
    return result;
}

void CEULADlg::AddResizableControls() {
    // Cleared first so that a second initialisation of the same object does not register each
    // control twice.
    m_resizableCtrls.clear();
    // The separator only widens. The placeholder grows by the whole size change; for example, a
    // resize 400 px wider and 300 px taller makes it 400 wider and 300 taller. The buttons move by
    // the same 400 and 300.
    m_resizableCtrls.emplace_back(kSeparator, 0, RESIZE_KEEP_TOP | RESIZE_STRETCH_WIDTH);
    m_resizableCtrls.emplace_back(kPlaceholder, 0, RESIZE_STRETCH_WIDTH | RESIZE_STRETCH_HEIGHT);
    m_resizableCtrls.emplace_back(IDOK, 0, RESIZE_ANCHOR_RIGHT | RESIZE_ANCHOR_BOTTOM);
    m_resizableCtrls.emplace_back(IDCANCEL, 0, RESIZE_ANCHOR_RIGHT | RESIZE_ANCHOR_BOTTOM);
    CKVXResizableDlg::AddResizableControls();
}

void CEULADlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    // The minimum is set before the base handler runs, so the base class sees these values and may
    // still change them.
    info->ptMinTrackSize.x = kMinimumWidth;
    info->ptMinTrackSize.y = kMinimumHeight;
    CKVXResizableDlg::OnGetMinMaxInfo(info);
}

BOOL CEULADlg::PreTranslateMessage(QObject* target, QEvent* event) {
    // Events that KVXIsContainedKey reports are consumed here and never reach the base handler.
    if (KVXIsContainedKey(target, event)) return TRUE;
    return CKVXResizableDlg::PreTranslateMessage(target, event);
}

void CEULADlg::resizeEvent(QResizeEvent* event) {
    CKVXResizableDlg::resizeEvent(event);
    // The header spans the full width, so it is repainted whenever the width changes.
    update();
    // Resize events can arrive before OnInitDialog has created the HTML control; IsCreated keeps
    // those from moving it.
    if (m_placeholder && m_html->IsCreated()) m_html->setGeometry(m_placeholder->geometry());
}

void CEULADlg::PaintLogo(QPainter& painter, const QRect& header) {
    painter.fillRect(header, Qt::white);
    painter.drawImage(header.topLeft(), m_leftPicture);
    // Right-aligns the right picture: in a header 800 px wide (right() is 799), a picture 200 px
    // wide starts at x = 600 and covers 600 to 799.
    painter.drawImage(QPoint(header.right() + 1 - m_rightPicture.width(), header.top()), m_rightPicture);
}

void CEULADlg::paintEvent(QPaintEvent* event) {
    CKVXResizableDlg::paintEvent(event);
    // Nothing is drawn over the base painting when the separator or either picture is missing.
    if (!m_separator || m_leftPicture.isNull() || m_rightPicture.isNull()) return;
    // The header runs from the top edge down to the separator; a separator at y = 70 gives rows 0
    // to 69.
    const QRect header(0, 0, width(), m_separator->y());
    if (header.isEmpty()) return;
    // The header is drawn off screen whole, then copied.
    QImage buffer(header.size(), QImage::Format_RGB32);
    {
        // The inner scope ends this painter before the buffer is drawn, which finishes its
        // painting on the image.
        QPainter memory(&buffer);
        PaintLogo(memory, QRect(QPoint(0, 0), header.size()));
    }
    QPainter painter(this);
    painter.drawImage(header.topLeft(), buffer);
}
