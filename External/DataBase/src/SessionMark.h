#pragma once
// Which write-ahead log beside a data file continues the file.
//
// SQLite applies whatever log it finds under the data file's name and
// "-wal"; nothing in a log names the database it belongs to. So every write
// transaction of the component links itself to the state it starts from: it
// rewrites the one row of the table session_mark with the mark it found
// there and a new random mark of its own. SQLite begins a log anew only
// when everything in it is in the data file, so the first transaction of
// ours in a log found the mark that the file held when the log began. The
// file still holds that mark, unless copying the log into the file took
// the mark's page along, and then it holds a mark that a transaction of the
// log wrote. That is the proof, and it lives in the file and its log alone:
// nothing beside them can be lost, and it holds whatever program held the
// file meanwhile and through whichever link the file was opened.
//
// The log of another data file, of a plain SQLite database, the log of a
// later session beside an older copy of the file (a backup restored, or a
// copy taken while a session ran), and the log of another copy of the file
// once either copy was written to, all fail it: a mark is random for each
// transaction, so the file holds a mark of that log's chain only when it is
// the very state the log's first transaction started from. (Two copies
// that are byte for byte the same are the same state; the log of either
// continues both.)
//
// A log that holds no linked transaction (written only by another program,
// or by an earlier version of the component) proves nothing: an earlier
// version kept its mark and the page that holds it in the companion
// "<file>-session", and such a log is the file's own when the file itself
// still holds that mark; otherwise nothing tells, and the log is kept aside
// unapplied, as one whose owner is unknown.

#include <string>

#include "SqliteConnection.h"

enum class LeftLog {
    kNone,    // no log, or one that holds no committed transaction
    kOwn,     // continues the file (a session that did not close it)
    kInUse,   // written now by a program that has the file open
    kStray,   // does not continue the file: never applied
    kUnknown, // nothing in the file or the log tells: never applied
};

// What the log beside file (UTF-8 path of a data file, every link on the
// way resolved, as SQLite resolves them) is.
LeftLog JudgeLeftLog(const std::string& file);

// Moves the log beside file to a name of its own in the same folder
// ("<file>-wal.stray-<date>-<time>"), never over another file: the new
// path, empty when it could not be moved.
std::string SetStrayLogAside(const std::string& file);
// Puts a log set aside back at file's log name when that is free.
void PutStrayLogBack(const std::string& file, const std::string& aside);

// Links the write transaction open on connection (which holds the write
// lock) to the state it starts from; makes the table in a file that has
// none. Throws SqlError.
void MarkWrite(SqliteConnection& connection);

// Removes the companion that an earlier version kept beside file, once the
// file itself holds a mark of this version (the companion names nothing
// then). Throws nothing.
void RemoveOldCompanion(const std::string& file);
