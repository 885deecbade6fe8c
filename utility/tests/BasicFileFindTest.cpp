/*
 * Tests CBasicFileFind and the wildcard matcher it searches with, with each fixture test working
 * in a fresh temporary folder. SetUp records the working folder, and TearDown checks that the test
 * came back to it. FolderChange lets one test search with relative patterns and then returns to
 * the folder it left when it goes out of scope. Names runs the FindFirst/FindNext loop and
 * collects each GetFileName, so expected orders and match sets can be compared as vectors.
 * ReportCapture supplies AssertionLines and m_log, which the tests use to count the reports that
 * unusable calls make.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ReportCapture.h"
#include "testing/TempFolder.h"
#include "utility/Posix/BasicFileFind.h"
#include "utility/WildcardMatch.h"

namespace {

using kvxtest::TempFolder;
using kvxtest::Widen;

// Gives the empty string when getcwd fails, for example when the path does not fit the 4096-byte
// buffer.
std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// Goes into a folder and back to the one it left when it ends, so that no
// later test runs in a folder that is gone.
class FolderChange {
public:
    // m_previous is taken before chdir so the destructor knows where to return; a failed chdir
    // leaves m_changed false and the destructor then does nothing.
    explicit FolderChange(const std::string& folder) : m_previous(CurrentFolder()) {
        m_changed = chdir(folder.c_str()) == 0;
    }
    ~FolderChange() {
        // ADD_FAILURE records the failed return as a test failure without leaving the destructor
        // early.
        if (m_changed && chdir(m_previous.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << m_previous;
    }
    // Copying is deleted so that only one object ever returns to m_previous.
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;
    bool Changed() const { return m_changed; }

private:
    std::string m_previous;
    bool m_changed = false;
};

class BasicFileFindTest : public ReportCapture {
protected:
    void SetUp() override {
        ReportCapture::SetUp();
        m_startFolder = CurrentFolder();
    }
    void TearDown() override {
        // The temporary folder goes with the test: no test may leave the
        // process in it.
        EXPECT_EQ(CurrentFolder(), m_startFolder);
        ReportCapture::TearDown();
    }

    // The names a search for the pattern serves, in order.
    std::vector<std::wstring> Names(const std::wstring& pattern) {
        // FindFirst with flag 0 restarts m_find on each call; the loop ends at the first 0 from
        // FindNext, which leaves ERROR_NO_MORE_FILES in GetLastError.
        std::vector<std::wstring> names;
        for (int more = m_find.FindFirst(pattern.c_str(), 0); more; more = m_find.FindNext())
            names.push_back(m_find.GetFileName());
        return names;
    }

    std::string m_startFolder;
    TempFolder m_folder;
    // Declared after m_folder, so it is destroyed first, before the temporary folder goes.
    CBasicFileFind m_find;
};

// Traced through the cases: "*.*" matches "noext" and "x.*" matches "x", so a pattern dot may meet
// the end of a name; "list" matches "LIST" but "é*" does not match "Été", so case is ignored only
// for ASCII; "**a" behaves like "*a".
TEST(WildcardMatch, WindowsStyleMatching) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    };
    const Case cases[] = {
        {L"*", L"anything.txt", true},   {L"*.*", L"noext", true},      {L"*.*", L"a.b.c", true},
        {L"*.txt", L"LIST.TXT", true},   {L"*.txt", L"list.txt.bak", false}, {L"x.*", L"x", true},
        {L"x.*", L"x.doc", true},        {L"x.*", L"xy", false},        {L"?.c", L"a.c", true},
        {L"?.c", L"ab.c", false},        {L"a*b*c", L"aXXbYYc", true},  {L"a*b*c", L"aXXbYY", false},
        {L"\u00e9*", L"\u00c9t\u00e9", false}, {L"list", L"LIST", true}, {L"", L"", true},
        {L"**a", L"bbba", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.pattern, (int)wcslen(c.pattern), c.name, (int)wcslen(c.name)), c.matches)
            << c.pattern << " " << c.name;
    // Only "?" or "*" count as wildcards, and a null pointer answers false.
    EXPECT_TRUE(HasWildcard(L"a?"));
    EXPECT_FALSE(HasWildcard(L"/tmp/list.txt"));
    EXPECT_FALSE(HasWildcard(nullptr));
}

TEST_F(BasicFileFindTest, DotEntriesFirstThenByUpperCasedName) {
    m_folder.WriteFile("b.txt", "bb");
    m_folder.WriteFile("A.txt", "a");
    m_folder.WriteFile("c", "");
    m_folder.WriteFile("a.doc", "");
    mkdir(m_folder.Sub("Sub").c_str(), 0755);

    std::wstring pattern = m_folder.WPath() + L"/*.*";
    // FindFirst already stands on the first entry, so GetFileName works before any FindNext; "."
    // counts as both a dot entry and a directory.
    ASSERT_EQ(m_find.FindFirst(pattern.c_str(), 0), 1);
    EXPECT_STREQ(m_find.GetFileName(), L".");
    EXPECT_EQ(m_find.IsDots(), 1);
    EXPECT_EQ(m_find.IsDirectory(), 1);
    // GetRoot is the pattern's folder part, without the slash and the mask.
    EXPECT_STREQ(m_find.GetRoot(), m_folder.WPath().c_str());

    // Dot entries come first, then names compared upper-cased: "a.doc" (A.DOC) sorts before
    // "A.txt" (A.TXT), and the folder "Sub" sorts among the files after "c".
    EXPECT_EQ(Names(pattern), (std::vector<std::wstring>{L".", L"..", L"a.doc", L"A.txt", L"b.txt", L"c", L"Sub"}));
    // The mask ignores case, so "*.TXT" finds both .txt files.
    EXPECT_EQ(Names(m_folder.WPath() + L"/*.TXT"), (std::vector<std::wstring>{L"A.txt", L"b.txt"}));
    EXPECT_EQ(Names(m_folder.WPath() + L"/c.*"), (std::vector<std::wstring>{L"c"}));
    // This is the code left by the end of the last Names loop.
    EXPECT_EQ(m_find.GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(BasicFileFindTest, EntryTextsAndFields) {
    m_folder.WriteFile("list.old.csv", std::string(321, 'x'));
    std::wstring path = m_folder.WPath() + L"/list.old.csv";
    ASSERT_EQ(m_find.FindFirst((m_folder.WPath() + L"/l*").c_str(), 0), 1);
    EXPECT_STREQ(m_find.GetFileName(), L"list.old.csv");
    EXPECT_STREQ(m_find.GetFilePath(), path.c_str());
    // Title and extension split at the last dot, giving "list.old" and "csv".
    EXPECT_STREQ(m_find.GetFileTitle(), L"list.old");
    EXPECT_STREQ(m_find.GetFileExtension(), L"csv");
    EXPECT_STREQ(m_find.GetFileURL(), (L"file://" + path).c_str());
    EXPECT_EQ(m_find.GetLength(), 321u);
    EXPECT_EQ(m_find.IsNormal(), 1);
    EXPECT_EQ(m_find.IsDots(), 0);
    EXPECT_EQ(m_find.IsReadOnly() | m_find.IsHidden() | m_find.IsSystem() | m_find.IsArchived() |
                  m_find.IsCompressed() | m_find.IsTemporary(),
              0);
    // MatchesMask gives back only the asked bits the entry has: the normal bit, not the directory
    // bit.
    EXPECT_EQ(m_find.MatchesMask(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY), FILE_ATTRIBUTE_NORMAL);
    CBasicFileFindInfo* info = m_find.GetFindInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetAlternateName(), L"");
    // For this file, fully written and not sparse, the compressed size equals the length of 321;
    // the sparse test below shows the other case.
    EXPECT_EQ(info->GetCompressedSize(), 321u);
    struct stat st;
    stat(m_folder.Sub("list.old.csv").c_str(), &st);
    CBasicDateTime written;
    // The expected time is built from stat's modification time in whole seconds through
    // FromTime64.
    written.FromTime64(st.st_mtime);
    EXPECT_EQ(info->GetLastWriteTime(), written);
    CBasicFileFindInfo copy;
    // CopyFindInfo returns 1 and fills a separate object that is valid on its own.
    EXPECT_EQ(m_find.CopyFindInfo(&copy), 1);
    EXPECT_STREQ(copy.GetFileName(), L"list.old.csv");
    EXPECT_EQ(copy.IsValid(), 1);

    // A folder has no extension.
    mkdir(m_folder.Sub("dir.d").c_str(), 0755);
    // FindFile names one entry directly; the folder "dir.d" keeps its dot but reports no
    // extension, and its root is the parent folder.
    ASSERT_NE(m_find.FindFile(m_folder.WSub("dir.d").c_str()), nullptr);
    EXPECT_STREQ(m_find.GetFileExtension(), L"");
    EXPECT_STREQ(m_find.GetRoot(), m_folder.WPath().c_str());
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(BasicFileFindTest, SingleEntriesLinksAndRelativePatterns) {
    m_folder.WriteFile("target.txt", "12345");
    symlink(m_folder.Sub("target.txt").c_str(), m_folder.Sub("link").c_str());
    CBasicFileFindInfo* entry = m_find.FindFile(m_folder.WSub("link").c_str());
    ASSERT_NE(entry, nullptr);
    // A symbolic link reports only FILE_ATTRIBUTE_REPARSE_POINT, not the attributes of the file it
    // points to.
    EXPECT_EQ(entry->GetAttributes(), FILE_ATTRIBUTE_REPARSE_POINT);
    // FindFile yields a single entry, so the next FindNext ends the search.
    EXPECT_EQ(m_find.FindNext(), 0);
    EXPECT_EQ(m_find.GetLastError(), (DWORD)ERROR_NO_MORE_FILES);

    // Relative patterns now resolve against the temporary folder; the object returns to the start
    // folder at the end of this test body, before TearDown checks.
    FolderChange inside(m_folder.Path());
    ASSERT_TRUE(inside.Changed());
    mkdir("sub", 0755);
    // The ".." is resolved: the root becomes the absolute temporary folder rather than "sub/..",
    // and the entry is the 5-byte target.
    EXPECT_EQ(m_find.FindFirst(L"sub/../target.txt", 0), 1);
    EXPECT_STREQ(m_find.GetRoot(), m_folder.WPath().c_str());
    EXPECT_EQ(m_find.GetLength(), 5u);
    // Only target.txt matches, since neither "link" nor "sub" ends in .txt.
    EXPECT_EQ(Names(L"*.txt"), std::vector<std::wstring>{L"target.txt"});
    // A bare relative name still yields an absolute file path.
    EXPECT_STREQ(m_find.FindFile(L"target.txt") ? m_find.GetFilePath() : L"",
                 (m_folder.WPath() + L"/target.txt").c_str());
}

TEST_F(BasicFileFindTest, NoMatchGivesTheSystemCode) {
    m_folder.WriteFile("a.txt", "");
    struct Case {
        std::wstring pattern;
        DWORD code;
    };
    // A missing name, or a mask that matches nothing, gives ERROR_FILE_NOT_FOUND; a missing
    // folder, or a file used as a folder, gives ERROR_PATH_NOT_FOUND; a trailing slash leaves an
    // empty mask and counts as no file found.
    const Case cases[] = {
        {m_folder.WPath() + L"/*.xyz", ERROR_FILE_NOT_FOUND},
        {m_folder.WPath() + L"/b.txt", ERROR_FILE_NOT_FOUND},
        {m_folder.WPath() + L"/missing/*", ERROR_PATH_NOT_FOUND},
        {m_folder.WPath() + L"/missing/a.txt", ERROR_PATH_NOT_FOUND},
        {m_folder.WPath() + L"/a.txt/*", ERROR_PATH_NOT_FOUND},
        {m_folder.WPath() + L"/", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_find.FindFirst(c.pattern.c_str(), 0), 0) << c.pattern;
        EXPECT_EQ(m_find.GetLastError(), c.code) << c.pattern;
        // A failed search leaves no entry behind.
        EXPECT_EQ(m_find.GetFindInfo(), nullptr);
    }
    // An empty name yields no entry, and FindNext after a failure stays at 0.
    EXPECT_EQ(m_find.FindFile(L""), nullptr);
    EXPECT_EQ(m_find.FindNext(), 0);
}

TEST_F(BasicFileFindTest, PatternsOf780CharactersFailWithCode3) {
    m_folder.WriteFile("a.txt", "");
    std::wstring base = m_folder.WPath() + L"/";
    // 779 characters in all: for a 20-character base, 759 stars fill the rest, and since stars
    // match everything FindFirst succeeds without any report.
    std::wstring longest = base + std::wstring(779 - base.size(), L'*');
    EXPECT_EQ(m_find.FindFirst(longest.c_str(), 0), 1);
    EXPECT_TRUE(AssertionLines().empty());

    // At 780 characters the pattern is one over the limit: it is refused with ERROR_PATH_NOT_FOUND
    // and exactly one assertion report.
    std::wstring tooLong = longest + L"*";
    EXPECT_EQ(m_find.FindFirst(tooLong.c_str(), 0), 0);
    EXPECT_EQ(m_find.GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(AssertionLines().size(), 1u);
}

TEST_F(BasicFileFindTest, AccessorsAfterTheEndGiveEmptyValues) {
    m_folder.WriteFile("only", "");
    ASSERT_EQ(m_find.FindFirst(m_folder.WSub("only").c_str(), 0), 1);
    EXPECT_EQ(m_find.FindNext(), 0);
    EXPECT_EQ(m_find.GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    // Cleared so that only the reports from the eight accessor calls below are counted.
    m_log.Clear();

    EXPECT_STREQ(m_find.GetFileName(), L"");
    EXPECT_STREQ(m_find.GetFilePath(), L"");
    EXPECT_STREQ(m_find.GetFileURL(), L"");
    EXPECT_STREQ(m_find.GetRoot(), L"");
    EXPECT_EQ(m_find.GetLength(), 0u);
    EXPECT_EQ(m_find.IsDirectory(), 0);
    EXPECT_EQ(m_find.GetFindInfo(), nullptr);
    CBasicFileFindInfo copy;
    EXPECT_EQ(m_find.CopyFindInfo(&copy), 0);
    // Each of the eight accessor calls after the end adds one assertion line.
    EXPECT_EQ(AssertionLines().size(), 8u);

    // Close resets the last error to 0, and FindNext on a closed finder gives 0.
    m_find.Close();
    EXPECT_EQ(m_find.GetLastError(), 0u);
    EXPECT_EQ(m_find.FindNext(), 0);
}

TEST_F(BasicFileFindTest, SparseFilesReportTheirSizeOnDisk) {
    std::string path = m_folder.Sub("sparse.bin");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // A 64 MiB length with only the first byte written leaves a hole wherever the file system
    // supports one.
    ASSERT_EQ(ftruncate(fd, 64 * 1024 * 1024), 0);
    ASSERT_EQ(pwrite(fd, "x", 1, 0), 1);
    close(fd);
    struct stat st;
    stat(path.c_str(), &st);
    // If the blocks in use cover the whole length there is no hole, and the sparse attribute
    // cannot be checked.
    if ((uint64_t)st.st_blocks * 512 >= (uint64_t)st.st_size) GTEST_SKIP() << "the file system keeps no holes";

    CBasicFileFindInfo* entry = m_find.FindFile(Widen(path).c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAttributes(), FILE_ATTRIBUTE_SPARSE_FILE);
    EXPECT_EQ(entry->GetFileSize(), 64u * 1024 * 1024);
    // The size on disk is st_blocks in 512-byte units, far below the 67108864-byte length.
    EXPECT_EQ(entry->GetCompressedSize(), (uint64_t)st.st_blocks * 512);
}

TEST_F(BasicFileFindTest, FactoryAndFinderWithoutState) {
    // The factory returns the abstract interface; DeleteBasicFileFind frees it, and the test also
    // passes it nullptr.
    CAbstractFileFind* find = CreateBasicFileFind(nullptr);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->FindFirst((m_folder.WPath() + L"/*").c_str(), 0), 1);
    DeleteBasicFileFind(find);
    DeleteBasicFileFind(nullptr);

    // The test expects three assertion lines in all from the calls on the finder built with 0 and
    // from the construction with 1.
    CBasicFileFind bare(0);
    EXPECT_EQ(bare.FindFirst(L"*", 0), 0);
    EXPECT_EQ(bare.GetFindInfo(), nullptr);
    CBasicFileFind wrongFlag(1);
    EXPECT_EQ(AssertionLines().size(), 3u);
}

} // namespace
