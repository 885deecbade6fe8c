#include "Pendrel/App/KVXHelp.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <string>

#include "Pendrel/Platform/KVXLauncher.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXText.h"
#include "utility/ErrorReport.h"
#include "utility/Posix/SystemError.h"

namespace {

const wchar_t kHelpExtension[] = L".html";

bool IsFile(const CBasicString& path) {
    return !path.IsEmpty() && QFileInfo(KVXToQString(path.GetString())).isFile();
}

} // namespace

CBasicString KVXFindHelpFile(const wchar_t* programPath, const wchar_t* title, const char* sourceFile, int line) {
    const std::wstring program = programPath ? programPath : L"";
    const size_t slash = program.rfind(L'/');
    ReportAssertion(slash != std::wstring::npos, sourceFile, line);
    if (slash == std::wstring::npos) return CBasicString();
    const CBasicString help((program.substr(0, slash + 1) + (title ? title : L"") + kHelpExtension).c_str());
    return IsFile(help) ? help : CBasicString();
}

BOOL KVXShowHelp(QWidget* parent, const CBasicString& helpFile, const wchar_t* title) {
    const CBasicString caption(title ? title : L"");
    const auto tell = [caption](QWidget* parent, DWORD error) {
        KVXMessageBox(parent, GetSystemErrorText(error).GetString(), caption.GetString(), MB_ICONERROR);
    };
    DWORD error = ERROR_SUCCESS;
    // An opener that starts and then fails (no program for the file) is
    // told when it ends, over the window F1 was pressed in while it is
    // still there.
    const QPointer<QWidget> window(parent);
    if (!IsFile(helpFile))
        error = ERROR_FILE_NOT_FOUND;
    else if (!KVXOpenFile(helpFile.GetString(), [tell, window](DWORD failure) { tell(window.data(), failure); }))
        error = ERROR_NO_ASSOCIATION;
    if (error == ERROR_SUCCESS) return TRUE;
    CBasicString program, package;
    if (error == ERROR_NO_ASSOCIATION && KVXMissingOpener(program, package)) {
        // Without the desktop's opener nothing opens the help: the message
        // says what to install.
        CBasicString text = GetSystemErrorText(error);
        text += L" The help is opened with " + program + L", which is not installed (package " + package + L").";
        KVXMessageBox(parent, text.GetString(), caption.GetString(), MB_ICONERROR);
    } else {
        tell(parent, error);
    }
    return FALSE;
}
