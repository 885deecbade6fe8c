/*
 * Tests CRegistryHive, which keeps a registry root in a text file beside a lock file. Read hands a
 * const top key to a callback; Modify lets a callback change the top key and writes the hive out
 * as a private file that replaces the old one. The helpers store "Count" as a four-byte REG_DWORD,
 * low byte first, and read it back with 0xFFFFFFFF for absent or malformed data. The tests cover
 * file and folder modes, changes made by other instances and processes, the 64 MiB limit, removal
 * of copies left by killed writers, reporting of damaged files, and how the hive folder is found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ReportCapture.h"
#include "testing/TempFolder.h"
#include "utility/Posix/RegistryHive.h"
#include "utility/Posix/SystemError.h"
#include "utility/RegistryKey.h"

namespace {

using kvxtest::TempFolder;

std::vector<BYTE> Dword(DWORD v) { return {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)}; }

DWORD DwordOf(const CRegistryValue* v) {
    // 0xFFFFFFFF means no value, or data that is not exactly four bytes long.
    if (!v || v->data.size() != 4) return 0xFFFFFFFF;
    return (DWORD)v->data[0] | (DWORD)v->data[1] << 8 | (DWORD)v->data[2] << 16 | (DWORD)v->data[3] << 24;
}

// The number value "Count" of the top key, read from a hive.
DWORD ReadCount(CRegistryHive& hive) {
    DWORD count = 0xFFFFFFFF;
    // If the callback never runs, or the top key has no Count, the result stays 0xFFFFFFFF.
    hive.Read([&](const CRegistryKey& top) { count = DwordOf(top.FindValue(L"Count")); });
    return count;
}

bool SetCount(CRegistryHive& hive, DWORD count) {
    // The callback hands SetValue's result to Modify, and SetCount returns what Modify returns.
    return hive.Modify([&](CRegistryKey& top) { return top.SetValue(L"Count", REG_DWORD, Dword(count)); });
}

// Runs body in count child processes at once; true when each exited with 0.
template <class Body>
bool RunInChildren(int count, Body body) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        // The child leaves through _exit with 0 or 1 and never comes back into the test.
        if (pid == 0) _exit(body(i) ? 0 : 1);
        children.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        // ok comes last in the chain so that every child is waited for, even after one has failed.
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

class RegistryHiveTest : public ReportCapture {
protected:
    std::string HivePath() const { return m_folder.Sub("settings/HKCU.reg"); }
    // Whether a copy of a damaged hive was kept beside it.
    bool HasDamagedCopy() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Sub("settings")))
            if (entry.path().filename().string().rfind("HKCU.reg.damaged", 0) == 0) return true;
        return false;
    }

    TempFolder m_folder;
};

TEST_F(RegistryHiveTest, WritesThroughARenamedPrivateFile) {
    CRegistryHive hive(HivePath());
    DWORD missing = 1;
    // Reading a hive that does not exist yet succeeds and shows an empty top key.
    ASSERT_TRUE(hive.Read([&](const CRegistryKey& top) { missing = top.GetValueCount(); }));
    EXPECT_EQ(missing, 0u);
    ASSERT_TRUE(SetCount(hive, 7));

    struct stat st;
    ASSERT_EQ(stat(HivePath().c_str(), &st), 0);
    // The hive file is made 0600 and its folder 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(m_folder.Sub("settings").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ino_t first = st.st_ino;

    ASSERT_TRUE(SetCount(hive, 8));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Sub("settings")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // After a second write only the hive and its lock remain: no temporary file is left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"HKCU.reg", "HKCU.reg.lock"}));  // no temporary file left
    ASSERT_EQ(stat(HivePath().c_str(), &st), 0);
    EXPECT_NE(st.st_ino, first);
    // A DWORD is written as dword: followed by eight hex digits, here 00000008.
    EXPECT_NE(TempFolder::ReadFile(HivePath()).find("\"Count\"=dword:00000008"), std::string::npos);
}

TEST_F(RegistryHiveTest, SeesWhatOthersWrote) {
    CRegistryHive mine(HivePath());
    CRegistryHive theirs(HivePath());
    ASSERT_TRUE(SetCount(mine, 1));
    EXPECT_EQ(ReadCount(theirs), 1u);
    // Many writes of files of one size, quickly after each other.
    for (DWORD i = 2; i < 50; ++i) {
        // Every write gives a file of the same size, so the reader has to notice each change
        // without relying on the size.
        ASSERT_TRUE(SetCount(i % 2 ? mine : theirs, i));
        ASSERT_EQ(ReadCount(i % 2 ? theirs : mine), i);
    }
    // A file changed in place by hand.
    std::string text = TempFolder::ReadFile(HivePath());
    size_t at = text.find("dword:");
    // The 14 replaced characters are "dword:" and the eight digits of Count. Count becomes 0xABCD
    // and a value "More" is added.
    text.replace(at, 14, "dword:0000abcd\n\"More\"=dword:00000001");
    m_folder.WriteFile("settings/HKCU.reg", text);
    EXPECT_EQ(ReadCount(mine), 0xABCDu);
    // And a file that went away.
    std::filesystem::remove(HivePath());
    // A hive file that is gone reads as having no Count, rather than keeping the last value seen.
    EXPECT_EQ(ReadCount(theirs), 0xFFFFFFFFu);
}

TEST_F(RegistryHiveTest, TwoProcessesCountingLoseNoStep) {
    constexpr int kSteps = 1000;
    {
        CRegistryHive hive(HivePath());
        // The block ends this instance before the fork, so each child opens the hive with its own
        // instance.
        ASSERT_TRUE(SetCount(hive, 0));
    }
    bool ok = RunInChildren(2, [&](int) {
        CRegistryHive hive(HivePath());
        for (int i = 0; i < kSteps; ++i) {
            // Each step reads Count and writes Count + 1 inside one Modify. A total of 2 * 1000
            // means no step read a value that was already stale.
            bool stepped = hive.Modify([](CRegistryKey& top) {
                return top.SetValue(L"Count", REG_DWORD, Dword(DwordOf(top.FindValue(L"Count")) + 1));
            });
            if (!stepped) return false;
        }
        return true;
    });
    EXPECT_TRUE(ok);
    CRegistryHive hive(HivePath());
    EXPECT_EQ(ReadCount(hive), 2u * kSteps);
}

// Reading and writing agree on the size limit: a write past it fails and
// leaves the hive as it was, and everything written before it reads back.
TEST_F(RegistryHiveTest, AWritePastTheSizeLimitFailsAndLosesNothing) {
    CRegistryHive hive(HivePath());
    ASSERT_TRUE(SetCount(hive, 5));
    // Binary data takes three characters a byte in the file: over 64 MiB.
    std::vector<BYTE> big((size_t)22 << 20, 0xAB);
    // The last error is cleared, so ERROR_FILE_TOO_LARGE must come from this Modify.
    SetLastError(0);
    EXPECT_FALSE(hive.Modify([&](CRegistryKey& top) { return top.SetValue(L"Big", REG_BINARY, big); }));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_TOO_LARGE);

    // A fresh instance reads the file itself: Count is still 5 and Big is absent.
    CRegistryHive other(HivePath());
    EXPECT_EQ(ReadCount(other), 5u);
    bool hasBig = true;
    ASSERT_TRUE(other.Read([&](const CRegistryKey& top) { hasBig = top.FindValue(L"Big") != nullptr; }));
    EXPECT_FALSE(hasBig);
    // The writer forgot its refused change too, and goes on writing.
    EXPECT_EQ(ReadCount(hive), 5u);
    EXPECT_TRUE(SetCount(hive, 6));
    EXPECT_EQ(ReadCount(other), 6u);
    EXPECT_FALSE(HasDamagedCopy());
}

TEST_F(RegistryHiveTest, AFileLargerThanTheLimitIsNeitherReadInPartNorOverwritten) {
    {
        CRegistryHive writer(HivePath());
        ASSERT_TRUE(SetCount(writer, 1));
    }
    std::string text = TempFolder::ReadFile(HivePath());
    // Newlines pad the file to 10 bytes past 64 MiB.
    text.resize(((size_t)64 << 20) + 10, '\n');
    m_folder.WriteFile("settings/HKCU.reg", text);
    CRegistryHive hive(HivePath());
    // The oversized file is not read in part, so Count is missing rather than 1.
    EXPECT_EQ(ReadCount(hive), 0xFFFFFFFFu);
    EXPECT_FALSE(SetCount(hive, 2));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_TOO_LARGE);
    // The refused write leaves the file at the padded size, not overwritten.
    EXPECT_EQ(std::filesystem::file_size(HivePath()), text.size());
}

// A write goes through a hidden temporary file that a killed writer may
// leave: such copies hold the settings, password blobs included, and are
// removed at the next use. The user's own files beside the hive, whatever
// their names, are never touched.
TEST_F(RegistryHiveTest, OnlyCopiesLeftByKilledWritersAreRemoved) {
    {
        CRegistryHive writer(HivePath());
        ASSERT_TRUE(SetCount(writer, 3));
    }
    // A stale copy is named "." + hive name + ".writing-" + six characters. Each kept name differs
    // in the hive name, the leading dot, the suffix or its length ("toolong" has seven
    // characters).
    const char* stale[] = {".HKCU.reg.writing-Ab12Cd", ".HKCU.reg.writing-x9Y8z7"};
    const char* kept[] = {"HKCU.reg.backup",          "HKCU.reg.2024ok",          "HKCU.reg.damaged.mycopy",
                          "HKCU.reg.damaged",         "HKCU.reg.notours",         "HKLM.reg.Ab12Cd",
                          ".HKLM.reg.writing-Ab12Cd", ".HKCU.reg.writing-toolong"};
    for (const char* name : stale) m_folder.WriteFile(std::string("settings/") + name, "a whole copy, blobs included");
    for (const char* name : kept) m_folder.WriteFile(std::string("settings/") + name, "the user's own");
    // Something else that only looks like a copy: a link to a file of the
    // user's, and a folder.
    m_folder.WriteFile("mine.reg", "the user's own");
    ASSERT_EQ(symlink(m_folder.Sub("mine.reg").c_str(), m_folder.Sub("settings/.HKCU.reg.writing-L1nk00").c_str()), 0);
    // A link and a folder with matching names must survive, as the checks below show.
    ASSERT_EQ(mkdir(m_folder.Sub("settings/.HKCU.reg.writing-F0lder").c_str(), 0700), 0);
    CRegistryHive hive(HivePath());
    // The stale copies are gone after this first Read on a new instance.
    EXPECT_EQ(ReadCount(hive), 3u);
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(m_folder.Sub(std::string("settings/") + name))) << name;
    for (const char* name : kept)
        EXPECT_EQ(TempFolder::ReadFile(m_folder.Sub(std::string("settings/") + name)), "the user's own") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder.Sub("settings/.HKCU.reg.writing-L1nk00")));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Sub("settings/.HKCU.reg.writing-F0lder")));
    EXPECT_EQ(TempFolder::ReadFile(m_folder.Sub("mine.reg")), "the user's own");
}

TEST_F(RegistryHiveTest, AUtf8ByteOrderMarkIsNoDamage) {
    {
        CRegistryHive writer(HivePath());
        ASSERT_TRUE(SetCount(writer, 9));
    }
    // Three bytes are put in front of the hive's text; the file must still read Count 9 and keep
    // no damaged copy.
    m_folder.WriteFile("settings/HKCU.reg", "\xEF\xBB\xBF" + TempFolder::ReadFile(HivePath()));
    CRegistryHive hive(HivePath());
    EXPECT_EQ(ReadCount(hive), 9u);
    EXPECT_FALSE(HasDamagedCopy());
}

TEST_F(RegistryHiveTest, DamagedFileIsReportedKeptAndReadAsFarAsSound) {
    struct Case {
        const char* what;
        std::string text;
        int firstBadLine;
        std::vector<std::wstring> readable;
    };
    const std::string sound = "; Morvane settings hive\n\n[K]\n\"Count\"=dword:00000005\n\"Name\"=\"abc\"\n";
    const std::vector<Case> cases = {
        {"truncated", sound + "\"Late\"=\"half a te", 6, {L"Count", L"Name"}},
        {"garbled", sound + "\x93\xFF\x01\x02garbage\n[K]\n\"Later\"=dword:00000009\n", 6,
         {L"Count", L"Name", L"Later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.Clear();
        m_folder.WriteFile("settings/HKCU.reg", c.text);
        // A file of the user's under the name of an earlier kept copy.
        m_folder.WriteFile("settings/HKCU.reg.damaged", "the user's own");
        CRegistryHive hive(HivePath());
        std::vector<std::wstring> names;
        ASSERT_TRUE(hive.Read([&](const CRegistryKey& top) {
            const CRegistryKey* key = top.FindSubKey(L"K");
            for (size_t i = 0; key && i < key->GetValueCount(); ++i) names.push_back(key->GetValue(i).name);
        }));
        EXPECT_EQ(names, c.readable);

        auto written = m_log.Written();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].call, kvxtest::LogCall::LogFormat);
        EXPECT_EQ(written[0].level, 1);
        std::wstring path = kvxtest::Widen(HivePath());
        const std::wstring start =
            L"The settings file " + path + L" is damaged: 1 lines could not be read, the first is line " +
            std::to_wstring(c.firstBadLine) + L". The readable settings are used; the file is kept as ";
        ASSERT_EQ(written[0].text.rfind(start, 0), 0u) << kvxtest::Narrow(written[0].text);
        ASSERT_EQ(written[0].text.back(), L'.');
        // Kept under a name of its own: "<hive>.damaged-<date>-<time>".
        const std::string kept =
            kvxtest::Narrow(written[0].text.substr(start.size(), written[0].text.size() - start.size() - 1));
        EXPECT_EQ(kept.rfind(HivePath() + ".damaged-", 0), 0u) << kept;
        // The stamp has the same length as the one in the example name, so only the name's shape
        // is checked.
        EXPECT_EQ(kept.size(), HivePath().size() + std::string(".damaged-20240131-142502").size()) << kept;
        EXPECT_EQ(TempFolder::ReadFile(kept), c.text);
        EXPECT_EQ(TempFolder::ReadFile(HivePath() + ".damaged"), "the user's own");
        std::filesystem::remove(kept);

        // Reading again does not report again; writing keeps the sound part.
        ASSERT_TRUE(hive.Modify([](CRegistryKey& top) { return top.SetValue(L"New", REG_DWORD, Dword(1)); }));
        CRegistryHive other(HivePath());
        DWORD count = 0;
        other.Read([&](const CRegistryKey& top) { count = DwordOf(top.FindPath({L"K"})->FindValue(L"Count")); });
        EXPECT_EQ(count, 5u);
        EXPECT_EQ(m_log.Written().size(), 1u);
    }
}

TEST_F(RegistryHiveTest, FolderFollowsTheEnvironment) {
    m_folder.RedirectHome();
    // KVX_REGISTRY_DIR is used first. Without it the folder is XDG_CONFIG_HOME's subpath, and
    // without that it is under HOME's .config.
    EXPECT_EQ(CRegistryHive::GetRegistryFolder(), m_folder.Sub("registry"));
    unsetenv("KVX_REGISTRY_DIR");
    EXPECT_EQ(CRegistryHive::GetRegistryFolder(), m_folder.Sub("config") + "/Morvane/registry");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CRegistryHive::GetRegistryFolder(), m_folder.Sub("home") + "/.config/Morvane/registry");

    CRegistryHive* user = CRegistryHive::ForRoot(HKEY_CURRENT_USER);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetPath(), m_folder.Sub("home") + "/.config/Morvane/registry/HKCU.reg");
    // ForRoot returns the same instance each time for a root and a different one for HKLM; an
    // unknown root gives null.
    EXPECT_EQ(CRegistryHive::ForRoot(HKEY_CURRENT_USER), user);
    ASSERT_NE(CRegistryHive::ForRoot(HKEY_LOCAL_MACHINE), nullptr);
    EXPECT_NE(CRegistryHive::ForRoot(HKEY_LOCAL_MACHINE), user);
    EXPECT_EQ(CRegistryHive::ForRoot((HKEY)(uintptr_t)0x1234), nullptr);
}

} // namespace
