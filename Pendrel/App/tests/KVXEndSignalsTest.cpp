// A log-out, `kill` or Ctrl+C ends a program as its close button does: the
// signal reaches the user-interface thread, the windows close in order and
// the program's own end runs after.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Pendrel/App/KVXEndSignals.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Dialogs/WorkerProgress.h"
#include "Pendrel/Platform/KVXDialog.h"
#include "Pendrel/Platform/KVXMainWindow.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXProgramEnd.h"

TEST(KVXEndSignals, EachSignalClosesTheModalWindowsAndTheMainWindow) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        CKVXEndSignals catcher;
        ASSERT_TRUE(catcher.Install());
        QDialog main;
        bool messageClosed = false;
        // the signal comes while a message box runs over the main window
        QTimer::singleShot(0, &main, [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("m"), QMessageBox::Ok, &main);
            QTimer::singleShot(0, [number] { raise(number); });
            box.exec();
            messageClosed = true;
        });
        EXPECT_EQ(main.exec(), QDialog::Rejected);
        EXPECT_TRUE(messageClosed);
        catcher.Uninstall();
        struct sigaction now {};
        sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "the earlier handling comes back";
    }
}

TEST(KVXEndSignals, AnEndActionOfTheProgramRunsOnTheUserInterfaceThread) {
    CKVXEndSignals catcher;
    bool ended = false;
    ASSERT_TRUE(catcher.Install([&] {
        ended = QThread::currentThread() == qApp->thread();
        qApp->exit(7);
    }));
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    EXPECT_EQ(qApp->exec(), 7);
    EXPECT_TRUE(ended);
    CKVXEndSignals second;
    EXPECT_FALSE(second.Install()) << "one catcher a process";
}

namespace {

// A window that never ends: its close box and Escape are refused.
class CRefusingDialog : public QDialog {
public:
    int asked = 0;
    void reject() override { ++asked; }

protected:
    void closeEvent(QCloseEvent* event) override {
        ++asked;
        event->ignore();
    }
};

} // namespace

TEST(KVXEndSignals, ASecondSignalStoresAndEndsAProgramWhoseWindowRefusesItsClose) {
    // The child runs the test anew in a process of its own, with its own
    // application object.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(
            {
                CKVXEndSignals catcher;
                catcher.Install();
                catcher.SetForcedEndStore([] { std::fprintf(stderr, "the settings were stored\n"); });
                CRefusingDialog window;
                QTimer::singleShot(0, &window, [number] { raise(number); });
                // The second signal comes once the rounds have asked the
                // window in vain.
                QTimer second;
                QObject::connect(&second, &QTimer::timeout, &window, [&] {
                    if (window.asked < 2) return;
                    second.stop();
                    raise(number);
                });
                second.start(10);
                // A program that lives on exits in a way the test refuses.
                QTimer::singleShot(60000, [] { std::exit(0); });
                window.exec();
                std::exit(0);
            },
            ::testing::KilledBySignal(number), "the settings were stored");
    }
}

TEST(KVXEndSignals, SignalsBeforeTheFirstIsTakenUpCountAsOneAndTheSecondBringsBackTheDefault) {
    CKVXEndSignals catcher;
    ASSERT_TRUE(catcher.Install());
    bool stored = false;
    catcher.SetForcedEndStore([&] { stored = true; });
    QDialog window;
    // A log-out may send two signals at once: the program ends as at one.
    QTimer::singleShot(0, &window, [] {
        raise(SIGHUP);
        raise(SIGTERM);
    });
    EXPECT_EQ(window.exec(), QDialog::Rejected);
    EXPECT_FALSE(stored);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL) << "a later signal is still the program's";

    // A second signal while the user-interface thread does not come back
    // to its loop: the signals' default is back before anything is read,
    // so a third one ends the process.
    raise(SIGINT);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << number;
    }
    EXPECT_FALSE(stored);
    catcher.Uninstall();
}

