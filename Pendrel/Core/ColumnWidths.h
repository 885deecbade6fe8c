#pragma once
// The widths of a list's columns that share the list's width, apart from
// any window: equal shares, except that no column is narrower than it
// needs (its title, say). A column that needs more than its share keeps
// what it needs; the others share the rest equally. When even the needs
// do not fit, each column gets just what it needs (the list scrolls).

#include <vector>

#include "Pendrel/PendrelApi.h"

PENDREL_API std::vector<int> KVXShareColumnWidths(int available, const std::vector<int>& needed);
