#pragma once
// Adding an entry to a list, inside a write of the caller. Throws SqlError.

#include <cstdint>
#include <string>
#include <string_view>

#include "SqliteConnection.h"

// What a new entry holds; changed (UTF-8) empty for the time now.
struct NewListEntry {
    int64_t listId = 0;
    int64_t wordId = 0;
    int64_t meaningId = 0;
    int status = 0;
    std::wstring_view entered;
    std::wstring_view answered;
    std::string_view changed;
};

// Stores the entry and keeps what every new entry changes beside it: its
// list's word count, and the removal record of the same pair of a list that
// has travelled, which the entry's return clears. One statement each, with
// no trigger and so no statement journal: the insert is refused before it
// writes anything, and a storage failure in a later step ends the caller's
// transaction. Gives the entry's id.
int64_t InsertListEntry(SqliteConnection& connection, const NewListEntry& entry);
