/*
 * Starts installers and hands files to the desktop opener, or gives either request to a handler
 * that tests put in place. The handler is a function-local static guarded by its own mutex. Each
 * entry point copies it out through CurrentHandler and, when it is set, returns its answer without
 * touching the system. When KVXOpenFile gets a failure callback on the application's thread,
 * OpenWithShell fills in a descriptor that an OpenerWatch reads once for the exit code, then the
 * watch deletes itself.
 */
#include "Pendrel/Platform/KVXLauncher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "Pendrel/Platform/KVXText.h"
#include "utility/Posix/Shell.h"
#include "utility/TextCodec.h"

namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

KVXLauncherHandler& Handler() {
    static KVXLauncherHandler handler;
    return handler;
}

// The handler in place, when a test set one.
KVXLauncherHandler CurrentHandler() {
    // The copy is made under the lock and called after the lock is released, so a handler may
    // itself call KVXSetLauncherHandler without deadlocking.
    std::lock_guard<std::mutex> lock(HandlerMutex());
    return Handler();
}

// Waits for the opener's exit code on the application's thread; goes with
// the application when the program ends first.
class OpenerWatch : public QSocketNotifier {
public:
    OpenerWatch(int ending, KVXOpenFailed failed, QObject* application)
        : QSocketNotifier(ending, QSocketNotifier::Read, application), m_ending(ending), m_failed(std::move(failed)) {
        connect(this, &QSocketNotifier::activated, this, &OpenerWatch::OnEnded);
    }
    ~OpenerWatch() override {
        if (m_ending >= 0) close(m_ending);
    }

private:
    void OnEnded() {
        // Disabled first so the notifier cannot fire again for the same descriptor before
        // deleteLater runs.
        setEnabled(false);
        int code = 0;
        ssize_t n;
        // Retried only when a signal interrupted the read; end of file (0) or another error falls
        // through to the size check below.
        while ((n = read(m_ending, &code, sizeof(code))) < 0 && errno == EINTR) {
        }
        close(m_ending);
        m_ending = -1;
        // deleteLater rather than delete, because this runs inside the object's own activated
        // signal.
        deleteLater();
        // A watcher that ended without a word tells nothing.
        if (n != static_cast<ssize_t>(sizeof(code))) return;
        const DWORD error = OpenerExitError(code);
        if (error != ERROR_SUCCESS) m_failed(error);
    }

    int m_ending;
    KVXOpenFailed m_failed;
};

} // namespace

void KVXSetLauncherHandler(KVXLauncherHandler handler) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    Handler() = std::move(handler);
}

BOOL KVXMissingOpener(CBasicString& program, CBasicString& package) {
    program.Empty();
    package.Empty();
    if (CurrentHandler() || ShellOpenerFound()) return FALSE;
    program = CBasicString(Utf8ToWide(std::string(ShellOpenerName())).c_str());
    package = CBasicString(Utf8ToWide(std::string(ShellOpenerPackage())).c_str());
    return TRUE;
}

BOOL KVXLaunchInstaller(const wchar_t* path) {
    if (!path || !*path) return FALSE;
    if (KVXLauncherHandler handler = CurrentHandler()) return handler(CBasicString(path), KVX_LAUNCH_INSTALLER);
    const std::string file = WideToUtf8(std::wstring(path));
    // A file that cannot be made executable is not started at all.
    if (chmod(file.c_str(), S_IRWXU) != 0) return FALSE;
    return QProcess::startDetached(KVXToQString(path), QStringList()) ? TRUE : FALSE;
}

BOOL KVXOpenFile(const wchar_t* path, KVXOpenFailed failed) {
    if (!path || !*path) return FALSE;
    if (KVXLauncherHandler handler = CurrentHandler()) return handler(CBasicString(path), KVX_LAUNCH_OPEN_FILE);
    // Watching needs a callback, a running application and a call on that application's thread;
    // without all three the file is opened unwatched.
    QCoreApplication* application = QCoreApplication::instance();
    // The end is watched on the application's thread only.
    if (!failed || !application || QThread::currentThread() != application->thread())
        return OpenWithShell(path) ? TRUE : FALSE;
    int ending = -1;
    if (!OpenWithShell(path, &ending)) return FALSE;
    // Parented to the application, so it goes with it; otherwise it frees itself after its one
    // read, and its descriptor is closed either way.
    new OpenerWatch(ending, std::move(failed), application);
    return TRUE;
}
