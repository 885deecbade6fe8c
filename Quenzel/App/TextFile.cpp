#include "Quenzel/App/TextFile.h"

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

int LooksLikeUtf16(const unsigned char* bytes, size_t size, bool bigEndian) {
    if (!bytes || size < 2 || size % 2 != 0) return 0;
    const size_t units = size / 2;
    const size_t low = bigEndian ? 1 : 0; // the byte of the low eight bits
    auto unitAt = [&](size_t i) -> unsigned { return bytes[2 * i + low] | (bytes[2 * i + 1 - low] << 8); };
    size_t textual = 0;
    for (size_t i = 0; i < units; ++i) {
        const unsigned unit = unitAt(i);
        if (unit == 0) {
            if (i + 1 != units) return 0;  // only a terminator may be zero
            continue;
        }
        if (unit == 0xFFFE || unit == 0xFFFF) return 0;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units) return 0;
            const unsigned next = unitAt(i + 1);
            if (next < 0xDC00 || next > 0xDFFF) return 0;
            ++i;
            textual += 2;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) return 0;
        if (unit >= 0x20 || unit == L'\t' || unit == L'\r' || unit == L'\n') ++textual;
    }
    // Control characters other than line ends are rare in text.
    return textual * 10 >= units * 9 ? 1 : 0;
}

int GetTextType(const unsigned char* bytes, size_t size, TextLines* lines) {
    if (!bytes || size == 0) {
        ReportAssertion(0, kTypeSourceFile, 105);
        return TEXT_TYPE_EMPTY;
    }
    if (size > 1 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TEXT_TYPE_UTF16_BE_BOM;
    if (size > 1 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TEXT_TYPE_UTF16_LE_BOM;
    if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return TEXT_TYPE_UTF8_BOM;
    if (size > 1 && bytes[0] != 0 && bytes[1] == 0 && LooksLikeUtf16(bytes, size)) return TEXT_TYPE_UTF16_LE;
    if (size > 1 && bytes[0] == 0 && bytes[1] != 0 && LooksLikeUtf16(bytes, size, true)) return TEXT_TYPE_UTF16_BE;
    TextLines scanned = ScanTextLines(bytes, size);
    const int type = scanned.type;
    if (lines) *lines = std::move(scanned);
    return type;
}

TextLines ScanTextLines(const unsigned char* bytes, size_t size, bool utf8) {
    TextLines result;
    if (!bytes || size == 0) return result;
    // An LF ends a line; a CR does only in a text without any LF.
    const unsigned char end = std::memchr(bytes, '\n', size) || !std::memchr(bytes, '\r', size) ? '\n' : '\r';
    std::vector<int> controlLines, foreignLines;
    int foreignOnly = 0; // lines with bytes that are not UTF-8
    int validOnly = 0;   // lines with multi-byte sequences, all valid
    bool anyValid = false;
    // The line being read.
    int line = 1;
    size_t lineStart = 0;
    bool control = false, foreign = false, cut = false, valid = false;
    auto endLine = [&](size_t endAt) {
        ++result.lines;
        if (endAt > lineStart && !(endAt == lineStart + 1 && bytes[lineStart] == '\r')) ++result.filledLines;
        if (control) controlLines.push_back(line);
        if (foreign || cut) foreignLines.push_back(line);
        if (foreign) ++foreignOnly;
        else if (valid) ++validOnly;
        control = foreign = cut = valid = false;
        ++line;
    };
    size_t i = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            if (byte == end) {
                endLine(i);
                lineStart = ++i;
                continue;
            }
            if ((byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F) {
                control = true;
                ++result.controlBytes;
            }
            ++i;
            continue;
        }
        // UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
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
        }
        size_t k = 1;
        for (; length != 0 && k < length && i + k < size; ++k) {
            const unsigned char next = bytes[i + k];
            if (k == 1 ? (next < low || next > high) : !IsContinuation(next)) break;
        }
        if (length != 0 && k == length) {
            valid = anyValid = true;
            i += length;
        } else if (length != 0 && i + k == size) {
            valid = anyValid = cut = true; // cut off by the end of the bytes
            i = size;
        } else {
            foreign = true;
            ++i;
        }
    }
    if (lineStart < size) endLine(size);

    result.binary = result.controlBytes >= 8 && controlLines.size() * 4 > static_cast<size_t>(result.lines);
    if (!utf8 && foreignOnly > 4 * validOnly) {
        result.type = TEXT_TYPE_ANSI;
        result.badLines = std::move(controlLines);
    } else {
        result.type = anyValid || utf8 ? TEXT_TYPE_UTF8 : TEXT_TYPE_ASCII;
        result.badLines.resize(controlLines.size() + foreignLines.size());
        result.badLines.erase(std::set_union(controlLines.begin(), controlLines.end(), foreignLines.begin(),
                                             foreignLines.end(), result.badLines.begin()),
                              result.badLines.end());
    }
    return result;
}

int GetFileTextType(const wchar_t* path) {
    if (!path) {
        ReportAssertion(0, kTypeSourceFile, 140);
        return TEXT_TYPE_EMPTY;
    }
    FILE* file = fopen(WideToUtf8(std::wstring(path)).c_str(), "rb");
    if (!file) return TEXT_TYPE_EMPTY;
    std::vector<unsigned char> sample(kTextTypeSample);
    const size_t got = fread(sample.data(), 1, sample.size(), file);
    fclose(file);
    if (got == 0) return TEXT_TYPE_EMPTY;
    return GetTextType(sample.data(), got);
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
