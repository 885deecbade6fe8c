#pragma once
// The program's end that no user is asked about: a log-out, `kill` or
// Ctrl+C (Pendrel/App's CKVXEndSignals sets it). From then on nothing
// waits for an answer: a message box is not shown and gives the answer of
// its Escape button (IDOK for MB_OK, IDNO for MB_YESNO, else IDCANCEL), and
// each window ends through its CKVXDialog::OnProgramEnd, which keeps the
// user's work without asking.

#include "Pendrel/PendrelApi.h"

PENDREL_API bool KVXIsProgramEnding();
// Set once for the rest of the run; cleared when the end's catcher goes
// (and by tests).
PENDREL_API void KVXSetProgramEnding(bool ending);
