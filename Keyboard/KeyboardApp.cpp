/*
 * Runs the keyboard program's start-up and shutdown around the framework object. InitInstance
 * installs that object globally and initialises it, loads the logo and the settings, and runs the
 * dialog until it closes. ExitInstance undoes these steps. g_app is the process-wide pointer to
 * the application object and is set only through KeyboardSetApp.
 */
#include "Keyboard/KeyboardApp.h"

#include "Keyboard/KeyboardDlg.h"
#include "Keyboard/KeyboardResources.h"
#include "Pendrel/App/KVXApp.h"
#include "Pendrel/App/KVXHelp.h"
#include "Pendrel/App/KVXHelpKey.h"
#include "Pendrel/Image/KVXImage.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "Pendrel/Platform/KVXMainWindow.h"
#include "utility/ErrorReport.h"
#include "utility/LibraryLog.h"
#include "utility/Posix/Modules.h"

namespace {

const char kSourceFile[] = ".\\Keyboard";
constexpr UINT kLogoPng = 425;
constexpr KVXApplicationID kApplicationId = 2;

CKeyboardApp* g_app = nullptr;

} // namespace

CKeyboardApp* KeyboardGetApp() { return g_app; }
void KeyboardSetApp(CKeyboardApp* app) { g_app = app; }

CKeyboardApp::CKeyboardApp() = default;

// The F1 command captures this object, so it is cleared before the object goes.
CKeyboardApp::~CKeyboardApp() { CKVXHelpKey::SetCommand({}); }

BOOL CKeyboardApp::InitInstance() {
    m_kvxApp = new CKVXApp();
    KVXSetApp(m_kvxApp);
    // F1 opens the help from the first window on, the licence's included.
    SetHelpFile();
    if (!m_kvxApp->Init(kApplicationId, nullptr)) return FALSE;
    SetLibraryLog(m_kvxApp->GetLog());

    CKVXImage logo(CKVXImage::ImageTypePng);
    const BOOL loaded = KVXLoadPng(KVXGetInstance(), kLogoPng, logo);
    if (loaded) m_logo = KVXImageToQImage(logo);
    // A missing logo is only reported; start-up goes on with an empty image.
    ReportAssertion(loaded && !m_logo.isNull(), kSourceFile, 82);

    m_optionsLoaded = m_options.Load() != 0;
    if (!m_optionsLoaded) {
        ReportAssertion(0, kSourceFile, 99);
        return FALSE;
    }
    // A second signal stores the settings.
    m_kvxApp->SetForcedEndStore([this] {
        if (m_optionsLoaded) m_options.Save();
    });

    // With the dialog turned off, start-up ends here and leaves the framework and the settings in
    // place for ExitInstance.
    if (!m_runDialog) return FALSE;
    CKeyboardDlg dialog(m_options);
    KVXSetMainWnd(&dialog);
    dialog.RunWithoutFocus();
    KVXSetMainWnd(nullptr);
    return FALSE;
}

int CKeyboardApp::ExitInstance() {
    CKVXHelpKey::SetCommand({});
    // Settings are saved only if they were loaded. The flag is then cleared, so the forced-end
    // store saves nothing afterwards.
    if (m_optionsLoaded) m_options.Save();
    m_optionsLoaded = false;
    KVXSetApp(nullptr);
    SetLibraryLog(nullptr);
    if (m_kvxApp) {
        m_kvxApp->Release();
        delete m_kvxApp;
        m_kvxApp = nullptr;
    }
    return 0;
}

void CKeyboardApp::SetHelpFile() {
    // A missing help file leaves the path empty; the F1 command is installed either way.
    m_helpFile = KVXFindHelpFile(GetModulePath(nullptr).GetString(), KeyboardString(IDS_APP_TITLE).GetString(),
                                 kSourceFile, 141);
    CKVXHelpKey::SetCommand([this](QWidget* window) { OnHelp(window); });
}

void CKeyboardApp::OnHelp(QWidget* parent) {
    KVXShowHelp(parent, m_helpFile, KeyboardString(IDS_APP_TITLE).GetString());
}
