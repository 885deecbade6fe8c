#include "Quenzel/Tutor/VocabularyListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <new>

#include "DataBase/AbstractDataBase.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/App/TextFile.h"
#include "Quenzel/Tutor/Model/ReplacingFile.h"
#include "compat/WinUser.h"
#include "utility/CsvField.h"
#include "utility/ErrorReport.h"
#include "utility/PathName.h"
#include "utility/TextCodec.h"

namespace {

const char kSourceFile[] = ".\\VocabularyListFile";
// A list file larger than this is refused rather than read into memory.
constexpr int64_t kMaxImportBytes = int64_t(256) << 20;
constexpr int kReportEvery = 100;

bool IsBlank(wchar_t ch) { return std::iswspace(static_cast<wint_t>(ch)) != 0; }

std::wstring TrimField(const std::string& bytes, bool quoted) {
    std::wstring text = Utf8ToWide(bytes);
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (!quoted) {
        while (first < last && text[first] == L'"') ++first;
        while (last > first && text[last - 1] == L'"') --last;
    }
    return text.substr(first, last - first);
}

// The text up to a zero byte (a line's text ends there).
std::string UpToZero(const std::string& line) {
    const size_t zero = line.find('\0');
    return zero == std::string::npos ? line : line.substr(0, zero);
}

// The double quote that closes the quoted field opened at open (two double
// quotes stand for one inside it), or npos when none does.
size_t ClosingQuote(const std::string& text, size_t open) {
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        if (i + 1 < text.size() && text[i + 1] == '"') ++i;
        else return i;
    }
    return std::string::npos;
}

// A field of a tab line: trimmed of white space and then of double quotes
// at both ends, as any program's file is read, unless what the trim leaves
// is quoted whole (a double quote, the text with its double quotes
// doubled, a closing double quote), as the export writes a text that would
// not come back otherwise; that gives the text as it stands.
std::wstring DecodeTabField(const std::string& bytes) {
    std::wstring text = Utf8ToWide(bytes);
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (last - first >= 2 && text[first] == L'"' && text[last - 1] == L'"') {
        std::wstring inner;
        bool whole = true;
        for (size_t i = first + 1; whole && i + 1 < last; ++i) {
            if (text[i] == L'"') {
                whole = i + 2 < last && text[i + 1] == L'"';
                ++i;
            }
            inner += text[i];
        }
        if (whole) return inner;
    }
    while (first < last && text[first] == L'"') ++first;
    while (last > first && text[last - 1] == L'"') --last;
    return text.substr(first, last - first);
}

// Where a tab line's word ends: after a word quoted whole, the tab that
// follows it; else the line's first tab (npos when there is none).
size_t TabSeparator(const std::string& line) {
    if (!line.empty() && line[0] == '"') {
        const size_t close = ClosingQuote(line, 0);
        if (close != std::string::npos && close + 1 < line.size() && line[close + 1] == '\t') return close + 1;
    }
    return line.find('\t');
}

int SplitTabLine(const std::string& line, ImportedPair& pair) {
    const size_t tab = TabSeparator(line);
    if (tab == std::string::npos) return 0;
    std::string meaning;
    bool lastDropped = true;  // the separator itself
    for (size_t i = tab + 1; i < line.size(); ++i) {
        if (line[i] != '\t') {
            meaning += line[i];
            lastDropped = false;
        } else if (lastDropped) {
            meaning += '\t';
            lastDropped = false;
        } else {
            lastDropped = true;
        }
    }
    pair.word = DecodeTabField(line.substr(0, tab));
    pair.meaning = DecodeTabField(meaning);
    pair.type.clear();
    return 1;
}

int SplitCommaLine(const std::string& line, ImportedPair& pair) {
    std::wstring* fields[] = {&pair.word, &pair.meaning, &pair.type};
    const unsigned length = static_cast<unsigned>(line.size());
    unsigned pos = 0;
    std::vector<char> out;
    for (std::wstring* field : fields) {
        field->clear();
        if (pos >= length) continue;
        const bool quoted = line[pos] == '"';
        ReadCsvField(line.data(), length, pos, ',', out);
        *field = TrimField(std::string(out.data()), quoted);
    }
    return 1;
}

