/*
 * Tests the file dialog wrapper three ways: the conversion of pipe-separated filters into the
 * toolkit's name-filter form, a handler installed with KVXSetFileDialogHandler that answers
 * KVXGetFileName in place of any dialog, and the real QFileDialog. The real-dialog tests queue a
 * zero-delay timer before the modal call, so the timer fires inside the dialog's event loop and
 * finds the dialog as the active modal widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include "Pendrel/Platform/KVXFileDialog.h"
#include "Pendrel/Platform/KVXText.h"
#include "testing/TempFolder.h"

namespace {

// Each pair is a name, then patterns; ';' between patterns becomes a space, and pairs join with
// ';;'. A name that already ends in its patterns does not get them twice. A last pair without the
// closing '||' still counts, while a name with no pattern after it yields nothing.
TEST(FileDialog, FiltersInTheToolkitsForm) {
    struct Case {
        const wchar_t* filter;
        const char* expected;
    } cases[] = {
        {L"", ""},
        {L"Text|*.txt||", "Text (*.txt)"},
        {L"Lists|*.txt;*.csv|All files|*.*||", "Lists (*.txt *.csv);;All files (*.*)"},
        {L"Text files (*.txt)|*.txt|CSV (*.csv)|*.csv|", "Text files (*.txt);;CSV (*.csv)"},
        {L"Unclosed|*.png", "Unclosed (*.png)"},
        {L"Dangling name only", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVXFileDialogFilterToQt(CBasicString(c.filter)).toStdString(), c.expected) << KVXToQString(c.filter).toStdString();
}

TEST(FileDialog, HandlerAnswersInsteadOfTheDialog) {
    KVXFileDialogRequest seen;
    KVXSetFileDialogHandler([&](QWidget*, const KVXFileDialogRequest& request, KVXFileDialogAnswer& answer) {
        seen = request;
        answer.path = L"/tmp/list.csv";
        answer.filterIndex = 2;
        return true;
    });
    KVXFileDialogRequest request;
    request.save = true;
    request.filter = L"Text|*.txt|CSV|*.csv||";
    KVXFileDialogAnswer answer;
    EXPECT_TRUE(KVXGetFileName(nullptr, request, answer));
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(KVXToQString(answer.path), QStringLiteral("/tmp/list.csv"));
    EXPECT_EQ(answer.filterIndex, 2);

    // A handler returning false makes KVXGetFileName return false, and the answer keeps what it
    // held, here "kept".
    KVXSetFileDialogHandler([](QWidget*, const KVXFileDialogRequest&, KVXFileDialogAnswer&) { return false; });
    KVXFileDialogAnswer untouched;
    untouched.path = L"kept";
    EXPECT_FALSE(KVXGetFileName(nullptr, request, untouched));
    EXPECT_EQ(KVXToQString(untouched.path), QStringLiteral("kept"));
    // The empty function removes the handler, which would otherwise stay installed, so the
    // following tests reach the real dialog.
    KVXSetFileDialogHandler({});
}

TEST(FileDialog, RealDialogReturnsTheChosenFileAndFilter) {
    kvxtest::TempFolder folder;
    const QString dir = QString::fromStdString(folder.Path());
    // An ASSERT that fails inside this lambda returns only from the lambda, not from the test.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(QStringLiteral("CSV (*.csv)"));
        // The bare name "words", with the CSV filter chosen, comes back as words.csv.
        dialog->selectFile(QDir(dir).filePath(QStringLiteral("words")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    KVXFileDialogRequest request;
    request.save = true;
    request.filter = L"Text|*.txt|CSV|*.csv||";
    request.defaultExtension = L"csv";
    request.initialPath = KVXFromQString(dir);
    KVXFileDialogAnswer answer;
    ASSERT_TRUE(KVXGetFileName(nullptr, request, answer));
    EXPECT_EQ(KVXToQString(answer.path), QDir(dir).filePath(QStringLiteral("words.csv")));
    // The index counts filter pairs from 1: CSV is the second pair of "Text|*.txt|CSV|*.csv||", so
    // 2.
    EXPECT_EQ(answer.filterIndex, 2);
}

TEST(FileDialog, TheNameShownIsTheAnswerThoughAFileWasSelectedOnTheWay) {
    // Typing "food-export" passes "food", which with the default suffix
    // names an existing file; the dialog selects it, and keeps it selected
    // when the rest of the name comes while the name box lacks the focus
    // (a busy machine).
    kvxtest::TempFolder folder;
    folder.WriteFile("food.txt", "bread\tBrot\r\n");
    const QString dir = QString::fromStdString(folder.Path());
    QString asked;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(name && list);
        list->setFocus();
        name->setText(QDir(dir).filePath(QStringLiteral("food")));
        name->setText(QDir(dir).filePath(QStringLiteral("food-export.txt")));
        // A question of the dialog is answered No and the dialog cancelled.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->reject();
                QTimer::singleShot(0, dialog, &QFileDialog::reject);
            }
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
    KVXFileDialogRequest request;
    request.save = true;
    request.filter = L"Text|*.txt||";
    request.defaultExtension = L"txt";
    request.initialPath = KVXFromQString(dir);
    KVXFileDialogAnswer answer;
    // The whole typed name is expected back, with no question asked on the way.
    EXPECT_TRUE(KVXGetFileName(nullptr, request, answer)) << asked.toStdString();
    EXPECT_EQ(KVXToQString(answer.path).toStdString(),
              QDir(dir).filePath(QStringLiteral("food-export.txt")).toStdString());
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
}

} // namespace
