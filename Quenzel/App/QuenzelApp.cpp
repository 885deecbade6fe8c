/*
 * Runs the application's start and end around the framework app object and a database component
 * loaded from a library at run time. InitInstance creates the framework, installs help and loads
 * the logo. LoadDatabase then loads the library, creates the database through its exported
 * function, opens the data file in the per-user folder and loads the options. Only after that is
 * the forced-end store set and the main dialog run. UnloadDatabase and ExitInstance undo this in
 * reverse, and Services hands the live pointers to the rest of the program.
 */
#include "Quenzel/App/QuenzelApp.h"

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "DataBase/AbstractLinkTable.h"
#include "Pendrel/App/KVXApp.h"
#include "Pendrel/App/KVXHelp.h"
#include "Pendrel/App/KVXHelpKey.h"
#include "Pendrel/App/WorkerThread.h"
#include "Pendrel/Core/LinkTable.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Image/KVXImage.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXImageConversion.h"
#include "Pendrel/Platform/KVXMainWindow.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Quenzel/App/DataFileProblem.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"
#include "utility/LibraryLog.h"
#include "utility/Posix/Folders.h"
#include "utility/Posix/Modules.h"
#include "utility/Posix/SystemError.h"
#include "utility/TextCodec.h"

namespace {

const char kSourceFile[] = ".\\Quenzel";
const wchar_t kSourceFileWide[] = L".\\Quenzel";
constexpr int kLineNoFolder = 293;
const wchar_t kDataBaseLibrary[] = L"DataBase.dll";
const wchar_t kDataFileName[] = L"Quenzel.pkv";
constexpr UINT kLogoPng = 424;
constexpr UINT kAppTitle = 57344;
constexpr UINT kDataBaseError = 31185;
// Error icon, brought to the foreground, topmost; also for a data file that
// does not open.
constexpr UINT kDataBaseErrorFlags = 0x50010;
// Warning icon, brought to the foreground, topmost: the start goes on.
constexpr UINT kStrayLogFlags = 0x50030;

// Set by QuenzelSetApp and returned by QuenzelGetApp; null until set.
CQuenzelApp* g_app = nullptr;

// The framework's link table as the database component reads it.
class CProgramLinks : public CAbstractLinkTable {
public:
    // Without a framework, a link table or an address for the id, an empty string is returned, so
    // the component never receives null.
    const wchar_t* GetLinkURL(int id) const override {
        CKVXApp* app = KVXGetApp();
        const wchar_t* address = app && app->GetLinkTable() ? app->GetLinkTable()->GetLinkURL(id) : nullptr;
        return address ? address : L"";
    }
};
CProgramLinks g_links;

// A handle counts as loaded only when it is neither null nor all bits set.
bool IsLoaded(HMODULE module) { return module && module != reinterpret_cast<HMODULE>(-1); }

} // namespace

CQuenzelApp* QuenzelGetApp() { return g_app; }
void QuenzelSetApp(CQuenzelApp* app) { g_app = app; }

int QuenzelMessageBox(QWidget* parent, const wchar_t* text, UINT flags) {
    // Without a parent, the box is given the main window as its parent.
    return KVXMessageBox(parent ? parent : KVXGetMainWnd(), text, QuenzelString(kAppTitle).GetString(), flags);
}

void QuenzelSetHeapPolicy() {
#ifdef __GLIBC__
    // With glibc, free memory at the top of the heap goes back to the system only past 4 MiB, and
    // blocks of 4 MiB or more are mapped on their own.
    constexpr int kReturnedRun = 4 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, kReturnedRun);
    mallopt(M_MMAP_THRESHOLD, kReturnedRun);
#endif
}

CQuenzelApp::CQuenzelApp() : m_progress(std::make_unique<CProgressDlg>()) { QuenzelSetHeapPolicy(); }

// The help command captures this object, so it is cleared before the object goes.
CQuenzelApp::~CQuenzelApp() { CKVXHelpKey::SetCommand({}); }

CBasicString QuenzelAppTitle() { return QuenzelString(kAppTitle); }

CBasicString CQuenzelApp::GetAppTitle() const { return QuenzelAppTitle(); }

COLORREF CQuenzelApp::GetDlgBkColor() { return m_kvxApp ? m_kvxApp->GetDlgBkColor() : 0xFFFFFF; }

COLORREF CQuenzelApp::GetTabPageBkColor() { return m_kvxApp ? m_kvxApp->GetTabPageBkColor() : 0xFFFFFF; }