// A CR that is not the start of a CR LF: it ends a line by itself.
bool IsLoneCr(const std::string& text, size_t at) {
    return text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
}

// Where the line that goes on at from ends: its LF (also that of a CR LF),
// a CR alone, or the end of the text.
size_t LineEndFrom(const std::string& text, size_t from) {
    for (size_t at = from; at < text.size(); ++at)
        if (text[at] == '\n' || IsLoneCr(text, at)) return at;
    return text.size();
}

// The line ends from from up to (not with) to.
int CountLineEnds(const std::string& text, size_t from, size_t to) {
    int ends = 0;
    for (size_t at = from; at < to; ++at)
        if (text[at] == '\n' || IsLoneCr(text, at)) ++ends;
    return ends;
}

// The end of a tab record that starts at start, whose first line ends at
// lineEnd (its line end, or the end of the text), when it runs over more
// than one line (the line end that ends it, or the end of the text): a field quoted whole
// (the word at the start, the meaning right after the separator) may hold
// line ends, when it is closed where its field ends: the word's by the
// separator, the meaning's by a line end or the end of the text. npos when
// the line stands alone, read as any program's line is.
size_t MultiLineTabRecordEnd(const std::string& text, size_t start, size_t lineEnd) {
    const size_t npos = std::string::npos;
    if (lineEnd >= text.size()) return npos;
    bool spans = false;
    size_t tab = npos;
    if (text[start] == '"') {
        const size_t close = ClosingQuote(text, start);
        if (close != npos && close + 1 < text.size() && text[close + 1] == '\t') {
            tab = close + 1;
            spans = close > lineEnd;
        }
    }
    if (tab == npos) {
        // Only the first line's own tab: a line without one is read alone.
        const void* found = std::memchr(text.data() + start, '\t', lineEnd - start);
        if (!found) return npos;
        tab = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    }
    const size_t meaning = tab + 1;
    if (meaning < text.size() && text[meaning] == '"') {
        const size_t close = ClosingQuote(text, meaning);
        if (close != npos) {
            size_t end = close + 1;
            if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
            if (end == text.size() || text[end] == '\n' || IsLoneCr(text, end)) {
                const size_t next = LineEndFrom(text, meaning);
                if (spans || next < close) return end;
            }
        }
    }
    if (!spans) return npos;
    return LineEndFrom(text, meaning);
}

// The records of a decoded text one after another, each with the numbers
// of its first and last lines. LF, CR LF and CR alone end a line. A tab
// record is a line without its line end, or more than one where a field
// quoted whole holds line ends, kept as they are (MultiLineTabRecordEnd).
// A comma record ends with a line end outside a quoted field; a quoted
// field runs over line ends (each kept as an LF).
// A quoted field that is never closed, or that runs over a line end and is
// closed by a double quote that cannot end a field (one followed by more
// than blanks before the next comma or line end), ends the reading:
// BrokenLine then gives the number of the line it opens on.
class CImportRecords {
public:
    CImportRecords(const std::string& text, int kind) : m_text(text), m_comma(kind == LIST_FILE_COMMA) {}

    // The next record: false at the end of the text or when it is broken.
    bool Next(std::string& record, int& firstLine, int& lastLine) {
        if (m_pos >= m_text.size() || m_brokenLine > 0) return false;
        firstLine = m_line;
        const bool read = m_comma ? NextComma(record) : NextTab(record);
        lastLine = m_line - 1;
        return read;
    }
    int BrokenLine() const { return m_brokenLine; }

private:
    bool NextTab(std::string& record) {
        const size_t start = m_pos;
        const size_t lineEnd = LineEndFrom(m_text, start);
        size_t end = MultiLineTabRecordEnd(m_text, start, lineEnd);
        if (end == std::string::npos) end = lineEnd;
        else m_line += CountLineEnds(m_text, start, end);
        ++m_line;
        m_pos = end + 1;
        if (end > start && m_text[end - 1] == '\r') --end;
        record.assign(m_text, start, end - start);
        return true;
    }

