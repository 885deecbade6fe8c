#pragma once
// The kinds of vocabulary list files (VocabularyListFile.h) and how a long
// list job learns that it was cancelled and reports its rows.

#include <functional>

enum { LIST_FILE_TAB = 1, LIST_FILE_COMMA = 2 };

// Either function may be empty (always running, no reports).
struct ListFileProgress {
    std::function<bool()> isRunning;
    // Every 100 rows and at the end: the rows done and, where the job knows
    // it, the rows it has in all (0 when not known).
    std::function<void(int rows, int total)> report;

    bool IsRunning() const { return !isRunning || isRunning(); }
    void Report(int rows, int total = 0) const {
        if (report) report(rows, total);
    }
};
