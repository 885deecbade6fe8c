/*
 * Holds the path helpers of the remote clients and a bounded removal of a folder tree. The bounds
 * on removals and listed names, and the clock, sit in atomics shared by every removal; the test
 * hooks can change them. RemoveFolderTree builds one RemoveWalk and hands it to RemoveLevel, which
 * works depth first: it lists a folder, descends into its first folder still pending, then lists
 * the folder again. Once any check sets a limit, each level returns 0 at once, and nothing more is
 * removed.
 */
#include "OnlineServices/Sendrix/FtpPath.h"

#include <atomic>
#include <chrono>

namespace {

// These are read at every check, so a value stored by a test hook applies to the next step of any
// removal.
std::atomic<int> g_removeEntries{kMaxRemoveEntries};
std::atomic<long long> g_removeListedNames{kMaxRemoveListedNames};

long long SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A function pointer held in an atomic, so the clock can be swapped without touching the walks.
std::atomic<RemoveClock> g_removeClock{SteadyMilliseconds};

// The state of one removal: what it counted and where it ended.
struct RemoveWalk {
    const RemoveFolderSteps& steps;
    RemoveLimit limit = RemoveLimit::kNone;
    int removals = 0;
    long long listed = 0;
    // The start is read once, when RemoveFolderTree builds the walk, so the time bound covers the
    // whole tree.
    long long started = g_removeClock.load()();

    bool Stopped() const { return limit != RemoveLimit::kNone; }
    // Before each step: false, with the removal ended, once its time is up.
    bool InTime() {
        // For example, with a start at 5000 ms, a check at 104999 ms goes on, while one at 105000
        // ms ends the removal as too slow.
        if (g_removeClock.load()() - started < kMaxRemoveSeconds * 1000LL) return true;
        limit = RemoveLimit::kTooSlow;
        return false;
    }
    // Counts one removal more: false, with the removal ended, past the bound
    // or the time.
    bool Count() {
        if (!InTime()) return false;
        // The bound is checked before the increment, so with a bound of 10000, the 10001st removal
        // is refused.
        if (removals >= g_removeEntries.load()) {
            limit = RemoveLimit::kTooMany;
            return false;
        }
        ++removals;
        return true;
    }
};

CBasicString JoinPath(const CBasicString& folder, const wchar_t* name) {
    const int length = folder.GetLength();
    // For example, "/a/" and "b" give "/a/b", "/a" and "b" give "/a/b", and an empty folder gives
    // "/b".
    return length > 0 && folder.GetAt(length - 1) == L'/' ? folder + name : folder + L"/" + name;
}

int RemoveLevel(const CBasicString& folder, int depth, RemoveWalk& walk) {
    // Depth 0 is the folder given to RemoveFolderTree, so a folder 129 levels below it ends the
    // whole removal.
    if (depth > kMaxRemoveDepth || folder.GetLength() > kMaxRemotePathLength) {
        walk.limit = RemoveLimit::kTooDeep;
        return 0;
    }
    // A folder holding nothing keeps the result 1.
    int result = 1;
    // The folders of this one that could not be removed: they stay, and
    // lead its next listing.
    size_t failedFolders = 0;
    for (;;) {
        CBasicString next;
        {
            CFtpListing entries;
            if (!walk.InTime()) return 0;
            const ListingOutcome listed = walk.steps.list(folder, entries);
            if (listed != ListingOutcome::kListed) {
                walk.limit =
                    listed == ListingOutcome::kTooLong ? RemoveLimit::kListingTooLong : RemoveLimit::kListingFailed;
                return 0;
            }
            // Every listing counts, relistings of the same folder included.
            walk.listed += (long long)entries.Size();
            if (walk.listed > g_removeListedNames.load()) {
                walk.limit = RemoveLimit::kTooMany;
                return 0;
            }
            size_t folders = 0;
            while (folders < entries.Size() && entries.IsFolder(folders)) ++folders;
            // Folders that failed to be removed stay at the front of each new listing, so when the
            // leading folders are no more than those, none is left to try; for example, one failed
            // folder and one listed folder leaves only the files.
            if (folders <= failedFolders) {
                // Only files are left: the listing is worked through.
                for (size_t i = folders; i < entries.Size(); ++i) {
                    if (!walk.Count()) return 0;
                    // A file that fails is not retried and does not end the loop; the result is
                    // that of the last file.
                    result = walk.steps.removeFile(JoinPath(folder, entries.Name(i)));
                }
                break;
            }
            // The first folder after the ones that failed is the one removed next.
            next = JoinPath(folder, entries.Name(failedFolders));
        }
        // The listing is dropped before the level below is listed.
        const int removed = RemoveLevel(next, depth + 1, walk);
        // Any limit set below unwinds every level at once with 0.
        if (walk.Stopped()) return 0;
        result = removed;
        // A folder that stayed moves the next try past it.
        if (!removed) ++failedFolders;
    }
    // The folder itself counts as one removal, so it needs a removal left within the bound.
    if (!walk.Count()) return 0;
    // If the folder itself cannot be removed, the result is 0 whatever its entries gave.
    return walk.steps.removeFolder(folder) ? result : 0;
}

} // namespace

