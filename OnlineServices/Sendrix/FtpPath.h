#pragma once
// Remote paths of the FTP and SFTP clients.

#include <functional>

#include "OnlineServices/Sendrix/FtpListing.h"
#include "utility/BasicString.h"

// Every '\' becomes '/', then every "//" becomes '/'; empty for null.
CBasicString NormaliseFtpPath(const wchar_t* path);

// The path without its trailing '/' characters, unless it is "/" alone.
CBasicString TrimTrailingSlashes(const CBasicString& path);

// Creates every missing level of a folder through the two steps a client
// has: make (one level; true when it was created) and exists (true when the
// folder is there). The whole path is tried first; only when it cannot be
// made and is not there are its levels made from the top. 2 the last level
// was created, 1 it existed already, 0 failure.
int CreateFolderLevels(const CBasicString& folder, const std::function<bool(const CBasicString&)>& make,
                       const std::function<bool(const CBasicString&)>& exists);

// How far a folder removal goes: at most this many levels below the folder
// removed, paths of at most this many characters, at most this many
// entries removed (files and folders, the folder itself too), at most
// this many names read in all the listings it makes (a folder is listed
// again after each of its folders was removed, as only the listing being
// worked through is held), and no step begun after it has run this many
// seconds (a tree of many small folders costs a listing or two for each
// removal, and a server may list such a tree without end).
constexpr int kMaxRemoveDepth = 128;
constexpr int kMaxRemotePathLength = 4096;
constexpr int kMaxRemoveEntries = 10000;
constexpr long long kMaxRemoveListedNames = 10000000;
constexpr int kMaxRemoveSeconds = 100;

// Why a folder removal ended before it was through.
enum class RemoveLimit {
    kNone,
    kTooDeep,        // a folder too deep or a path too long
    kTooMany,        // more entries (or listed names) than one removal takes
    kListingTooLong, // a listing past its bounds (FtpListing.h)
    kListingFailed,  // a folder that could not be listed whole
    kTooSlow,        // the removal ran past its time
};

// The three steps of a client that removing a folder tree takes: list a
// folder's entries in entry order ("." and ".." left out; with how the
// listing ended), remove a file, remove an emptied folder (the last two 1
// or 0).
struct RemoveFolderSteps {
    std::function<ListingOutcome(const CBasicString& folder, CFtpListing& entries)> list;
    std::function<int(const CBasicString& path)> removeFile;
    std::function<int(const CBasicString& folder)> removeFolder;
};

// Removes a folder with everything in it: its entries first (its folders,
// then its files), the result of the last removal counting (1 when there
// was none), then the folder itself, whose failure makes the result 0.
// Only the listing being worked through is held: a folder is listed, the
// first of its folders is removed the same way with the listing dropped
// meanwhile, then the folder is listed again; once only files (and folders
// that could not be removed) are left, its files are removed. A server may
// list folders without end, so the removal ends at once, with 0 and the
// limit set, and nothing more removed, at a folder more than
// kMaxRemoveDepth levels below the first or with a path longer than
// kMaxRemotePathLength, past kMaxRemoveEntries removals or
// kMaxRemoveListedNames listed names, past kMaxRemoveSeconds, at a listing
// past its bounds, or at a listing that failed: a folder that could not be
// listed is no empty folder, and neither it nor a folder above it is
// removed.
int RemoveFolderTree(const CBasicString& folder, const RemoveFolderSteps& steps, RemoveLimit& limit);

// Test hook: lowers the bounds of removed entries and listed names (0 for
// the documented ones), so that tests against real peers reach them fast.
void SetRemoveBoundsForTests(int entries, long long listedNames);

// Test hook: the clock of the removal's time bound, in milliseconds from
// any start; null restores the steady clock.
typedef long long (*RemoveClock)();
void SetRemoveClockForTests(RemoveClock clock);

// The text the clients log when a removal ended at a limit.
CBasicString RemoveLimitText(const CBasicString& folder, RemoveLimit limit);