    bool NextComma(std::string& record) {
        record.clear();
        bool quoted = false, fieldStart = true;
        int quoteLine = 0;
        const size_t size = m_text.size();
        for (size_t i = m_pos; i < size; ++i) {
            const char ch = m_text[i];
            if (quoted && ch == '"') {
                record += ch;
                if (i + 1 < size && m_text[i + 1] == '"') {
                    record += m_text[++i];
                    continue;
                }
                quoted = false;
                size_t after = i + 1;
                while (after < size && (m_text[after] == ' ' || m_text[after] == '\t')) ++after;
                const char next = after < size ? m_text[after] : '\n';
                if (m_line > quoteLine && next != ',' && next != '\r' && next != '\n') {
                    m_brokenLine = quoteLine;
                    return false;
                }
            } else if (ch == '\n' || IsLoneCr(m_text, i)) {
                if (ch == '\n' && !record.empty() && record.back() == '\r') record.pop_back();
                ++m_line;
                if (quoted) {
                    record += '\n';
                    continue;
                }
                m_pos = i + 1;
                return true;
            } else if (quoted) {
                record += ch;
            } else {
                if (ch == '"' && fieldStart) {
                    quoted = true;
                    quoteLine = m_line;
                }
                fieldStart = ch == ',';
                record += ch;
            }
        }
        m_pos = size;
        if (quoted) {
            m_brokenLine = quoteLine;
            return false;
        }
        if (!record.empty() && record.back() == '\r') record.pop_back();
        ++m_line;
        return true;
    }

    const std::string& m_text;
    const bool m_comma;
    size_t m_pos = 0;
    int m_line = 1;
    int m_brokenLine = 0;
};

void SetEnd(WorkerResult& end, UINT id, UINT flags, const wchar_t* path) {
    end.flags = flags;
    end.text.Format(QuenzelString(id).GetString(), path ? path : L"");
}

// Finds the first line longer than kMaxImportLineBytes while the file is
// read, so that such a file is refused before the rest of it is read. A
// line end is an LF, a CR LF or a CR alone, each a code unit of the file's
// text type (a byte, or two bytes at an even offset for UTF-16).
class CLineBound {
public:
    explicit CLineBound(int textType)
        : m_unit(textType == TEXT_TYPE_UTF16_BE_BOM || textType == TEXT_TYPE_UTF16_LE_BOM ||
                         textType == TEXT_TYPE_UTF16_LE || textType == TEXT_TYPE_UTF16_BE
                     ? 2
                     : 1),
          m_bigEndian(textType == TEXT_TYPE_UTF16_BE_BOM || textType == TEXT_TYPE_UTF16_BE) {}

    // The 1-based number of the first overlong line in the bytes read so
    // far (data is the next piece of the file), 0 while there is none.
    int Scan(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const unsigned byte = static_cast<unsigned char>(data[i]);
            unsigned unit = byte;
            if (m_unit == 2) {
                m_odd = !m_odd;
                if (m_odd) {
                    m_first = byte;
                    continue;
                }
                unit = m_bigEndian ? (m_first << 8) | byte : (byte << 8) | m_first;
            }
            const bool afterCr = m_afterCr;
            m_afterCr = unit == '\r';
            if (unit == '\n' && afterCr) continue; // the rest of a CR LF
            if (unit == '\n' || unit == '\r') {
                ++m_line;
                m_length = 0;
                continue;
            }
            if ((m_length += m_unit) > kMaxImportLineBytes) return m_line;
        }
        return 0;
    }

private:
    int m_unit;
    bool m_bigEndian;
    bool m_odd = false;
    bool m_afterCr = false;
    unsigned m_first = 0;
    int m_line = 1;
    int64_t m_length = 0;
};

