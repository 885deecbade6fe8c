#include "Pendrel/App/KVXEndSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "Pendrel/Platform/KVXDialog.h"
#include "Pendrel/Platform/KVXMainWindow.h"
#include "Pendrel/Platform/KVXProgramEnd.h"

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kRoundMilliseconds = 50;

// One pipe serves the process: a signal handler can reach only globals.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[3];
// The user-interface thread took up a signal: the next one is the second.
volatile sig_atomic_t g_taken = 0;

void SetDefaultAction(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

void WriteSignal(int number) {
    const int saved = errno;
    // The second signal: whatever the user-interface thread does now, the
    // next one ends the process at once.
    if (g_taken)
        for (int each : kSignals) SetDefaultAction(each);
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

// A window as the user sees one: not a tooltip, pop-up or tool strip.
bool IsShownWindow(const QWidget* widget) {
    if (!widget || !widget->isWindow() || !widget->isVisible()) return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// A window of the main window's own: a Qt child of it, or one shown over it
// for it (the progress dialog of a page's job).
bool StandsOver(const QWidget* window, const QWidget* main) {
    for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget())
        if (parent == main) return true;
    const QWindow* mainHandle = main->windowHandle();
    const QWindow* handle = window->windowHandle();
    for (const QWindow* over = handle ? handle->transientParent() : nullptr; over && mainHandle;
         over = over->transientParent())
        if (over == mainHandle) return true;
    return false;
}

void EndWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<CKVXDialog*>(window)) dialog->OnProgramEnd();
    else window->close();
}

} // namespace

CKVXEndSignals::~CKVXEndSignals() { Uninstall(); }

bool CKVXEndSignals::Install(std::function<void()> end) {
    if (m_notifier || !QCoreApplication::instance() || g_pipe[0] >= 0) return false;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    m_end = std::move(end);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { OnSignal(); });
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    return true;
}

void CKVXEndSignals::Uninstall() {
    if (!m_notifier) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_rounds;
    m_rounds = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_taken = 0;
    m_end = nullptr;
    m_forcedEndStore = nullptr;
    KVXSetProgramEnding(false);
}

void CKVXEndSignals::OnSignal() {
    unsigned char bytes[16];
    int number = 0;
    ssize_t count;
    while ((count = read(g_pipe[0], bytes, sizeof bytes)) > 0) number = bytes[count - 1];
    if (number == 0) return;
    if (g_taken) EndAtOnce(number);
    g_taken = 1;
    if (m_end) {
        m_end();
        return;
    }
    KVXSetProgramEnding(true);
    if (!m_rounds) {
        // A window that waits for its job, or a loop that gets control back
        // only after this call, ends in a later round.
        m_rounds = new QTimer();
        m_rounds->setInterval(kRoundMilliseconds);
        QObject::connect(m_rounds, &QTimer::timeout, m_rounds, [] { EndWindows(); });
        m_rounds->start();
    }
    EndWindows();
}

void CKVXEndSignals::EndAtOnce(int number) {
    if (m_forcedEndStore) {
        try {
            m_forcedEndStore();
        } catch (...) {
            // Nothing more can be stored; the end goes on.
        }
    }
    // The process ends by the signal, as the signal's own action ends it.
    SetDefaultAction(number);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
    _exit(128 + number);
}

void CKVXEndSignals::EndWindows() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    QWidget* main = KVXGetMainWnd();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != main) {
        EndWindow(modal);
        return;
    }
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != main && IsShownWindow(window)) shown.emplace_back(window);
    // A window of another window's own ends first: its owner may take it
    // along as it goes, without its end.
    const auto owners = [](const QWidget* window) {
        int count = 0;
        for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget()) ++count;
        return count;
    };
    std::stable_sort(shown.begin(), shown.end(),
                     [&](const QPointer<QWidget>& a, const QPointer<QWidget>& b) { return owners(a) > owners(b); });
    bool othersLeft = false;
    for (const QPointer<QWidget>& window : shown) {
        if (!IsShownWindow(window)) continue;
        EndWindow(window);
        if (IsShownWindow(window) && !(main && StandsOver(window, main))) othersLeft = true;
    }
    if (!main || othersLeft) return;
    // The main window hides while a window of the program works over it.
    auto* dialog = qobject_cast<CKVXDialog*>(main);
    if (dialog ? dialog->IsCreated() : main->isVisible()) EndWindow(main);
}
