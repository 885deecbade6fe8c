// The list files' lines as written and their kinds, without the program.

#include <gtest/gtest.h>

#include <string>

#include "Quenzel/Tutor/Model/ListFileFormat.h"

namespace {

// Matched by extension whatever its case; another extension, none, or a null path gives 0.
TEST(ListFileFormat, TheKindFollowsTheExtensionInAnyCase) {
    struct Case {
        const wchar_t* path;
        int kind;
    };
    const Case cases[] = {{L"/a/list.TXT", LIST_FILE_TAB}, {L"/a/list.Csv", LIST_FILE_COMMA}, {L"/a/list.doc", 0},
                          {L"/a/list", 0}, {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetListFileKind(c.path), c.kind) << (c.path ? c.path : L"(null)");
}

// Each case gives the exact bytes: comma lines quote a field with a comma, quote or line break and
// double its quotes, tab lines handle tabs and quotes case by case as listed, every line ends in
// CR LF and is UTF-8, and the unknown kind 3 gives an empty string.
TEST(ListFileFormat, LinesQuoteOrDoubleWhatTheReaderWouldSplit) {
    struct Case {
        const wchar_t* word;
        const wchar_t* meaning;
        int kind;
        std::string line;
    };
    const Case cases[] = {
        {L"a,b", L"say \"hi\"", LIST_FILE_COMMA, "\"a,b\",\"say \"\"hi\"\"\"\r\n"},
        {L"plain", L"text", LIST_FILE_COMMA, "plain,text\r\n"},
        {L"two", L"lines\nhere", LIST_FILE_COMMA, "two,\"lines\nhere\"\r\n"},
        {L"w", L"a\tb", LIST_FILE_TAB, "w\ta\t\tb\r\n"},
        {L"w", L"lui disse \"ciao\"", LIST_FILE_TAB, "w\t\"lui disse \"\"ciao\"\"\"\r\n"},
        {L"say \"hi", L"\"hi", LIST_FILE_TAB, "say \"hi\t\"\"\"hi\"\r\n"},
        {L"a\tb", L" m\t", LIST_FILE_TAB, "\"a\tb\"\t\" m\t\t\"\r\n"},
        {L"two\r\nlines", L"x\ny", LIST_FILE_TAB, "\"two\r\nlines\"\t\"x\ny\"\r\n"},
        {L"\u00FCber", L"over", LIST_FILE_TAB, "\xC3\xBC" "ber\tover\r\n"},
        {L"w", L"m", 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatListFileLine(c.word, c.meaning, c.kind), c.line) << c.line;
}

} // namespace
