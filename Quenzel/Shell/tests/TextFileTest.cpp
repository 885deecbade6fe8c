/*
 * Checks text type detection, line scanning and decoding against byte strings built in each test,
 * and checks CTextFile line reading against files on disk. Helpers turn byte values, wide text and
 * UTF-16 code units into std::string buffers. These go to GetTextType, ScanTextLines,
 * LooksLikeUtf16 and the decoders as an unsigned char pointer plus a size, so embedded zero bytes
 * count. Most tests are tables of cases run in one loop, each labelled so that a failure names its
 * case. The file tests share one temporary folder that lasts for the whole run, so each writes
 * under its own file name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Quenzel/App/TextFile.h"
#include "Quenzel/Shell/tests/TextSamples.h"
#include "testing/TempFolder.h"
#include "utility/TextCodec.h"

using namespace textsamples;

namespace {

// Each int is cast to char, so values from 0x80 to 0xFF keep their bit pattern; {0xFE, 0xFF} gives
// the bytes FE FF, and push_back keeps zero values as real bytes.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The full size is passed, so bytes after an embedded zero are judged too.
int TypeOf(const std::string& bytes) {
    return GetTextType(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A function-local static: it is made on the first call and shared by every test that writes a
// file, so names must not clash.
kvxtest::TempFolder& Folder() {
    static kvxtest::TempFolder folder;
    return folder;
}

// WriteFile gives a narrow path that is converted from UTF-8 to wide for the wide-path file
// functions.
std::wstring WritePath(const std::string& name, const std::string& content) {
    return Utf8ToWide(Folder().WriteFile(name, content));
}

} // namespace

// The expectations set the rules: a mark decides the type, zero bytes in alternate positions mean
// UTF-16 without a mark, and bytes above 0x7F that form no valid sequence mean ANSI. Overlong
// forms, values past U+10FFFF and encoded surrogates all count as invalid.
TEST(TextType, TableOfSamples) {
    struct Case {
        const char* what;
        std::string bytes;
        int type;
    } cases[] = {
        {"UTF-16 big-endian mark", Bytes({0xFE, 0xFF, 0, 'a'}), TEXT_TYPE_UTF16_BE_BOM},
        {"UTF-16 little-endian mark", Bytes({0xFF, 0xFE, 'a', 0}), TEXT_TYPE_UTF16_LE_BOM},
        {"UTF-8 mark", Bytes({0xEF, 0xBB, 0xBF, 'a'}), TEXT_TYPE_UTF8_BOM},
        {"UTF-16 without mark", std::string("A\0B\0", 4), TEXT_TYPE_UTF16_LE},
        {"UTF-16 big-endian without mark", std::string("\0A\0B", 4), TEXT_TYPE_UTF16_BE},
        {"ASCII", "hello world\r\n", TEXT_TYPE_ASCII},
        {"two-byte UTF-8", "caf\xC3\xA9", TEXT_TYPE_UTF8},
        {"three-byte UTF-8 below U+1000 (Devanagari)", "\xE0\xA4\x85", TEXT_TYPE_UTF8},
        {"four-byte UTF-8", "smile \xF0\x9F\x98\x80", TEXT_TYPE_UTF8},
        {"sequence cut off at the end", "abc\xC3", TEXT_TYPE_UTF8},
        {"lone continuation byte", "abc\x80", TEXT_TYPE_ANSI},
        {"Windows-1252 e acute", "caf\xE9 au lait", TEXT_TYPE_ANSI},
        {"overlong two-byte form", "\xC0\xAF", TEXT_TYPE_ANSI},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", TEXT_TYPE_ANSI},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", TEXT_TYPE_ANSI},
        {"UTF-16 surrogate in UTF-8", "\xED\xA0\x80", TEXT_TYPE_ANSI},
        // A zero byte is no sign of a code page: the line is bad in any.
        {"zero byte after text", std::string("ab\0c", 4), TEXT_TYPE_ASCII},
        {"zero byte in UTF-8", std::string("caf\xC3\xA9\0", 6), TEXT_TYPE_UTF8},
    };
    // All cases run in one loop, so the streamed label names the one that failed.
    for (const Case& c : cases) EXPECT_EQ(TypeOf(c.bytes), c.type) << c.what;
    // A null pointer with size zero must give the empty type.
    EXPECT_EQ(GetTextType(nullptr, 0), TEXT_TYPE_EMPTY);
}

namespace {

// utf8 true tells the scan that the text carried a UTF-8 mark; the marked cases below expect UTF-8
// whatever the bytes hold.
TextLines Scan(const std::string& bytes, bool utf8 = false) {
    return ScanTextLines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), utf8);
}

} // namespace

// UTF-8 with a few bytes that are not UTF-8 stays UTF-8, and its bad lines
// are named; text of the ANSI code page, whose bytes above 0x7F seldom form
// a valid sequence, stays ANSI.
TEST(TextType, WhereUtf8WithAFewBadBytesEndsAndAnsiBegins) {
    // 3000 lines; measured against them, one bad line at the end must not turn the type to ANSI.
    const std::string utf8 = WordLines(3000);
    // The same alternating lines converted by WideToAnsi to the ANSI code page.
    const std::string latin1 = WordLines(3000, true);
    struct Case {
        const char* what;
        std::string bytes;
        int type;
        // 1-based numbers of the lines the scan must name, in order.
        std::vector<int> badLines;
    } cases[] = {
        {"UTF-8 list", utf8, TEXT_TYPE_UTF8, {}},
        {"UTF-8, 0xFF after line 3000", utf8 + "Haus\xFF\thouse\r\n", TEXT_TYPE_UTF8, {3001}},
        {"UTF-8, a zero byte after line 3000", utf8 + std::string("Haus\0\thouse\r\n", 13), TEXT_TYPE_UTF8, {3001}},
        {"UTF-8, bad sequences on three lines",
         "a\xC0\xAF\tb\n" + WordLines(4, false, "\n") + "\xED\xA0\x80\tc\nd\t\x80\n",
         TEXT_TYPE_UTF8,
         {1, 6, 7}},
        {"UTF-8, control characters but tab, VT, FF, CR",
         "a\tb\x0B\x0C\r\n\x01\tc\nd\x7F\te\n\xC3\xBC\x1B\tf\n",
         TEXT_TYPE_UTF8,
         {2, 3, 4}},
        {"UTF-8, one good line, one ANSI line", "T\xC3\xBCr\tdoor\nT\xFCr\tdoor\n", TEXT_TYPE_UTF8, {2}},
        {"UTF-8, one good line, four ANSI lines",
         "T\xC3\xBCr\tdoor\n" + WordLines(4, true, "\n"),
         TEXT_TYPE_UTF8,
         {2, 3, 4, 5}},
        {"UTF-8 with CR line ends, 0xFF on line 3",
         WordLines(2, false, "\r") + "x\xFF\ty\r" + WordLines(2, false, "\r"),
         TEXT_TYPE_UTF8,
         {3}},
        {"UTF-8 cut off at the end", WordLines(2) + "Stra\xC3", TEXT_TYPE_UTF8, {3}},
        {"ANSI, one good line, five ANSI lines", "T\xC3\xBCr\tdoor\n" + WordLines(5, true, "\n"), TEXT_TYPE_ANSI, {}},
        {"ANSI list", latin1, TEXT_TYPE_ANSI, {}},
        {"ANSI, a valid UTF-8 pair by chance", latin1 + "CAF\xC9\x94\tcoffee\r\n", TEXT_TYPE_ANSI, {}},
        {"Windows-1252 quotes and euro",
         "\x84Gr\xFC\xDF Gott\x93\t\x80 5\r\n\xE9t\xE9\t\x96 summer\r\n",
         TEXT_TYPE_ANSI,
         {}},
        {"ANSI, a zero byte on line 2",
         "T\xFCr\tdoor\n" + std::string("Stra\xDF"
                                        "e\0\tstreet\n",
                                        15),
         TEXT_TYPE_ANSI,
         {2}},
        {"ASCII, a zero byte on line 2", std::string("a\tb\nc\0\td\ne\tf", 12), TEXT_TYPE_ASCII, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLines lines = Scan(c.bytes);
        // Scan and GetTextType must agree on every case.
        EXPECT_EQ(lines.type, c.type);
        EXPECT_EQ(TypeOf(c.bytes), c.type);
        EXPECT_EQ(lines.badLines, c.badLines);
        // Bad lines alone never make these texts binary.
        EXPECT_FALSE(lines.binary);
    }
    // A byte-order mark says UTF-8 whatever the bytes hold.
    const TextLines marked = Scan(latin1, true);
    EXPECT_EQ(marked.type, TEXT_TYPE_UTF8);
    EXPECT_EQ(marked.badLineCount, 3000);
}

// A file of the ANSI code page that also holds lines of valid UTF-8 keeps
// those lines UTF-8; the lines read in the code page are named.
TEST(TextType, LinesOfUtf8InAnAnsiTextStayUtf8) {
    // Two lines with umlauts in UTF-8, ten with a pasted right single
    // quote of the code page (0x92).
    std::string mixed = "T\xC3\xBCr\tdoor\r\n";
    for (int i = 0; i < 10; ++i) mixed += "it\x92s\tes ist\r\n";
    mixed +=
        "Stra\xC3\x9F"
        "e\tstreet\r\n";
    // Ten ANSI lines against two UTF-8 lines make the type ANSI, but mixed is set and each
    // code-page line is listed.
    const TextLines lines = Scan(mixed);
    EXPECT_EQ(lines.type, TEXT_TYPE_ANSI);
    EXPECT_TRUE(lines.mixed);
    EXPECT_EQ(lines.ansiLineCount, 10);
    EXPECT_EQ(lines.ansiLines, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(lines.badLines.empty());
    const auto* bytes = reinterpret_cast<const unsigned char*>(mixed.data());
    // The expected text keeps the UTF-8 lines byte for byte and converts each code-page line to
    // UTF-8, so every 0x92 becomes a three-byte sequence.
    std::string want = "T\xC3\xBCr\tdoor\r\n";
    for (int i = 0; i < 10; ++i) want += "it\xE2\x80\x99s\tes ist\r\n";
    want +=
        "Stra\xC3\x9F"
        "e\tstreet\r\n";
    EXPECT_EQ(DecodeMixedTextAsUtf8(bytes, mixed.size()), want);

    // A line that holds both is read in the code page and named; a line cut
    // off at the end too; a pure ANSI text is not mixed.
    const std::string both = "T\xC3\xBCr \xFC\tdoor\nT\xC3\xBCr\tdoor\n" + WordLines(10, true, "\n") + "x\xC3";
    const TextLines bothLines = Scan(both);
    EXPECT_TRUE(bothLines.mixed);
    EXPECT_EQ(bothLines.ansiLines, (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(bothLines.ansiLineCount, 12);
    EXPECT_EQ(DecodeMixedTextAsUtf8(reinterpret_cast<const unsigned char*>(both.data()), both.size()),
              "T\xC3\x83\xC2\xBCr \xC3\xBC\tdoor\nT\xC3\xBCr\tdoor\n" + WordLines(10, false, "\n") + "x\xC3\x83");
    // With no valid UTF-8 line, the text is not mixed and no ANSI lines are counted.
    const TextLines ansi = Scan(WordLines(3000, true));
    EXPECT_FALSE(ansi.mixed);
    EXPECT_EQ(ansi.ansiLineCount, 0);
}

// However many lines hold bytes that are not text, the scan keeps the
// numbers a message shows and counts the rest.
TEST(TextType, AScanKeepsOnlyTheLinesAMessageNames) {
    std::string control;
    // Each line holds only control bytes, so every line is bad and the whole input is binary.
    for (int i = 0; i < 200000; ++i) control.append("\x01\x02\x03\n");
    const TextLines lines = Scan(control);
    EXPECT_TRUE(lines.binary);
    EXPECT_EQ(lines.badLineCount, 200000);
    EXPECT_EQ(lines.badLines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Capacity is checked as well as size, so 200000 bad lines never grow the list past
    // kTextLinesNamed.
    EXPECT_LE(lines.badLines.capacity(), kTextLinesNamed);
    std::string latin1 = WordLines(20000, true, "\n");
    // With the mark, all 20000 lines are counted exactly while the list stays full at
    // kTextLinesNamed entries.
    const TextLines marked = Scan(latin1, true);
    EXPECT_EQ(marked.badLineCount, 20000);
    EXPECT_EQ(marked.badLines.size(), kTextLinesNamed);
}

TEST(TextType, BinaryFilesAndTextWithAFewStrayBytes) {
    // A header padded with zeros, then 40 records of a name, zero padding, Noise and a newline, so
    // the bytes contain lines but little text.
    std::string executable = std::string(
                                 "\x7F"
                                 "ELF\x02\x01\x01",
                                 7) +
                             std::string(57, '\0');
    for (int i = 0; i < 40; ++i)
        executable.append("_ZN4text5entry\0", 16).append(std::string(20, '\0')).append(Noise(64, i)).append("\n");
    struct Case {
        const char* what;
        std::string bytes;
        bool binary;
        size_t badLines;
    } cases[] = {
        {"noise", Noise(20000, 1), true, 0},
        {"an executable", executable, true, 0},
        {"a picture", "\x89PNG\r\n\x1A\n" + std::string("\0\0\0\rIHDR", 8) + Noise(5000, 7), true, 0},
        {"UTF-8 list with 4 KiB of zero bytes at its end", WordLines(3000) + std::string(4096, '\0'), false, 1},
        {"UTF-8 list, a zero byte on every tenth line",
         [] {
             std::string text;
             for (int i = 0; i < 100; ++i) text.append(i % 10 ? "a\tb\n" : std::string("a\0\tb\n", 5));
             return text;
         }(),
         false, 10},
        {"few control bytes on many lines", std::string("\x01\n\x02\n\x03\n", 6), false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLines lines = Scan(c.bytes);
        EXPECT_EQ(lines.binary, c.binary);
        // The bad-line list is checked only for cases expected to be text.
        if (!c.binary) {
            EXPECT_EQ(lines.badLines.size(), c.badLines);
        }
    }
}

namespace {

// The text in UTF-16 without a mark.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    // A character above 0xFFFF becomes a surrogate pair. For U+1F600: 0x1F600 - 0x10000 = 0xF600,
    // 0xF600 >> 10 = 0x3D, and 0xF600 & 0x3FF = 0x200, which gives D83D DE00.
    std::string bytes;
    for (wchar_t ch : text) {
        std::vector<unsigned> units;
        if (ch > 0xFFFF) units = {0xD800u + ((ch - 0x10000) >> 10), 0xDC00u + ((ch - 0x10000) & 0x3FF)};
        else units = {static_cast<unsigned>(ch)};
        for (unsigned unit : units) {
            // Big-endian writes the high byte first and little-endian the low byte first; every
            // unit is at most 0xFFFF, so two bytes hold it.
            bytes += static_cast<char>(bigEndian ? unit >> 8 : unit & 0xFF);
            bytes += static_cast<char>(bigEndian ? unit & 0xFF : unit >> 8);
        }
    }
    return bytes;
}

} // namespace

// UTF-16 without a byte-order mark is told by its tabs and line ends, which
// stand as whole code units, in any script; a few zero units or surrogates
// alone do not make it another type.
TEST(TextType, Utf16WithoutAMarkInAnyScript) {
    const std::wstring russian =
        L"\u0434\u043E\u043C\t\u0434\u0435\u0440\u0435\u0432\u043E\r\n"
        L"\u043A\u043E\u0448\u043A\u0430\t\u0441\u043E\u0431\u0430\u043A\u0430\r\n";
    const std::wstring japanese = L"\u65E5\u672C\t\u3082\u306E\r\n\u4E09\u4E0D\t\u3044\u306C\n\u732B\t\u304D";
    const std::wstring bengali =
        L"\u09AC\u09BE\u0982\u09B2\u09BE\t\u0986\u09AE\u09BF\n\u0998\u09B0\t\u09AC\u09BE\u09A1\u09BC\u09BF\n";
    const std::wstring german = L"Stra\u00DFe\tstreet\r\nT\u00FCr\tdoor\r\n";
    struct Case {
        const char* what;
        std::wstring text;
    } cases[] = {
        {"Russian", russian},
        {"Japanese", japanese},
        {"Bengali", bengali},
        {"German", german},
        {"Russian, one line without an end", L"\u0434\u043E\u043C\tHaus"},
        {"Japanese with CR alone", L"\u65E5\u672C\t\u3082\u306E\r\u732B\t\u304D\r"},
        {"emoji", L"\U0001F600\t\U0001F601\n\U0001F602\t\U0001F603\n"},
        {"Russian, a zero unit", russian + std::wstring(L"x\0y\tz\r\n", 7) + russian},
        {"Japanese, a surrogate alone", japanese + L"\r\n\xD800\t\u304D\r\n" + japanese},
        {"German, a low surrogate alone", german + L"\xDC00\tx\r\n" + german},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each text must be recognised without a mark in both byte orders, whatever its script.
        EXPECT_EQ(TypeOf(Utf16(c.text, false)), TEXT_TYPE_UTF16_LE);
        EXPECT_EQ(TypeOf(Utf16(c.text, true)), TEXT_TYPE_UTF16_BE);
        const std::string little = Utf16(c.text, false);
        const auto* bytes = reinterpret_cast<const unsigned char*>(little.data());
        // The little-endian bytes give 1, and the same call with the third argument true gives 0.
        EXPECT_EQ(LooksLikeUtf16(bytes, little.size()), 1);
        EXPECT_EQ(LooksLikeUtf16(bytes, little.size(), true), 0);
    }
    // Text of one byte a character stays what it is, also with zero bytes
    // in it.
    const struct {
        const char* what;
        std::string bytes;
        int type;
    } eightBit[] = {
        {"UTF-8 Russian", WideToUtf8(russian), TEXT_TYPE_UTF8},
        {"UTF-8 Japanese", WideToUtf8(japanese), TEXT_TYPE_UTF8},
        {"UTF-8 with 4 KiB of zero bytes", WordLines(300) + std::string(4096, '\0'), TEXT_TYPE_UTF8},
        {"ASCII, a zero byte after every tenth line end",
         [] {
             std::string text;
             for (int i = 0; i < 100; ++i) text += i % 10 ? std::string("ab\tc\n") : std::string("ab\tc\n\0", 6);
             return text;
         }(),
         TEXT_TYPE_ASCII},
        {"ASCII", "a\tb\r\nc\td\r\n", TEXT_TYPE_ASCII},
    };
    // Zero bytes after line ends or in a 4 KiB tail must not make text of one byte per character
    // look like UTF-16.
    for (const auto& c : eightBit) EXPECT_EQ(TypeOf(c.bytes), c.type) << c.what;
}

// LF, CR LF and a lone CR each end a line, and a last line without an end also counts. For
// example, "a\r\n\r\nb" gives a, an empty line and b: 3 lines, 2 filled. "\n\n" gives 2 empty
// lines and no third line after the last LF.
TEST(TextType, CountsLinesByLfOrByCrAlone) {
    struct Case {
        const char* text;
        int lines, filled;
    } cases[] = {
        {"a\r\n\r\nb", 3, 2},
        {"a\rb\rc\r", 3, 3},
        {"a\r\rb", 3, 2},
        {"\n\n", 2, 0},
        // A CR alone ends a line also in a text that has LF or CR LF.
        {"a\rb\nc", 3, 3},
        {"a\tb\rc\td\r\ne\tf\n", 3, 3},
        {"a\r\r\nb", 3, 2},
    };
    for (const Case& c : cases) {
        const TextLines lines = Scan(c.text);
        EXPECT_EQ(lines.lines, c.lines) << c.text;
        EXPECT_EQ(lines.filledLines, c.filled) << c.text;
    }
}

TEST(TextType, FilesAreJudgedByTheirFirst128KiB) {
    // An empty file and a missing file both give the empty type.
    EXPECT_EQ(GetFileTextType(WritePath("empty.txt", "").c_str()), TEXT_TYPE_EMPTY);
    EXPECT_EQ(GetFileTextType(L"/no/such/file.txt"), TEXT_TYPE_EMPTY);
    std::string ascii(kTextTypeSample, 'a');
    // The 0xFF sits just past the sample and is never read, so the type is ASCII; placed on the
    // sample's last byte it makes the type ANSI.
    EXPECT_EQ(GetFileTextType(WritePath("late.txt", ascii + "\xFF").c_str()), TEXT_TYPE_ASCII);
    ascii[kTextTypeSample - 1] = '\xFF';
    EXPECT_EQ(GetFileTextType(WritePath("inside.txt", ascii).c_str()), TEXT_TYPE_ANSI);
}

TEST(TextType, DecodesEachTypeWithoutItsMark) {
    // Decoding drops the mark and joins D83D DE00 into one character.
    const std::string be = Bytes({0xFE, 0xFF, 0x00, 0xFC, 0xD8, 0x3D, 0xDE, 0x00});
    EXPECT_EQ(DecodeText(reinterpret_cast<const unsigned char*>(be.data()), be.size(), TEXT_TYPE_UTF16_BE_BOM),
              std::wstring(L"\u00FC\U0001F600"));
    const std::string bare = Bytes({0x00, 'h', 0x04, 0x14});
    EXPECT_EQ(DecodeText(reinterpret_cast<const unsigned char*>(bare.data()), bare.size(), TEXT_TYPE_UTF16_BE),
              L"h\u0414");
    const std::string le = Bytes({0xFF, 0xFE, 'h', 0, 'i', 0});
    EXPECT_EQ(DecodeText(reinterpret_cast<const unsigned char*>(le.data()), le.size(), TEXT_TYPE_UTF16_LE_BOM),
              L"hi");
    const std::string utf8 = "\xEF\xBB\xBF\xC3\xBC";
    EXPECT_EQ(DecodeText(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), TEXT_TYPE_UTF8_BOM),
              L"\u00FC");
    const std::string ansi = "\x80\xE9";
    // ANSI decoding maps through the code page, as the expected wide characters show.
    EXPECT_EQ(DecodeText(reinterpret_cast<const unsigned char*>(ansi.data()), ansi.size(), TEXT_TYPE_ANSI),
              L"\u20AC\u00E9");
}

// The UTF-8 of a whole file is the UTF-8 of its wide text, also where a
// character's units straddle two of the pieces it is decoded in.
TEST(TextType, DecodesAsUtf8AsTheWideTextDoes) {
    std::wstring text;
    // Runs of 9 and 2 characters shift the emoji to varied offsets across more than 70000
    // characters.
    for (int i = 0; text.size() < 70000; ++i) text += i % 3 ? L"\u00FCber\U0001F600\t\u20AC\r\n" : L"x\U0001F600";
    text += L'\xD800'; // a high surrogate alone at the end
    auto utf16 = [&](bool bigEndian, bool mark) {
        std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (wchar_t ch : text) {
            std::vector<unsigned> units;
            if (ch > 0xFFFF) units = {0xD800u + ((ch - 0x10000) >> 10), 0xDC00u + ((ch - 0x10000) & 0x3FF)};
            else units = {static_cast<unsigned>(ch)};
            for (unsigned unit : units) {
                bytes += static_cast<char>(bigEndian ? unit >> 8 : unit & 0xFF);
                bytes += static_cast<char>(bigEndian ? unit & 0xFF : unit >> 8);
            }
        }
        return bytes + "x"; // an odd last byte
    };
    std::string ansi;
    // Byte values 0 to 255 repeat over 70000 bytes, so every code-page byte, zero included, is
    // decoded.
    for (int i = 0; i < 70000; ++i) ansi += static_cast<char>(i % 256);
    // The mark, the text and a trailing 0xFF that is not valid UTF-8; substr(3) removes the mark
    // for the unmarked case.
    const std::string utf8 = "\xEF\xBB\xBF" + WideToUtf8(text) + "\xFF";
    struct Case {
        int type;
        std::string bytes;
    } cases[] = {
        {TEXT_TYPE_UTF16_LE_BOM, utf16(false, true)},
        {TEXT_TYPE_UTF16_LE, utf16(false, false)},
        {TEXT_TYPE_UTF16_BE_BOM, utf16(true, true)},
        {TEXT_TYPE_UTF16_BE, utf16(true, false)},
        {TEXT_TYPE_UTF8_BOM, utf8},
        {TEXT_TYPE_UTF8, utf8.substr(3)},
        {TEXT_TYPE_ANSI, ansi},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // The direct UTF-8 result must match the wide decoding converted to UTF-8, so lone
        // surrogates, odd last bytes and invalid bytes are treated alike by both paths.
        EXPECT_EQ(DecodeTextAsUtf8(bytes, c.bytes.size(), c.type),
                  WideToUtf8(DecodeText(bytes, c.bytes.size(), c.type)))
            << c.type;
    }
}

// ReadLine strips LF and CR LF, keeps a leading UTF-8 mark as plain bytes, returns an empty line
// between two LFs, and returns a last line that has no end.
TEST(TextFileReadLine, LongLinesLineEndsAndTheLastLine) {
    const std::string longLine(100, 'x');
    const std::wstring path =
        WritePath("lines.txt", "\xEF\xBB\xBFword\tmeaning\n" + longLine + "\r\nunix line\n\nlast " + longLine);
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), L"r"), 0);
    std::string line;
    const std::vector<std::string> expected = {"\xEF\xBB\xBFword\tmeaning", longLine, "unix line", "",
                                               "last " + longLine};
    for (const std::string& want : expected) {
        ASSERT_EQ(file.ReadLine(line), 0);
        EXPECT_EQ(line, want);
    }
    // After the last line, ReadLine returns -8 and leaves the line empty.
    EXPECT_EQ(file.ReadLine(line), -8);
    EXPECT_TRUE(line.empty());
}

// Without an open file, ReadLine returns -1 and clears the string it was given. Open returns -1
// for a missing folder and for a null path, and the file stays closed.
TEST(TextFileReadLine, WithoutAFileAndAfterAFailedOpen) {
    CTextFile file;
    std::string line = "old";
    EXPECT_EQ(file.ReadLine(line), -1);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(file.Open(L"/no/such/folder/list.txt", L"r"), -1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(nullptr, L"r"), -1);
}
