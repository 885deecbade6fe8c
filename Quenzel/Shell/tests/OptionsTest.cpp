/*
 * Tests COptions, which keeps the program's settings in a per-user registry under a temporary home
 * folder. Each test changes values with setters and calls Save, then checks what a new instance
 * reads back with Load, or what CBasicRegistry finds stored directly. The tests cover defaults on
 * an empty store, a round trip of every field, file permissions, and dropping a password that is
 * no longer remembered. They also cover merging the saves of two instances, refusing placement
 * kinds outside the range, and an instance built without a store.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Quenzel/App/Options.h"
#include "testing/TempFolder.h"
#include "utility/Posix/BasicRegistry.h"
#include "utility/Posix/RegistryHive.h"

namespace {

class OptionsTest : public ::testing::Test {
protected:
    // Runs before every test, so each one starts with an empty registry of its own in a fresh
    // temporary home.
    void SetUp() override { m_folder.RedirectHome(); }
    kvxtest::TempFolder m_folder;
};

// Every field besides the height and face gets a distinct non-zero value, so a field that Save or
// Load drops shows up as a mismatch in SameFont.
LOGFONTW Font(LONG height, const wchar_t* face) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = 3;
    font.lfEscapement = 4;
    font.lfOrientation = 5;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    font.lfStrikeOut = 1;
    font.lfCharSet = 2;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 4;
    font.lfQuality = 5;
    font.lfPitchAndFamily = 6;
    // LF_FACESIZE - 1 leaves room for the terminator, and font was zero-filled, so a longer face
    // such as the 45-character one below ends after 31 characters.
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// Compares field by field, and compares the face only up to its terminator, so bytes after the
// name play no part.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           wcscmp(a.lfFaceName, b.lfFaceName) == 0;
}

} // namespace

TEST_F(OptionsTest, AFreshKeyGivesTheDefaults) {
    COptions options;
    // Load returns 1 even when nothing has been stored yet; the getters then give the defaults
    // checked below.
    ASSERT_EQ(options.Load(), 1);
    EXPECT_EQ(options.GetNormalColor(), 0u);
    EXPECT_EQ(options.GetKnownColor(), 0x8000u);
    EXPECT_EQ(options.GetUnknownColor(), 0xFFu);
    EXPECT_EQ(options.GetAdvertisement(), 1);
    EXPECT_EQ(options.GetRememberSyncPassword(), 0);
    EXPECT_TRUE(options.GetSyncPassword().IsEmpty());
    CBasicString from, to;
    options.GetLanguageNames(&from, &to);
    EXPECT_STREQ(from.GetString(), L"English");
    EXPECT_STREQ(to.GetString(), L"English");
    LOGFONTW font{};
    options.GetNormalFont(font);
    // With no stored font, the face name stays empty.
    EXPECT_EQ(font.lfFaceName[0], L'\0');
}

TEST_F(OptionsTest, EveryFieldSurvivesASaveAndALoad) {
    {
        COptions options;
        options.SetNormalFont(Font(-13, L"DejaVu Sans"));
        options.SetLeftFont(Font(-20, L"Left Face"));
        options.SetRightFont(Font(12, L"A face name longer than thirty-one characters"));
        options.SetNormalColor(0x112233);
        options.SetKnownColor(0x445566);
        options.SetUnknownColor(0x778899);
        options.SetAdvertisement(0);
        options.SetSyncEMail(L"user@example.org");
        options.SetSyncPassword(L"s\u00E9cret");
        options.SetRememberSyncPassword(1);
        options.SetLanguageNames(L"Deutsch", L"\u65E5\u672C\u8A9E");
        // Each placement kind gets values that differ by kind, so a placement stored under the
        // wrong kind fails the checks after the reload.
        for (int kind = 0; kind < PLACEMENT_COUNT; ++kind) {
            WINDOWPLACEMENT p;
            p.flags = kind + 1;
            p.showCmd = kind + 2;
            p.ptMinPosition = {-1 - kind, -2};
            p.ptMaxPosition = {3, 4 + kind};
            p.rcNormalPosition = {10 * kind, 20, 300, 400 + kind};
            EXPECT_EQ(options.SetPlacement(kind, p), 1);
        }
        ASSERT_EQ(options.Save(), 1);
    }
    // A new instance, so only what Save wrote and Load read back can satisfy the checks.
    COptions options;
    ASSERT_EQ(options.Load(), 1);
    LOGFONTW font{};
    options.GetNormalFont(font);
    EXPECT_TRUE(SameFont(font, Font(-13, L"DejaVu Sans")));
    options.GetLeftFont(font);
    EXPECT_TRUE(SameFont(font, Font(-20, L"Left Face")));
    options.GetRightFont(font);
    EXPECT_TRUE(SameFont(font, Font(12, L"A face name longer than thirty-one characters")));
    // Font cut the long face to 31 characters, and that length survives the round trip.
    EXPECT_EQ(wcslen(font.lfFaceName), 31u);
    EXPECT_EQ(options.GetNormalColor(), 0x112233u);
    EXPECT_EQ(options.GetKnownColor(), 0x445566u);
    EXPECT_EQ(options.GetUnknownColor(), 0x778899u);
    EXPECT_EQ(options.GetAdvertisement(), 0);
    EXPECT_STREQ(options.GetSyncEMail().GetString(), L"user@example.org");
    EXPECT_STREQ(options.GetSyncPassword().GetString(), L"s\u00E9cret");
    EXPECT_EQ(options.GetRememberSyncPassword(), 1);
    CBasicString from, to;
    options.GetLanguageNames(&from, &to);
    EXPECT_STREQ(from.GetString(), L"Deutsch");
    EXPECT_STREQ(to.GetString(), L"\u65E5\u672C\u8A9E");
    for (int kind = 0; kind < PLACEMENT_COUNT; ++kind) {
        WINDOWPLACEMENT p;
        ASSERT_EQ(options.GetPlacement(kind, p), 1);
        EXPECT_EQ(p.flags, UINT(kind + 1));
        EXPECT_EQ(p.showCmd, UINT(kind + 2));
        EXPECT_EQ(p.ptMinPosition.x, -1 - kind);
        EXPECT_EQ(p.ptMinPosition.y, -2);
        EXPECT_EQ(p.ptMaxPosition.y, 4 + kind);
        EXPECT_EQ(p.rcNormalPosition.left, 10 * kind);
        EXPECT_EQ(p.rcNormalPosition.bottom, 400 + kind);
    }
}

TEST_F(OptionsTest, APasswordNotRememberedIsNeitherReadNorKept) {
    // Its settings file, left readable by everyone by someone else, is
    // only its owner's once it holds the password.
    const std::string hive = CRegistryHive::GetRegistryFolder() + "/HKCU.reg";
    // The hive file is made beforehand with mode 0644, so the later mode check proves Save
    // narrowed an existing file's permissions rather than creating it that way.
    std::filesystem::create_directories(CRegistryHive::GetRegistryFolder());
    std::ofstream(hive).close();
    ASSERT_EQ(chmod(hive.c_str(), 0644), 0);
    {
        COptions options;
        options.SetSyncEMail(L"user@example.org");
        options.SetSyncPassword(L"secret");
        options.SetRememberSyncPassword(1);
        options.Save();
    }
    struct stat st;
    ASSERT_EQ(stat(hive.c_str(), &st), 0);
    // Only the owner's read and write bits remain after a save that stored the password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Opens the same store directly, so the stored password value can be checked without going
    // through COptions.
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    BYTE* data = nullptr;
    int size = 0;
    // GetBinary returns 1 when the value exists and hands back a buffer that the caller frees with
    // delete[].
    ASSERT_EQ(registry.GetBinary(L"Settings", L"UserSyncPassword", &data, &size), 1);
    delete[] data;
    // The user unticks "Remember password".
    registry.SetDWORD(L"Settings", L"RememberSyncPassword", 0);
    {
        COptions options;
        options.Load();
        // With remembering off, Load leaves the password empty but still reads the e-mail.
        EXPECT_TRUE(options.GetSyncPassword().IsEmpty());
        EXPECT_STREQ(options.GetSyncEMail().GetString(), L"user@example.org");
        options.Save();
    }
    data = nullptr;
    // The Save after that Load removed the stored password, so GetBinary now returns 0.
    EXPECT_EQ(registry.GetBinary(L"Settings", L"UserSyncPassword", &data, &size), 0);
    delete[] data;
}

TEST_F(OptionsTest, TwoInstancesKeepEachOthersChanges) {
    // The key as an earlier run left it.
    COptions().Save();
    COptions first, second;
    first.Load();
    second.Load();
    // The second saves its options while the first still runs; each then
    // changes something else and ends.
    second.SetKnownColor(0x123456);
    second.SetLanguageNames(L"German", L"French");
    second.Save();
    first.SetAdvertisement(0);
    WINDOWPLACEMENT quiz;
    quiz.rcNormalPosition.right = 640;
    first.SetPlacement(PLACEMENT_QUIZ, quiz);
    // second saves last, yet the checks below expect first's advertisement and placement. They
    // hold only if a Save keeps values that another instance stored after this one loaded.
    first.Save();
    second.Save();

    COptions after;
    after.Load();
    EXPECT_EQ(after.GetKnownColor(), 0x123456u);
    CBasicString from, to;
    after.GetLanguageNames(&from, &to);
    EXPECT_STREQ(from.GetString(), L"German");
    EXPECT_STREQ(to.GetString(), L"French");
    EXPECT_EQ(after.GetAdvertisement(), 0);
    WINDOWPLACEMENT stored;
    ASSERT_EQ(after.GetPlacement(PLACEMENT_QUIZ, stored), 1);
    EXPECT_EQ(stored.rcNormalPosition.right, 640);
}

TEST_F(OptionsTest, PlacementKindsOutsideTheFiveAreRefused) {
    COptions options;
    WINDOWPLACEMENT p;
    p.flags = 7;
    // Kinds 5 and -1 are refused with 0. GetPlacement for kind 5 also returns 0 and leaves p as it
    // was, so flags is still 7.
    EXPECT_EQ(options.SetPlacement(5, p), 0);
    EXPECT_EQ(options.SetPlacement(-1, p), 0);
    EXPECT_EQ(options.GetPlacement(5, p), 0);
    EXPECT_EQ(p.flags, 7u);
}

TEST_F(OptionsTest, WithoutAStoreNothingLoadsOrSaves) {
    // Built with a null store, both Load and Save fail with 0.
    COptions options(nullptr);
    EXPECT_EQ(options.Load(), 0);
    EXPECT_EQ(options.Save(), 0);
}
