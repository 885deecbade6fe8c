/*
 * Starts and ends a job's showing of the progress dialog for the worker messages, and shows the
 * job's result message afterwards.
 */
#include "Pendrel/Dialogs/WorkerProgress.h"

#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXProgramEnd.h"

LRESULT KVXShowJobProgress(CProgressDlg* progress, QWidget* owner, bool stopsAtProgramEnd) {
    if (progress) {
        // Already at the program's end, a job that stops then is started with the flag cleared, so
        // its first IsRunning test stops it.
        progress->SetRunning(stopsAtProgramEnd && KVXIsProgramEnding() ? FALSE : TRUE);
        progress->SetDlgMode(PROGRESS_MODE_BUSY);
        progress->Create(owner);
    }
    return 1;
}

LRESULT KVXEndJobProgress(CProgressDlg* progress, QWidget* messageParent, const WorkerResult* result) {
    if (progress) {
        progress->SetRunning(FALSE);
        progress->DestroyWindow();
    }
    // The message box appears only after the dialog has been destroyed, and only with non-zero
    // flags and a parent.
    if (result && result->flags != 0 && messageParent)
        KVXMessageBox(messageParent, result->text.GetString(), nullptr, result->flags);
    return 1;
}
