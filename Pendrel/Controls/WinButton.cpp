/*
 * A push button that draws itself through the current window theme, with a caption, an optional
 * picture, a check state toggled by clicks, a black frame when default, and hot tracking.
 * paintEvent turns the widget's state into owner-draw flags for DrawItem. DrawItem asks
 * CWinButtonLayout for the visual state and the placement of picture and caption, then has the
 * control theme draw them. The picture comes either from two PNG images (normal and greyed) or
 * from an image list of icons or masked bitmaps. Every setter of one kind discards the other kind,
 * and HasImage prefers the PNG pair.
 */
#include "Pendrel/Controls/WinButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "Pendrel/Core/WinButtonLayout.h"
#include "Pendrel/Image/KVXImage.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXDialog.h"
#include "Pendrel/Platform/KVXDrawText.h"
#include "Pendrel/Platform/KVXPainterDeviceContext.h"
#include "Pendrel/Platform/KVXRect.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXText.h"
#include "Pendrel/Theme/WinTheme.h"
#include "utility/ErrorReport.h"

namespace {

// The file name and these numbers are the source and line arguments given to ReportAssertion.
const char kSourceFile[] = ".\\WinButton";
constexpr int kLineDeleteList = 90;
constexpr int kLineNoImage = 170;
constexpr int kLineCreateList = 230;
constexpr int kLineNoTheme = 420;
constexpr int kLineNoControlTheme = 426;
constexpr int kLineBackground = 440;
constexpr int kLineText = 520;

} // namespace

CWinButton::CWinButton(WinButtonStyle style, QWidget* parent) : QPushButton(parent), m_style(style) {
    // Tracking delivers moves without a button held, which hot tracking in mouseMoveEvent needs.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

CWinButton::~CWinButton() {
    DeleteImages();
    DeleteIcons();
}

void CWinButton::SetButtonText(const wchar_t* text) {
    // DrawItem draws m_caption; setText keeps QPushButton's own text the same.
    m_caption = KVXToQString(text);
    setText(m_caption);
}

void CWinButton::SetButtonText(UINT id) {
    SetButtonText(KVXLoadString(id).GetString());
}

void CWinButton::SetMultiLine(BOOL multiLine) {
    // Takes effect at the next paint; nothing is redrawn here.
    m_multiLine = multiLine;
}

void CWinButton::SetImageOnRight(BOOL onRight) {
    m_imageOnRight = onRight;
    Redraw();
}

int CWinButton::SetImageOffset(int offset) {
    const int previous = m_imageOffset;
    m_imageOffset = offset;
    Redraw();
    return previous;
}

int CWinButton::SetTextOffset(int offset) {
    const int previous = m_textOffset;
    m_textOffset = offset;
    Redraw();
    return previous;
}

BOOL CWinButton::SetDefaultButton(BOOL isDefault) {
    const BOOL previous = m_defaultButton;
    // Normalized so that the returned previous value is always TRUE or FALSE.
    m_defaultButton = isDefault ? TRUE : FALSE;
    setDefault(m_defaultButton);
    Redraw();
    return previous;
}

void CWinButton::SetCheck(BOOL check) {
    m_check = check ? TRUE : FALSE;
    update();
}

void CWinButton::DeleteImages() {
    m_image.reset();
    m_greyImage.reset();
}

void CWinButton::DeleteIcons() {
    // Only an existing list is deleted, and a failed deletion is reported.
    if (m_icons.GetSafeHandle()) ReportAssertion(m_icons.DeleteImageList(), kSourceFile, kLineDeleteList);
}

BOOL CWinButton::SetPNG(UINT id) {
    // Dropping the image list leaves the PNG pair as the only picture.
    DeleteIcons();
    if (!m_image) m_image = std::make_unique<CKVXImage>();
    if (!m_greyImage) m_greyImage = std::make_unique<CKVXImage>();
    if (!m_image || !m_greyImage) {
        ReportAssertion(0, kSourceFile, kLineNoImage);
        return FALSE;
    }
    KVXLoadPng(KVXGetInstance(), id, *m_image);
    KVXLoadPng(KVXGetInstance(), id, *m_greyImage);
    // The greyed copy is drawn when DrawState gives 3.
    m_greyImage->GrayScale();
    Redraw();
    return TRUE;
}

bool CWinButton::AddIcon(UINT id, int size) {
    HICON icon = KVXLoadIcon(KVXGetInstance(), id, size, LOAD_ICON_DEFAULT_COLORS);
    if (!icon) return false;
    m_icons.Add(icon);
    delete icon;
    return true;
}

BOOL CWinButton::SetIcon(UINT id, UINT disabledId, int size) {
    // Discarding the PNG pair lets HasImage fall back to the image list.
    DeleteImages();
    m_imageId = id;
    DeleteIcons();
    if (id != 0) {
        const BOOL created = m_icons.Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 1);
        ReportAssertion(created, kSourceFile, kLineCreateList);
        if (created) AddIcon(id, size);
    }
    // The second icon becomes index 1, and only when the list exists; with id 0 it is dropped.
    if (disabledId != 0 && m_icons.GetSafeHandle()) AddIcon(disabledId, size);
    Redraw();
    return TRUE;
}