namespace {

constexpr UINT kMainTemplate = 9621;
constexpr UINT kChildTemplate = 9622;
const KVXDialogControl kCloseButton[] = {{IDCANCEL, WC_BUTTON, L"Close", 7, 7, 50, 14, WS_CHILD | WS_VISIBLE}};
const KVXDialogTemplate kMainDialog = {kMainTemplate, L"Main",      WS_POPUP | WS_CAPTION,  200, 100, 8,
                                       nullptr,       kCloseButton, std::size(kCloseButton)};
const KVXDialogTemplate kChildDialog = {kChildTemplate, L"Child",     WS_POPUP | WS_CAPTION,  150, 80, 8,
                                        nullptr,        kCloseButton, std::size(kCloseButton)};
const CKVXDialogTemplateRegistration kMainRegistration(kMainDialog);
const CKVXDialogTemplateRegistration kChildRegistration(kChildDialog);

// A window that records its end in the order of the windows.
class CEndingDialog : public CKVXDialog {
public:
    CEndingDialog(UINT id, std::vector<std::string>& order, const char* name)
        : CKVXDialog(id), m_order(order), m_name(name) {}
    // Calls of OnProgramEnd before the window goes (a job that ends first).
    int endsBeforeGoing = 1;
    int ends = 0;
    // What a question asked while ending was answered.
    int answer = 0;

    void OnProgramEnd() override {
        if (++ends == 1) answer = KVXMessageBox(this, L"Save first?", nullptr, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (ends < endsBeforeGoing || !IsCreated()) return;
        if (m_order.empty() || m_order.back() != m_name) m_order.push_back(m_name);
        CKVXDialog::OnProgramEnd();
    }

protected:
    void OnCancel() override {
        // A window of its own goes and gives the main window back, as the
        // tutor's windows do.
        if (m_owner) m_owner->show();
        if (m_owner) DestroyWindow();
        else CKVXDialog::OnCancel();
    }

public:
    QWidget* m_owner = nullptr;

private:
    std::vector<std::string>& m_order;
    std::string m_name;
};

struct KVXEndOfProgram : ::testing::Test {
    void SetUp() override {
        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString&, const CBasicString&, UINT) {
            ++asked;
            return IDYES;
        });
        ASSERT_TRUE(catcher.Install());
    }
    void TearDown() override {
        catcher.Uninstall();
        EXPECT_FALSE(KVXIsProgramEnding());
        KVXSetMainWnd(nullptr);
        KVXSetMessageBoxHandler(nullptr);
    }
    CKVXEndSignals catcher;
    int asked = 0;
};

} // namespace

TEST_F(KVXEndOfProgram, TheWindowsOfTheProgramEndWithoutAskingAndTheHiddenMainWindowEndsLast) {
    std::vector<std::string> order;
    CEndingDialog main(kMainTemplate, order, "main");
    CEndingDialog child(kChildTemplate, order, "child");
    child.m_owner = &main;
    child.endsBeforeGoing = 3; // its job ends in a later round
    KVXSetMainWnd(&main);
    // The signal comes while a window of the program works and the main
    // window is hidden.
    QTimer::singleShot(0, &main, [&] {
        ASSERT_TRUE(child.Create());
        main.hide();
        raise(SIGTERM);
    });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    EXPECT_EQ(order, (std::vector<std::string>{"child", "main"}));
    EXPECT_FALSE(child.IsCreated());
    EXPECT_EQ(child.ends, 3);
    EXPECT_EQ(child.answer, IDCANCEL) << "a question while ending is answered by its Escape button";
    EXPECT_EQ(asked, 0) << "no message box was shown";
    EXPECT_TRUE(KVXIsProgramEnding());
}

TEST_F(KVXEndOfProgram, AProgressDialogHoldsTheMainWindowOnlyOverAWindowOfItsOwn) {
    std::vector<std::string> order;
    CEndingDialog main(kMainTemplate, order, "main");
    CEndingDialog child(kChildTemplate, order, "child");
    child.m_owner = &main;
    CProgressDlg pageJob;
    CProgressDlg childJob;
    KVXSetMainWnd(&main);
    QTimer::singleShot(0, &main, [&] {
        // a page's job over the main window, and a job of the other window
        KVXShowJobProgress(&pageJob, &main);
        ASSERT_TRUE(child.Create());
        KVXShowJobProgress(&childJob, &child);
        child.endsBeforeGoing = 1000; // while its job runs
        raise(SIGINT);
        QTimer::singleShot(500, &main, [&] {
            EXPECT_TRUE(order.empty()) << "the main window waited for the other window";
            EXPECT_TRUE(childJob.IsRunning()) << "the job's window decides whether its job stops";
            KVXEndJobProgress(&childJob, nullptr, nullptr);
            child.endsBeforeGoing = 0;
        });
    });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    EXPECT_EQ(order, (std::vector<std::string>{"child", "main"}));
    EXPECT_TRUE(pageJob.IsCreated()) << "the page's progress goes with the page's job";
    KVXEndJobProgress(&pageJob, nullptr, nullptr);
}
