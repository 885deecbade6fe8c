#include "Quenzel/Tutor/VocabularyListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <map>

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

// The end of a tab record that starts at start and runs over more than one
// line (the LF that ends it, or the end of the text): a field quoted whole
// (the word at the start, the meaning right after the separator) may hold
// line ends, when it is closed where its field ends: the word's by the
// separator, the meaning's by a line end or the end of the text. npos when
// the line stands alone, read as any program's line is.
size_t MultiLineTabRecordEnd(const std::string& text, size_t start) {
    const size_t npos = std::string::npos;
    const size_t lineEnd = text.find('\n', start);
    if (lineEnd == npos) return npos;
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
        tab = text.find('\t', start);
        if (tab > lineEnd) return npos;
    }
    const size_t meaning = tab + 1;
    if (meaning < text.size() && text[meaning] == '"') {
        const size_t close = ClosingQuote(text, meaning);
        if (close != npos) {
            size_t end = close + 1;
            if (end < text.size() && text[end] == '\r') ++end;
            if (end == text.size() || text[end] == '\n') {
                const size_t next = text.find('\n', meaning);
                if (spans || next < close) return end;
            }
        }
    }
    if (!spans) return npos;
    return std::min(text.find('\n', meaning), text.size());
}

// The records of a comma text: a quoted field runs over line ends (each
// kept as an LF). A quoted field that is never closed, or that runs over a
// line end and is closed by a double quote that cannot end a field (one
// followed by more than blanks before the next comma or line end), leaves
// the text unread: brokenLine gets the number of the line it opens on.
std::vector<std::string> SplitCommaText(const std::string& text, int& brokenLine) {
    std::vector<std::string> lines;
    std::string record;
    bool quoted = false, fieldStart = true;
    int line = 1, quoteLine = 0;
    auto endRecord = [&] {
        if (!record.empty() && record.back() == '\r') record.pop_back();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted && ch == '"') {
            record += ch;
            if (i + 1 < text.size() && text[i + 1] == '"') {
                record += text[++i];
                continue;
            }
            quoted = false;
            size_t after = i + 1;
            while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
            const char next = after < text.size() ? text[after] : '\n';
            if (line > quoteLine && next != ',' && next != '\r' && next != '\n') {
                brokenLine = quoteLine;
                return {};
            }
        } else if (ch == '\n') {
            endRecord();
            ++line;
            if (quoted) {
                record += '\n';
                continue;
            }
            lines.push_back(std::move(record));
            record.clear();
            fieldStart = true;
        } else if (quoted) {
            record += ch;
        } else {
            if (ch == '"' && fieldStart) {
                quoted = true;
                quoteLine = line;
            }
            fieldStart = ch == ',';
            record += ch;
        }
    }
    if (quoted) {
        brokenLine = quoteLine;
        return {};
    }
    if (!text.empty() && text.back() != '\n') {
        endRecord();
        lines.push_back(std::move(record));
    }
    return lines;
}

void SetEnd(WorkerResult& end, UINT id, UINT flags, const wchar_t* path) {
    end.flags = flags;
    end.text.Format(QuenzelString(id).GetString(), path ? path : L"");
}

// Finds the first line longer than kMaxImportLineBytes while the file is
// read, so that such a file is refused before the rest of it is read. A
// line end is an LF code unit of the file's text type (a byte, or two bytes
// at an even offset for UTF-16).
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
            if (unit == '\n') {
                if (OwnLength() > kMaxImportLineBytes) return m_line;
                ++m_line;
                m_length = 0;
                m_lastCr = false;
                continue;
            }
            m_length += m_unit;
            m_lastCr = unit == '\r';
            // Too long even if the next unit ends the line after a CR.
            if (m_length > kMaxImportLineBytes + m_unit) return m_line;
        }
        return 0;
    }
    // The number of the last line when it has no line end and is overlong.
    int Finish() const { return OwnLength() > kMaxImportLineBytes ? m_line : 0; }

private:
    // The line's bytes so far without a CR that ends it.
    int64_t OwnLength() const { return m_length - (m_lastCr ? m_unit : 0); }

    int m_unit;
    bool m_bigEndian;
    bool m_odd = false;
    bool m_lastCr = false;
    unsigned m_first = 0;
    int m_line = 1;
    int64_t m_length = 0;
};

enum ReadResult { READ_OK, READ_FAILED, READ_LONG_LINE };

// The whole file's bytes; fails when it cannot be read or is too large,
// and stops at the first line longer than the bound (its number into
// longLine) without reading further.
ReadResult ReadImportFile(const wchar_t* path, std::string& bytes, int& longLine) {
    CLineBound bound(GetFileTextType(path));
    FILE* file = std::fopen(WideToUtf8(path).c_str(), "rb");
    if (!file) return READ_FAILED;
    ReadResult result = READ_OK;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        if (static_cast<int64_t>(bytes.size() + count) > kMaxImportBytes) {
            result = READ_FAILED;
            break;
        }
        longLine = bound.Scan(buffer, count);
        if (longLine > 0) {
            result = READ_LONG_LINE;
            break;
        }
        bytes.append(buffer, count);
    }
    if (result == READ_OK && std::ferror(file)) result = READ_FAILED;
    if (result == READ_OK && (longLine = bound.Finish()) > 0) result = READ_LONG_LINE;
    std::fclose(file);
    if (result != READ_OK) std::string().swap(bytes);
    return result;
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
    if (brokenLine) *brokenLine = 0;
    if (kind == LIST_FILE_COMMA) {
        int broken = 0;
        std::vector<std::string> lines = SplitCommaText(text, broken);
        if (brokenLine) *brokenLine = broken;
        return lines;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = MultiLineTabRecordEnd(text, start);
        if (end == std::string::npos) end = std::min(text.find('\n', start), text.size());
        const size_t next = end + 1;
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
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
    if (problem) *problem = ListFileProblem{};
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
    std::string bytes;
    int overlong = 0;
    const ReadResult read = ReadImportFile(path, bytes, overlong);
    if (read == READ_LONG_LINE) {
        if (problem) *problem = ListFileProblem{ListFileProblem::kLongLine, overlong};
        return 0;
    }
    if (read != READ_OK) {
        ReportAssertion(0, kSourceFile, 420);
        return 0;
    }
    const int type = GetTextType(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const std::string text =
        WideToUtf8(DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), type));
    bytes.clear();

    int brokenLine = 0;
    const std::vector<std::string> lines = SplitImportText(text, kind, &brokenLine);
    if (brokenLine > 0) {
        if (problem) *problem = ListFileProblem{ListFileProblem::kOpenQuote, brokenLine};
        return 0;
    }
    int added = 0;
    bool stopped = false;
    for (const std::string& line : lines) {
        if (!progress.IsRunning()) {
            stopped = true;
            break;
        }
        ImportedPair pair;
        if (line.empty() || !SplitImportLine(line, kind, pair)) continue;
        GridRow row;
        row.word.m_text = row.word.m_secondText = pair.word.c_str();
        row.meaning.m_text = row.meaning.m_secondText = pair.meaning.c_str();
        row.typeId = defaultType;
        for (const auto& [name, id] : types)
            if (name.CompareNoCase(pair.type.c_str()) == 0) {
                row.typeId = id;
                break;
            }
        row.SetStatusB();
        row.statusChanged = 1;
        rows.push_back(std::move(row));
        if (++added % kReportEvery == 0) progress.Report(added);
    }
    progress.Report(added);
    return stopped ? 0 : 1;
}