enum ReadResult { READ_OK, READ_FAILED, READ_LONG_LINE, READ_NOT_A_FILE, READ_STOPPED };

// The whole file's bytes; fails when it cannot be read or is too large,
// refuses anything but a regular file before reading it, and stops at the
// first line longer than the bound (its number into longLine) without
// reading further. The file is opened once: its type comes from its first
// bytes as read here. A cancel is seen every few megabytes.
ReadResult ReadImportFile(const wchar_t* path, const ListFileProgress& progress, std::string& bytes, int& longLine) {
    bool notRegular = false;
    FILE* file = OpenRegularFileToRead(path, &notRegular);
    if (!file) return notRegular ? READ_NOT_A_FILE : READ_FAILED;
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0)
        bytes.reserve(static_cast<size_t>(std::min<int64_t>(status.st_size, kMaxImportBytes)));
    constexpr size_t kAskEvery = size_t(8) << 20;
    ReadResult result = READ_OK;
    std::unique_ptr<CLineBound> bound;
    size_t scanned = 0, asked = 0;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        if (static_cast<int64_t>(bytes.size() + count) > kMaxImportBytes) {
            result = READ_FAILED;
            break;
        }
        bytes.append(buffer, count);
        if (bytes.size() - asked >= kAskEvery) {
            asked = bytes.size();
            if (!progress.IsRunning()) {
                result = READ_STOPPED;
                break;
            }
        }
        // The type is known once its sample is read (or the whole file).
        if (!bound && bytes.size() < kTextTypeSample) continue;
        if (!bound)
            bound = std::make_unique<CLineBound>(GetTextType(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                             std::min(bytes.size(), kTextTypeSample)));
        longLine = bound->Scan(bytes.data() + scanned, bytes.size() - scanned);
        scanned = bytes.size();
        if (longLine > 0) {
            result = READ_LONG_LINE;
            break;
        }
    }
    if (result == READ_OK && std::ferror(file)) result = READ_FAILED;
    if (result == READ_OK && !bound && !bytes.empty()) {
        CLineBound whole(GetTextType(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        if ((longLine = whole.Scan(bytes.data(), bytes.size())) > 0) result = READ_LONG_LINE;
    }
    std::fclose(file);
    if (result != READ_OK) std::string().swap(bytes);
    return result;
}

// A surrogate of UTF-16 without its other half is no text: it becomes a
// zero unit, so that its line is left out and named as a line holding a
// zero unit is (decoded, it would stand in a word as U+FFFD, and nobody
// would be told).
void ZeroUnpairedSurrogates(std::string& bytes, int type) {
    const bool bigEndian = type == TEXT_TYPE_UTF16_BE_BOM || type == TEXT_TYPE_UTF16_BE;
    const auto unit = [&](size_t at) {
        const unsigned first = static_cast<unsigned char>(bytes[at]),
                       second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? first << 8 | second : second << 8 | first;
    };
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const unsigned u = unit(at);
        if (u < 0xD800 || u > 0xDFFF) continue;
        if (u <= 0xDBFF && at + 3 < bytes.size()) {
            const unsigned next = unit(at + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                at += 2;
                continue;
            }
        }
        bytes[at] = bytes[at + 1] = '\0';
    }
}

