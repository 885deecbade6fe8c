#pragma once
// The folder trees of the hostile servers of the removal and listing tests,
// shared by the hostile FTP server (tests) and the fake SFTP agent (its own
// program). A server of a shape lists every folder below "/top" as the
// shape says, whatever was removed before:
//   wide:      one folder "d" and 20,000 files with names of 180
//              characters at each of the 8 levels below "/top", only the
//              files at the 8th;
//   branching: two folders "a" and "b" at each level, 40 levels deep;
//   flood:     2,000,000 files in every folder.

#include <cstdio>
#include <functional>
#include <string>

namespace sendrixtest {

constexpr int kWideLevels = 8;
constexpr int kWideFiles = 20000;
constexpr int kBranchingLevels = 40;
constexpr int kFloodNames = 2000000;

// Lists folder as shape says: send(isFolder, name) for each entry, until
// it gives false.
inline void ListShape(const std::string& shape, const std::string& folder,
                      const std::function<bool(bool, const std::string&)>& send) {
    int depth = 0;
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) ++depth;
    char name[32];
    if (shape == "wide") {
        if (depth < kWideLevels && !send(true, "d")) return;
        const std::string tail(167, 'w');
        for (int i = 0; i < kWideFiles; ++i) {
            snprintf(name, sizeof name, "file%05d", i);
            if (!send(false, name + tail + ".txt")) return;
        }
    } else if (shape == "branching") {
        if (depth < kBranchingLevels) send(true, "a") && send(true, "b");
    } else if (shape == "flood") {
        for (int i = 0; i < kFloodNames; ++i) {
            snprintf(name, sizeof name, "name%07d.txt", i);
            if (!send(false, name)) return;
        }
    }
}

} // namespace sendrixtest