bool CWinButton::AddBitmap(UINT id, COLORREF maskColor) {
    HBITMAP bitmap = nullptr;
    KVXLoadBitmap(KVXGetInstance(), bitmap, id);
    if (!bitmap) return false;
    m_icons.Add(bitmap, maskColor);
    delete bitmap;
    return true;
}

BOOL CWinButton::SetMaskedBitmap(UINT id, int size, int, COLORREF maskColor) {
    DeleteImages();
    DeleteIcons();
    // Id 0 clears every picture and leaves m_imageId unchanged.
    if (id == 0) {
        Redraw();
        return TRUE;
    }
    m_imageId = id;
    const BOOL created = m_icons.Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 1);
    ReportAssertion(created, kSourceFile, kLineCreateList);
    if (created) {
        // CLR_NONE keeps the list from filling behind masked pixels.
        m_icons.SetBkColor(CLR_NONE);
        AddBitmap(id, maskColor);
    }
    Redraw();
    return TRUE;
}

BOOL CWinButton::SetMaskedBitmap(UINT id, UINT disabledId, int size, int unused, COLORREF maskColor) {
    const BOOL result = SetMaskedBitmap(id, size, unused, maskColor);
    // Added after the main bitmap, so it becomes index 1.
    if (disabledId != 0 && m_icons.GetSafeHandle()) AddBitmap(disabledId, maskColor);
    return result;
}

BOOL CWinButton::HasImage(int& isPng) const {
    isPng = FALSE;
    if (m_image && m_greyImage) {
        isPng = TRUE;
        return TRUE;
    }
    // An image list counts only when it holds at least one image.
    return m_icons.GetSafeHandle() && m_icons.GetImageCount() > 0;
}

void CWinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    UINT itemState = 0;
    if (isDown()) itemState |= ODS_SELECTED;
    if (!isEnabled()) itemState |= ODS_DISABLED;
    if (hasFocus()) itemState |= ODS_FOCUS;
    // ODA_DRAWENTIRE makes DrawItem draw background, picture and caption, not just the focus rect.
    DrawItem(painter, CKVXRect(rect()), itemState, ODA_DRAWENTIRE);
}

void CWinButton::DrawItem(QPainter& dc, const RECT& itemRect, UINT itemState, UINT itemAction) {
    const bool disabled = (itemState & ODS_DISABLED) != 0;
    const int state =
        CWinButtonLayout::DrawState((itemState & ODS_SELECTED) != 0, m_check, m_style, m_hot, disabled);
    CKVXRect item(itemRect);
    // The default button's face shrinks by one pixel to leave room for the black frame drawn
    // around the full rect.
    if (m_defaultButton) item.DeflateRect(1, 1);
    dc.setFont(font());

    if (itemAction != ODA_FOCUS) {
        if (m_defaultButton) {
            dc.setPen(Qt::black);
            dc.setBrush(Qt::NoBrush);
            const CKVXRect full(itemRect);
            // Width and height minus one keep the one-pixel outline inside the widget.
            dc.drawRect(full.left, full.top, full.Width() - 1, full.Height() - 1);
        }
        CAbstractWinTheme* windowTheme = KVXGetCurrentWinTheme();
        ReportAssertion(windowTheme != nullptr, kSourceFile, kLineNoTheme);
        // Without a theme nothing more is drawn, the focus rect included.
        if (!windowTheme) return;
        std::unique_ptr<CAbstractControlTheme> theme(windowTheme->CreateControlTheme(this, 0));
        ReportAssertion(theme != nullptr, kSourceFile, kLineNoControlTheme);
        if (!theme) return;

        dc.fillRect(item.ToQRect(), KVXToQColor(GetSysColor(COLOR_BTNFACE)));
        // Refreshed on every paint; mouseMoveEvent hot-tracks only when the theme reports a visual
        // style.
        m_hotTracking = theme->IsVisualStyle(this);
        ReportAssertion(theme->DrawControlBackground(&dc, state, &item, nullptr) == 0, kSourceFile,
                        kLineBackground);

        // Picture and caption.
        int isPng = FALSE;
        const bool hasImage = HasImage(isPng) != FALSE;
        SIZE imageSize{0, 0};
        if (hasImage && isPng) {
            imageSize = {static_cast<LONG>(m_image->GetWidth()), static_cast<LONG>(m_image->GetHeight())};
        } else if (hasImage) {
            const QImage first = m_icons.GetImage(0);
            // An image-list picture takes its size from the list's first image.
            imageSize = {first.width(), first.height()};
        }
        const CBasicString caption = KVXFromQString(m_caption);
        const bool hasCaption = !m_caption.isEmpty();
        SIZE captionSize{0, 0};
        if (hasCaption) {
            RECT extent{0, 0, 0, 0};
            // DT_CALCRECT only measures: the caption's single-line size goes to the layout.
            DrawText(dc, caption.GetString(), caption.GetLength(), &extent, DT_CALCRECT | DT_SINGLELINE);
            captionSize = {extent.right - extent.left, extent.bottom - extent.top};
        }
        RECT captionRect;
        RECT imageRect;
        // Layout uses the whole widget rect, not the rect shrunk for the default frame.
        CWinButtonLayout::GetImageTextRect(CKVXRect(rect()), hasImage, imageSize, hasCaption, captionSize,
                                           m_imageOffset, m_textOffset, m_imageOnRight, captionRect, imageRect);
        if (hasImage && !isPng) {
            theme->DrawControlIcon(&dc, state, &imageRect, &m_icons, 0);
        } else if (hasImage) {
            CKVXPainterDeviceContext context(dc);
            CKVXImage& picture = state == 3 ? *m_greyImage : *m_image;
            picture.Draw(&context, imageRect.left, imageRect.top);
        }

        DWORD flags = DT_VCENTER;
        if (m_imageOnRight) flags |= DT_RIGHT;
        if (m_multiLine && hasCaption) {
            // A multi-line caption starts at the computed top when it is at least 1, fills down to
            // the face's bottom-right corner, and wraps.
            const int top = CWinButtonLayout::MultiLineTop(sizeHint().height(), captionSize.cy);
            if (top >= 1) captionRect.top = top;
            captionRect.right = item.right;
            captionRect.bottom = item.bottom;
            flags |= DT_WORDBREAK;
        }
        if (hasCaption) {
            dc.setPen(KVXToQColor(GetSysColor(COLOR_BTNTEXT)));
            ReportAssertion(theme->DrawControlText(&dc, state, caption.GetString(), -1, flags, 0, &captionRect) == 0,
                            kSourceFile, kLineText);
        }
    }

    if ((itemState & ODS_FOCUS) && !disabled) {
        // The inset comes from the face's size, so the focus rect scales with the button.
        const int inset = CWinButtonLayout::FocusInset(item.Width(), item.Height());
        CKVXRect focus = item;
        focus.DeflateRect(inset, inset);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = focus.ToQRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &dc, this);
    }
}

