#include "Quenzel/App/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Pendrel.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"
#include "utility/AnsiCodePage.h"
#include "utility/TextCodec.h"

namespace {

const char kSourceFile[] = ".\\textfile";
const wchar_t kSourceFileWide[] = L".\\textfile";
const char kTypeSourceFile[] = ".\\TextType";

CAbstractLog* ProgramLog() {
    CKVXApp* app = KVXGetApp();
    return app ? app->GetLog() : nullptr;
}

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

} // namespace

CTextFile::~CTextFile() {
    Close();
}

void CTextFile::Close() {
    if (m_file) fclose(m_file);
    m_file = nullptr;
}

int CTextFile::Open(const wchar_t* path, const wchar_t* mode) {
    if (!path || !mode) {
        ReportAssertion(0, kSourceFile, 63);
        return -1;
    }
    Close();
    const std::string narrowPath = WideToUtf8(std::wstring(path));
    const std::string narrowMode = WideToUtf8(std::wstring(mode));
    m_file = fopen(narrowPath.c_str(), narrowMode.c_str());
    if (m_file) return 0;
    const int error = errno;
    if (CAbstractLog* log = ProgramLog()) {
        const int code = wcschr(mode, L'w') ? -2 : -1;
        log->LogEventFormat(kSourceFileWide, __LINE__, L"FILE", code, path, error,
                            Utf8ToWide(std::string(strerror(error))).c_str());
    }
    return -1;
}

