/*
 * Checks the POSIX folder helpers: reserved temporary file names, the temporary folder from
 * TMPDIR, path existence, short paths, special folders mapped onto XDG locations, the per-user
 * data folder, and writability checks. Most tests call RedirectHome on their temporary folder
 * first; the expectations show that HOME then lies under "home" and the XDG data, cache and config
 * folders under "data", "cache" and "config" of that folder. Tests that change environment
 * variables unset them or put back the saved value before they end. Null or empty input is
 * expected to add assertion lines collected by ReportCapture, and missing paths mostly fail
 * without one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <optional>
#include <set>
#include <string>

#include "ReportCapture.h"
#include "TextPattern.h"
#include "testing/TempFolder.h"
#include "utility/Posix/Folders.h"
#include "utility/Posix/Modules.h"

namespace {

namespace fs = std::filesystem;
using kvxtest::Narrow;
using kvxtest::TempFolder;
using kvxtest::Widen;

// Lists the names directly inside a folder, used to prove that nothing other than the expected
// files is left behind.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The running program's file name without its extension; it names the program's own folder in the
// per-user data path.
std::string ProgramTitle() { return fs::path(Narrow(GetModulePath(nullptr).GetString())).stem().string(); }

class FoldersTest : public ReportCapture {
protected:
    TempFolder m_folder;
};

TEST_F(FoldersTest, TempNamesAreReservedAndUnique) {
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        // Odd rounds pass the folder with a trailing slash and even rounds without, so both forms
        // must give a name directly inside it.
        std::string name = Narrow(MakeTempFileName((m_folder.WPath() + (i % 2 ? L"/" : L"")).c_str(), L"txt").GetString());
        // The name is a fixed prefix, four hex digits and the given extension.
        ASSERT_TRUE(MatchesHexPattern(name, m_folder.Path() + "/KVX####.txt")) << name;
        names.insert(fs::path(name).filename().string());
        // The name is taken: an empty file, the only thing left behind.
        EXPECT_EQ(fs::file_size(name), 0u);
    }
    // Fifty distinct names, and the folder holds exactly those files.
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(Entries(m_folder.Path()), names);

    // A missing folder, a path that is a file, and an empty path all give an empty name without
    // raising an assertion.
    EXPECT_TRUE(MakeTempFileName(m_folder.WSub("missing").c_str(), L"txt").IsEmpty());
    EXPECT_TRUE(MakeTempFileName(Widen(m_folder.WriteFile("file", "")).c_str(), L"txt").IsEmpty());
    EXPECT_TRUE(MakeTempFileName(L"", L"txt").IsEmpty());
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(FoldersTest, TempFolderFromTheEnvironment) {
    setenv("TMPDIR", (m_folder.Path() + "//").c_str(), 1);
    // The doubled trailing slash in TMPDIR is reduced to one.
    EXPECT_EQ(Narrow(GetTempFolder().GetString()), m_folder.Path() + "/");
    unsetenv("TMPDIR");
    // Without TMPDIR the fallback is "/tmp/" with its trailing slash.
    EXPECT_STREQ(GetTempFolder().GetString(), L"/tmp/");
}

TEST_F(FoldersTest, PathExistence) {
    std::string file = m_folder.WriteFile("dir/file.txt", "x");
    // The link points at a path that does not exist; the table still expects it to count as
    // existing.
    ASSERT_EQ(symlink(m_folder.Sub("nowhere").c_str(), m_folder.Sub("dangling").c_str()), 0);
    const struct {
        std::wstring path;
        int exists;
    } cases[] = {
        {Widen(file), 1},          {m_folder.WSub("dir"), 1},     {m_folder.WSub("dir/"), 1},
        {m_folder.WSub("dangling"), 1}, {m_folder.WSub("missing"), 0}, {L"/", 1},
        {L"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PathExists(c.path.c_str()), c.exists) << Narrow(c.path);
    EXPECT_EQ(PathExists(nullptr), 0);

    CBasicString shortPath;
    // The short path of a file here is the same path unchanged.
    EXPECT_EQ(GetShortPath(Widen(file).c_str(), shortPath), 1);
    EXPECT_EQ(Narrow(shortPath.GetString()), file);
    EXPECT_EQ(GetShortPath(m_folder.WSub("missing").c_str(), shortPath), 0);
    EXPECT_EQ(GetShortPath(L"", shortPath), 0);
    // By this point two assertion lines have been raised among the null, missing and empty calls
    // above.
    EXPECT_EQ(AssertionLines().size(), 2u);

    // The child test program is built beside this one, so it is found there.
    EXPECT_EQ(ExistsBesideProgram(L"kvx_test_child"), 1);
    EXPECT_EQ(ExistsBesideProgram(L"no-such-file"), 0);
    EXPECT_EQ(ExistsBesideProgram(L""), 0);
    EXPECT_EQ(AssertionLines().size(), 3u);
}

TEST_F(FoldersTest, SpecialFoldersOnXdgLocations) {
    m_folder.RedirectHome();
    // The expected path shows the redirected XDG_DATA_HOME.
    EXPECT_EQ(Narrow(GetSpecialFolderPath(CSIDL_APPDATA).GetString()), m_folder.Sub("data"));
    setenv("XDG_DATA_HOME", "relative/data", 1);
    // A relative XDG_DATA_HOME is ignored, and the folder falls back to ".local/share" under HOME.
    EXPECT_EQ(Narrow(GetSpecialFolderPath(CSIDL_APPDATA).GetString()), m_folder.Sub("home/.local/share"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Narrow(GetSpecialFolderPath(CSIDL_APPDATA).GetString()), m_folder.Sub("home/.local/share"));
    EXPECT_STREQ(GetWindowsFolder().GetString(), L"/usr");
    EXPECT_STREQ(GetSpecialFolderPath(CSIDL_SYSTEM).GetString(), L"/usr/lib");
    CBasicString programFiles = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    // Only checks that the program files path is absolute, since its value is not fixed here.
    EXPECT_EQ(programFiles.GetAt(0), L'/');
}

TEST_F(FoldersTest, SpecialFoldersOfTheUserAreTheXdgUserDirectories) {
    m_folder.RedirectHome();
    const std::string home = m_folder.Sub("home");
    const char* dataDirs = getenv("XDG_DATA_DIRS");
    // The caller's XDG_DATA_DIRS is saved so it can be put back at the end.
    const std::optional<std::string> savedDataDirs = dataDirs ? std::optional<std::string>(dataDirs) : std::nullopt;
    // Only the first entry of XDG_DATA_DIRS, with its trailing slash dropped, serves as the common
    // application data folder below.
    setenv("XDG_DATA_DIRS", "/opt/share/:/usr/share", 1);
    struct Case {
        int csidl;
        std::string folder;
    };
    // Without user-dirs.dirs: the XDG defaults.
    const Case defaults[] = {
        {CSIDL_DESKTOP, home + "/Desktop"},
        {CSIDL_DESKTOPDIRECTORY, home + "/Desktop"},
        {CSIDL_PERSONAL, home + "/Documents"},
        {0x000C, home + "/Documents"},
        {CSIDL_MYMUSIC, home + "/Music"},
        {CSIDL_MYVIDEO, home + "/Videos"},
        {CSIDL_MYPICTURES, home + "/Pictures"},
        {CSIDL_TEMPLATES, home + "/Templates"},
        {CSIDL_COMMON_DOCUMENTS, home + "/Public"},
        {CSIDL_PROFILE, home},
        {CSIDL_LOCAL_APPDATA, m_folder.Sub("data")},
        {CSIDL_INTERNET_CACHE, m_folder.Sub("cache")},
        {CSIDL_PROGRAMS, m_folder.Sub("data/applications")},
        {CSIDL_STARTMENU, m_folder.Sub("data/applications")},
        {CSIDL_STARTUP, m_folder.Sub("config/autostart")},
        {CSIDL_COMMON_PROGRAMS, "/usr/share/applications"},
        {CSIDL_COMMON_STARTMENU, "/usr/share/applications"},
        {CSIDL_COMMON_STARTUP, "/etc/xdg/autostart"},
        {CSIDL_COMMON_APPDATA, "/opt/share"},
        {CSIDL_FONTS, "/usr/share/fonts"},
        // No equivalent here.
        {CSIDL_FAVORITES, ""},
        {CSIDL_RECENT, ""},
        {CSIDL_COOKIES, ""},
        {CSIDL_HISTORY, ""},
        {0x0001, ""},
        {0x00FF, ""},
        {-1, ""},
    };
    // Unknown and negative ids give an empty path rather than failing.
    for (const Case& c : defaults)
        EXPECT_EQ(Narrow(GetSpecialFolderPath(c.csidl).GetString()), c.folder) << std::hex << c.csidl;

    // The user's own places: "$HOME/..." or absolute, in shell quoting; the
    // last line of a key decides; a relative value is no value.
    m_folder.WriteFile("config/user-dirs.dirs",
                       "# written by xdg-user-dirs-update\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n"
                       "XDG_MUSIC_DIR=\"/srv/music/\"\n"
                       "XDG_PICTURES_DIR=\"relative\"\n"
                       "  XDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n"
                       "XDG_VIDEOS_DIR=\"$HOME/a\\\"b\"\n"
                       "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                       "#XDG_PUBLICSHARE_DIR=\"/srv/public\"\n");
    // Music loses its trailing slash, the relative pictures value falls back to the default, the
    // escaped quote is unescaped, and "$HOME/" gives home with no trailing slash.
    const Case own[] = {
        {CSIDL_PERSONAL, home + "/Dokumente"},
        {CSIDL_MYMUSIC, "/srv/music"},
        {CSIDL_MYPICTURES, home + "/Pictures"},
        {CSIDL_DESKTOP, home + "/Schreib tisch"},
        {CSIDL_MYVIDEO, home + "/a\"b"},
        {CSIDL_TEMPLATES, home},
        {CSIDL_COMMON_DOCUMENTS, home + "/Public"},
    };
    for (const Case& c : own)
        EXPECT_EQ(Narrow(GetSpecialFolderPath(c.csidl).GetString()), c.folder) << std::hex << c.csidl;
    // A key missing from the file gets its default under home; an unknown key gives an empty
    // string.
    EXPECT_EQ(GetXdgUserFolder("DOWNLOAD"), home + "/Downloads");
    EXPECT_EQ(GetXdgUserFolder("OTHER"), "");
    unsetenv("XDG_DATA_DIRS");
    // With XDG_DATA_DIRS unset, the common application data folder is "/usr/local/share".
    EXPECT_EQ(Narrow(GetSpecialFolderPath(CSIDL_COMMON_APPDATA).GetString()), "/usr/local/share");
    if (savedDataDirs) setenv("XDG_DATA_DIRS", savedDataDirs->c_str(), 1);
}

TEST_F(FoldersTest, PerUserDataFolder) {
    m_folder.RedirectHome();
    // A fixed folder name, then the program title, under the redirected data folder, with a
    // trailing slash.
    std::string expected = m_folder.Sub("data/Morvane/" + ProgramTitle()) + "/";
    EXPECT_EQ(Narrow(GetPerUserDataFolder(L"", L"").GetString()), expected);
    // The folder is created, not merely named.
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(Narrow(GetUserDataFolder(L"", L"Logs").GetString()), expected + "Logs/");
    EXPECT_TRUE(fs::is_directory(expected + "Logs"));

    // A given folder is used when it is an absolute path that exists.
    fs::create_directories(m_folder.Sub("own"));
    // The given folder keeps one trailing slash, and the second argument is not appended to it.
    EXPECT_EQ(Narrow(GetPerUserDataFolder(m_folder.WSub("own//").c_str(), L"x").GetString()), m_folder.Sub("own/"));
    for (const wchar_t* other : {L"relative/folder", L"C:\\Data\\Quenzel"})
        EXPECT_EQ(Narrow(GetPerUserDataFolder(other, L"").GetString()), expected);
    // A missing absolute folder also falls back to the default, and none of these fallbacks raises
    // an assertion.
    EXPECT_EQ(Narrow(GetPerUserDataFolder(m_folder.WSub("missing").c_str(), L"").GetString()), expected);
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(FoldersTest, FolderWritability) {
    EXPECT_EQ(IsFolderReadOnly(m_folder.WPath().c_str()), 0);
    // Probing the folder leaves no file behind in it.
    EXPECT_TRUE(Entries(m_folder.Path()).empty());
    EXPECT_EQ(IsFolderNotWritable(L"/proc"), 1);
    // A missing folder reports read-only without an assertion; only the empty path below raises
    // one.
    EXPECT_EQ(IsFolderReadOnly(m_folder.WSub("missing").c_str()), 1);
    EXPECT_TRUE(AssertionLines().empty());
    EXPECT_EQ(IsFolderReadOnly(L""), 0);
    EXPECT_EQ(AssertionLines().size(), 1u);
}

TEST_F(FoldersTest, CheckPathsWritable) {
    // Paths under the program files folder are expected to be refused with -2.
    std::string programFiles = Narrow(GetSpecialFolderPath(CSIDL_PROGRAM_FILES).GetString());
    const struct {
        std::list<std::wstring> paths;
        int result;
        std::wstring message;
    } cases[] = {
        {{m_folder.WPath(), m_folder.WPath() + L"/"}, 0, L""},
        {{m_folder.WSub("new/sub/list.csv")}, 0, L""},
        {{m_folder.WSub("made/folder")}, 0, L""},
        {{L"\\\\server\\share\\data"}, 0, L""},
        {{m_folder.WPath(), Widen(programFiles) + L"//"}, -2,
         L"Unable to create on Program files path(" + Widen(programFiles) + L"/)."},
        {{L"relative/data"}, -2, L"Path (relative/) doesn't exist !!!"},
        {{L"data"}, -2, L"Path () doesn't exist !!!"},
        {{L"/proc/kvx/list.csv", m_folder.WPath()}, -1, L"Unable to create directory on path (/proc/kvx)."},
        {{L"/proc/"}, -1, L"Unable to create temporary file on path (/proc/"},
    };
    for (const auto& c : cases) {
        m_log.Clear();
        EXPECT_EQ(CheckPathsWritable(c.paths), c.result) << Narrow(c.paths.front());
        auto entries = m_log.Entries();
        if (c.message.empty()) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, 1);
        // Only the start of the text is compared, since the last message is cut short in the
        // table.
        EXPECT_EQ(entries[0].text.compare(0, c.message.size(), c.message), 0) << Narrow(entries[0].text);
    }
    // Created folders and test files are gone again.
    EXPECT_TRUE(Entries(m_folder.Path()).empty());

    m_log.Clear();
    // An empty list returns 0 but raises an assertion.
    EXPECT_EQ(CheckPathsWritable({}), 0);
    EXPECT_EQ(AssertionLines().size(), 1u);
}

// GetXdgFolder takes an absolute value from the variable, with trailing slashes removed, and
// otherwise HOME joined with the default part.
TEST_F(FoldersTest, XdgFoldersFromTheEnvironmentOrHome) {
    m_folder.RedirectHome();
    const struct {
        const char* value;  // null: unset
        const char* home;
        std::string folder;
    } cases[] = {
        {"/xdg/data//", "/home/anna", "/xdg/data"},
        {"relative/data", "/home/anna/", "/home/anna/.local/share"},
        {nullptr, "/", "/.local/share"},
    };
    for (const auto& c : cases) {
        if (c.value) setenv("XDG_DATA_HOME", c.value, 1);
        else unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(GetXdgFolder("XDG_DATA_HOME", ".local/share"), c.folder) << (c.value ? c.value : "(unset)");
    }
}

} // namespace
