#include "TextFold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>

namespace {

bool IsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Folds the UTF-16 text and appends it to out as code points. folded is
// room for the folding, kept by the caller for the next text.
void AppendFolded(const std::u16string& text, std::u16string& folded, std::wstring& out)
{
    if (text.empty())
        return;
    // Full folding makes at most three code units of one.
    folded.resize(text.size() * 3);
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                                   reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                   U_FOLD_CASE_DEFAULT, &error);
    const std::u16string& units = U_FAILURE(error) ? text : folded;
    // Never lose a character: on a failure the text goes unfolded.
    if (U_FAILURE(error))
        length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units.data(), i, length, c);
        out.push_back(static_cast<wchar_t>(c));
    }
}

}  // namespace

void FoldText(std::wstring_view text, std::wstring& folded)
{
    folded.clear();
    folded.reserve(text.size());
    bool ascii = true;
    for (wchar_t c : text)
        ascii = ascii && static_cast<uint32_t>(c) < 0x80;
    if (ascii) {
        for (wchar_t c : text)
            folded.push_back(c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c);
        return;
    }
    // Room for the UTF-16 runs and their folding, kept for the thread's
    // next text.
    thread_local std::u16string run, room;
    run.clear();
    for (wchar_t c : text) {
        uint32_t point = static_cast<uint32_t>(c);
        if (!IsScalarValue(point)) {
            AppendFolded(run, room, folded);
            run.clear();
            folded.push_back(c);
            continue;
        }
        if (point < 0x10000) {
            run.push_back(static_cast<char16_t>(point));
        } else {
            run.push_back(static_cast<char16_t>(U16_LEAD(point)));
            run.push_back(static_cast<char16_t>(U16_TRAIL(point)));
        }
    }
    AppendFolded(run, room, folded);
}

std::wstring FoldText(const std::wstring& text)
{
    std::wstring folded;
    FoldText(std::wstring_view(text), folded);
    return folded;
}

std::wstring FoldText(const wchar_t* text)
{
    return text ? FoldText(std::wstring(text)) : std::wstring();
}

std::wstring PrefixUpperBound(const std::wstring& prefix)
{
    std::wstring bound = prefix;
    while (!bound.empty()) {
        wchar_t last = bound.back();
        if (static_cast<uint32_t>(last) < 0x10FFFF) {
            wchar_t next = last + 1;
            if (next == 0xD800)
                next = 0xE000;  // surrogates are not characters
            bound.back() = next;
            return bound;
        }
        bound.pop_back();
    }
    return bound;
}