// Returns FALSE on every path, and the main dialog runs inside this call; m_startFailed tells a
// failed start from a normal end.
BOOL CQuenzelApp::InitInstance() {
    m_kvxApp = new CKVXApp();
    KVXSetApp(m_kvxApp);
    // F1 opens the help from the first window on, the licence's included.
    SetHelpFile();
    if (!m_kvxApp->Init(1, m_progress.get())) {
        m_startFailed = true;
        return FALSE;
    }
    SetLibraryLog(m_kvxApp->GetLog());
    m_progress->SetKVXApp(m_kvxApp);

    CKVXImage logo(CKVXImage::ImageTypePng);
    if (KVXLoadPng(KVXGetInstance(), kLogoPng, logo)) {
        m_logo = KVXImageToQImage(logo);
        ReportAssertion(!m_logo.isNull(), kSourceFile, 65);
    }

    if (!LoadDatabase()) {
        m_startFailed = true;
        return FALSE;
    }
    // Registered only once the database is loaded, so a forced end always finds one to store into.
    m_kvxApp->SetForcedEndStore([this] { StoreAtForcedEnd(); });
    if (m_mainDialog) m_mainDialog();
    return FALSE;
}

BOOL CQuenzelApp::LoadDatabase() {
    const bool named = !m_libraryPath.IsEmpty();
    if (named)
        m_dataBaseModule = LoadDynamicLibrary(m_libraryPath.GetString());
    else if (m_kvxApp)
        m_dataBaseModule = m_kvxApp->LocalLoadLibrary(kDataBaseLibrary);
    // Read at once, before later calls can overwrite the loader's error.
    const DWORD error = GetLastError();
    if (!IsLoaded(m_dataBaseModule)) {
        m_dataBaseModule = nullptr;
        CBasicString text;
        text.Format(QuenzelString(kDataBaseError).GetString(), static_cast<int>(error),
                    GetSystemErrorText(error).GetString());
        KVXMessageBox(nullptr, text.GetString(), GetAppTitle().GetString(),
                      kDataBaseErrorFlags);
        // Nothing to look up in a library that is not there.
        return FALSE;
    }
    auto create = reinterpret_cast<CreateDataBaseFunction>(GetLibraryFunction(m_dataBaseModule, "CreateDataBase"));
    if (!create) {
        ReportAssertion(0, kSourceFile, 156);
        return FALSE;
    }
    m_database = create(m_progress.get(), &g_links, 0);
    if (!m_database) {
        ReportAssertion(0, kSourceFile, 163);
        return FALSE;
    }

    // The data file lives in the user's data folder, so each user keeps a
    // dictionary of their own whatever folder the program was installed in.
    CBasicString folder = m_dataFolder;
    // An empty m_dataFolder falls back to the per-user data folder.
    if (folder.IsEmpty()) folder = GetPerUserDataFolder(CBasicString(), CBasicString());
    if (folder.IsEmpty()) {
        // No application-data folder: never a data file at the root.
        KVXMessageBox(nullptr, L"Quenzel cannot start: there is no folder for its data file (HOME is not set).",
                      GetAppTitle().GetString(), kDataBaseErrorFlags);
        return FALSE;
    }
    std::wstring path(folder.GetString());
    while (!path.empty() && path.back() == L'/') path.pop_back();
    path += L'/';
    path += kDataFileName;
    m_dataFilePath = path.c_str();

    const int opened = m_database->Open(DATABASE_OPEN_OPTIONS{1, 0}, m_dataFilePath.GetString());
    // Any result other than 0 is a failure; DescribeDataFileProblem turns it into the message.
    if (opened != 0) {
        if (CAbstractLog* log = m_kvxApp ? m_kvxApp->GetLog() : nullptr)
            log->LogFormat(kSourceFileWide, __LINE__, 1, L"The data file %s cannot be opened (%d).",
                           m_dataFilePath.GetString(), opened);
        // The log goes with the program; the user learns why it ends.
        const CBasicString text = DescribeDataFileProblem(opened, m_dataFilePath);
        KVXMessageBox(nullptr, text.GetString(), GetAppTitle().GetString(), kDataBaseErrorFlags);
        // The same text also goes to standard error, in UTF-8.
        std::fprintf(stderr, "%s\n", WideToUtf8(text.GetString(), static_cast<size_t>(text.GetLength())).c_str());
        return FALSE;
    }
    // A log beside the data file that did not continue it, or whose owner
    // the component could not tell, was kept aside, never applied; the user
    // learns where it is, and which of the two it was.
    const CBasicString strayLog = m_database->GetStrayLogPath();
    if (!strayLog.IsEmpty()) {
        // A nonzero IsStrayLogForeign picks the text for a log known not to be the file's own. The
        // start goes on after this warning.
        const CBasicString text = DescribeStrayLog(m_dataFilePath, strayLog, m_database->IsStrayLogForeign() != 0);
        if (CAbstractLog* log = m_kvxApp ? m_kvxApp->GetLog() : nullptr)
            log->LogFormat(kSourceFileWide, __LINE__, 1, L"%s", text.GetString());
        KVXMessageBox(nullptr, text.GetString(), GetAppTitle().GetString(), kStrayLogFlags);
        std::fprintf(stderr, "%s\n", WideToUtf8(text.GetString(), static_cast<size_t>(text.GetLength())).c_str());
    }
    m_options.SetDataBase(m_database);
    const int loaded = m_options.Load();
    // The flag lets UnloadDatabase save, and Services expose, the options only after a successful
    // Load.
    m_settingsLoaded = loaded != 0;
    return loaded != 0;
}

