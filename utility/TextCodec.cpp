/*
 * Converts wide text to and from UTF-8 and UTF-16LE bytes. The UTF-8 decoder checks each sequence
 * with DecodeUtf8Sequence and maps every byte that fails into U+DC80..U+DCFF. AssignUtf8 turns
 * those characters back into the same bytes, so the pair carries any byte string through
 * unchanged. The UTF-16LE encoder sizes its output with Utf16UnitCount before writing, so both
 * must agree on how many units each character takes. The UTF-16LE decoder joins surrogate pairs
 * and keeps lone surrogates as they are.
 */
#include "utility/TextCodec.h"

namespace {

constexpr uint32_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF
constexpr uint32_t kReplacement = 0xFFFD;

inline bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there do not form one.
size_t DecodeUtf8Sequence(const unsigned char* s, size_t avail, uint32_t& cp) {
    unsigned char c = s[0];
    size_t need;
    uint32_t min;
    if (c < 0x80) { cp = c; return 1; }
    // Lead bytes C0, C1 and F5..FF start no sequence and are rejected at once; the remaining
    // overlong forms and out-of-range values are caught by min and the final check.
    if (c >= 0xC2 && c <= 0xDF) { need = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { need = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { need = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the input is rejected, and the caller then escapes its lead
    // byte.
    if (avail < need) return 0;
    for (size_t k = 1; k < need; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        // Example: E2 82 AC builds 0x02, then 0x82, then 0x20AC, and three bytes are consumed.
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80 (value 0, below 0x800), values such as F4 90 80 80
    // beyond U+10FFFF, and encoded surrogates such as ED A0 80 (0xD800).
    if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) return 0;
    return need;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back((char)cp);
    } else if (cp < 0x800) {
        out.push_back((char)(0xC0 | (cp >> 6)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back((char)(0xE0 | (cp >> 12)));
        out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        out.push_back((char)(0xF0 | (cp >> 18)));
        out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::wstring Utf8ToWide(const char* text, size_t length) {
    std::wstring out;
    out.reserve(length);
    AppendUtf8AsWide(out, text, length);
    return out;
}

void AppendUtf8AsWide(std::wstring& out, const char* text, size_t length) {
    if (!text) return;
    const unsigned char* s = (const unsigned char*)text;
    for (size_t i = 0; i < length;) {
        uint32_t cp;
        size_t n = DecodeUtf8Sequence(s + i, length - i, cp);
        if (n == 0) {
            // Only bytes 0x80..0xFF can fail, because every byte below 0x80 decodes alone, so the
            // escape always lands in U+DC80..U+DCFF; a stray 0xFF becomes U+DCFF. A truncated
            // sequence escapes its lead byte here and then each continuation byte on later passes.
            out.push_back((wchar_t)(kEscapeBase + s[i]));
            ++i;
        } else {
            out.push_back((wchar_t)cp);
            i += n;
        }
    }
}

std::wstring Utf8ToWide(const std::string& text) { return Utf8ToWide(text.data(), text.size()); }

void AssignUtf8(std::string& out, const wchar_t* text, size_t length) {
    out.clear();
    if (!text) return;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = (uint32_t)text[i];
        // Only the escape range becomes a raw byte; U+DC00..U+DC7F and the other surrogates are
        // not escapes and fall to the replacement.
        if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) out.push_back((char)(cp - kEscapeBase));
        else if (IsSurrogate(cp) || cp > 0x10FFFF) AppendUtf8(out, kReplacement);
        else AppendUtf8(out, cp);
    }
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
    std::string out;
    AssignUtf8(out, text, length);
    return out;
}

std::string WideToUtf8(const std::wstring& text) { return WideToUtf8(text.data(), text.size()); }

size_t Utf16UnitCount(const wchar_t* text, size_t length) {
    size_t units = 0;
    for (size_t i = 0; text && i < length; ++i) {
        uint32_t cp = (uint32_t)text[i];
        // Counts exactly what AppendUtf16LE writes: two units only for U+10000..U+10FFFF, and one
        // for everything else, including values that are replaced by U+FFFD.
        units += (cp >= 0x10000 && cp <= 0x10FFFF) ? 2 : 1;
    }
    return units;
}

namespace {

// Characters below 0x10000 as one UTF-16LE unit each, in a loop without
// branches that the compiler vectorises.
void PutBmpUnits(const wchar_t* __restrict text, uint8_t* __restrict out, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const uint32_t unit = (uint32_t)text[i];
        out[2 * i] = (uint8_t)(unit & 0xFF);
        out[2 * i + 1] = (uint8_t)(unit >> 8);
    }
}

} // namespace

void AppendUtf16LE(std::vector<uint8_t>& out, const wchar_t* text, size_t length) {
    if (!text) return;
    // Sized once and filled in place: the log encodes every entry here.
    size_t start = out.size();
    uint32_t all = 0;
    // The OR of all characters is below 0x10000 only when each character is, which picks the fast
    // path without a branch per character.
    for (size_t i = 0; i < length; ++i) all |= (uint32_t)text[i];
    if (all < 0x10000) {
        // One unit per character, the usual case.
        out.resize(start + 2 * length);
        PutBmpUnits(text, out.data() + start, length);
        return;
    }
    // Sized with Utf16UnitCount, so p ends exactly at the vector's end after the loop.
    out.resize(start + 2 * Utf16UnitCount(text, length));
    uint8_t* p = out.data() + start;
    auto put = [&p](uint32_t unit) {
        *p++ = (uint8_t)(unit & 0xFF);
        *p++ = (uint8_t)(unit >> 8);
    };
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = (uint32_t)text[i];
        if (cp < 0x10000) {
            put(cp);
        } else if (cp <= 0x10FFFF) {
            // Example: U+1F600 leaves 0xF600, which gives the units D83D and DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(kReplacement);
        }
    }
}

std::vector<uint8_t> WideToUtf16LE(const wchar_t* text, size_t length) {
    std::vector<uint8_t> out;
    AppendUtf16LE(out, text, length);
    return out;
}

std::wstring Utf16LEToWide(const uint8_t* bytes, size_t byteCount) {
    std::wstring out;
    if (!bytes) return out;
    // Integer division drops an odd last byte.
    size_t units = byteCount / 2;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = bytes[2 * i] | (uint32_t)bytes[2 * i + 1] << 8;
        // The i + 1 < units test keeps the look-ahead inside the input; a high surrogate not
        // followed by a low one, and any lone low surrogate, fall through and are stored as they
        // stand.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            uint32_t next = bytes[2 * i + 2] | (uint32_t)bytes[2 * i + 3] << 8;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.push_back((wchar_t)(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back((wchar_t)unit);
    }
    return out;
}