int CTextFile::ReadLine(std::string& line) {
    line.clear();
    if (!m_file) {
        ReportAssertion(0, kSourceFile, 148);
        return -1;
    }
    int ch = getc(m_file);
    if (ch == EOF) return -8;
    bool cut = false;  // a zero byte ended the text of this line
    while (ch != EOF && ch != '\n') {
        if (ch == 0) cut = true;
        if (!cut) line.push_back(static_cast<char>(ch));
        ch = getc(m_file);
    }
    if (ch == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return 0;
}

namespace {

// The length of the valid UTF-8 sequence at bytes[i] (shortest forms only,
// no surrogates, nothing above U+10FFFF), 1 for a byte below 0x80, 0 when
// no valid sequence starts there. A valid start cut off by the end of the
// bytes gives 0 and sets cut.
size_t Utf8SequenceAt(const unsigned char* bytes, size_t size, size_t i, bool& cut) {
    cut = false;
    const unsigned char byte = bytes[i];
    if (byte < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        if (byte == 0xE0) low = 0xA0;
        if (byte == 0xED) high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        if (byte == 0xF0) low = 0x90;
        if (byte == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    size_t k = 1;
    for (; k < length && i + k < size; ++k) {
        const unsigned char next = bytes[i + k];
        if (k == 1 ? (next < low || next > high) : !IsContinuation(next)) return 0;
    }
    if (k == length) return length;
    cut = true;
    return 0;
}

// A byte that is no text in any type: a zero byte, a control character
// other than tab, line feed, vertical tab, form feed and carriage return,
// or DEL.
bool IsControlByte(unsigned char byte) { return (byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F; }

// Where the line that starts at start ends: its LF, its CR (a CR LF ends
// at the LF), or size.
size_t LineEndFrom(const unsigned char* bytes, size_t size, size_t start) {
    for (size_t i = start; i < size; ++i) {
        if (bytes[i] == '\n') return i;
        if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n')) return i;
    }
    return size;
}

// Line numbers as a message shows them: how many, and the first of them.
struct NamedLines {
    int count = 0;
    std::vector<int> first;
    void Add(int line) {
        if (count++ == 0) first.reserve(kTextLinesNamed);
        if (first.size() < kTextLinesNamed) first.push_back(line);
    }
};

// What the bytes show read as UTF-16 of one byte order.
struct Utf16Look {
    size_t units = 0;
    size_t structure = 0;    // tab, LF and CR as whole units
    size_t lowStructure = 0; // bytes 09, 0A and 0D where a unit's low byte stands
    size_t zeroHigh = 0;     // units with a zero high byte
    size_t zeroLow = 0;      // units with a zero low byte
    size_t nonZero = 0;      // units other than zero
    size_t textual = 0;      // of those, the ones that are text

    // Text of this byte order: its tabs and line ends stand as whole units
    // (in the 8-bit text of a list nearly none does), or a text without
    // them is mostly units with a zero high byte; and nearly every unit
    // other than zero is text.
    bool LooksLikeText() const {
        const bool framed = structure > 0 && 2 * structure >= lowStructure;
        const bool latin = structure == 0 && units > 0 && 4 * zeroHigh >= 3 * units && 4 * zeroLow <= zeroHigh;
        return (framed || latin) && nonZero > 0 && 10 * textual >= 9 * nonZero;
    }
};

Utf16Look LookAsUtf16(const unsigned char* bytes, size_t size, bool bigEndian) {
    Utf16Look look;
    look.units = size / 2;
    const size_t low = bigEndian ? 1 : 0; // the byte of the low eight bits
    auto unitAt = [&](size_t i) -> unsigned { return bytes[2 * i + low] | (bytes[2 * i + 1 - low] << 8); };
    for (size_t i = 0; i < look.units; ++i) {
        const unsigned unit = unitAt(i);
        const unsigned lowByte = unit & 0xFF;
        if (lowByte == '\t' || lowByte == '\n' || lowByte == '\r') ++look.lowStructure;
        if (unit == '\t' || unit == '\n' || unit == '\r') ++look.structure;
        if (unit >> 8 == 0) ++look.zeroHigh;
        if (lowByte == 0) ++look.zeroLow;
        if (unit == 0) continue;
        ++look.nonZero;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < look.units) {
            const unsigned next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                ++i;
                ++look.nonZero;
                look.textual += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) continue; // alone
        if (unit == 0xFFFE || unit == 0xFFFF) continue;
        if (unit >= 0x20 || unit == '\t' || unit == '\r' || unit == '\n') ++look.textual;
    }
    return look;
}

// TEXT_TYPE_UTF16_LE or TEXT_TYPE_UTF16_BE when the bytes look like UTF-16
// without a mark, else 0.
int Utf16TypeOf(const unsigned char* bytes, size_t size) {
    if (!bytes || size < 2) return 0;
    // Either sign of UTF-16 (tabs and line ends as whole units, or units
    // with a zero high byte) holds a zero byte; text of one byte a
    // character seldom does.
    if (!std::memchr(bytes, 0, size & ~size_t(1))) return 0;
    const Utf16Look little = LookAsUtf16(bytes, size, false);
    const Utf16Look big = LookAsUtf16(bytes, size, true);
    const bool isLittle = little.LooksLikeText(), isBig = big.LooksLikeText();
    if (isLittle && isBig) {
        if (little.structure != big.structure)
            return little.structure > big.structure ? TEXT_TYPE_UTF16_LE : TEXT_TYPE_UTF16_BE;
        return little.zeroHigh >= big.zeroHigh ? TEXT_TYPE_UTF16_LE : TEXT_TYPE_UTF16_BE;
    }
    if (isLittle) return TEXT_TYPE_UTF16_LE;
    return isBig ? TEXT_TYPE_UTF16_BE : 0;
}

} // namespace

int LooksLikeUtf16(const unsigned char* bytes, size_t size, bool bigEndian) {
    return Utf16TypeOf(bytes, size) == (bigEndian ? TEXT_TYPE_UTF16_BE : TEXT_TYPE_UTF16_LE) ? 1 : 0;
}

int GetTextType(const unsigned char* bytes, size_t size, TextLines* lines) {
    if (!bytes || size == 0) {
        ReportAssertion(0, kTypeSourceFile, 105);
        return TEXT_TYPE_EMPTY;
    }
    if (size > 1 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TEXT_TYPE_UTF16_BE_BOM;
    if (size > 1 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TEXT_TYPE_UTF16_LE_BOM;
    if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return TEXT_TYPE_UTF8_BOM;
    if (const int utf16 = Utf16TypeOf(bytes, size)) return utf16;
    TextLines scanned = ScanTextLines(bytes, size);
    const int type = scanned.type;
    if (lines) *lines = std::move(scanned);
    return type;
}

TextLines ScanTextLines(const unsigned char* bytes, size_t size, bool utf8) {
    TextLines result;
    if (!bytes || size == 0) return result;
    NamedLines controlLines; // lines with control characters
    NamedLines utf8Bad;      // lines with control characters or bytes that are not UTF-8
    NamedLines ansiRead;     // lines with bytes that are not UTF-8 and no control characters
    int foreignOnly = 0;     // lines with bytes that are not UTF-8
    int validOnly = 0;       // lines with multi-byte sequences, all valid
    bool anyValid = false;
    // The line being read.
    int line = 1;
    size_t lineStart = 0;
    bool control = false, foreign = false, cut = false, valid = false;
    auto endLine = [&](size_t endAt) {
        ++result.lines;
        if (endAt > lineStart && !(endAt == lineStart + 1 && bytes[lineStart] == '\r')) ++result.filledLines;
        if (control) controlLines.Add(line);
        if (control || foreign || cut) utf8Bad.Add(line);
        if ((foreign || cut) && !control) ansiRead.Add(line);
        if (foreign) ++foreignOnly;
        else if (valid) ++validOnly;
        control = foreign = cut = valid = false;
        ++line;
    };
    size_t i = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            // LF, CR LF and CR alone end a line.
            if (byte == '\n' || (byte == '\r' && (i + 1 == size || bytes[i + 1] != '\n'))) {
                endLine(i);
                lineStart = ++i;
                continue;
            }
            if (IsControlByte(byte)) {
                control = true;
                ++result.controlBytes;
            }
            ++i;
            continue;
        }
        bool cutOff = false;
        const size_t length = Utf8SequenceAt(bytes, size, i, cutOff);
        if (length != 0) {
            valid = anyValid = true;
            i += length;
        } else if (cutOff) {
            valid = anyValid = cut = true; // cut off by the end of the bytes
            i = size;
        } else {
            foreign = true;
            ++i;
        }
    }
    if (lineStart < size) endLine(size);

    result.binary =
        result.controlBytes >= 8 && static_cast<size_t>(controlLines.count) * 4 > static_cast<size_t>(result.lines);
    if (!utf8 && foreignOnly > 4 * validOnly) {
        result.type = TEXT_TYPE_ANSI;
        result.badLineCount = controlLines.count;
        result.badLines = std::move(controlLines.first);
        // Lines of valid UTF-8 in text of the code page: each line is read
        // by its own bytes, and the others are named.
        if (validOnly > 0) {
            result.mixed = true;
            result.ansiLineCount = ansiRead.count;
            result.ansiLines = std::move(ansiRead.first);
        }
    } else {
        result.type = anyValid || utf8 ? TEXT_TYPE_UTF8 : TEXT_TYPE_ASCII;
        result.badLineCount = utf8Bad.count;
        result.badLines = std::move(utf8Bad.first);
    }
    return result;
}

int IsTextOnly(const char* text, size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < size;) {
        bool cut = false;
        const size_t length = Utf8SequenceAt(bytes, size, i, cut);
        if (length == 0 || (length == 1 && IsControlByte(bytes[i]))) return 0;
        i += length;
    }
    return 1;
}

FILE* OpenRegularFileToRead(const wchar_t* path, bool* notRegular) {
    if (notRegular) *notRegular = false;
    if (!path) return nullptr;
    const std::string narrow = WideToUtf8(std::wstring(path));
    auto refuse = [&](int fd) -> FILE* {
        if (fd >= 0) close(fd);
        if (notRegular) *notRegular = true;
        return nullptr;
    };
    // Told before it is opened: a pipe would wait for a writer, a device
    // may already do something when it is opened.
    struct stat status {};
    if (stat(narrow.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return refuse(-1);
    // Opened without waiting, and looked at again: what was put in the
    // file's place since is refused as well.
    const int fd = open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return refuse(fd);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

int GetFileTextType(const wchar_t* path) {
    if (!path) {
        ReportAssertion(0, kTypeSourceFile, 140);
        return TEXT_TYPE_EMPTY;
    }
    FILE* file = OpenRegularFileToRead(path);
    if (!file) return TEXT_TYPE_EMPTY;
    std::vector<unsigned char> sample(kTextTypeSample);
    const size_t got = fread(sample.data(), 1, sample.size(), file);
    fclose(file);
    if (got == 0) return TEXT_TYPE_EMPTY;
    return GetTextType(sample.data(), got);
}

std::string DecodeMixedTextAsUtf8(const unsigned char* bytes, size_t size) {
    std::string text;
    if (!bytes || size == 0) return text;
    text.reserve(size);
    std::string piece;
    size_t start = 0;
    while (start < size) {
        const size_t end = LineEndFrom(bytes, size, start);
        bool utf8 = true;
        for (size_t i = start; utf8 && i < end;) {
            bool cut = false;
            const size_t length = Utf8SequenceAt(bytes, end, i, cut);
            utf8 = length != 0;
            i += length;
        }
        const char* line = reinterpret_cast<const char*>(bytes) + start;
        if (utf8) {
            text.append(line, end - start);
        } else {
            const std::wstring chars = AnsiToWide(line, end - start);
            AssignUtf8(piece, chars.data(), chars.size());
            text += piece;
        }
        if (end < size) text += static_cast<char>(bytes[end]);
        start = end + 1;
    }
    return text;
}

std::wstring DecodeText(const unsigned char* bytes, size_t size, int type) {
    if (!bytes || size == 0) return std::wstring();
    switch (type) {
    case TEXT_TYPE_UTF8_BOM:
        return size >= 3 ? Utf8ToWide(reinterpret_cast<const char*>(bytes) + 3, size - 3) : std::wstring();
    case TEXT_TYPE_UTF8:
    case TEXT_TYPE_ASCII:
        return Utf8ToWide(reinterpret_cast<const char*>(bytes), size);
    case TEXT_TYPE_UTF16_LE_BOM:
        return Utf16LEToWide(bytes + 2, (size - 2) & ~size_t(1));
    case TEXT_TYPE_UTF16_LE:
        return Utf16LEToWide(bytes, size & ~size_t(1));
    case TEXT_TYPE_UTF16_BE_BOM:
    case TEXT_TYPE_UTF16_BE: {
        const size_t mark = type == TEXT_TYPE_UTF16_BE_BOM ? 2 : 0;
        std::vector<uint8_t> swapped(bytes + mark, bytes + mark + ((size - mark) & ~size_t(1)));
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        return Utf16LEToWide(swapped.data(), swapped.size());
    }
    default:
        return AnsiToWide(reinterpret_cast<const char*>(bytes), size);
    }
}

std::string DecodeTextAsUtf8(const unsigned char* bytes, size_t size, int type) {
    std::string text;
    if (!bytes || size == 0) return text;
    switch (type) {
    case TEXT_TYPE_UTF8_BOM:
        if (size > 3) text.assign(reinterpret_cast<const char*>(bytes) + 3, size - 3);
        return text;
    case TEXT_TYPE_UTF8:
    case TEXT_TYPE_ASCII:
        // Decoding and encoding again gives the same bytes, even those that
        // are not UTF-8.
        text.assign(reinterpret_cast<const char*>(bytes), size);
        return text;
    default: break;
    }
    const bool wide = type == TEXT_TYPE_UTF16_LE_BOM || type == TEXT_TYPE_UTF16_LE || type == TEXT_TYPE_UTF16_BE_BOM ||
                      type == TEXT_TYPE_UTF16_BE;
    const bool bigEndian = type == TEXT_TYPE_UTF16_BE_BOM || type == TEXT_TYPE_UTF16_BE;
    size_t at = type == TEXT_TYPE_UTF16_LE_BOM || type == TEXT_TYPE_UTF16_BE_BOM ? 2 : 0;
    const size_t end = wide ? at + ((size - std::min(at, size)) & ~size_t(1)) : size;
    text.reserve(end - std::min(at, end));
    constexpr size_t kPiece = 1 << 16; // bytes decoded at a time, even
    std::vector<uint8_t> swapped;
    std::string piece;
    while (at < end) {
        size_t count = std::min(kPiece, end - at);
        if (!wide) {
            const std::wstring chars = AnsiToWide(reinterpret_cast<const char*>(bytes) + at, count);
            AssignUtf8(piece, chars.data(), chars.size());
        } else {
            const uint8_t* units = bytes + at;
            if (bigEndian) {
                swapped.assign(units, units + count);
                for (size_t i = 0; i + 1 < count; i += 2) std::swap(swapped[i], swapped[i + 1]);
                units = swapped.data();
            }
            // A high surrogate at the end of a piece goes with the next one.
            const unsigned last = units[count - 2] | (units[count - 1] << 8);
            if (at + count < end && last >= 0xD800 && last <= 0xDBFF) count -= 2;
            const std::wstring chars = Utf16LEToWide(units, count);
            AssignUtf8(piece, chars.data(), chars.size());
        }
        text += piece;
        at += count;
    }
    return text;
}
