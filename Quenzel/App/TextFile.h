#pragma once
// CTextFile: the line reader of the vocabulary files the user imports, and
// the detection of a file's text type from its first bytes.
//
// Text types:
//   0 not UTF-8 (read as the ANSI code page)
//   1 UTF-8 with the mark EF BB BF
//   2 UTF-16 big endian with the mark FE FF
//   3 UTF-16 little endian with the mark FF FE
//   4 UTF-8 without a mark, with multi-byte sequences (and perhaps a few
//     bytes that are not UTF-8, see ScanTextLines)
//   5 only 7-bit characters
//   6 UTF-16 big endian without a mark
//   7 UTF-16 little endian without a mark
//   8 no data: an empty file or one that cannot be opened

#include <cstdio>
#include <string>
#include <vector>

#include "utility/BasicString.h"

enum {
    TEXT_TYPE_ANSI = 0,
    TEXT_TYPE_UTF8_BOM = 1,
    TEXT_TYPE_UTF16_BE_BOM = 2,
    TEXT_TYPE_UTF16_LE_BOM = 3,
    TEXT_TYPE_UTF8 = 4,
    TEXT_TYPE_ASCII = 5,
    TEXT_TYPE_UTF16_BE = 6,
    TEXT_TYPE_UTF16_LE = 7,
    TEXT_TYPE_EMPTY = 8
};

// The bytes that GetFileTextType looks at.
constexpr size_t kTextTypeSample = 0x20000;

class CTextFile {
public:
    CTextFile() = default;
    virtual ~CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // 0 when opened, -1 otherwise (logged to the program's log when there
    // is one). Any open file is closed first.
    int Open(const wchar_t* path, const wchar_t* mode);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The next line without its line end (LF, or CR LF) into line: 0, -8 at
    // the end of the file with nothing left, -7 when the file cannot be
    // repositioned, -1 without an open file. A zero byte ends the text of
    // the line; the rest of that line is skipped.
    int ReadLine(std::string& line);

private:
    FILE* m_file = nullptr;
};

// The text type of the bytes. A text without a byte-order mark that is not
// UTF-16 (LooksLikeUtf16) is scanned whole (ScanTextLines); lines, when
// given, then receives that scan, and is left as it was for the other types.
struct TextLines;
int GetTextType(const unsigned char* bytes, size_t size, TextLines* lines = nullptr);

// The line numbers a scan keeps of each kind of line it names: a message
// shows no more, however many there are.
constexpr size_t kTextLinesNamed = 10;

// The lines of a text of one byte a character (UTF-8, ASCII or the ANSI
// code page), as ScanTextLines finds them. LF, CR LF and CR alone each end
// a line.
struct TextLines {
    // TEXT_TYPE_UTF8, TEXT_TYPE_ASCII or TEXT_TYPE_ANSI (TEXT_TYPE_EMPTY
    // for no bytes).
    int type = TEXT_TYPE_EMPTY;
    // The lines: a last line without its end counts.
    int lines = 0;
    // The lines that hold more than a line end.
    int filledLines = 0;
    // The lines that hold bytes that are not text: a zero byte, a control
    // character other than tab, line feed, vertical tab, form feed and
    // carriage return, or DEL; and in a UTF-8 text a byte that starts or
    // continues no valid sequence. How many, and the 1-based numbers of the
    // first kTextLinesNamed of them, ascending.
    int badLineCount = 0;
    std::vector<int> badLines;
    // A text of the ANSI code page that also holds lines of valid UTF-8
    // (mixed): each line is read by its own bytes (DecodeMixedTextAsUtf8),
    // and the lines read in the code page are counted and the first
    // kTextLinesNamed of them named here. 0 and empty when not mixed.
    bool mixed = false;
    int ansiLineCount = 0;
    std::vector<int> ansiLines;
    // The bytes that are control characters (as above), and whether they
    // make the text a binary file: at least 8 of them, in more than a
    // quarter of the lines. A text with a few stray bytes, even a long run
    // of zero bytes in one place, stays text.
    size_t controlBytes = 0;
    bool binary = false;
};

// Scans a whole text without a byte-order mark, keeping no more than a
// message shows. Its type: UTF-8 when every byte above 0x7F belongs to a
// valid UTF-8 sequence (ASCII without any); otherwise the lines holding
// bytes that are not UTF-8 are weighed against the lines whose multi-byte
// sequences are all valid: more than four of the first to one of the
// second make it the ANSI code page (text of that code page seldom holds a
// valid sequence by chance), fewer make it UTF-8 with a few bad lines. An
// ANSI text that holds lines of valid UTF-8 is mixed: those lines stay
// UTF-8. A sequence cut off by the end of the bytes counts as valid for the
// type (the bytes may be the start of a longer text) and makes its line
// bad. utf8 takes the text as UTF-8 whatever it holds (a byte-order mark
// said so).
TextLines ScanTextLines(const unsigned char* bytes, size_t size, bool utf8 = false);
// 1 when the UTF-8 bytes are all text: valid UTF-8 without a zero byte, a
// control character other than tab, line feed, vertical tab, form feed and
// carriage return, or DEL (a line the scan would not name).
int IsTextOnly(const char* bytes, size_t size);
// The text type of the first kTextTypeSample bytes of the file; a file
// that is not a regular file (a pipe, a device, a socket, a folder) is not
// read and gives TEXT_TYPE_EMPTY, as does one that cannot be opened.
int GetFileTextType(const wchar_t* path);
// The file opened for reading, never waiting for a writer or a device:
// null when it cannot be opened or (notRegular set) is not a regular file.
// A symbolic link to a regular file is read.
FILE* OpenRegularFileToRead(const wchar_t* path, bool* notRegular = nullptr);
// 1 when the bytes look like UTF-16 text without a mark, little endian or
// (bigEndian) big endian, in any script: its tabs and line ends stand as
// whole code units (or, in a text without them, most units have a zero
// high byte and few a zero low byte), and nearly all units other than zero
// are text. A few zero units and surrogates alone do not change the type:
// they cost their lines. When the bytes would pass both ways, the way with
// more such units counts. An odd last byte is ignored.
int LooksLikeUtf16(const unsigned char* bytes, size_t size, bool bigEndian = false);
// The text of the bytes of a file of the type, without its byte-order mark:
// UTF-16 as UTF-16, UTF-8 as UTF-8, anything else as the ANSI code page.
std::wstring DecodeText(const unsigned char* bytes, size_t size, int type);
// The same text in UTF-8 (as WideToUtf8 gives it), made piece by piece
// without a wide copy of the whole text.
std::string DecodeTextAsUtf8(const unsigned char* bytes, size_t size, int type);
// A mixed text (TextLines::mixed) in UTF-8: each line whose bytes are valid
// UTF-8 as it stands, every other line from the ANSI code page; the line
// ends as they are.
std::string DecodeMixedTextAsUtf8(const unsigned char* bytes, size_t size);
