#pragma once
// Vocabulary list files: plain text of word and meaning pairs, one pair a
// line, separated by a tab (".txt") or a comma (".csv").
//
// Export: the lines of ListFileFormat.h, one a pair in the order of the
// list's pairs. The file is written beside the target and renamed over it,
// so an old longer file keeps no tail and a failed export leaves the old
// file as it was.
//
// Import: only a regular file (or a link to one) is read; a pipe, a
// device, a socket or a folder is refused before it is opened for reading.
// The file's text type is detected over the whole file (TextFile.h) and the
// text decoded by it (a byte-order mark never reaches a word, nor does one
// at the start of a later line). A UTF-8 file with a few bytes that are not
// UTF-8 stays UTF-8: the lines holding such bytes, or a zero byte or a
// control character in a file of any type, are left out and named; a file
// where such lines are many (a binary file) is refused. A file of the ANSI
// code page that also holds lines of valid UTF-8 reads those lines as
// UTF-8 and names the lines it read in the code page. LF, CR LF or CR
// alone ends a line. A tab
// line: the text before the first tab is the word, the rest the meaning,
// with every tab dropped except one that directly follows a dropped tab.
// Each is trimmed of white space and then of double quotes at both ends,
// unless it is quoted whole as the export writes it (ListFileFormat.h):
// then it is the text inside, as it stands, and may hold line ends and, in
// the word, tabs. A comma line: word, meaning and type name, each a CSV
// field; a quoted field may run over line ends. Each field is trimmed of
// white space and, unless it was quoted, of double quotes at both ends. A
// line without a word or a meaning is skipped. A comma file whose quoted
// field is never closed is refused.
//
// The import holds the file's text once and makes the rows from it in one
// pass; the rows may take at most kMaxImportRowBytes, and a file whose rows
// would take more, or that runs out of memory, is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "Pendrel/App/WorkerResult.h"
#include "Quenzel/Model/ShellRecords.h"
#include "Quenzel/Tutor/Model/ListFileFormat.h"
#include "Quenzel/Tutor/Model/ListFileProgress.h"
#include "utility/BasicString.h"

class CAbstractDataBase;

// The filter of the tutor page's file dialogs and their default extension.
constexpr UINT IDS_LIST_FILE_FILTER = 30102;
constexpr const wchar_t* kListFileExtension = L"txt";

// The longest line of a list file that is read, in bytes.
constexpr int64_t kMaxImportLineBytes = int64_t(64) << 10;
// The most memory the rows of one import may take (the rows and their
// texts, about), in bytes.
constexpr int64_t kMaxImportRowBytes = int64_t(1) << 30;

// One pair read from a line.
struct ImportedPair {
    std::wstring word;
    std::wstring meaning;
    std::wstring type;
};
// Splits one decoded line (UTF-8, without its line end): 1 when it gives a
// word and a meaning.
int SplitImportLine(const std::string& line, int kind, ImportedPair& pair);
// The lines of a decoded text: LF, CR LF or CR alone ends a line. A comma file's
// quoted field keeps its line ends inside (as LF); when one is never closed
// (or, having run over a line end, is closed by a double quote that cannot
// end a field), nothing is given and brokenLine gets the number of the line
// it opens on (else 0). A tab file's field quoted whole keeps its line ends
// as they are.
std::vector<std::string> SplitImportText(const std::string& text, int kind, int* brokenLine = nullptr);

// Exports the pairs of the list to path. The end record gets 31144
// (written), 31267 (cancelled after some lines) or 31143 (failed, nothing
// written, or cancelled before the first line) with the path. 1 when every
// pair was written.
int ExportVocabularyList(CAbstractDataBase* database, int64_t listId, const wchar_t* path, int kind,
                         const ListFileProgress& progress, WorkerResult& end);

// Reads the file into new rows of the list editor (appended to rows): both
// texts of each cell, the type of the type name (case ignored; the first
// type of the database otherwise), marked unknown with a status to save.
// 1 when the whole file was read, 0 when it was stopped or could not be
// read. A file with a line longer than kMaxImportLineBytes (its line end
// not counted) is refused as soon as that line is met, without reading the
// rest; a comma file with a quoted field left open, a binary file and a
// file whose rows take more than kMaxImportRowBytes or more memory than
// there is, and a file that is not a regular file are refused: no rows
// are added and problem says why and at which line. problem also names the
// lines left out for bytes that are not text, and the lines of a mixed
// file read in the ANSI code page, whether the file was read or not.
int ImportVocabularyList(CAbstractDataBase* database, const wchar_t* path, int kind, const ListFileProgress& progress,
                         std::vector<GridRow>& rows, ListFileProblem* problem = nullptr);
// The same with another bound of the rows' memory than kMaxImportRowBytes.
int ImportVocabularyListWithin(int64_t rowBytes, CAbstractDataBase* database, const wchar_t* path, int kind,
                               const ListFileProgress& progress, std::vector<GridRow>& rows,
                               ListFileProblem* problem = nullptr);

// The message of the problem an import of path gave: why the file was not
// imported (31890 to 31893, 31897), or else which lines were left out
// (31894) and which were read in the ANSI code page (31896); empty when
// there is none of these.
CBasicString FormatImportProblem(const ListFileProblem& problem, const wchar_t* path);