void CQuenzelApp::SetHelpFile() {
    const CBasicString help =
        KVXFindHelpFile(GetModulePath(nullptr).GetString(), GetAppTitle().GetString(), kSourceFile, kLineNoFolder);
    if (!help.IsEmpty()) m_helpFile = help;
    CKVXHelpKey::SetCommand([this](QWidget* window) { OnHelp(window); });
}

void CQuenzelApp::OnHelp(QWidget* parent) { KVXShowHelp(parent, m_helpFile, GetAppTitle().GetString()); }

// Tears down in the reverse order of loading. The options are saved while the database is still
// attached, then detached. The database is deleted through the library's DeleteDataBase, and only
// then is the library freed. A second call finds everything cleared and does nothing.
void CQuenzelApp::UnloadDatabase() {
    // The settings hold the user's values only after Load ran; saving the
    // defaults would overwrite them.
    if (m_settingsLoaded) m_options.Save();
    m_settingsLoaded = false;
    m_options.SetDataBase(nullptr);
    if (m_database && IsLoaded(m_dataBaseModule)) {
        auto remove =
            reinterpret_cast<DeleteDataBaseFunction>(GetLibraryFunction(m_dataBaseModule, "DeleteDataBase"));
        if (remove) remove(m_database);
    }
    m_database = nullptr;
    if (IsLoaded(m_dataBaseModule)) FreeDynamicLibrary(m_dataBaseModule);
    m_dataBaseModule = nullptr;
}

void CQuenzelApp::StoreAtForcedEnd() {
    // With no worker job running, the whole database is unloaded, as at a normal end.
    if (!CWorkerThread::AnyJobRunning()) {
        UnloadDatabase();
        return;
    }
    if (!m_settingsLoaded) return;
    // While a job runs, the database and library stay loaded; only the options are saved, after
    // being detached from the database.
    m_options.SetDataBase(nullptr);
    m_options.Save();
}

int CQuenzelApp::ExitInstance() {
    // The framework is released last, after the help command, the database, the image cache and
    // the global pointers that reach it are cleared.
    CKVXHelpKey::SetCommand({});
    UnloadDatabase();
    FreeImageCache();
    KVXSetApp(nullptr);
    SetLibraryLog(nullptr);
    if (m_kvxApp) {
        // The progress dialog drops its framework pointer before the framework is deleted.
        m_progress->SetKVXApp(nullptr);
        m_kvxApp->Release();
        delete m_kvxApp;
        m_kvxApp = nullptr;
    }
    return 0;
}

QuenzelServices CQuenzelApp::Services() {
    QuenzelServices services;
    services.database = m_database;
    // Options stay null until loaded, and online is null without a framework. The help function
    // captures this, so it works only while this object lives.
    services.options = m_settingsLoaded ? &m_options : nullptr;
    services.progress = m_progress.get();
    services.flags = &m_flags;
    services.framework = m_kvxApp;
    services.online = m_kvxApp ? &m_kvxApp->GetOnlineLibrary() : nullptr;
    services.logo = &m_logo;
    services.help = [this](QWidget* parent) { OnHelp(parent); };
    return services;
}
