// The exports of libFenmarl.so.

#include "Fenmarl/Fenmarl.h"
#include "Layouts.h"
#include "X11Session.h"

namespace {
// Keeps its place between calls, so each GetKeyboards call reports the next offered layout.
size_t g_nextKeyboard = 0;  // GetKeyboards' position in the offered layouts
}

FENMARL_EXPORT void InstallHook(HWND, CAbstractKeyboard* keyboard)
{
    fenmarl::InstallX11Hook(keyboard);
}

FENMARL_EXPORT void UninstallHook()
{
    fenmarl::UninstallX11Hook();
}

FENMARL_EXPORT void GetKeyboards(unsigned int& id, unsigned int& nameId)
{
    size_t count = 0;
    const fenmarl::LayoutEntry* const* offered = fenmarl::OfferedLayouts(count);
    // Past the last layout, id and nameId 0 end the listing and the position rewinds, so the next
    // call starts again from the first layout.
    if (g_nextKeyboard >= count) {
        id = nameId = 0;
        g_nextKeyboard = 0;
        return;
    }
    id = offered[g_nextKeyboard]->id;
    nameId = offered[g_nextKeyboard]->nameId;
    ++g_nextKeyboard;
}

FENMARL_EXPORT int GetKeyboardData(unsigned int id, st_KBImpl& data)
{
    // FillLayout's result becomes 1 for filled and 0 for not.
    return fenmarl::FillLayout(id, data) ? 1 : 0;
}

FENMARL_EXPORT int PrepareKeyboard(unsigned int id)
{
    return fenmarl::PrepareX11Layout(id);
}

FENMARL_EXPORT void SetKeyboardState(unsigned int state, WORD deadChar)
{
    fenmarl::SetX11State(state, deadChar);
}

FENMARL_EXPORT void ProcessKeyboardEvent(int stage)
{
    // Stage 0 begins an injection; any other stage ends it.
    if (stage == 0)
        fenmarl::BeginInjection();
    else
        fenmarl::EndInjection();
}

FENMARL_EXPORT UINT SendKeyboardInput(UINT count, const st_KBInput* inputs)
{
    return fenmarl::Inject(count, inputs);
}

FENMARL_EXPORT int GetHookDescriptor()
{
    return fenmarl::HookDescriptor();
}

FENMARL_EXPORT void DispatchHookEvents()
{
    fenmarl::DispatchX11Events();
}