// The file's bytes as UTF-8 text, and the lines
// that hold bytes that are not text of the file's type (TextFile.h). The
// bytes are taken: UTF-8 stays where it is; other types are decoded piece
// by piece, and a file that mixes UTF-8 lines with lines of the ANSI code
// page line by line.
std::string ImportText(std::string& bytes, TextLines& lines) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The type's scan of a text without a mark is the scan of its lines.
    const int type = GetTextType(data, bytes.size(), &lines);
    std::string text;
    const bool eightBit =
        type == TEXT_TYPE_ANSI || type == TEXT_TYPE_UTF8 || type == TEXT_TYPE_ASCII || type == TEXT_TYPE_UTF8_BOM;
    if (eightBit) {
        const size_t mark = type == TEXT_TYPE_UTF8_BOM ? 3 : 0;
        if (mark) lines = ScanTextLines(data + mark, bytes.size() - mark, true);
        if (type == TEXT_TYPE_ANSI) {
            text = lines.mixed ? DecodeMixedTextAsUtf8(data, bytes.size()) : DecodeTextAsUtf8(data, bytes.size(), type);
        } else {
            bytes.erase(0, mark);
            text.swap(bytes);
        }
    } else {
        ZeroUnpairedSurrogates(bytes, type);
        text = DecodeTextAsUtf8(data, bytes.size(), type);
        lines = ScanTextLines(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true);
    }
    std::string().swap(bytes);
    return text;
}

// A byte-order mark (U+FEFF) at the start of a line is a mark left by
// joined files, never text: it goes, however often it stands there.
void DropLineStartMarks(std::string& text) {
    static const char kMark[] = "\xEF\xBB\xBF";
    if (text.find(kMark) == std::string::npos) return;
    size_t out = 0;
    bool lineStart = true;
    for (size_t i = 0; i < text.size();) {
        if (lineStart && text.compare(i, 3, kMark) == 0) {
            i += 3;
            continue;
        }
        lineStart = text[i] == '\n' || IsLoneCr(text, i);
        text[out++] = text[i++];
    }
    text.resize(out);
}

// The heap a row's text of length characters takes, about.
int64_t TextHeapBytes(size_t length) {
    return static_cast<int64_t>((std::max<size_t>(length, 15) + 1) * sizeof(wchar_t) + 16);
}

} // namespace

int SplitImportLine(const std::string& line, int kind, ImportedPair& pair) {
    pair = ImportedPair{};
    const std::string text = UpToZero(line);
    ReportAssertion(!text.empty(), kSourceFile, 212);
    if (text.empty()) return 0;
    const int split = kind == LIST_FILE_TAB ? SplitTabLine(text, pair) : SplitCommaLine(text, pair);
    return split && !pair.word.empty() && !pair.meaning.empty() ? 1 : 0;
}

std::vector<std::string> SplitImportText(const std::string& text, int kind, int* brokenLine) {
    std::vector<std::string> lines;
    CImportRecords records(text, kind);
    std::string record;
    int first = 0, last = 0;
    while (records.Next(record, first, last)) lines.push_back(record);
    if (brokenLine) *brokenLine = records.BrokenLine();
    if (records.BrokenLine() > 0) lines.clear();
    return lines;
}

int ExportVocabularyList(CAbstractDataBase* database, int64_t listId, const wchar_t* path, int kind,
                         const ListFileProgress& progress, WorkerResult& end) {
    SetEnd(end, 31143, MB_ICONERROR, path);
    if (kind != LIST_FILE_TAB && kind != LIST_FILE_COMMA) {
        ReportAssertion(0, kSourceFile, 301);
        return 0;
    }
    if (!database) {
        ReportAssertion(0, kSourceFile, 305);
        return 0;
    }
    CReplacingFile file(path);
    if (!file.IsOpen()) {
        ReportAssertion(0, kSourceFile, 310);
        return 0;
    }
    CAbstractRecordSet* set = database->QueryListPairs(listId);
    int written = 0;
    bool failed = false, cancelled = false;
    while (set && !set->IsEOF()) {
        if (!progress.IsRunning()) {
            cancelled = true;
            break;
        }
        CBasicString word, meaning;
        set->GetText(0, word);
        set->GetText(1, meaning);
        if (!file.Write(FormatListFileLine(word.GetString(), meaning.GetString(), kind))) {
            failed = true;
            break;
        }
        ++written;
        if (written % kReportEvery == 0) progress.Report(written);
        set->MoveNext();
    }
    database->ReleaseRecordSet(set);
    if (failed || written == 0 || !file.Commit()) return 0;
    progress.Report(written);
    if (cancelled) {
        SetEnd(end, 31267, MB_ICONINFORMATION, path);
        return 0;
    }
    SetEnd(end, 31144, MB_ICONINFORMATION, path);
    return 1;
}

