/*
 * Shows a modal QMessageBox built from MB_* flags and maps the pressed button back to an ID*
 * result, unless the program is ending or a test handler answers instead. ButtonsOf fixes both the
 * order and the fallback: its first entry is the default button, and its last answers Escape, the
 * close box and an ending program.
 */
#include "Pendrel/Platform/KVXMessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

#include "Pendrel/Platform/KVXProgramEnd.h"
#include "Pendrel/Platform/KVXText.h"

namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

KVXMessageBoxHandler& Handler() {
    static KVXMessageBoxHandler handler;
    return handler;
}

QMessageBox::Icon IconOf(UINT flags) {
    // Only the icon bits are compared; a value other than the four known ones gives no icon.
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

// The box's buttons from left to right; the last is its Escape button.
std::vector<ButtonChoice> ButtonsOf(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    // Any other MB_* type, MB_OK included, gets a single OK button, whose IDOK is then also the
    // Escape answer.
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

int ShowBox(QWidget* parent, const QString& text, const QString& caption, UINT flags) {
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, parent);
    const std::vector<ButtonChoice> buttons = ButtonsOf(flags);
    for (const ButtonChoice& choice : buttons) box.addButton(choice.button);
    // Default first and Escape last: for MB_YESNOCANCEL, Enter presses Yes and Escape gives
    // IDCANCEL.
    box.setDefaultButton(buttons.front().button);
    box.setEscapeButton(buttons.back().button);
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonChoice& choice : buttons)
        if (choice.button == pressed) return choice.result;
    // When the pressed button matches no entry, the Escape answer is given.
    return buttons.back().result;
}

} // namespace

int KVXMessageBox(QWidget* parent, const wchar_t* text, const wchar_t* caption, UINT flags) {
    // Nobody is left to answer.
    if (KVXIsProgramEnding()) return ButtonsOf(flags).back().result;
    const CBasicString textValue(text ? text : L"");
    const CBasicString captionValue =
        caption ? CBasicString(caption) : KVXFromQString(QGuiApplication::applicationDisplayName());
    KVXMessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(HandlerMutex());
        // Copied under the lock and called outside it, so a handler may run its own modal loop or
        // replace itself.
        handler = Handler();
    }
    if (handler) return handler(parent, textValue, captionValue, flags);
    return ShowBox(parent, KVXToQString(textValue), KVXToQString(captionValue), flags);
}

void KVXSetMessageBoxHandler(KVXMessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    Handler() = std::move(handler);
}
