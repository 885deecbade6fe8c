#include "Quenzel/Tutor/Model/ListFileFormat.h"

#include <cwctype>

#include "utility/BasicString.h"
#include "utility/PathName.h"
#include "utility/StringTableRegistration.h"
#include "utility/TextCodec.h"

namespace {

const StringTableEntry kStrings[] = {
    {31143, L"Failed to export vocabulary list to (%s) file."},
    {31144, L"Successfully exported the vocabulary list to (%s) file."},
    {31267, L"Vocabulary list has been exported partially to file (%s)."},
};
const CStringTableRegistration kStringsRegistration(kStrings);

std::string QuoteWhole(const std::string& field) {
    std::string quoted = "\"";
    for (char ch : field) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    quoted += '"';
    return quoted;
}

std::string QuoteCsvField(const std::string& field) {
    return field.find_first_of(",\"\r\n") == std::string::npos ? field : QuoteWhole(field);
}

// A tab file's text that its reader would not give back as it stands:
// it trims blanks and double quotes at the edges, ends a line at a line
// end and a word at a tab.
bool NeedsTabQuotes(const std::wstring& text, bool word) {
    if (text.empty()) return false;
    auto edge = [](wchar_t ch) { return ch == L'"' || ch <= L' ' || std::iswspace(static_cast<wint_t>(ch)); };
    if (edge(text.front()) || edge(text.back())) return true;
    return text.find_first_of(word ? L"\r\n\t" : L"\r\n") != std::wstring::npos;
}

// The tab rule keeps a tab that follows a dropped tab, so a meaning's own
// tabs are written twice.
std::string DoubleTabs(const std::string& field) {
    std::string doubled;
    for (char ch : field) {
        if (ch == '\t') doubled += '\t';
        doubled += ch;
    }
    return doubled;
}

} // namespace

int GetListFileKind(const wchar_t* path) {
    const CBasicString extension = GetFileExtension(path ? path : L"");
    if (extension.CompareNoCase(L"txt") == 0) return LIST_FILE_TAB;
    if (extension.CompareNoCase(L"csv") == 0) return LIST_FILE_COMMA;
    return 0;
}

std::string FormatListFileLine(const wchar_t* word, const wchar_t* meaning, int kind) {
    const std::wstring wordText = word ? word : L"";
    const std::wstring meaningText = meaning ? meaning : L"";
    const std::string left = WideToUtf8(wordText);
    const std::string right = WideToUtf8(meaningText);
    switch (kind) {
    case LIST_FILE_TAB:
        return (NeedsTabQuotes(wordText, true) ? QuoteWhole(left) : left) + '\t' +
               DoubleTabs(NeedsTabQuotes(meaningText, false) ? QuoteWhole(right) : right) + "\r\n";
    case LIST_FILE_COMMA: return QuoteCsvField(left) + ',' + QuoteCsvField(right) + "\r\n";
    default: return std::string();
    }
}
