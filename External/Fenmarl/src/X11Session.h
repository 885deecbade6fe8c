#pragma once
// The library's own connection to the X display: the hook (raw key events
// for the call-backs), the keyboard group that holds the layout shown, and
// the injection of keys and characters through XTest.

#include "Fenmarl/Fenmarl.h"

namespace fenmarl {

void InstallX11Hook(CAbstractKeyboard* keyboard);
void UninstallX11Hook();
int PrepareX11Layout(unsigned int id);
void SetX11State(unsigned int state, WORD deadChar);
void BeginInjection();
void EndInjection();
UINT Inject(UINT count, const st_KBInput* inputs);
int HookDescriptor();
void DispatchX11Events();

}  // namespace fenmarl
