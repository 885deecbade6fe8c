#pragma once
// Remote paths of the FTP and SFTP clients.

#include <functional>
#include <vector>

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
// removed, and paths of at most this many characters.
constexpr int kMaxRemoveDepth = 128;
constexpr int kMaxRemotePathLength = 4096;

// One entry of a remote folder: its full path, and whether it is a folder.
struct RemoteEntry {
    CBasicString path;
    bool folder = false;
};

// The three steps of a client that removing a folder tree takes: list a
// folder's entries ("." and ".." left out), remove a file, remove an
// emptied folder (the last two 1 or 0).
struct RemoveFolderSteps {
    std::function<void(const CBasicString& folder, std::vector<RemoteEntry>& entries)> list;
    std::function<int(const CBasicString& path)> removeFile;
    std::function<int(const CBasicString& folder)> removeFolder;
};

// Removes a folder with everything in it: its entries first, the result of
// the last removal counting (1 when there was none), then the folder
// itself, whose failure makes the result 0. A folder more than
// kMaxRemoveDepth levels below the first, or with a path longer than
// kMaxRemotePathLength, ends the whole removal at once (a server may list
// one more folder for ever): 0 with tooDeep set, and nothing more removed.
// Only the entries of the folders on the way down are held meanwhile.
int RemoveFolderTree(const CBasicString& folder, const RemoveFolderSteps& steps, bool& tooDeep);

// The text the clients log when a removal ended that way.
CBasicString TooDeepToRemoveText(const CBasicString& folder);