CBasicString NormaliseFtpPath(const wchar_t* path) {
    CBasicString result;
    if (!path) return result;
    wchar_t previous = 0;
    for (const wchar_t* p = path; *p; ++p) {
        // For example, "a\\/b//c" gives "a/b/c": a backslash becomes '/' first, and then the
        // repeated '/' is skipped.
        wchar_t ch = *p == L'\\' ? L'/' : *p;
        if (ch == L'/' && previous == L'/') continue;
        result.AppendChar(ch);
        previous = ch;
    }
    return result;
}

CBasicString TrimTrailingSlashes(const CBasicString& path) {
    int length = path.GetLength();
    while (length > 1 && path.GetAt(length - 1) == L'/') --length;
    return path.Left(length);
}

int CreateFolderLevels(const CBasicString& folder, const std::function<bool(const CBasicString&)>& make,
                       const std::function<bool(const CBasicString&)>& exists) {
    CBasicString path = TrimTrailingSlashes(folder);
    if (path.IsEmpty()) return 0;
    if (make(path)) return 2;
    if (exists(path)) return 1;
    // The levels above the last, from the top: each must be there or be
    // made before the one below it can be.
    bool madeAny = false;
    // The search starts at 1, so a leading '/' yields no empty level: "/x/y/z" tries "/x" and then
    // "/x/y".
    for (int slash = path.FindCharFrom(L'/', 1); slash > 0; slash = path.FindCharFrom(L'/', slash + 1)) {
        CBasicString level = path.Left(slash);
        // A level that cannot be made but is already there lets the walk go on.
        if (make(level)) madeAny = true;
        else if (!exists(level)) return 0;
    }
    // With every level above already there, the first try stands.
    return madeAny && make(path) ? 2 : 0;
}

void SetRemoveBoundsForTests(int entries, long long listedNames) {
    // Zero or a negative value restores the documented bound.
    g_removeEntries.store(entries > 0 ? entries : kMaxRemoveEntries);
    g_removeListedNames.store(listedNames > 0 ? listedNames : kMaxRemoveListedNames);
}

void SetRemoveClockForTests(RemoveClock clock) { g_removeClock.store(clock ? clock : SteadyMilliseconds); }

int RemoveFolderTree(const CBasicString& folder, const RemoveFolderSteps& steps, RemoveLimit& limit) {
    RemoveWalk walk{steps};
    const int result = RemoveLevel(folder, 0, walk);
    limit = walk.limit;
    // Any limit makes the result 0, whatever the level returned.
    return walk.Stopped() ? 0 : result;
}

CBasicString RemoveLimitText(const CBasicString& folder, RemoveLimit limit) {
    CBasicString text;
    switch (limit) {
    case RemoveLimit::kNone: break;
    case RemoveLimit::kTooDeep:
        text.Format(L"The folder %s holds folders too deep to be removed.", folder.GetString());
        break;
    case RemoveLimit::kTooMany:
        text.Format(
            L"The folder %s holds more entries than one removal takes (at most %d removals and %d listed "
            L"names); the removal stopped.",
            folder.GetString(), g_removeEntries.load(), (int)g_removeListedNames.load());
        break;
    case RemoveLimit::kListingTooLong:
        text.Format(L"The folder %s holds a listing too long to be removed; the removal stopped.", folder.GetString());
        break;
    case RemoveLimit::kListingFailed:
        text.Format(L"The folder %s, or a folder in it, could not be listed; the removal stopped.", folder.GetString());
        break;
    case RemoveLimit::kTooSlow:
        text.Format(L"The removal of the folder %s ran past %d seconds; the removal stopped.", folder.GetString(),
                    kMaxRemoveSeconds);
        break;
    }
    return text;
}
