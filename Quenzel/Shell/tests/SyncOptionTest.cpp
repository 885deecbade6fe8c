/*
 * Tests the sync-account dialog CSyncOption against a COptions holding an old e-mail and password
 * with remembering on, and tests the CPictureCtrl image loader. The dialog tests run it modally
 * and drive its controls from work queued onto its event loop. They then check the return code,
 * the chosen direction and what was stored in the options; a cancelled run must leave the options
 * as they were. One test creates the dialog without running it, to check its button images.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "Pendrel/Controls/WinButton.h"
#include "Quenzel/App/Options.h"
#include "Quenzel/Shell/PictureCtrl.h"
#include "Quenzel/Tutor/SyncOption.h"
#include "testing/TempFolder.h"
#include "utility/Posix/SystemError.h"

namespace {

class SyncOptionTest : public ::testing::Test {
protected:
    // Every test starts from this stored account, so a run that stores nothing can be told apart
    // from one that stores.
    void SetUp() override {
        m_home.RedirectHome();
        m_options = std::make_unique<COptions>();
        m_options->SetSyncEMail(L"old@example.org");
        m_options->SetSyncPassword(L"old");
        m_options->SetRememberSyncPassword(1);
    }

    // Runs the dialog modally; work runs inside its loop and ends it.
    INT_PTR Run(CSyncOption& dialog, const std::function<void()>& work) {
        // With a delay of 0, work runs once DoModal's event loop has started; passing dialog as
        // the context drops the call if the dialog is gone.
        QTimer::singleShot(0, &dialog, work);
        return dialog.DoModal();
    }

    kvxtest::TempFolder m_home;
    // The dialog reaches the options only through this services struct, in which only options is
    // set.
    QuenzelServices Services() const {
        QuenzelServices services;
        services.options = m_options.get();
        return services;
    }

    std::unique_ptr<COptions> m_options;
};

} // namespace

TEST_F(SyncOptionTest, OkStoresTheAccountAndTheDirection) {
    CSyncOption dialog(Services(), nullptr);
    const INT_PTR result = Run(dialog, [&] {
        // The fields start from the stored account, with the password hidden and the direction set
        // to local.
        EXPECT_EQ(dialog.GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL)->text(), QStringLiteral("old@example.org"));
        EXPECT_EQ(dialog.GetDlgItem<QLineEdit>(IDC_SYNC_PASSWORD)->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dialog.GetDlgItem<QCheckBox>(IDC_SYNC_REMEMBER)->isChecked());
        EXPECT_TRUE(dialog.GetDlgItem<QRadioButton>(IDC_SYNC_TO_LOCAL)->isChecked());
        dialog.GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL)->setText(QStringLiteral("new@example.org"));
        dialog.GetDlgItem<QLineEdit>(IDC_SYNC_PASSWORD)->setText(QStringLiteral("n\u00E9w"));
        dialog.GetDlgItem<QCheckBox>(IDC_SYNC_REMEMBER)->setChecked(false);
        dialog.GetDlgItem<QRadioButton>(IDC_SYNC_TO_ONLINE)->setChecked(true);
        dialog.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    // Choosing online gives direction 1; the new password is stored, and the unticked box stores
    // remembering as 0.
    EXPECT_EQ(dialog.m_direction, 1);
    EXPECT_STREQ(m_options->GetSyncEMail().GetString(), L"new@example.org");
    EXPECT_STREQ(m_options->GetSyncPassword().GetString(), L"n\u00E9w");
    EXPECT_EQ(m_options->GetRememberSyncPassword(), 0);

    // The direction starts at "To Local" every time.
    const INT_PTR again = Run(dialog, [&] {
        EXPECT_TRUE(dialog.GetDlgItem<QRadioButton>(IDC_SYNC_TO_LOCAL)->isChecked());
        dialog.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(again, IDOK);
    // Left at local, the direction is 0.
    EXPECT_EQ(dialog.m_direction, 0);
}

// Escape cancels and stores nothing; Enter in a field presses OK, the
// default button.
TEST_F(SyncOptionTest, EscapeCancelsAndEnterPressesOk) {
    CSyncOption dialog(Services(), nullptr);
    const INT_PTR cancelled = Run(dialog, [&] {
        auto* email = dialog.GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL);
        email->setFocus();
        email->setText(QStringLiteral("typed@example.org"));
        // Escape closes the dialog as cancelled, so the typed e-mail is not stored.
        QTest::keyClick(email, Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled, IDCANCEL);
    EXPECT_STREQ(m_options->GetSyncEMail().GetString(), L"old@example.org");

    const INT_PTR accepted = Run(dialog, [&] {
        auto* password = dialog.GetDlgItem<QLineEdit>(IDC_SYNC_PASSWORD);
        password->setFocus();
        password->setText(QStringLiteral("secret"));
        // Return in a field triggers OK, which stores the typed password.
        QTest::keyClick(password, Qt::Key_Return);
    });
    EXPECT_EQ(accepted, IDOK);
    EXPECT_STREQ(m_options->GetSyncPassword().GetString(), L"secret");
}

TEST_F(SyncOptionTest, OkAndCancelShowTheirIconsBesideTheirTexts) {
    CSyncOption dialog(Services(), nullptr);
    // Create builds the dialog without running it, so its buttons can be inspected; DestroyWindow
    // removes it afterwards.
    ASSERT_TRUE(dialog.Create());
    struct Expected {
        UINT id;
        const char* text;
        UINT icon;
    };
    // Each button has its text and an image id; the ids are compared as given.
    for (const Expected& expected : {Expected{IDOK, "OK", 319}, Expected{IDCANCEL, "Cancel", 320}}) {
        auto* button = dialog.GetDlgItem<CWinButton>(expected.id);
        ASSERT_NE(button, nullptr) << expected.text;
        EXPECT_EQ(button->text(), QString::fromLatin1(expected.text));
        int isPng = -1;
        // HasImage reports an image and sets its flag to 0.
        EXPECT_TRUE(button->HasImage(isPng)) << expected.text;
        EXPECT_EQ(isPng, 0);
        EXPECT_EQ(button->GetMaskedBitmap(), expected.icon);
    }
    dialog.DestroyWindow();
}

TEST_F(SyncOptionTest, CancelStoresNothing) {
    CSyncOption dialog(Services(), nullptr);
    const INT_PTR result = Run(dialog, [&] {
        dialog.GetDlgItem<QLineEdit>(IDC_SYNC_EMAIL)->setText(QStringLiteral("new@example.org"));
        dialog.GetDlgItem<QCheckBox>(IDC_SYNC_REMEMBER)->setChecked(false);
        dialog.GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    // Cancel leaves all three stored values as the fixture set them, though the e-mail and the box
    // were changed.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_STREQ(m_options->GetSyncEMail().GetString(), L"old@example.org");
    EXPECT_STREQ(m_options->GetSyncPassword().GetString(), L"old");
    EXPECT_EQ(m_options->GetRememberSyncPassword(), 1);
}

TEST(PictureCtrlTest, PicturesFromBytesAndBadBytes) {
    CPictureCtrl control;
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A valid 8 by 4 PNG loads and returns 1.
    ASSERT_EQ(control.LoadFromMemory(reinterpret_cast<const BYTE*>(png.constData()), png.size()), 1);
    EXPECT_TRUE(control.HasPicture());
    EXPECT_EQ(control.GetPicture().size(), QSize(8, 4));

    const BYTE junk[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // Bytes that are no image return 0 and set the last error to ERROR_INVALID_DATA, and the
    // picture loaded before is gone.
    EXPECT_EQ(control.LoadFromMemory(junk, sizeof junk), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_FALSE(control.HasPicture());
    // A null buffer of size 0 also fails with 0.
    EXPECT_EQ(control.LoadFromMemory(nullptr, 0), 0);
}
