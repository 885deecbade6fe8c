/*
 * Exercises the POSIX folder search helpers against a small tree that SetUp builds in a fresh
 * temporary folder for each test. The helpers cover dropping paths nested in others, counting
 * folder contents, finding a folder or files by name, listing one folder, and expanding
 * special-folder entries and saved searches. RecordingObserver collects every path a walk reports
 * and can clear the caller's run flag at a chosen visit, so tests can check both the progress
 * reports and an early stop. Each null or invalid input is expected to add assertion lines to
 * those ReportCapture collects; a plainly missing path adds none.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReportCapture.h"
#include "testing/TempFolder.h"
#include "utility/FileItemInfo.h"
#include "utility/PathVisitObserver.h"
#include "utility/Posix/FolderSearch.h"
#include "utility/Posix/Folders.h"

namespace {

namespace fs = std::filesystem;
using kvxtest::Narrow;
using kvxtest::Widen;

// Records the paths visited; can stop the walk by clearing a flag at a
// given visit.
class RecordingObserver : public PathVisitObserver {
public:
    // With no flag the observer only records; otherwise it clears the flag on visit number stopAt,
    // counted from one.
    explicit RecordingObserver(int* flag = nullptr, size_t stopAt = 0) : m_flag(flag), m_stopAt(stopAt) {}
    void VisitPath(const wchar_t* path) override {
        visited.push_back(path);
        // The size is taken after the push, so the first visit is 1 and a stopAt of 0 never clears
        // the flag.
        if (m_flag && visited.size() == m_stopAt) *m_flag = 0;
    }
    std::vector<std::wstring> visited;

private:
    // Not owned; it points at the same run flag the walk under test reads between entries.
    int* m_flag;
    size_t m_stopAt;
};

// Turns the helper's results into narrow strings so they compare directly with paths built from
// m_root.
std::vector<std::string> Narrowed(const std::vector<CBasicString>& paths) {
    std::vector<std::string> out;
    for (const CBasicString& path : paths) out.push_back(Narrow(path.GetString()));
    return out;
}

class FolderSearchTest : public ReportCapture {
protected:
    // root/
    //   target.txt      (file)
    //   a/ Target.TXT  b/ target.txt  b/c/ (empty)
    //   d/ target/ (folder)  x.bin
    //   link -> outside (a folder with target.txt, never walked)
    void SetUp() override {
        ReportCapture::SetUp();
        m_root = m_folder.Sub("root");
        // create_directories makes missing parents, so "b/c" also creates b and "d/target" also
        // creates d.
        for (const char* dir : {"a", "b/c", "d/target"}) fs::create_directories(m_root + "/" + dir);
        m_folder.WriteFile("root/target.txt", "12345");
        m_folder.WriteFile("root/a/Target.TXT", "abc");
        // This file is left empty, with zero bytes.
        m_folder.WriteFile("root/b/target.txt", "");
        m_folder.WriteFile("root/d/x.bin", "xy");
        fs::create_directories(m_folder.Sub("outside"));
        m_folder.WriteFile("outside/target.txt", "not here");
        // The link leads outside the tree, so outside/target.txt can only be reached through it;
        // tests expect walks not to follow it.
        fs::create_directory_symlink(m_folder.Sub("outside"), m_root + "/link");
    }

    kvxtest::TempFolder m_folder;
    std::string m_root;
};

// A path is dropped when it lies below a path taken before it in set order, compared without case;
// the third case keeps "/home/ab" because only a separator after "/home/a" makes a path nested.
TEST_F(FolderSearchTest, RemoveContainedPaths) {
    const struct {
        std::set<std::wstring> paths;
        std::set<std::wstring> kept;
    } cases[] = {
        {{L"D:\\a", L"D:\\a\\b", L"D:\\a\\X", L"D:\\b"}, {L"D:\\a", L"D:\\b"}},
        // "D:\A\c" sorts before "D:\a" and is taken first.
        {{L"D:\\A\\c", L"D:\\a"}, {L"D:\\A\\c", L"D:\\a"}},
        {{L"/home/a", L"/home/a/b/c", L"/home/ab", L"/home/A/x", L"/srv"},
         {L"/home/A/x", L"/home/a", L"/home/ab", L"/srv"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::set<std::wstring> paths = c.paths;
        RecordingObserver observer;
        // Even the empty set succeeds, and the observer sees every input path once, dropped ones
        // included.
        EXPECT_EQ(RemoveContainedPaths(paths, nullptr, &observer), 1);
        EXPECT_EQ(paths, c.kept);
        EXPECT_EQ(observer.visited.size(), c.paths.size());
    }

    // A stopped walk keeps what it took so far.
    int keepRunning = 1;
    // The flag is cleared at the second visit ("/a/b", which is dropped anyway), so "/c" and "/d"
    // are never taken and only "/a" remains.
    RecordingObserver stopper(&keepRunning, 2);
    std::set<std::wstring> paths = {L"/a", L"/a/b", L"/c", L"/d"};
    EXPECT_EQ(RemoveContainedPaths(paths, &keepRunning, &stopper), 1);
    EXPECT_EQ(paths, (std::set<std::wstring>{L"/a"}));
    keepRunning = 0;
    // With the flag already cleared nothing is taken, so the set ends empty, yet the call still
    // returns 1.
    EXPECT_EQ(RemoveContainedPaths(paths, &keepRunning, nullptr), 1);
    EXPECT_TRUE(paths.empty());
    // A path matches regardless of case, but "/a/" is not "/a": a trailing separator is not
    // trimmed before comparing.
    EXPECT_EQ(ContainsPathNoCase(L"/A", {L"/b", L"/a"}), 1);
    EXPECT_EQ(ContainsPathNoCase(L"/a/", {L"/a"}), 0);
}

TEST_F(FolderSearchTest, CountFolderContentsAddsToTheCounters) {
    std::string folder = m_folder.Sub("count");
    fs::create_directories(folder + "/empty");
    m_folder.WriteFile("count/one", "123");
    m_folder.WriteFile("count/two", "12345");
    LONGLONG entries = 10, folders = 1, bytes = 100;
    // The counters are added to, not reset: 10+3 entries (empty, one, two), 1+1 folders (empty)
    // and 100+3+5 bytes; the folder itself is not counted.
    EXPECT_EQ(CountFolderContents(Widen(folder).c_str(), entries, folders, bytes), 1);
    EXPECT_EQ(entries, 13);
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(bytes, 108);

    // The link counts as an entry of its own; what it points at is not counted.
    entries = folders = bytes = 0;
    EXPECT_EQ(CountFolderContents(Widen(m_root + "/").c_str(), entries, folders, bytes), 1);
    // Ten entries: target.txt, a, a/Target.TXT, b, b/target.txt, b/c, d, d/target, d/x.bin and
    // link.
    EXPECT_EQ(entries, 10);
    // Five folders: a, b, b/c, d and d/target; the link is not counted among them.
    EXPECT_EQ(folders, 5);

    // A missing folder fails quietly; only the null path below raises an assertion.
    EXPECT_EQ(CountFolderContents(m_folder.WSub("missing").c_str(), entries, folders, bytes), 0);
    EXPECT_TRUE(AssertionLines().empty());
    EXPECT_EQ(CountFolderContents(nullptr, entries, folders, bytes), 0);
    EXPECT_EQ(AssertionLines().size(), 1u);
}

TEST_F(FolderSearchTest, FindFolderByNameTakesTheDirectChildFirst) {
    std::wstring root = Widen(m_root);
    EXPECT_EQ(Narrow(FindFolderByName(root.c_str(), L"target.txt").GetString()), m_root + "/target.txt");
    EXPECT_EQ(Narrow(FindFolderByName(root.c_str(), L"target").GetString()), m_root + "/d/target");
    EXPECT_EQ(Narrow(FindFolderByName(root.c_str(), L"c").GetString()), m_root + "/b/c");
    // With no match the result is an empty string and no assertion is raised.
    EXPECT_STREQ(FindFolderByName((root + L"/a").c_str(), L"nothing").GetString(), L"");
    EXPECT_TRUE(AssertionLines().empty());
    EXPECT_STREQ(FindFolderByName(nullptr, L"x").GetString(), L"");
    EXPECT_EQ(AssertionLines().size(), 1u);
}

TEST_F(FolderSearchTest, FindFilesByNameWalksBelowTheFolderButNotIntoLinks) {
    std::vector<CBasicString> results;
    RecordingObserver observer;
    // The name matches regardless of case, and outside/target.txt is not found because the link is
    // not walked.
    EXPECT_EQ(FindFilesByName(Widen(m_root).c_str(), L"TARGET.txt", &results, nullptr, &observer), 1);
    EXPECT_EQ(Narrowed(results), (std::vector<std::string>{m_root + "/a/Target.TXT", m_root + "/b/target.txt",
                                                           m_root + "/target.txt"}));
    // Files only, the link among them.
    EXPECT_EQ(observer.visited.size(), 5u);

    // Clearing the flag ends the walk at the next entry with what was found.
    int keepRunning = 1;
    RecordingObserver stopper(&keepRunning, 1);
    results.clear();
    EXPECT_EQ(FindFilesByName(Widen(m_root).c_str(), L"target.txt", &results, &keepRunning, &stopper), 1);
    // The first file visited is a/Target.TXT; it is kept even though the flag is cleared on that
    // same visit.
    EXPECT_EQ(Narrowed(results), (std::vector<std::string>{m_root + "/a/Target.TXT"}));
    EXPECT_EQ(stopper.visited.size(), 1u);
    EXPECT_TRUE(AssertionLines().empty());

    EXPECT_EQ(FindFilesByName(nullptr, L"x", &results, nullptr, nullptr), 0);
    EXPECT_EQ(AssertionLines().size(), 1u);
}

TEST_F(FolderSearchTest, EnumerateFolderListsTheFolder) {
    m_folder.WriteFile("root/d/.hidden", "");
    // The starting content "old" must be gone afterwards: the set is cleared and refilled with
    // full paths.
    std::set<std::wstring> names = {L"old"};
    RecordingObserver observer;
    EXPECT_EQ(EnumerateFolderByShell(Widen(m_root + "/d").c_str(), names, nullptr, &observer), 1);
    // Hidden entries, folders and files are all listed, each as a full path.
    EXPECT_EQ(names, (std::set<std::wstring>{Widen(m_root + "/d/.hidden"), Widen(m_root + "/d/target"),
                                             Widen(m_root + "/d/x.bin")}));
    EXPECT_EQ(observer.visited.size(), 3u);

    int stopped = 0;
    // A run flag already cleared makes the call fail, but only after the set has been emptied.
    EXPECT_EQ(EnumerateFolderByShell(Widen(m_root + "/d").c_str(), names, &stopped, nullptr), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(AssertionLines().empty());

    names = {L"kept"};
    // A missing folder fails before the set is touched, so "kept" survives.
    EXPECT_EQ(EnumerateFolderByShell(m_folder.WSub("missing").c_str(), names, nullptr, nullptr), 0);
    EXPECT_EQ(names, (std::set<std::wstring>{L"kept"}));
    EXPECT_EQ(EnumerateFolderByShell(Widen(m_root + "/target.txt").c_str(), names, nullptr, nullptr), 0);
    // The missing folder and the plain file together add two assertion lines.
    EXPECT_EQ(AssertionLines().size(), 2u);
}

// An entry ending in a hex value in parentheses is replaced by that special folder's path; "plain"
// and "(0x" stay as they are, and "Broken (0xzz)" is dropped with one assertion.
TEST_F(FolderSearchTest, ExpandSpecialFolderEntries) {
    m_folder.RedirectHome();
    std::set<std::wstring> out;
    EXPECT_EQ(ExpandSpecialFolderEntries({L"Documents (0x5)", L"plain", L"Data (0x1a)", L"Broken (0xzz)", L"(0x"},
                                         out),
              1);
    EXPECT_EQ(out, (std::set<std::wstring>{L"plain", L"(0x", Widen(m_folder.Sub("home/Documents")),
                                           GetSpecialFolderPath(CSIDL_APPDATA).GetString()}));
    EXPECT_EQ(AssertionLines().size(), 1u);
    // An empty list is rejected with a further assertion.
    EXPECT_EQ(ExpandSpecialFolderEntries({}, out), 0);
    EXPECT_EQ(AssertionLines().size(), 2u);
}

TEST_F(FolderSearchTest, ExpandSearchFoldersTakesTheFoundPaths) {
    // Saved searches do not exist here; one that is a folder is listed.
    std::string saved = m_folder.Sub("Recent.search-ms");
    fs::create_directories(saved);
    m_folder.WriteFile("Recent.search-ms/one", "");
    std::set<std::wstring> paths = {Widen(m_root), Widen(saved)};
    // The items are allocated by the call, and the test takes ownership of them.
    std::vector<CFileItemInfo*> items;
    // Only the saved search that exists as a folder yields an item; m_root yields none.
    EXPECT_EQ(ExpandSearchFolders(paths, nullptr, &items, nullptr), 1);
    // The found path lies inside the saved search and is dropped again.
    EXPECT_EQ(paths, (std::set<std::wstring>{Widen(m_root), Widen(saved)}));
    ASSERT_EQ(items.size(), 1u);
    std::unique_ptr<CFileItemInfo> item(items[0]);
    EXPECT_STREQ(item->GetName(), L"Recent.search-ms");
    EXPECT_EQ(Narrow(item->GetPath()), saved);
    // The item's stream names hold the full paths of the files inside the saved search.
    EXPECT_EQ(item->GetStreamNames(), (std::set<std::wstring>{Widen(saved + "/one")}));
    EXPECT_TRUE(AssertionLines().empty());

    int stopped = 0;
    items.clear();
    // A cleared run flag still returns 1 but adds no items.
    EXPECT_EQ(ExpandSearchFolders(paths, &stopped, &items, nullptr), 1);
    EXPECT_TRUE(items.empty());
}

} // namespace