int ImportVocabularyList(CAbstractDataBase* database, const wchar_t* path, int kind, const ListFileProgress& progress,
                         std::vector<GridRow>& rows, ListFileProblem* problem) {
    return ImportVocabularyListWithin(kMaxImportRowBytes, database, path, kind, progress, rows, problem);
}

int ImportVocabularyListWithin(int64_t rowBytes, CAbstractDataBase* database, const wchar_t* path, int kind,
                               const ListFileProgress& progress, std::vector<GridRow>& rows, ListFileProblem* problem) {
    ListFileProblem found;
    if (!problem) problem = &found;
    *problem = ListFileProblem{};
    if (!path || !*path || (kind != LIST_FILE_TAB && kind != LIST_FILE_COMMA)) {
        ReportAssertion(0, kSourceFile, 402);
        return 0;
    }
    // The type names of the database, by their folded text.
    std::vector<std::pair<CBasicString, int>> types;
    int defaultType = 0;
    if (database) {
        CAbstractRecordSet* set = database->QueryMeanTypes();
        while (set && !set->IsEOF()) {
            int id = 0;
            CBasicString name;
            set->GetInt(0, id);
            set->GetText(1, name);
            if (types.empty()) defaultType = id;
            types.emplace_back(name, id);
            set->MoveNext();
        }
        database->ReleaseRecordSet(set);
    }
    const size_t before = rows.size();
    int line = 1; // where the import is
    // Refused: none of the file's rows stay.
    auto refuse = [&](ListFileProblem::Kind why, int at) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end());
        if (before == 0) std::vector<GridRow>().swap(rows);
        problem->kind = why;
        problem->line = at;
        return 0;
    };
    try {
        std::string text;
        TextLines lines;
        {
            std::string bytes;
            int overlong = 0;
            const ReadResult read = ReadImportFile(path, progress, bytes, overlong);
            if (read == READ_LONG_LINE) return refuse(ListFileProblem::kLongLine, overlong);
            if (read == READ_NOT_A_FILE) return refuse(ListFileProblem::kNotAFile, 0);
            if (read == READ_STOPPED) return 0;
            if (read != READ_OK) {
                ReportAssertion(0, kSourceFile, 420);
                return 0;
            }
            text = ImportText(bytes, lines);
        }
        static_assert(ListFileProblem::kNamedBadLines <= static_cast<int>(kTextLinesNamed),
                      "the scan keeps the lines a message names");
        problem->badLineCount = lines.badLineCount;
        problem->badLines = lines.badLines;
        problem->ansiLineCount = lines.ansiLineCount;
        problem->ansiLines = lines.ansiLines;
        if (lines.binary) return refuse(ListFileProblem::kBinary, lines.badLines.front());
        DropLineStartMarks(text);

        // Room for a row of each line, as far as the rows may take.
        const int64_t leastRow = static_cast<int64_t>(sizeof(GridRow)) + 4 * TextHeapBytes(0);
        rows.reserve(before + static_cast<size_t>(std::min<int64_t>(lines.filledLines, rowBytes / leastRow)));
        int64_t taken = 0;
        int added = 0;
        bool stopped = false;
        CImportRecords records(text, kind);
        std::string record;
        ImportedPair pair;
        std::wstring lastTypeName;
        int lastType = defaultType;
        bool typeKnown = false;
        int first = 0, last = 0;
        while (records.Next(record, first, last)) {
            line = first;
            if (!progress.IsRunning()) {
                stopped = true;
                break;
            }
            // A record with bytes that are not text is left out: the scan
            // named its lines.
            if (record.empty() || (lines.badLineCount > 0 && !IsTextOnly(record.data(), record.size())) ||
                !SplitImportLine(record, kind, pair))
                continue;
            taken += static_cast<int64_t>(sizeof(GridRow)) + 2 * TextHeapBytes(pair.word.size()) +
                     2 * TextHeapBytes(pair.meaning.size());
            if (taken > rowBytes) return refuse(ListFileProblem::kTooLarge, first);
            GridRow& row = rows.emplace_back();
            row.word.m_text = CBasicString(pair.word.data(), static_cast<int>(pair.word.size()));
            row.word.m_secondText = row.word.m_text;
            row.meaning.m_text = CBasicString(pair.meaning.data(), static_cast<int>(pair.meaning.size()));
            row.meaning.m_secondText = row.meaning.m_text;
            // The string class gives an empty text when it gets no memory.
            if (row.word.m_text.IsEmpty() || row.word.m_secondText.IsEmpty() || row.meaning.m_text.IsEmpty() ||
                row.meaning.m_secondText.IsEmpty())
                throw std::bad_alloc();
            if (!typeKnown || pair.type != lastTypeName) {
                lastType = defaultType;
                for (const auto& [name, id] : types)
                    if (name.CompareNoCase(pair.type.c_str()) == 0) {
                        lastType = id;
                        break;
                    }
                lastTypeName = pair.type;
                typeKnown = true;
            }
            row.typeId = lastType;
            row.SetStatusB();
            row.statusChanged = 1;
            // The file's filled lines are the rows it holds in all.
            if (++added % kReportEvery == 0) progress.Report(added, lines.filledLines);
        }
        if (records.BrokenLine() > 0) return refuse(ListFileProblem::kOpenQuote, records.BrokenLine());
        progress.Report(added, lines.filledLines);
        return stopped ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return refuse(ListFileProblem::kTooLarge, line);
    }
}