void CWinButton::ProcessClick() {
    // Each click flips the check; a drag that leaves the button can undo it through
    // m_checkAtPress.
    m_check = m_check ? FALSE : TRUE;
    update();
}

void CWinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Example: check FALSE, press makes it TRUE with m_checkAtPress FALSE; dragging out
        // restores FALSE.
        m_checkAtPress = m_check;
        ProcessClick();
    }
    QPushButton::mousePressEvent(event);
}

void CWinButton::keyPressEvent(QKeyEvent* event) {
    // Holding Space repeats the key; only the first press toggles.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) ProcessClick();
    QPushButton::keyPressEvent(event);
}

void CWinButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    const bool over = rect().contains(event->position().toPoint());
    if (!over && m_check != m_checkAtPress) {
        m_check = m_checkAtPress;
        update();
    }
    // While the left button is held, a button that is not hot yet stays so.
    if ((event->buttons() & Qt::LeftButton) && !m_hot) return;
    if (!m_hotTracking) return;
    if (over) {
        if (!m_hot) {
            m_hot = TRUE;
            RedrawBorders();
            update();
        }
    } else {
        CancelHotTrack();
    }
}

void CWinButton::leaveEvent(QEvent* event) {
    CancelHotTrack();
    QPushButton::leaveEvent(event);
}

void CWinButton::focusOutEvent(QFocusEvent* event) {
    // When hot, CancelHotTrack repaints; otherwise this update shows the focus rect going.
    if (!m_hot) update();
    CancelHotTrack();
    QPushButton::focusOutEvent(event);
}

void CWinButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CancelHotTrack();
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // A disabled button gives focus away to the next child, or else to its parent.
        if (hasFocus() && !focusNextChild() && parentWidget()) parentWidget()->setFocus();
        CancelHotTrack();
    }
    QPushButton::changeEvent(event);
}

void CWinButton::CancelHotTrack() {
    // Returns early when not hot, so leave and focus events repaint only on a real change.
    if (!m_hot) return;
    m_hot = FALSE;
    RedrawBorders();
    update();
}

void CWinButton::RedrawBorders() {
    // Repaints at once, but only while the button is visible.
    if (isVisible()) repaint();
}

void CWinButton::Redraw() {
    update();
}

CWinButton* KVXAttachWinButton(CKVXDialog* dialog, UINT id, UINT icon, UINT hotIcon, int size) {
    QWidget* item = dialog ? dialog->GetDlgItem(id) : nullptr;
    if (!item) return nullptr;
    // An item that is already a CWinButton is returned unchanged.
    if (auto* existing = qobject_cast<CWinButton*>(item)) return existing;
    const CBasicString text = dialog->GetDlgItemText(id);
    auto* button = new CWinButton(WinButtonPush, dialog);
    dialog->SubclassDlgItem(id, button);
    button->SetButtonText(text.GetString());
    // hotIcon fills SetIcon's second slot, index 1 of the image list.
    button->SetIcon(icon, hotIcon, size);
    return button;
}
