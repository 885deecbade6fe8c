#pragma once
// Giving a file a name of its own beside it without ever replacing another
// file: for copies kept aside (a damaged settings file, a log that did not
// belong to its data file), where a user's file of the same name must
// survive.

#include <string>

// Moves the file at from to the name to unless a file has that name: false
// with errno EEXIST then, or with the system's errno on another failure.
// On a file system that cannot refuse to replace in the rename itself, a
// second name is made first and the first removed.
bool MoveIfNameFree(const std::string& from, const std::string& to);

// Moves the file at from to "<namePrefix><date>-<time>" (local time,
// "20240131-142502"), with "-2", "-3", ... added while that name is taken:
// the new path, empty (errno set) when it could not be moved.
std::string MoveToStampedName(const std::string& from, const std::string& namePrefix);
