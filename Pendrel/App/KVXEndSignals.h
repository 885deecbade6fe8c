#pragma once
// CKVXEndSignals: SIGTERM, SIGINT and SIGHUP (a log-out, `kill`, Ctrl+C)
// end the program as a normal close does, without waiting for anyone's
// answer. The signal handler only writes a byte into a pipe; the
// user-interface thread reads it through a socket notifier and runs the end
// action there. The default end marks the program as ending
// (KVXProgramEnd.h) and ends its windows in rounds until the main window
// has gone, so the program's normal end follows: windows destroyed, the
// user's work and the settings saved, log released.
//
// A window that refuses its close, or a job that never looks at its stop
// flag, cannot keep the program alive: a second signal, one that comes
// after the program took up the first, stores what can be stored without
// waiting for any window or job (SetForcedEndStore) and ends the process
// by that signal, as a second Ctrl+C does. Signals that come before the
// program took up the first count as one. From the second signal on the
// signals' default action is back, so a third ends the process at once,
// also when the user-interface thread is held and takes up nothing.

#include <functional>

#include "Pendrel/PendrelApi.h"

class QSocketNotifier;
class QTimer;

class PENDREL_API CKVXEndSignals {
public:
    CKVXEndSignals() = default;
    ~CKVXEndSignals();
    CKVXEndSignals(const CKVXEndSignals&) = delete;
    CKVXEndSignals& operator=(const CKVXEndSignals&) = delete;

    // Catches the three signals from now on; `end` runs on the thread of
    // the application object for each signal (null: the default end).
    // Needs the Qt application object; false without it.
    bool Install(std::function<void()> end = nullptr);
    // The signals' earlier handling comes back; the rounds stop and the
    // program no longer counts as ending.
    void Uninstall();
    bool IsInstalled() const { return m_notifier != nullptr; }

    // What the second signal stores before the process ends: work that
    // needs no window and no job (the settings). It runs on the thread of
    // the application object, while a job may still run.
    void SetForcedEndStore(std::function<void()> store) { m_forcedEndStore = std::move(store); }

    // One round of the default end, which runs at the signal and then every
    // 50 ms: the open pop-up, else the modal window on top, is ended (each
    // blocks what lies under it and lets go only when its own loop gets
    // control back, so the round stops there); else every other shown
    // window is ended, a window of another's own before its owner, and
    // the main window (KVXMainWindow.h, also when it is hidden) once no
    // window is left but those that stand over it. A window of the
    // framework ends through CKVXDialog::OnProgramEnd, any other as its
    // close box ends it.
    static void EndWindows();

private:
    void OnSignal();
    [[noreturn]] void EndAtOnce(int number);

    std::function<void()> m_end;
    std::function<void()> m_forcedEndStore;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_rounds = nullptr;
};
