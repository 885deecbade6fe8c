#pragma once
// The lines of the vocabulary list files (VocabularyListFile.h) as they are
// written, and a file's kind by its extension; plain functions the exports
// of the tutor page and of the learning view share. The texts of an
// export's end (31143 failed, 31144 written, 31267 cancelled after some
// lines) are registered here too.
//
// An exported line is UTF-8 without a byte-order mark, "word<sep>meaning"
// and CR LF. A comma file quotes a field that holds a comma, a double quote
// or a line end (a double quote inside doubled). A tab file doubles the
// tabs inside a meaning, and quotes whole (a double quote inside doubled)
// a text that the reader would change otherwise: one that begins or ends
// with a double quote or a blank, holds a line end, or is a word holding a
// tab. The importer reads both back as they were written.

#include <string>
#include <vector>

#include "Quenzel/Tutor/Model/ListFileProgress.h"

// Why a list file was not imported, and the 1-based number of the line:
// a line longer than the import takes, a quoted field of a comma file that
// is never closed (where the field begins), a binary file (line: its first
// line holding control characters), rows that take more memory than an
// import may (from that line on), or a file that is not a regular file (a
// pipe, a device, a socket or a folder; line 0). An imported file may have
// left out lines that hold bytes that are not text: how many, and the first
// of them; and a file that mixes UTF-8 with text of the ANSI code page has
// its lines that are not UTF-8 read in that code page: how many, and the
// first of them.
struct ListFileProblem {
    enum Kind { kNone = 0, kLongLine, kOpenQuote, kBinary, kTooLarge, kNotAFile };
    static constexpr int kNamedBadLines = 10;
    ListFileProblem() = default;
    ListFileProblem(Kind problemKind, int problemLine) : kind(problemKind), line(problemLine) {}

    // Whether the user is told of lines, read or left out.
    bool NamesLines() const { return badLineCount > 0 || ansiLineCount > 0; }

    Kind kind = kNone;
    int line = 0;
    int badLineCount = 0;
    std::vector<int> badLines; // at most kNamedBadLines, ascending
    int ansiLineCount = 0;
    std::vector<int> ansiLines; // at most kNamedBadLines, ascending
};

// LIST_FILE_TAB for "txt", LIST_FILE_COMMA for "csv" (the extension in any
// case), 0 for any other.
int GetListFileKind(const wchar_t* path);

// One exported line with its CR LF, in UTF-8; empty for an unknown kind.
std::string FormatListFileLine(const wchar_t* word, const wchar_t* meaning, int kind);