namespace {

// "1, 2, 3" of the named lines, with "and N more" of the lines not named.
CBasicString NameLines(const std::vector<int>& named, int count) {
    CBasicString numbers;
    for (size_t i = 0; i < named.size(); ++i) {
        CBasicString number;
        number.Format(i == 0 ? L"%d" : L", %d", named[i]);
        numbers += number.GetString();
    }
    const int more = count - static_cast<int>(named.size());
    if (more > 0) {
        CBasicString all;
        all.Format(QuenzelString(31895).GetString(), numbers.GetString(), more);
        numbers = all;
    }
    return numbers;
}

} // namespace

CBasicString FormatImportProblem(const ListFileProblem& problem, const wchar_t* path) {
    CBasicString text;
    if (!path) path = L"";
    switch (problem.kind) {
    case ListFileProblem::kLongLine:
        text.Format(QuenzelString(31890).GetString(), problem.line, path, static_cast<int>(kMaxImportLineBytes));
        return text;
    case ListFileProblem::kOpenQuote: text.Format(QuenzelString(31891).GetString(), problem.line, path); return text;
    case ListFileProblem::kBinary:
        text.Format(QuenzelString(31892).GetString(), path, problem.badLineCount, problem.line);
        return text;
    case ListFileProblem::kTooLarge:
        text.Format(QuenzelString(31893).GetString(), path, problem.line, static_cast<int>(kMaxImportRowBytes >> 20));
        return text;
    case ListFileProblem::kNotAFile: text.Format(QuenzelString(31897).GetString(), path); return text;
    case ListFileProblem::kNone: break;
    }
    if (problem.badLineCount > 0 && !problem.badLines.empty())
        text.Format(QuenzelString(31894).GetString(), path,
                    NameLines(problem.badLines, problem.badLineCount).GetString());
    if (problem.ansiLineCount > 0 && !problem.ansiLines.empty()) {
        CBasicString ansi;
        ansi.Format(QuenzelString(31896).GetString(), path,
                    NameLines(problem.ansiLines, problem.ansiLineCount).GetString());
        if (!text.IsEmpty()) text += L"\n\n";
        text += ansi.GetString();
    }
    return text;
}
