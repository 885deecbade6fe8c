#include "Pendrel/App/KVXHelpKey.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The one filter of the application; gone with the application.
QPointer<CKVXHelpKey> g_helpKey;

constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

} // namespace

CKVXHelpKey::CKVXHelpKey(Command command) : QObject(QCoreApplication::instance()), m_command(std::move(command)) {}

void CKVXHelpKey::SetCommand(Command command) {
    if (!command) {
        delete g_helpKey.data();
        return;
    }
    if (g_helpKey) {
        g_helpKey->m_command = std::move(command);
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    g_helpKey = new CKVXHelpKey(std::move(command));
    application->installEventFilter(g_helpKey);
}

bool CKVXHelpKey::IsHelpKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_F1 && !(key.modifiers() & kChordModifiers);
}

BOOL CKVXHelpKey::OnKeyElsewhere(QWidget* window) {
    if (!g_helpKey || !window || !window->isVisible()) return FALSE;
    // An active window or pop-up of the program gets the key as its own.
    if (QApplication::activeWindow() || QApplication::activePopupWidget()) return FALSE;
    if (!window->frameGeometry().contains(QCursor::pos())) return FALSE;
    const Command command = g_helpKey->m_command;
    command(window);
    return TRUE;
}

bool CKVXHelpKey::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!IsHelpKey(*key)) return false;
    // The key reaches a window's Qt handle first and then its widget; the
    // widget tells whether its window is the one the user works in.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isActiveWindow()) return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken as a key of the window: no shortcut gets it.
        event->accept();
        return true;
    }
    if (key->isAutoRepeat()) return true;
    // The command may be replaced while it runs (a nested event loop).
    const Command command = m_command;
    command(widget->window());
    return true;
}
