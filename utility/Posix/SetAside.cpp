/*
 * Moves files to free names beside them, and never takes a name that is in use.
 */
#include "utility/Posix/SetAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

bool MoveIfNameFree(const std::string& from, const std::string& to) {
    // EINVAL or ENOSYS means RENAME_NOREPLACE is not available here. The link that stands in for
    // it also refuses an existing name.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

std::string MoveToStampedName(const std::string& from, const std::string& namePrefix) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The stamp is taken once. Up to 100 names are tried, and any error other than EEXIST stops
    // the search.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string name = namePrefix + stamp;
        if (attempt > 1) {
            name += '-';
            name += std::to_string(attempt);
        }
        if (MoveIfNameFree(from, name)) return name;
        if (errno != EEXIST) break;
    }
    return std::string();
}
