/*
 * Compares wide texts by a locale's linguistic rules through ICU collation at secondary strength.
 * The constructor turns a POSIX locale name into an ICU one and opens a collator. When that fails,
 * no Collator is made, and Compare and SortKey fall back to case-folded code-point order. Texts
 * are converted from UTF-32 to UTF-16 in thread-local buffers before each ICU call. ForUser builds
 * one shared instance from the environment on first use, and CompareTextLinguistic compares
 * through it.
 */
#include "utility/LinguisticCollator.h"

#include <unicode/ucol.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "utility/UnicodeCase.h"

// This holds the ICU handle so that the header needs no ICU include; the destructor closes and
// deletes it.
struct CLinguisticCollator::Collator {
    UCollator* collator = nullptr;
};

namespace {

// "hu_HU.UTF-8@euro" -> "hu_HU"; "C" and "POSIX" -> "" (the common rules).
std::string IcuLocaleOf(const char* locale) {
    std::string name = locale ? locale : "";
    // Everything from the first '.' or '@' is dropped, so only language and territory reach ICU.
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.erase(cut);
    if (name == "C" || name == "POSIX") name.clear();
    return name;
}

// wchar_t holds UTF-32 here; ICU reads UTF-16. A value that is no Unicode
// scalar becomes U+FFFD.
void ToUtf16(const wchar_t* text, std::vector<UChar>& out) {
    out.clear();
    if (!text) return;
    for (const wchar_t* p = text; *p; ++p) {
        uint32_t c = static_cast<uint32_t>(*p);
        // A negative wchar_t, once cast, also exceeds 0x10FFFF and is replaced.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        // For U+1F600: c becomes 0xF600, the high unit is 0xD800 + 0x3D = 0xD83D and the low unit
        // is 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<UChar>(0xD800 + (c >> 10)));
            out.push_back(static_cast<UChar>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<UChar>(c));
        }
    }
}

const char* UserLocale() {
    // Collation locale lookup order: LC_ALL, then LC_COLLATE, then LANG, with empty values
    // skipped. Finding none gives "", the common rules.
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "";
}

} // namespace

CLinguisticCollator::CLinguisticCollator(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(IcuLocaleOf(locale).c_str(), &status);
    // On failure no Collator is made, so this object uses the case-folded fallback.
    if (U_FAILURE(status) || !collator) {
        if (collator) ucol_close(collator);
        return;
    }
    // Secondary strength: accents tell words apart, case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    m_collator = new Collator{collator};
}

CLinguisticCollator::~CLinguisticCollator() {
    if (!m_collator) return;
    ucol_close(m_collator->collator);
    delete m_collator;
}

const CLinguisticCollator& CLinguisticCollator::ForUser() {
    // Built once on the first call, so the environment is read only then.
    static const CLinguisticCollator user(UserLocale());
    return user;
}

int CLinguisticCollator::Compare(const wchar_t* a, const wchar_t* b) const {
    if (!m_collator) return CompareTextNoCase(a, b);
    // The buffers keep their capacity between calls and are not shared between threads.
    thread_local std::vector<UChar> first, second;
    ToUtf16(a, first);
    ToUtf16(b, second);
    switch (ucol_strcoll(m_collator->collator, first.data(), static_cast<int32_t>(first.size()), second.data(),
                         static_cast<int32_t>(second.size()))) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    // UCOL_EQUAL lands here, so texts differing only in case compare as 0.
    default: return 0;
    }
}

std::string CLinguisticCollator::SortKey(const wchar_t* text) const {
    std::string key;
    if (!m_collator) {
        // The folded code points, most significant byte first, compare as
        // CompareTextNoCase compares the texts.
        for (const wchar_t* p = text ? text : L""; *p; ++p) {
            const uint32_t c = static_cast<uint32_t>(ToLowerChar(*p));
            // L"A" folds to 0x61 and gives bytes 00 00 00 61. Four big-endian bytes per character
            // make bytewise order equal code-point order.
            for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
        return key;
    }
    thread_local std::vector<UChar> source;
    ToUtf16(text, source);
    const int32_t length = static_cast<int32_t>(source.size());
    // ucol_getSortKey returns the full length needed, including the final zero, so a second call
    // is made only when 64 bytes are too few.
    key.resize(64);
    int32_t needed = ucol_getSortKey(m_collator->collator, source.data(), length,
                                     reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(needed));
        needed = ucol_getSortKey(m_collator->collator, source.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                                 static_cast<int32_t>(key.size()));
    }
    // The key ends with a zero byte that adds nothing to the order.
    key.resize(needed > 0 ? static_cast<size_t>(needed - 1) : 0);
    return key;
}

// Uses the collator for the user's locale.
int CompareTextLinguistic(const wchar_t* a, const wchar_t* b) { return CLinguisticCollator::ForUser().Compare(a, b); }
