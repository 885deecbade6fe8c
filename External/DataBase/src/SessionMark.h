#pragma once
// Which write-ahead log beside a data file is the file's own.
//
// SQLite applies whatever log it finds under the data file's name and
// "-wal"; nothing in a log names the database it belongs to. So each
// session marks the file it works on: at its start, with the log emptied
// into the file, it stores a random mark in the one row of the table
// session_mark and empties the log again, so that the file alone holds the
// mark, and keeps the mark with the number of the page that holds it in the
// companion file "<file>-session". While a new mark is being stored the
// companion holds the old and the new one, so that it names the file at
// every moment. The close that removes the log removes the companion.
//
// A log found at the start is the file's own when the companion is there
// and that page of the file itself (read from the file, not through the
// log) holds one of its marks: the log was then written by a session that
// started on this very file. The log of another data file or of a plain
// SQLite database, and the log of a later session beside an older copy of
// the file (a backup restored into the folder), fail that test. So does a
// log that an older version of the component left, which kept no
// companion.

#include <string>

#include "SqliteConnection.h"

enum class LeftLog {
    kNone,  // no log, or one that holds no frames
    kOwn,   // left by a session of this file that did not close it
    kInUse, // written now by a program that has the file open
    kStray, // any other log: never applied
};

// What the log beside file (UTF-8 path of a data file that exists) is.
LeftLog JudgeLeftLog(const std::string& file);

// Moves the log beside file to a name of its own in the same folder
// ("<file>-wal.stray-<date>-<time>"), never over another file: the new
// path, empty when it could not be moved.
std::string SetStrayLogAside(const std::string& file);
// Puts a log set aside back at file's log name when that is free.
void PutStrayLogBack(const std::string& file, const std::string& aside);

// Stores a new mark of this session in the file and in its companion. The
// log must be empty (everything in the file); emptyLog empties it again
// and tells whether it could. A storage failure leaves the companion naming
// the file as it is. Throws nothing.
void MarkSession(SqliteConnection& connection, const std::string& file, bool (*emptyLog)(SqliteConnection&));

// After the last connection of this process closed: removes the companion
// when the log is gone (everything in the file).
void EndSession(const std::string& file);
