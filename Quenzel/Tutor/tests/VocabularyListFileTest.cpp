/*
 * Tests of reading and writing vocabulary list files. SplitImportLine and SplitImportText are
 * checked on byte strings alone. ImportVocabularyList, ImportVocabularyListWithin and
 * ExportVocabularyList run on files written into the fixture's temporary folder m_data, using the
 * fixture app's database. Each test builds its file bytes itself, often with the UTF-16 helpers
 * below and WordLines, and compares the rows read (through RowPairs) with the expected pairs or
 * with what ListPairs reads back from the database. A ListFileProgress can stop a run after a
 * fixed number of rows or collect its reports, and a ListFileProblem tells why an import was
 * refused or which lines it left out; FormatImportProblem turns that into the user's text.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Quenzel/App/TextFile.h"
#include "Quenzel/Shell/tests/QuenzelAppFixture.h"
#include "Quenzel/Shell/tests/TextSamples.h"
#include "Quenzel/Tutor/VocabularyListFile.h"
#include "TutorTestData.h"
#include "compat/WinUser.h"

using namespace textsamples;
using namespace tutortest;

namespace {

using ListFileTest = QuenzelAppFixture;

// A progress that stops after the given number of rows.
ListFileProgress StopAfter(int rows, int& asked) {
    // isRunning answers true for the first rows calls and false from then on. For StopAfter(3) the
    // calls see asked 0, 1 and 2 (true), then 3 (false). asked is held by reference so a test can
    // reset it to 0 and reuse the count, as the export test does.
    ListFileProgress progress;
    progress.isRunning = [rows, &asked] { return asked++ < rows; };
    return progress;
}

// Writes each wchar_t as two bytes, low byte first, after an optional FF FE mark; only the low 16
// bits are kept, so tests give characters above U+FFFF as two surrogate units written out one by
// one.
std::string Utf16LE(const std::wstring& text, bool mark) {
    std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (wchar_t ch : text) {
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>((ch >> 8) & 0xFF);
    }
    return bytes;
}

// Same as Utf16LE but high byte first, with an FE FF mark unless mark is false.
std::string Utf16BE(const std::wstring& text, bool mark = true) {
    std::string bytes = mark ? std::string("\xFE\xFF", 2) : std::string();
    for (wchar_t ch : text) {
        bytes += static_cast<char>((ch >> 8) & 0xFF);
        bytes += static_cast<char>(ch & 0xFF);
    }
    return bytes;
}

// The pairs that WordLines(count) gives.
Pairs WordPairs(int count) {
    Pairs pairs;
    // Odd indexes give Tür/door and even ones Straße/street, so WordPairs(3) is Straße, Tür,
    // Straße with their meanings.
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(i % 2 ? L"T\u00FCr" : L"Stra\u00DFe", i % 2 ? L"door" : L"street");
    return pairs;
}

// The first operand is taken by value and extended, so case tables can write WordPairs(3000) +
// Pairs{...} without changing either source.
Pairs operator+(Pairs first, const Pairs& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Only the m_text of word and meaning is kept, so comparisons ignore type, status and second text.
Pairs RowPairs(const std::vector<GridRow>& rows) {
    Pairs pairs;
    for (const GridRow& row : rows) pairs.emplace_back(row.word.m_text.GetString(), row.meaning.m_text.GetString());
    return pairs;
}

} // namespace

// A result of 1 means both word and meaning are non-empty. A refused line still fills what it
// parsed, as "w\t" leaves word "w". Tab fields after the second go into the meaning, and a comma
// file's third field becomes the type.
TEST(ListFileLines, SplitRules) {
    struct Case {
        const char* line;
        int kind;
        int result;
        std::wstring word, meaning, type;
    };
    const Case cases[] = {
        {"w\ta\tb", LIST_FILE_TAB, 1, L"w", L"ab", L""},
        {"w\ta\t\tb", LIST_FILE_TAB, 1, L"w", L"a\tb", L""},
        {"  house \t \"Haus\" ", LIST_FILE_TAB, 1, L"house", L"Haus", L""},
        // Edge quotes of other programs' files go, as they always did; a
        // field quoted whole, with its inner quotes doubled, is read as such.
        {"w\tsay \"hi\"", LIST_FILE_TAB, 1, L"w", L"say \"hi", L""},
        {"w\t\"unclosed", LIST_FILE_TAB, 1, L"w", L"unclosed", L""},
        {"w\t\"\"\"cited\"\" here\"", LIST_FILE_TAB, 1, L"w", L"\"cited\" here", L""},
        {"w\t\" inner blanks \"", LIST_FILE_TAB, 1, L"w", L" inner blanks ", L""},
        {"\"a\tb\"\tm", LIST_FILE_TAB, 1, L"a\tb", L"m", L""},
        {"\"a\"b\tm", LIST_FILE_TAB, 1, L"a\"b", L"m", L""},
        {"no separator", LIST_FILE_TAB, 0, L"", L"", L""},
        {"w\t", LIST_FILE_TAB, 0, L"w", L"", L""},
        {"\"a, b\",c,Noun", LIST_FILE_COMMA, 1, L"a, b", L"c", L"Noun"},
        {"\"say \"\"hi\"\"\",greet", LIST_FILE_COMMA, 1, L"say \"hi\"", L"greet", L""},
        {"\"\"\"quoted\"\"\",x", LIST_FILE_COMMA, 1, L"\"quoted\"", L"x", L""},
        {" \"loose\" , x ", LIST_FILE_COMMA, 1, L"loose", L"x", L""},
        {"Stra\xC3\x9F" "e,street", LIST_FILE_COMMA, 1, L"Stra\u00DFe", L"street", L""},
        {"only", LIST_FILE_COMMA, 0, L"only", L"", L""},
        {",meaning", LIST_FILE_COMMA, 0, L"", L"meaning", L""},
    };
    // Each case starts from a fresh ImportedPair, so any field the split did not write stays empty
    // and is checked as such.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ImportedPair pair;
        EXPECT_EQ(SplitImportLine(c.line, c.kind, pair), c.result);
        EXPECT_EQ(pair.word, c.word);
        EXPECT_EQ(pair.meaning, c.meaning);
        EXPECT_EQ(pair.type, c.type);
    }
}

// LF, CR LF and a lone CR all end a line. Inside a quoted comma field a CR becomes LF, so
// "\"e\rf\"" comes back as "\"e\nf\"".
TEST(ListFileLines, LineEnds) {
    EXPECT_EQ(SplitImportText("a\r\nb\nc", LIST_FILE_TAB), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitImportText("a,b\rc,d\r\n\"e\rf\",g\r", LIST_FILE_COMMA),
              (std::vector<std::string>{"a,b", "c,d", "\"e\nf\",g"}));
    // A quoted comma field runs over its line end.
    EXPECT_EQ(SplitImportText("\"two\r\nlines\",x\r\ny,z\r\n", LIST_FILE_COMMA),
              (std::vector<std::string>{"\"two\nlines\",x", "y,z"}));
    // So does a tab file's quoted field that is closed where its field
    // ends, keeping its line ends; one that is not is read line by line.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A tab field that opens with a quote spans lines only when the quote closes exactly where the
    // field ends; the quoted CR LF is then kept as it was. Otherwise the text is split at each
    // line end, as in the third and fourth cases.
    const Case tabCases[] = {
        {"w\t\"two\r\nlines\"\r\nx\ty\r\n", {"w\t\"two\r\nlines\"", "x\ty"}},
        {"\"two\nwords\"\tm\nx\ty", {"\"two\nwords\"\tm", "x\ty"}},
        {"w\t\"open\r\nx\ty\r\n", {"w\t\"open", "x\ty"}},
        {"w\t\"open\r\nx\ty\"z\r\nq\tr", {"w\t\"open", "x\ty\"z", "q\tr"}},
        // A CR alone ends a line, but inside a field quoted whole it stays.
        {"a\tb\rc\td\r\ne\tf", {"a\tb", "c\td", "e\tf"}},
        {"w\t\"two\rlines\"\rx\ty\r", {"w\t\"two\rlines\"", "x\ty"}},
        {"\"two\rwords\"\tm\nx\ty", {"\"two\rwords\"\tm", "x\ty"}},
    };
    // The raw text is streamed into the failure message here in place of SCOPED_TRACE.
    for (const Case& c : tabCases) EXPECT_EQ(SplitImportText(c.text, LIST_FILE_TAB), c.lines) << c.text;
}

TEST(ListFileLines, ACommaFileWithAQuoteLeftOpenNamesItsLine) {
    struct Case {
        const char* text;
        int brokenLine;
    };
    const Case cases[] = {
        {"house,\"casa\r\ndog,perro\r\n", 1},
        {"a,b\r\nhouse,\"casa\r\ndog,perro\r\n", 2},
        // A later quote that cannot end the field does not close it.
        {"a,b\r\nhouse,\"casa\r\ndog,perro\r\ncat,\"gato\"\r\n", 2},
        {"\"two\r\nlines\",x\r\n", 0},
        {"\"two\r\nlines\" ,x\r\n", 0},
        {"\"one\" line,x\r\n", 0},
    };
    for (const Case& c : cases) {
        int brokenLine = -1;
        // The optional third argument receives the broken line; the line vector is returned either
        // way.
        const std::vector<std::string> lines = SplitImportText(c.text, LIST_FILE_COMMA, &brokenLine);
        EXPECT_EQ(brokenLine, c.brokenLine) << c.text;
        // A broken file yields no lines at all, not even the good lines before the break.
        EXPECT_EQ(lines.empty(), c.brokenLine != 0) << c.text;
    }
}

// The same two pairs are written in seven encodings, and each file must import to the same pairs.
// The ansi case uses single bytes of the code page for ß and é.
TEST_F(ListFileTest, ImportReadsEveryEncodingTheDetectionKnows) {
    const std::wstring text = L"Stra\u00DFe\tstreet\r\n\u00E9t\u00E9\tsummer\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string utf8 = "Stra\xC3\x9F" "e\tstreet\r\n\xC3\xA9t\xC3\xA9\tsummer\r\n";
    const Case cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"utf-8", utf8},
        {"utf-16 le with mark", Utf16LE(text, true)},
        {"utf-16 le", Utf16LE(text, false)},
        {"utf-16 be with mark", Utf16BE(text)},
        {"utf-16 be", Utf16BE(text, false)},
        {"ansi", "Stra\xDF" "e\tstreet\r\n\xE9t\xE9\tsummer\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file name, so a case reads only its own bytes.
        const std::string path = m_data.WriteFile("list.txt", c.bytes);
        std::vector<GridRow> rows;
        // An empty brace gives a default ListFileProgress; a return of 1 means the file was read.
        ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows), 1);
        EXPECT_EQ(RowPairs(rows), (Pairs{{L"Stra\u00DFe", L"street"}, {L"\u00E9t\u00E9", L"summer"}}));
    }
    // ASCII only, a plain file.
    const std::string path = m_data.WriteFile("plain.csv", "dog,Hund,Noun\r\n\r\ncat,Katze,unknown type\r\n");
    std::vector<GridRow> rows;
    // The blank second line gives no row, so three lines make two rows, and the comma file's third
    // field sets the row's type.
    ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_COMMA, {}, rows), 1);
    ASSERT_EQ(rows.size(), 2u);
    // Besides m_text, an imported row carries the word in m_secondText, has IsStatusB true and has
    // statusChanged set to 1, as this test requires.
    EXPECT_STREQ(rows[0].word.m_secondText.GetString(), L"dog");
    EXPECT_TRUE(rows[0].IsStatusB());
    EXPECT_EQ(rows[0].statusChanged, 1);
    // "Noun" and "unknown type" must lead to different typeId values.
    EXPECT_NE(rows[0].typeId, rows[1].typeId) << "Noun names a type of its own";
}

TEST_F(ListFileTest, ExportThenImportGivesTheSamePairs) {
    const auto [from, to] = TwoLanguages(m_app.GetDataBase());
    // Pairs with a tab, a comma, quotes, non-Latin text and a line break test the quoting of a
    // comma file.
    const Pairs pairs = {{L"tab\there", L"mean\ting"},       {L"a, comma", L"x,y"},
                         {L"say \"hi\"", L"\"quoted\""},      {L"\u00FCber", L"\u00FCber\u00DF \u4E2D\u6587"},
                         {L"two\nlines", L"line"},           {L"plain", L"text"}};
    const int64_t list = StoreList(m_app.GetDataBase(), L"Round trip", from, to, pairs);
    const std::string path = m_data.Sub("out.csv");
    WorkerResult end;
    // A successful export returns 1 and fills end with the 31144 text and an information icon.
    ASSERT_EQ(ExportVocabularyList(m_app.GetDataBase(), list, kvxtest::Widen(path).c_str(), LIST_FILE_COMMA, {}, end),
              1);
    EXPECT_EQ(end.text.GetString(), Text(31144, kvxtest::Widen(path).c_str()));
    EXPECT_EQ(end.flags, static_cast<UINT>(MB_ICONINFORMATION));
    const std::string written = kvxtest::TempFolder::ReadFile(path);
    ASSERT_GE(written.size(), 3u);
    // The comma export must not begin with a UTF-8 byte-order mark.
    EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<GridRow> rows;
    ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_COMMA, {}, rows), 1);
    // The import is compared with what the database holds rather than with the input pairs, so
    // whatever the store keeps is what must come back.
    EXPECT_EQ(RowPairs(rows), ListPairs(m_app.GetDataBase(), list));

    // A tab file keeps every text as it was: tabs, quotes at the edges,
    // blanks at the edges, line ends.
    const Pairs tabPairs = {{L"w", L"a\tb"},
                            {L"\u00E9t\u00E9", L"summer"},
                            {L"citato", L"lui disse \"ciao\""},
                            {L"\"citato\"", L"\"\""},
                            {L" padded ", L"\tmeaning\t"},
                            {L"tab\tword", L"\"half"},
                            {L"two\r\nlines", L"line\nand\r\nmore"},
                            {L"lone\rCR", L"a\rb"},
                            {L"plain", L"text"}};
    // A tab file must keep edge blanks, tabs, quotes at the edges, CR LF, lone LF and lone CR
    // inside words, as the comment above says.
    const int64_t tabList = StoreList(m_app.GetDataBase(), L"Tabs", from, to, tabPairs);
    const std::string tabPath = m_data.Sub("out.txt");
    ASSERT_EQ(ExportVocabularyList(m_app.GetDataBase(), tabList, kvxtest::Widen(tabPath).c_str(), LIST_FILE_TAB, {},
                                   end),
              1);
    rows.clear();
    ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(tabPath).c_str(), LIST_FILE_TAB, {}, rows), 1);
    EXPECT_EQ(RowPairs(rows), ListPairs(m_app.GetDataBase(), tabList));
}

TEST_F(ListFileTest, ExportReplacesTheFileAndTellsFailuresAndCancels) {
    const auto [from, to] = TwoLanguages(m_app.GetDataBase());
    const int64_t list = StoreList(m_app.GetDataBase(), L"Short", from, to, {{L"a", L"b"}});
    // 500 bytes of x are written first, so the check after the export shows the file was cut to
    // its new length rather than overwritten from the front.
    const std::string path = m_data.WriteFile("old.txt", std::string(500, 'x').append("\r\n"));
    const std::wstring wide = kvxtest::Widen(path);
    WorkerResult end;
    ASSERT_EQ(ExportVocabularyList(m_app.GetDataBase(), list, wide.c_str(), LIST_FILE_TAB, {}, end), 1);
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(path), "a\tb\r\n");

    // A list without words: failure, and the file stays as it was.
    const int64_t empty = StoreList(m_app.GetDataBase(), L"Empty", from, to, {});
    // An empty list fails with the 31143 text and an error icon, and the file written before keeps
    // its bytes.
    EXPECT_EQ(ExportVocabularyList(m_app.GetDataBase(), empty, wide.c_str(), LIST_FILE_TAB, {}, end), 0);
    EXPECT_EQ(end.text.GetString(), Text(31143, wide.c_str()));
    EXPECT_EQ(end.flags, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(path), "a\tb\r\n");
    // An unknown kind and a folder that does not exist.
    EXPECT_EQ(ExportVocabularyList(m_app.GetDataBase(), list, wide.c_str(), 7, {}, end), 0);
    const std::wstring missing = kvxtest::Widen(m_data.Sub("no/such/folder/x.txt"));
    // A path under folders that do not exist fails with the same 31143 text, which names that
    // path.
    EXPECT_EQ(ExportVocabularyList(m_app.GetDataBase(), list, missing.c_str(), LIST_FILE_TAB, {}, end), 0);
    EXPECT_EQ(end.text.GetString(), Text(31143, missing.c_str()));

    // A cancel after the first rows writes those rows and says so; a cancel
    // before the first row is a failure.
    Pairs many;
    // 10000 rows make sure a stop after three rows comes long before the list's end.
    for (int i = 0; i < 10000; ++i) many.emplace_back(L"w" + std::to_wstring(i), L"m" + std::to_wstring(i));
    const int64_t big = StoreList(m_app.GetDataBase(), L"Big", from, to, many);
    int asked = 0;
    // A cancel after rows were written returns 0 but reports with an information icon and the
    // 31267 text, and the file holds exactly w0 to w2.
    EXPECT_EQ(ExportVocabularyList(m_app.GetDataBase(), big, wide.c_str(), LIST_FILE_TAB, StopAfter(3, asked), end), 0);
    EXPECT_EQ(end.text.GetString(), Text(31267, wide.c_str()));
    EXPECT_EQ(end.flags, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(path), "w0\tm0\r\nw1\tm1\r\nw2\tm2\r\n");
    asked = 0;
    // With StopAfter(0) the first check already stops, nothing is written, and the result is the
    // 31143 failure.
    EXPECT_EQ(ExportVocabularyList(m_app.GetDataBase(), big, wide.c_str(), LIST_FILE_TAB, StopAfter(0, asked), end), 0);
    EXPECT_EQ(end.text.GetString(), Text(31143, wide.c_str()));
}

TEST_F(ListFileTest, ImportStopsWhereItWasCancelledAndRefusesAMissingFile) {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        const std::string number = std::to_string(i);
        text.append("w").append(number).append("\tm").append(number).append("\r\n");
    }
    const std::string path = m_data.WriteFile("big.txt", text);
    std::vector<GridRow> rows;
    int asked = 0;
    // Stopped after 250 checks, the import returns 0 but keeps the 250 rows read so far, the last
    // being w249.
    EXPECT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB,
                                   StopAfter(250, asked), rows),
              0);
    ASSERT_EQ(rows.size(), 250u);
    EXPECT_STREQ(rows.back().word.m_text.GetString(), L"w249");
    rows.clear();
    // A missing file returns 0 and adds no rows.
    EXPECT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(m_data.Sub("none.txt")).c_str(), LIST_FILE_TAB,
                                   {}, rows),
              0);
    EXPECT_TRUE(rows.empty());
}

// The progress of an import counts the rows read against the rows the file
// holds, so the dialog shows how far it has come ("200 / 1000").
TEST_F(ListFileTest, ImportReportsItsRowsAgainstTheRowsOfTheFile) {
    std::string text;
    // The file has 1000 lines followed by one blank line, and the blank line does not count toward
    // the total of 1000.
    for (int i = 0; i < 1000; ++i) text.append("w").append(std::to_string(i)).append("\tm\r\n");
    text.append("\r\n");
    const std::string path = m_data.WriteFile("thousand.txt", text);
    std::vector<std::pair<int, int>> reports;
    ListFileProgress progress;
    progress.report = [&reports](int rows, int total) { reports.emplace_back(rows, total); };
    std::vector<GridRow> rows;
    EXPECT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB, progress, rows),
              1);
    // With 100 at index 0 and 600 at index 5, the reports step by 100 rows; eleven of them means a
    // final report also says 1000 of 1000.
    ASSERT_EQ(reports.size(), 11u);
    EXPECT_EQ(reports.front(), (std::pair<int, int>{100, 1000}));
    EXPECT_EQ(reports[5], (std::pair<int, int>{600, 1000}));
    EXPECT_EQ(reports.back(), (std::pair<int, int>{1000, 1000}));
}

TEST_F(ListFileTest, ImportRefusesAnOverlongLineAndNamesIt) {
    // longest is exactly kMaxImportLineBytes bytes without a line end: "w\t" and bound minus 2
    // m's.
    const size_t bound = static_cast<size_t>(kMaxImportLineBytes);
    std::string longest = "w\t";
    longest.append(bound - 2, 'm');
    struct Case {
        const char* name;
        std::string bytes;
        int longLine;  // 0: read
    };
    const Case cases[] = {
        {"a line of the bound, CR LF", "a\tb\r\n" + longest + "\r\n", 0},
        {"a last line of the bound without an end", "a\tb\n" + longest, 0},
        {"one byte more on line 3", "a\tb\r\nc\td\r\n" + longest + "m\r\nx\ty\r\n", 3},
        {"one byte more on the last line", "a\tb\n" + longest + "m", 2},
        {"a line without any end", std::string(3 * bound, 'x'), 1},
        {"utf-16 le", Utf16LE(L"a\tb\r\nw\t" + std::wstring(bound / 2 - 1, L'm') + L"\r\n", true), 2},
        {"utf-16 le, the bound", Utf16LE(L"a\tb\r\nw\t" + std::wstring(bound / 2 - 2, L'm') + L"\r\n", true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_data.WriteFile("long.txt", c.bytes);
        std::vector<GridRow> rows;
        ListFileProblem problem{ListFileProblem::kOpenQuote, -1};
        EXPECT_EQ(
            ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows, &problem),
            c.longLine == 0 ? 1 : 0);
        EXPECT_EQ(problem.kind, c.longLine == 0 ? ListFileProblem::kNone : ListFileProblem::kLongLine);
        EXPECT_EQ(problem.line, c.longLine);
        // A refusal keeps none of the rows, not even those before the long line.
        EXPECT_EQ(rows.size(), c.longLine == 0 ? 2u : 0u);
    }
    // The file stops being read at the overlong line: what follows it would
    // pass the size a list file may have.
    const std::string path = m_data.WriteFile("huge.txt", "a\tb\n");
    ASSERT_EQ(::truncate(path.c_str(), (off_t(300) << 20)), 0);
    std::vector<GridRow> rows;
    ListFileProblem problem;
    EXPECT_EQ(
        ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows, &problem), 0);
    EXPECT_EQ(problem.line, 2);
}

// A UTF-8 file with a few bytes that are not UTF-8, or zero bytes, is read
// as UTF-8 but for the lines that hold them, which are left out and named,
// as are the lines of a UTF-16 file that hold a zero unit or a surrogate
// without its other half; a file of the ANSI code page is read as before.
TEST_F(ListFileTest, ImportKeepsUtf8WithAFewBadBytesAndNamesTheirLines) {
    const std::string words = WordLines(3000);
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        Pairs pairs;
        std::vector<int> badLines;
    };
    const Case cases[] = {
        {"utf-8, 0xFF after line 3000",
         words + "Haus\xFF\thouse\r\nBaum\ttree\r\n",
         LIST_FILE_TAB,
         WordPairs(3000) + Pairs{{L"Baum", L"tree"}},
         {3001}},
        {"utf-8, a zero byte after line 3000",
         words + std::string("Haus\0\thouse\r\nBaum\ttree\r\n", 24),
         LIST_FILE_TAB,
         WordPairs(3000) + Pairs{{L"Baum", L"tree"}},
         {3001}},
        {"utf-8 with mark, bad bytes on lines 2 and 4",
         "\xEF\xBB\xBF" + WordLines(1) + "x\xC0\xAF\ty\r\n" + WordLines(1) + "\x01\tz\r\n" + WordLines(1),
         LIST_FILE_TAB,
         WordPairs(1) + WordPairs(1) + WordPairs(1),
         {2, 4}},
        {"utf-16, a zero unit on line 2",
         Utf16LE(std::wstring(L"T\u00FCr\tdoor\r\nx\0y\tz\r\nBaum\ttree", 26), true),
         LIST_FILE_TAB,
         {{L"T\u00FCr", L"door"}, {L"Baum", L"tree"}},
         {2}},
        // A surrogate pair is one character; a surrogate alone is no text.
        {"utf-16, surrogates alone on lines 2 and 4, a pair on line 3",
         Utf16LE(L"T\u00FCr\tdoor\r\nx\xD800y\tz\r\na\xD83D\xDE00\tb\r\nBaum\ttree\xDC00\r\nHaus\thouse", true),
         LIST_FILE_TAB,
         {{L"T\u00FCr", L"door"}, {L"a\U0001F600", L"b"}, {L"Haus", L"house"}},
         {2, 4}},
        {"utf-16 big endian, a high surrogate alone at the end",
         Utf16BE(L"T\u00FCr\tdoor\r\nBaum\ttree\xD800"),
         LIST_FILE_TAB,
         {{L"T\u00FCr", L"door"}},
         {2}},
        {"comma, a bad byte inside a field over two lines",
         "\"two\r\nli\xFFnes\",x\r\nT\xC3\xBCr,door\r\n\"a\r\nb\",c\r\n",
         LIST_FILE_COMMA,
         {{L"T\u00FCr", L"door"}, {L"a\nb", L"c"}},
         {2}},
        // Without a byte-order mark, in any script: a zero unit or a
        // surrogate alone costs its line only.
        {"utf-16 without a mark, Russian, a zero unit on line 2",
         Utf16LE(std::wstring(L"\u0434\u043E\u043C\thouse\r\nx\0y\tz\r\n\u043A\u043E\u0442\tcat\r\n", 27), false),
         LIST_FILE_TAB,
         {{L"\u0434\u043E\u043C", L"house"}, {L"\u043A\u043E\u0442", L"cat"}},
         {2}},
        {"utf-16 be without a mark, Japanese, a surrogate alone on line 3",
         Utf16BE(L"\u65E5\u672C\tJapan\n\u732B\t\u306D\u3053\nx\xDC00\ty\n\u4E09\tthree\n", false),
         LIST_FILE_TAB,
         {{L"\u65E5\u672C", L"Japan"}, {L"\u732B", L"\u306D\u3053"}, {L"\u4E09", L"three"}},
         {3}},
        {"ansi", WordLines(3000, true), LIST_FILE_TAB, WordPairs(3000), {}},
        {"ansi, a zero byte on line 2",
         WordLines(1, true) + std::string("a\0\tb\r\n", 6) + WordLines(1, true),
         LIST_FILE_TAB,
         WordPairs(1) + WordPairs(1),
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_data.WriteFile(c.kind == LIST_FILE_TAB ? "list.txt" : "list.csv", c.bytes);
        std::vector<GridRow> rows;
        ListFileProblem problem;
        // Bad lines do not refuse the file: it returns 1, problem.kind stays kNone, and badLines
        // lists the lines left out with badLineCount matching.
        ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), c.kind, {}, rows, &problem),
                  1);
        EXPECT_EQ(RowPairs(rows), c.pairs);
        EXPECT_EQ(problem.kind, ListFileProblem::kNone);
        EXPECT_EQ(problem.badLines, c.badLines);
        EXPECT_EQ(problem.badLineCount, static_cast<int>(c.badLines.size()));
    }
}

// A file that mixes lines of UTF-8 with lines of the ANSI code page stores
// no UTF-8 line as the code page's characters: its UTF-8 lines are read as
// UTF-8, the others in the code page (where they are most of the file) or
// left out (where they are few), and named either way.
TEST_F(ListFileTest, ImportOfAMixedFileReadsEachLineByItsOwnBytes) {
    // Two lines with umlauts, ten with a pasted 0x92 apostrophe.
    std::string mostlyAnsi = "T\xC3\xBCr\tdoor\r\n";
    Pairs mostlyAnsiPairs = {{L"T\u00FCr", L"door"}};
    for (int i = 0; i < 10; ++i) {
        mostlyAnsi += "it\x92s " + std::to_string(i) + "\tes ist\r\n";
        mostlyAnsiPairs.emplace_back(L"it\u2019s " + std::to_wstring(i), L"es ist");
    }
    mostlyAnsi +=
        "Stra\xC3\x9F"
        "e\tstreet\r\n";
    mostlyAnsiPairs.emplace_back(L"Stra\u00DFe", L"street");
    struct Case {
        const char* name;
        std::string bytes;
        Pairs pairs;
        std::vector<int> ansiLines, badLines;
        int ansiLineCount;
    };
    const Case cases[] = {
        {"mostly the code page", mostlyAnsi, mostlyAnsiPairs, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, 10},
        {"mostly UTF-8", WordLines(3) + "it\x92s\tes ist\r\n", WordPairs(3), {}, {4}, 0},
        {"the code page with a control character",
         WordLines(5, true) + "T\xC3\xBCr\tdoor\r\nx\x01\xFC\ty\r\n",
         WordPairs(5) + Pairs{{L"T\u00FCr", L"door"}},
         {1, 2, 3, 4, 5},
         {7},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = kvxtest::Widen(m_data.WriteFile("mixed.txt", c.bytes));
        std::vector<GridRow> rows;
        ListFileProblem problem;
        ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), path.c_str(), LIST_FILE_TAB, {}, rows, &problem), 1);
        EXPECT_EQ(RowPairs(rows), c.pairs);
        EXPECT_EQ(problem.ansiLines, c.ansiLines);
        EXPECT_EQ(problem.ansiLineCount, c.ansiLineCount);
        EXPECT_EQ(problem.badLines, c.badLines);
        // Every one of these cases must produce a problem that names lines.
        EXPECT_TRUE(problem.NamesLines());
    }
    ListFileProblem problem;
    // Twelve code-page lines with ten listed give the 31895 text, whose last argument is the 2
    // lines beyond the list (12 - 10).
    problem.ansiLineCount = 12;
    problem.ansiLines = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(FormatImportProblem(problem, L"/home/user/mixed.txt").GetString(),
              Text(31896, L"/home/user/mixed.txt", Text(31895, L"1, 2, 3, 4, 5, 6, 7, 8, 9, 10", 2).c_str()));
    problem.badLineCount = 1;
    problem.badLines = {11};
    // When both kinds are present, the text for bad lines comes first, then a blank line, then the
    // text for code-page lines.
    EXPECT_EQ(FormatImportProblem(problem, L"/home/user/mixed.txt").GetString(),
              Text(31894, L"/home/user/mixed.txt", L"11") + L"\n\n" +
                  Text(31896, L"/home/user/mixed.txt", Text(31895, L"1, 2, 3, 4, 5, 6, 7, 8, 9, 10", 2).c_str()));
}

namespace {

// The import of path in a child process that a watchdog ends when the
// import waits for ever: 0 when it was refused as no regular file, 1 when
// it read rows, 2 for anything else; -1 when the child was ended.
int ImportInAChild(const std::string& path) {
    // Flushing before fork keeps buffered output from being written twice, once by the parent and
    // once by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // If the import blocks, SIGALRM ends the child after 120 seconds; the parent then sees an
        // exit that is not normal and returns -1.
        alarm(120);
        std::vector<GridRow> rows;
        ListFileProblem problem;
        const int read = ImportVocabularyList(nullptr, kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows, &problem);
        // 0 only for a refusal as kNotAFile that left no rows; any other outcome is 1 or 2.
        if (read == 0 && rows.empty() && problem.kind == ListFileProblem::kNotAFile) _exit(0);
        // _exit leaves the child without running exit handlers or the test framework's teardown,
        // which belong to the parent.
        _exit(read == 1 && !rows.empty() ? 1 : 2);
    }
    int status = 0;
    // A child ended by a signal, such as the alarm, is not WIFEXITED and gives -1.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

// A pipe, a device, a socket or a folder is refused before it is read, and
// never waited for; a link to a regular file is read.
TEST_F(ListFileTest, ImportRefusesWhatIsNotARegularFile) {
    const std::string list = m_data.WriteFile("list.txt", "a\tb\r\n");
    const std::string fifo = m_data.Sub("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer that has written its pairs and keeps the pipe open.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "a\tb\r\n", 5), 5);
    const std::string idle = m_data.Sub("idle.txt");
    // No one writes to this second pipe; a blocking open for reading would wait for a writer.
    ASSERT_EQ(mkfifo(idle.c_str(), 0600), 0);
    const std::string socketPath = m_data.Sub("socket.txt");
    // A socket bound to a path leaves a socket file at socketPath.
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Checked before strcpy so the path and its terminating zero fit into sun_path.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string linkToList = m_data.Sub("link.txt"), linkToPipe = m_data.Sub("pipe-link.txt");
    ASSERT_EQ(symlink(list.c_str(), linkToList.c_str()), 0);
    ASSERT_EQ(symlink(fifo.c_str(), linkToPipe.c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        int result;
    } cases[] = {
        {"a pipe with a writer", fifo, 0},
        {"a pipe without a writer", idle, 0},
        {"a link to a pipe", linkToPipe, 0},
        {"a device without end", "/dev/zero", 0},
        {"a socket", socketPath, 0},
        {"a folder", m_data.Sub(""), 0},
        {"a link to a regular file", linkToList, 1},
        {"a regular file", list, 1},
    };
    // Each path is imported in its own child process, so a case that blocks costs one alarm rather
    // than the whole test run.
    for (const auto& c : cases) EXPECT_EQ(ImportInAChild(c.path), c.result) << c.name;
    close(server);
    close(writer);

    // The type of what is not a regular file is not read either.
    EXPECT_EQ(GetFileTextType(kvxtest::Widen(idle).c_str()), TEXT_TYPE_EMPTY);
    bool notRegular = false;
    // For anything but a regular file, OpenRegularFileToRead returns null and sets notRegular.
    EXPECT_EQ(OpenRegularFileToRead(kvxtest::Widen(idle).c_str(), &notRegular), nullptr);
    EXPECT_TRUE(notRegular);
    FILE* file = OpenRegularFileToRead(kvxtest::Widen(linkToList).c_str(), &notRegular);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(notRegular);
    char got[8] = {};
    // Through the link, the five bytes of list.txt are read.
    EXPECT_EQ(std::fread(got, 1, sizeof(got), file), 5u);
    std::fclose(file);
    EXPECT_EQ(FormatImportProblem(ListFileProblem(ListFileProblem::kNotAFile, 0), L"/tmp/pipe.txt").GetString(),
              Text(31897, L"/tmp/pipe.txt"));
}

TEST_F(ListFileTest, ImportNamesTheLinesItLeftOut) {
    const std::wstring path = L"/home/user/list.txt";
    ListFileProblem problem;
    // A default problem has nothing to say, so the text is empty.
    EXPECT_EQ(FormatImportProblem(problem, path.c_str()).GetString(), std::wstring());
    problem.badLineCount = 1;
    problem.badLines = {3001};
    EXPECT_EQ(FormatImportProblem(problem, path.c_str()).GetString(), Text(31894, path.c_str(), L"3001"));
    // Twelve bad lines with ten listed add the 31895 text with 2 for the lines that were not
    // listed.
    problem.badLineCount = 12;
    problem.badLines = {1, 2, 3, 4, 5, 6, 7, 8, 9, 3001};
    EXPECT_EQ(FormatImportProblem(problem, path.c_str()).GetString(),
              Text(31894, path.c_str(), Text(31895, L"1, 2, 3, 4, 5, 6, 7, 8, 9, 3001", 2).c_str()));
    // A refusal says why and where, whatever lines were bad.
    const struct {
        ListFileProblem::Kind kind;
        std::wstring text;
    } refusals[] = {
        {ListFileProblem::kLongLine, Text(31890, 7, path.c_str(), 65536)},
        {ListFileProblem::kOpenQuote, Text(31891, 7, path.c_str())},
        {ListFileProblem::kBinary, Text(31892, path.c_str(), 12, 7)},
        {ListFileProblem::kTooLarge, Text(31893, path.c_str(), 7, 1024)},
    };
    for (const auto& refusal : refusals) {
        problem.kind = refusal.kind;
        problem.line = 7;
        EXPECT_EQ(FormatImportProblem(problem, path.c_str()).GetString(), refusal.text);
    }
}

// A byte-order mark left where files were joined, or doubled at the start,
// does not become part of a word.
TEST_F(ListFileTest, ImportDropsByteOrderMarksAtTheStartOfLines) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        Pairs pairs;
    };
    // A mark at the start of any line is dropped, two marks in a row included, but one inside a
    // word stays as U+FEFF. The comma case shows the dropped mark does not stop a quoted field
    // from spanning its line end.
    const Case cases[] = {
        {"doubled at the start", mark + mark + WordLines(2), LIST_FILE_TAB, WordPairs(2)},
        {"at the start of a later line", WordLines(2) + mark + WordLines(2), LIST_FILE_TAB, WordPairs(4)},
        {"without a mark at the start", WordLines(1) + mark + WordLines(1), LIST_FILE_TAB, WordPairs(1) + WordPairs(1)},
        {"utf-16",
         Utf16LE(L"T\u00FCr\tdoor\r\n\uFEFF\uFEFFT\u00FCr\tdoor\r\n", true),
         LIST_FILE_TAB,
         {{L"T\u00FCr", L"door"}, {L"T\u00FCr", L"door"}}},
        {"before a quoted comma field",
         "a,b\r\n" + mark + "\"x,\r\ny\",z\r\n",
         LIST_FILE_COMMA,
         {{L"a", L"b"}, {L"x,\ny", L"z"}}},
        {"inside a word stays",
         "a\xEF\xBB\xBF"
         "b\tc\r\n",
         LIST_FILE_TAB,
         {{L"a\uFEFFb", L"c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_data.WriteFile(c.kind == LIST_FILE_TAB ? "marks.txt" : "marks.csv", c.bytes);
        std::vector<GridRow> rows;
        ASSERT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), c.kind, {}, rows), 1);
        EXPECT_EQ(RowPairs(rows), c.pairs);
    }
}

TEST_F(ListFileTest, ImportReadsLinesEndedByCrAlone) {
    // longest again fills the bound exactly, this time with lines ended by a lone CR around it.
    const std::string longest = "w\t" + std::string(static_cast<size_t>(kMaxImportLineBytes) - 2, 'm');
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        Pairs pairs;  // when read
        int longLine; // when refused
    };
    // 6000 lines ended by CR alone would be far beyond the bound if a CR did not end a line. In
    // the eleven-pairs case "\r\r\n" leaves an empty line that gives no row.
    const Case cases[] = {
        // More than a line may hold in all, as one line.
        {"utf-8", WordLines(6000, false, "\r"), LIST_FILE_TAB, WordPairs(6000), 0},
        {"ansi", WordLines(2, true, "\r"), LIST_FILE_TAB, WordPairs(2), 0},
        {"utf-16",
         Utf16BE(L"T\u00FCr\tdoor\rStra\u00DFe\tstreet"),
         LIST_FILE_TAB,
         {{L"T\u00FCr", L"door"}, {L"Stra\u00DFe", L"street"}},
         0},
        {"comma, a quoted field over a line end",
         "\"two\rlines\",x\ry,z\r",
         LIST_FILE_COMMA,
         {{L"two\nlines", L"x"}, {L"y", L"z"}},
         0},
        {"a line of the bound",
         "a\tb\r" + longest + "\rc\td",
         LIST_FILE_TAB,
         {{L"a", L"b"}, {L"w", std::wstring(longest.size() - 2, L'm')}, {L"c", L"d"}},
         0},
        {"one byte more on line 2", "a\tb\r" + longest + "m\rc\td", LIST_FILE_TAB, {}, 2},
        // A CR alone ends a line also where the file has LF or CR LF.
        {"a CR inside a line of an LF file", "a\tb\rc\nd\te\n", LIST_FILE_TAB, {{L"a", L"b"}, {L"d", L"e"}}, 0},
        {"eleven pairs ended by CR in a CR LF file",
         [] {
             std::string text = "first\tpair\r\n";
             for (int i = 0; i < 11; ++i) text += "w" + std::to_string(i) + "\tm" + std::to_string(i) + "\r";
             return text + "\r\nlast\tpair\r\n";
         }(),
         LIST_FILE_TAB,
         [] {
             Pairs pairs = {{L"first", L"pair"}};
             for (int i = 0; i < 11; ++i) pairs.emplace_back(L"w" + std::to_wstring(i), L"m" + std::to_wstring(i));
             pairs.emplace_back(L"last", L"pair");
             return pairs;
         }(),
         0},
        {"utf-16 without a mark, CR alone in an LF file",
         Utf16BE(L"\u0434\u043E\u043C\thouse\r\u043A\u043E\u0442\tcat\n", false),
         LIST_FILE_TAB,
         {{L"\u0434\u043E\u043C", L"house"}, {L"\u043A\u043E\u0442", L"cat"}},
         0},
        {"a line of the bound after a CR alone in an LF file",
         "a\tb\r" + longest + "\nc\td\n",
         LIST_FILE_TAB,
         {{L"a", L"b"}, {L"w", std::wstring(longest.size() - 2, L'm')}, {L"c", L"d"}},
         0},
        {"a line too long after a CR alone in an LF file", "a\tb\r" + longest + "m\nc\td\n", LIST_FILE_TAB, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_data.WriteFile(c.kind == LIST_FILE_TAB ? "cr.txt" : "cr.csv", c.bytes);
        std::vector<GridRow> rows;
        ListFileProblem problem;
        EXPECT_EQ(ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), c.kind, {}, rows, &problem),
                  c.longLine == 0 ? 1 : 0);
        // problem.line is 0 for a file that was read and is the refused line otherwise, and a
        // refused file gives no pairs.
        EXPECT_EQ(problem.line, c.longLine);
        EXPECT_EQ(RowPairs(rows), c.pairs);
    }
}

TEST_F(ListFileTest, ImportRefusesABinaryFileAndReadsTextWithAStrayRun) {
    const std::string noise = Noise(30000, 7);
    // Three inputs must be refused as binary: noise alone, a PNG signature before the noise, and a
    // short UTF-16 line followed by 64 zero bytes and the noise.
    for (const std::string& bytes : {noise, std::string("\x89PNG\r\n\x1A\n", 8) + noise,
                                     Utf16LE(L"a\tb\r\n", false) + std::string(64, '\0') + noise}) {
        const std::string path = m_data.WriteFile("binary.txt", bytes);
        std::vector<GridRow> rows;
        ListFileProblem problem;
        EXPECT_EQ(
            ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows, &problem),
            0);
        EXPECT_EQ(problem.kind, ListFileProblem::kBinary);
        // A binary refusal still names a line and counts bad lines, and it keeps no rows.
        EXPECT_GT(problem.line, 0);
        EXPECT_GT(problem.badLineCount, 0);
        EXPECT_TRUE(rows.empty());
    }
    // A file cut short by a crash, its end filled with zero bytes, is text.
    const std::string path = m_data.WriteFile("padded.txt", WordLines(3000) + std::string(8192, '\0'));
    std::vector<GridRow> rows;
    ListFileProblem problem;
    EXPECT_EQ(
        ImportVocabularyList(m_app.GetDataBase(), kvxtest::Widen(path).c_str(), LIST_FILE_TAB, {}, rows, &problem), 1);
    EXPECT_EQ(RowPairs(rows), WordPairs(3000));
    EXPECT_EQ(problem.badLines, std::vector<int>{3001});
}

// Rows beyond the memory an import may take are refused, and none of the
// file's rows stay; the rows that were there before stay.
TEST_F(ListFileTest, ImportRefusesRowsBeyondItsMemory) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text.append("w").append(std::to_string(i)).append("\tm\r\n");
    const std::string path = m_data.WriteFile("many.txt", text);
    // rows starts with one row holding "kept", so the test can check that a refused import leaves
    // the rows that were there before.
    std::vector<GridRow> rows(1);
    rows[0].word.m_text = L"kept";
    ListFileProblem problem;
    EXPECT_EQ(ImportVocabularyListWithin(int64_t(1) << 20, m_app.GetDataBase(), kvxtest::Widen(path).c_str(),
                                         LIST_FILE_TAB, {}, rows, &problem),
              0);
    EXPECT_EQ(problem.kind, ListFileProblem::kTooLarge);
    EXPECT_GT(problem.line, 100);
    EXPECT_LT(problem.line, 10000);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].word.m_text.GetString(), L"kept");
    rows.clear();
    // With 64 << 20 bytes all 10000 rows fit; rows was cleared first, so the count is that of the
    // file alone.
    EXPECT_EQ(ImportVocabularyListWithin(int64_t(64) << 20, m_app.GetDataBase(), kvxtest::Widen(path).c_str(),
                                         LIST_FILE_TAB, {}, rows, &problem),
              1);
    EXPECT_EQ(rows.size(), 10000u);
}
