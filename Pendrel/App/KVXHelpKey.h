#pragma once
// CKVXHelpKey: F1 opens the program's help in every window of the program,
// modal dialogs and message boxes included. One filter on the Qt
// application sees each key before the window it is meant for; a shortcut
// of one window would count only while that window is active and no modal
// dialog stands over it.
//
// - SetCommand: the program's help command (its application object's
//   OnHelp), called with the window that F1 was pressed in. An empty
//   command takes the filter away again.
// - F1 without Ctrl, Alt, Shift or Meta, pressed in an active window of the
//   program (or an open pop-up), runs the command once and goes no further;
//   the key's repeats while it is held run nothing. No shortcut of a
//   window takes F1 from it.
// - A window that never takes the focus (the on-screen keyboard) gets no
//   keys of its own. OnKeyElsewhere is for an F1 that the program learnt of
//   some other way (the keyboard's hook sees every key the user presses):
//   it runs the command when the pointer rests on that window and no
//   window of the program is active (an active one has the key already).

#include <QObject>

#include <functional>

#include "Pendrel/PendrelApi.h"
#include "compat/WinTypes.h"

class QKeyEvent;
class QWidget;

class PENDREL_API CKVXHelpKey : public QObject {
public:
    using Command = std::function<void(QWidget* window)>;

    // Needs the Qt application; replaces the command set before.
    static void SetCommand(Command command);
    // TRUE when the help command ran.
    static BOOL OnKeyElsewhere(QWidget* window);
    // F1 as the help takes it: no Ctrl, Alt, Shift or Meta.
    static bool IsHelpKey(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CKVXHelpKey(Command command);

    Command m_command;
};
