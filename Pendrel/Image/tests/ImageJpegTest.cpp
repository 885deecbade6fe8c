// The JPEG codec and the EXIF reader. Fixture files are written with libjpeg
// directly; EXIF blocks are assembled from one tag table in either byte order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Pendrel/Image/KVXExifInfo.h"
#include "Pendrel/Image/KVXImageJPG.h"
#include "Pendrel/Image/KVXImageMemFile.h"
#include "Pendrel/Image/tests/CodecTestSupport.h"
#include "Pendrel/Image/tests/ImageTestSupport.h"
#include "testing/TempFolder.h"

using kvxcodectest::Bytes;
using kvxcodectest::DecodeBytes;
using kvxcodectest::EncodeToBytes;
using kvxcodectest::JpegSpec;
using kvxcodectest::WriteJpeg;
using kvximagetest::Quad;
using kvximagetest::QuadText;

namespace {

// Tests JPEG decoding, encoding and EXIF reading through CKVXImage, CKVXImageJPG and CKVXExifInfo.
// Fixtures come from FlatJpeg, which builds a JpegSpec of one repeated sample, and WriteJpeg. For
// EXIF tests, JpegWithExif wraps a block from ExifWriter::Block in an APP1 marker, and ReadExif
// reads it back. The same two tag lists, FirstDirectory and ExifDirectory, are written in both
// byte orders, and the reader must give equal records for each. Section-level tests build marker
// streams by hand with Section and feed them to CKVXExifInfo directly.
constexpr DWORD kJpg = CKVXImage::ImageTypeJpg;

// A flat-coloured image of the given components (top-down samples).
JpegSpec FlatJpeg(JDIMENSION width, JDIMENSION height, std::vector<BYTE> sample, J_COLOR_SPACE space) {
    // components is the length of sample, so {90} gives one grey channel and {200, 100, 50} gives
    // three.
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = static_cast<int>(sample.size());
    spec.colorSpace = space;
    // Appends sample once per pixel: a 16 x 8 RGB image gets 128 copies, 384 bytes in all.
    for (JDIMENSION i = 0; i < width * height; ++i) spec.samples.insert(spec.samples.end(), sample.begin(), sample.end());
    return spec;
}

// ----- EXIF blocks -------------------------------------------------------------

struct ExifEntry {
    // Block treats tag 0x8769 apart from the others: whatever numbers it lists are replaced by the
    // offset of the second directory.
    uint16_t tag;
    uint16_t format;              // 2 text, 3 short, 4 long, 5 rational, 7 undefined
    std::vector<uint32_t> numbers; // rationals as numerator, denominator pairs
    std::string text;              // text (its NUL is added) or undefined bytes
};

// Serialises TIFF directories in little-endian ("II") or big-endian ("MM") order; motorola picks
// the order, and Put16 and Put32 are the only places it is applied.
class ExifWriter {
public:
    explicit ExifWriter(bool motorola) : motorola(motorola) {}

    // Only the low 16 bits of value are written, because each BYTE cast keeps just the low 8 bits
    // of its shift.
    void Put16(Bytes& out, uint32_t value) const {
        if (motorola) out.insert(out.end(), {BYTE(value >> 8), BYTE(value)});
        else out.insert(out.end(), {BYTE(value), BYTE(value >> 8)});
    }
    void Put32(Bytes& out, uint32_t value) const {
        if (motorola) out.insert(out.end(), {BYTE(value >> 24), BYTE(value >> 16), BYTE(value >> 8), BYTE(value)});
        else out.insert(out.end(), {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)});
    }

    // "Exif\0\0", the TIFF header, the first directory (whose 0x8769 entry
    // is pointed at the second directory), the second directory, the data.
    Bytes Block(const std::vector<ExifEntry>& first, const std::vector<ExifEntry>& second,
                uint32_t nextLink = 0) const {
        // Offsets count from the start of the TIFF header, not the block. The header's 2 order
        // bytes, the 42 and the 4-byte offset take 8 bytes, so the first directory starts at 8.
        const uint32_t firstOffset = 8;
        // Each directory is a 2-byte count, 12 bytes per entry and a 4-byte link, hence 6 + 12n;
        // with FirstDirectory's 7 entries the second directory starts at 8 + 6 + 84 = 98.
        const uint32_t secondOffset = firstOffset + 6 + 12 * static_cast<uint32_t>(first.size());
        // Out-of-line values follow both directories; with ExifDirectory's 9 entries they start at
        // 98 + 6 + 108 = 212.
        uint32_t dataOffset = secondOffset + 6 + 12 * static_cast<uint32_t>(second.size());
        Bytes tiff = motorola ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
        Put16(tiff, 42);
        Put32(tiff, firstOffset);
        Bytes data;
        // Writes one directory into tiff and appends any value longer than 4 bytes to data,
        // pointing at it with dataOffset plus data's current size. It must run for first before
        // second, because secondOffset and dataOffset assume that layout.
        auto directory = [&](const std::vector<ExifEntry>& entries, uint32_t link) {
            Put16(tiff, static_cast<uint32_t>(entries.size()));
            for (const ExifEntry& e : entries) {
                Bytes value;
                uint32_t components = 0;
                // Text and undefined values are raw bytes, one component per byte; text gets its
                // NUL here, so "Model 7" counts 8.
                if (e.format == 2 || e.format == 7) {
                    value.assign(e.text.begin(), e.text.end());
                    if (e.format == 2) value.push_back(0);
                    components = static_cast<uint32_t>(value.size());
                } else {
                    // Shorts take 2 bytes each and the other numeric formats 4. A rational counts
                    // one component per pair, so {11811, 100} is one component of 8 bytes and goes
                    // out of line.
                    for (uint32_t n : e.numbers) e.format == 3 ? Put16(value, n) : Put32(value, n);
                    components = static_cast<uint32_t>(e.format == 5 ? e.numbers.size() / 2 : e.numbers.size());
                }
                // The subdirectory link is forced to secondOffset whatever the entry lists, so
                // FirstDirectory's {0} becomes 98 in the written block.
                if (e.tag == 0x8769) {
                    value.clear();
                    Put32(value, secondOffset);
                }
                Put16(tiff, e.tag);
                Put16(tiff, e.format);
                Put32(tiff, components);
                // Values of up to 4 bytes sit in the entry itself, zero-padded on the right: a
                // single short 6 becomes 06 00 00 00 in Intel order or 00 06 00 00 in Motorola
                // order.
                if (value.size() <= 4) {
                    value.resize(4, 0);
                    tiff.insert(tiff.end(), value.begin(), value.end());
                } else {
                    Put32(tiff, dataOffset + static_cast<uint32_t>(data.size()));
                    data.insert(data.end(), value.begin(), value.end());
                }
            }
            // Link to a following directory; 0 ends the chain, and only the first directory can be
            // given another.
            Put32(tiff, link);
        };
        directory(first, nextLink);
        directory(second, 0);
        (void)dataOffset;
        // The vector starts zeroed, which supplies the two NUL bytes after "Exif"; the TIFF part
        // starts at 6, the base every offset is counted from.
        Bytes block(6 + tiff.size() + data.size(), 0);
        std::memcpy(block.data(), "Exif", 4);
        std::copy(tiff.begin(), tiff.end(), block.begin() + 6);
        std::copy(data.begin(), data.end(), block.begin() + 6 + static_cast<long>(tiff.size()));
        return block;
    }

private:
    bool motorola;
};

// The reader keeps only the first 31 characters, as the test checks; with its NUL this value is 41
// bytes, so it is stored out of line.
const std::string kLongMake = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"; // 40 characters

// resolutionUnit is the only input that varies; 3 makes the reader treat 118.11 as dots per
// centimetre, which ResolutionUnitReachesTheDecoder relies on.
std::vector<ExifEntry> FirstDirectory(uint32_t resolutionUnit = 2) {
    return {{0x010F, 2, {}, kLongMake},
            {0x0110, 2, {}, "Model 7"},
            {0x0112, 3, {6}, ""},
            {0x011A, 5, {11811, 100}, ""},
            {0x011B, 5, {72, 1}, ""},
            {0x0128, 3, {resolutionUnit}, ""},
            {0x8769, 4, {0}, ""}};
}

// iso is the stored speed value: the tests find a stored 2 read back as 400 and a stored 100 read
// back as 100.
std::vector<ExifEntry> ExifDirectory(uint32_t iso = 2) {
    return {{0x829A, 5, {1, 250}, ""},
            {0x829D, 5, {28, 10}, ""},
            {0x8827, 3, {iso}, ""},
            {0x9000, 7, {}, "0230"},
            {0x9003, 2, {}, "2024:01:02 03:04:05"},
            {0x9209, 3, {1}, ""},
            {0x920A, 5, {50, 1}, ""},
            {0x9286, 7, {}, std::string("ASCII\0\0\0word   ", 15)},
            {0xA002, 4, {640}, ""}};
}

// The block rides in an APP1 marker (JPEG_APP0 + 1) of a 16 x 8 flat RGB image, so the record's
// width, height and colour fields come from that frame.
Bytes JpegWithExif(const Bytes& block) {
    JpegSpec spec = FlatJpeg(16, 8, {200, 100, 50}, JCS_RGB);
    spec.markers.push_back({JPEG_APP0 + 1, block});
    return WriteJpeg(spec);
}

// Parses only the EXIF of an in-memory file; the Tell check holds DecodeExif to leaving the stream
// at position 0.
tag_ExifInfo ReadExif(const Bytes& file) {
    CKVXImageJPG jpg;
    CKVXImageMemFile stream(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
    jpg.DecodeExif(&stream);
    EXPECT_EQ(stream.Tell(), 0);
    return jpg.GetExifInfo();
}

TEST(ImageExif, BothByteOrdersGiveTheSameRecord) {
    const tag_ExifInfo intel = ReadExif(JpegWithExif(ExifWriter(false).Block(FirstDirectory(), ExifDirectory())));
    const tag_ExifInfo motorola = ReadExif(JpegWithExif(ExifWriter(true).Block(FirstDirectory(), ExifDirectory())));
    // Both records must carry the values derived from the tables: xResolution 11811 / 100 =
    // 118.11, exposure 1 / 250 = 0.004 and aperture 28 / 10 = 2.8. The comment must lose its
    // 8-byte ASCII prefix and its trailing blanks.
    for (const tag_ExifInfo* info : {&intel, &motorola}) {
        EXPECT_TRUE(info->isExif);
        EXPECT_EQ(std::string(info->cameraMake), kLongMake.substr(0, 31));
        EXPECT_STREQ(info->cameraModel, "Model 7");
        EXPECT_EQ(info->orientation, 6);
        EXPECT_FLOAT_EQ(info->xResolution, 118.11f);
        EXPECT_FLOAT_EQ(info->resolutionUnit, 1.0f);
        EXPECT_FLOAT_EQ(info->exposureTime, 0.004f);
        EXPECT_FLOAT_EQ(info->apertureFNumber, 2.8f);
        EXPECT_EQ(info->isoEquivalent, 400);
        EXPECT_STREQ(info->version, "0230");
        EXPECT_STREQ(info->dateTime, "2024:01:02 03:04:05");
        EXPECT_EQ(info->flashUsed, 1);
        EXPECT_STREQ(info->comments, "word");
        EXPECT_EQ(info->width, 16);
        EXPECT_EQ(info->height, 8);
        EXPECT_EQ(info->isColor, 1);
        EXPECT_EQ(info->process, 0xC0);
    }
    // Compares whole structures, so even bytes no field above reaches must match between the two
    // byte orders.
    EXPECT_EQ(std::memcmp(&intel, &motorola, sizeof intel), 0);

    EXPECT_EQ(ReadExif(JpegWithExif(ExifWriter(false).Block(FirstDirectory(), ExifDirectory(100)))).isoEquivalent,
              100);
}

TEST(ImageExif, ResolutionUnitReachesTheDecoder) {
    // 118.11 dots per centimetre is about 300 dots per inch.
    CKVXImage image;
    // With unit 3, the y resolution of 72 becomes 72 x 2.54, about 182.9, hence 183 within 1.
    ASSERT_TRUE(DecodeBytes(image, JpegWithExif(ExifWriter(false).Block(FirstDirectory(3), {})), kJpg));
    EXPECT_NEAR(image.GetXDPI(), 300, 1);
    EXPECT_NEAR(image.GetYDPI(), 183, 1);
}

TEST(ImageExif, HostileBlocksStayInBounds) {
    // A directory that links to itself, and to subdirectories linking back.
    std::vector<ExifEntry> looping = FirstDirectory();
    // nextLink 8 points the first directory's link back at itself; the reader must still finish
    // and report EXIF.
    EXPECT_TRUE(ReadExif(JpegWithExif(ExifWriter(true).Block(looping, ExifDirectory(), 8))).isExif);

    // Offsets past the block, in 64 bits.
    std::vector<ExifEntry> far = {{0x010F, 2, {}, "Far away make"}};
    // The make is 14 bytes with its NUL, so its entry's value field holds an offset rather than
    // the text.
    Bytes block = ExifWriter(false).Block(far, {});
    // The make's value offset (entry at 6 + 10, value field at +8).
    for (BYTE& b : Bytes(block.begin() + 6 + 10 + 8, block.begin() + 6 + 10 + 12)) b = 0xFF;
    // Four 0xFF bytes make an offset of 4294967295, far beyond the block, and the read must then
    // report no EXIF.
    std::fill(block.begin() + 6 + 10 + 8, block.begin() + 6 + 10 + 12, 0xFF);
    EXPECT_FALSE(ReadExif(JpegWithExif(block)).isExif);

    // A block cut short inside its header, and one cut inside a directory.
    EXPECT_FALSE(ReadExif(JpegWithExif(Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42})).isExif);
    Bytes cut = ExifWriter(false).Block(FirstDirectory(), ExifDirectory());
    // 40 bytes keep 34 of TIFF: the 8-byte header, the 2-byte count and two full entries, so the
    // third of seven entries is cut off.
    cut.resize(40);
    EXPECT_FALSE(ReadExif(JpegWithExif(cut)).isExif);
}

// Builds one marker segment. Its big-endian length counts its own two bytes but not FF and the
// marker, so 3 bytes of contents give length 5 and a 7-byte segment.
Bytes Section(BYTE marker, const Bytes& contents) {
    Bytes out(4 + contents.size(), 0);
    out[0] = 0xFF;
    out[1] = marker;
    out[2] = static_cast<BYTE>((contents.size() + 2) >> 8);
    out[3] = static_cast<BYTE>(contents.size() + 2);
    std::copy(contents.begin(), contents.end(), out.begin() + 4);
    return out;
}

TEST(ImageExif, SectionTableAndShortSections) {
    Bytes file = {0xFF, 0xD8};
    // Twenty APP2 segments (marker 0xE2) before the scan overflow the reader's section table,
    // which the checks show stops at 20 entries.
    for (int i = 0; i < 20; ++i) {
        const Bytes section = Section(0xE2, Bytes(3, BYTE(i)));
        file.insert(file.end(), section.begin(), section.end());
    }
    const Bytes scan = Section(0xDA, Bytes(10, 0));
    file.insert(file.end(), scan.begin(), scan.end());
    CKVXExifInfo reader;
    CKVXImageMemFile stream(file.data(), static_cast<DWORD>(file.size()));
    EXPECT_FALSE(reader.DecodeExif(&stream, CKVXExifInfo::ReadExif));
    EXPECT_STREQ(reader.GetLastError(), "Too many sections in jpg file");
    EXPECT_EQ(reader.GetSectionCount(), 20);

    // 19 sections and the scan fill the table: the image data does not fit.
    Bytes nineteen(file.begin(), file.begin() + 2 + 19 * 7);
    nineteen.insert(nineteen.end(), scan.begin(), scan.end());
    nineteen.insert(nineteen.end(), {1, 2, 3, 0xFF, 0xD9});
    CKVXExifInfo full;
    CKVXImageMemFile stream2(nineteen.data(), static_cast<DWORD>(nineteen.size()));
    // ReadImage mode also needs a table slot for the data after the scan, one more than the 20
    // already taken.
    EXPECT_FALSE(full.DecodeExif(&stream2, CKVXExifInfo::ReadImage));
    EXPECT_EQ(full.GetSectionCount(), 20);

    // A frame header and a comment shorter than their fields.
    Bytes shortOnes = {0xFF, 0xD8};
    // A frame header of only 2 bytes, an empty comment and an APP1 holding only "Ex". Decoding
    // still succeeds, and the short frame header leaves width at 0.
    for (const Bytes& s : {Section(0xC0, {8, 0}), Section(0xFE, {}), Section(0xE1, {'E', 'x'})})
        shortOnes.insert(shortOnes.end(), s.begin(), s.end());
    shortOnes.insert(shortOnes.end(), scan.begin(), scan.end());
    CKVXExifInfo small;
    CKVXImageMemFile stream3(shortOnes.data(), static_cast<DWORD>(shortOnes.size()));
    EXPECT_TRUE(small.DecodeExif(&stream3, CKVXExifInfo::ReadExif));
    EXPECT_EQ(small.GetInfo()->width, 0);

    // A comment keeps printable text, line feeds and tabs.
    Bytes commented = {0xFF, 0xD8};
    const Bytes comment = Section(0xFE, kvximagetest::Bytes("a\r\nb\tc\x01"));
    commented.insert(commented.end(), comment.begin(), comment.end());
    commented.insert(commented.end(), scan.begin(), scan.end());
    CKVXExifInfo withComment;
    CKVXImageMemFile stream4(commented.data(), static_cast<DWORD>(commented.size()));
    EXPECT_TRUE(withComment.DecodeExif(&stream4, CKVXExifInfo::ReadExif));
    // "\r\n" collapses to "\n", the tab stays, and the control byte 0x01 becomes "?".
    EXPECT_STREQ(withComment.GetInfo()->comments, "a\nb\tc?");
}

TEST(ImageExif, KeptWhenAJpegCodecObjectEncodesAgain) {
    // Decoding through a CKVXImageJPG keeps the EXIF block, and encoding from it writes the block
    // out again. A plain CKVXImage decoded from the same bytes does not.
    const Bytes original = JpegWithExif(ExifWriter(false).Block(FirstDirectory(), ExifDirectory()));
    CKVXImageJPG jpg;
    CKVXImage& image = jpg;
    ASSERT_TRUE(DecodeBytes(image, original, kJpg)) << image.GetLastError();
    // FirstDirectory's default unit 2 turns 118.11 into 118 dots per inch.
    EXPECT_EQ(image.GetXDPI(), 118);

    // Into memory.
    const Bytes encoded = EncodeToBytes(image, kJpg);
    ASSERT_FALSE(encoded.empty()) << image.GetLastError();
    const tag_ExifInfo again = ReadExif(encoded);
    EXPECT_TRUE(again.isExif);
    EXPECT_STREQ(again.cameraModel, "Model 7");
    CKVXImage reread;
    ASSERT_TRUE(DecodeBytes(reread, encoded, kJpg)) << reread.GetLastError();
    EXPECT_EQ(reread.GetWidth(), 16u);

    // Through a file.
    kvxtest::TempFolder folder;
    ASSERT_TRUE(image.Save(folder.WSub("again.jpg").c_str(), kJpg)) << image.GetLastError();
    const std::string saved = kvxtest::TempFolder::ReadFile(folder.Sub("again.jpg"));
    EXPECT_TRUE(ReadExif(Bytes(saved.begin(), saved.end())).isExif);

    // A plain image object keeps no EXIF data.
    CKVXImage plain;
    ASSERT_TRUE(DecodeBytes(plain, original, kJpg));
    EXPECT_FALSE(ReadExif(EncodeToBytes(plain, kJpg)).isExif);
}

// ----- Decoding ----------------------------------------------------------------

TEST(ImageJpegDecode, EmptyAndTruncatedStreams) {
    CKVXImage empty;
    // A zero length is refused before any parsing, with its own message.
    EXPECT_FALSE(empty.Decode(reinterpret_cast<const BYTE*>(""), 0, kJpg));
    EXPECT_STREQ(empty.GetLastError(), "Empty input file");

    // A busy picture, cut in the middle of its scan data.
    JpegSpec spec = FlatJpeg(64, 64, {10, 200, 30}, JCS_RGB);
    // Overwrites the first 32 top-down rows of 64 x 3 samples with varied bytes; the lower half
    // stays flat.
    for (size_t i = 0; i < 64 * 32 * 3; ++i) spec.samples[i] = static_cast<BYTE>(i * 7919 % 251);
    const Bytes file = WriteJpeg(spec);
    CKVXImage truncated;
    // Three quarters of the file still decode, and the image keeps the full size from the frame
    // header.
    ASSERT_TRUE(truncated.Decode(file.data(), static_cast<DWORD>(file.size() * 3 / 4), kJpg))
        << truncated.GetLastError();
    EXPECT_EQ(truncated.GetWidth(), 64u);
    EXPECT_EQ(truncated.GetHeight(), 64u);
    // The rows that are there decode; the rest come from the supplied end.
    EXPECT_NE(truncated.GetPixelColor(5, 60).rgbRed, truncated.GetPixelColor(6, 60).rgbRed);

    CKVXImage foreign;
    // Bytes that are no JPEG must fail with a non-empty message.
    EXPECT_FALSE(DecodeBytes(foreign, kvximagetest::Bytes("not a jpeg at all"), kJpg));
    EXPECT_STRNE(foreign.GetLastError(), "");
}

// Leaves a freed heap block of size bytes full of 0xAB, which the next
// allocation of that size takes.
void DirtyHeap(size_t size) {
    void* block = std::malloc(size);
    // An ASSERT inside a void helper only returns from the helper, not from the test.
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, size);
    // The empty asm takes the pointer and declares memory clobbered, so the 0xAB fill stays a real
    // write before the free.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

// The decoder reads rows straight into an image it does not clear first: on
// a heap block that held other bytes (0xAB), a decoded picture must still be
// what a fresh block gives, the padding at the end of each row 0; and one
// that an escape stops before its first row holds only zeros.
TEST(ImageJpegDecode, RowsOnAReusedHeapBlockAreWhole) {
    // 13 pixels give rows of 13 bytes at 8 bpp and 39 at 24 bpp, padded to 16 and 40, so every row
    // has fill bytes to check.
    for (const JpegSpec& spec : {FlatJpeg(13, 9, {90}, JCS_GRAYSCALE), FlatJpeg(13, 9, {10, 200, 30}, JCS_RGB)}) {
        JpegSpec busy = spec;
        for (size_t i = 0; i < busy.samples.size(); ++i) busy.samples[i] = static_cast<BYTE>(i * 7919 % 251);
        const Bytes file = WriteJpeg(busy);
        CKVXImage first;
        ASSERT_TRUE(DecodeBytes(first, file, kJpg)) << first.GetLastError();
        // GetSize is the block size the image allocates, which DirtyHeap fills before each decode.
        const size_t size = static_cast<size_t>(first.GetSize());
        const size_t pixelBytes = static_cast<size_t>(first.GetEffWidth()) * first.GetHeight();

        DirtyHeap(size);
        CKVXImageJPG stopped;
        // Escape 1 stops the decode before the first row; if the image was still created, every
        // pixel byte must be 0.
        stopped.SetEscape(1);
        CKVXImageMemFile stream(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
        EXPECT_FALSE(stopped.Decode(&stream));
        if (stopped.IsValid()) {
            ASSERT_EQ(static_cast<size_t>(stopped.GetEffWidth()) * stopped.GetHeight(), pixelBytes);
            EXPECT_EQ(std::count(stopped.GetBits(0), stopped.GetBits(0) + pixelBytes, 0),
                      static_cast<long>(pixelBytes));
        }

        DirtyHeap(size);
        CKVXImage again;
        ASSERT_TRUE(DecodeBytes(again, file, kJpg)) << again.GetLastError();
        // Visible bytes per row, for example 13 x 3 = 39 at 24 bpp against an effective width of
        // 40.
        const size_t rowBytes = first.GetWidth() * (first.GetBpp() / 8u);
        ASSERT_GT(first.GetEffWidth(), rowBytes);
        for (DWORD y = 0; y < first.GetHeight(); ++y) {
            EXPECT_EQ(std::memcmp(again.GetBits(y), first.GetBits(y), rowBytes), 0) << "row " << y;
            // Fill bytes past the visible row must read 0, not the 0xAB left on the heap.
            for (size_t x = rowBytes; x < first.GetEffWidth(); ++x) EXPECT_EQ(again.GetBits(y)[x], 0) << "row " << y;
        }
    }
}

TEST(ImageJpegDecode, ColourSpacesAndOptions) {
    // CMYK as stored by most programs (inverted): blue = K * Y / 255, ...
    CKVXImage cmyk;
    // Inverted samples 255, 128, 64 with K 200 give red 200 x 255 / 255 = 200, green 200 x 128 /
    // 255 ≈ 100 and blue 200 x 64 / 255 ≈ 50, each within 2.
    ASSERT_TRUE(DecodeBytes(cmyk, WriteJpeg(FlatJpeg(16, 16, {255, 128, 64, 200}, JCS_CMYK)), kJpg));
    EXPECT_EQ(cmyk.GetBpp(), 24);
    const RGBQUAD c = cmyk.GetPixelColor(3, 3);
    EXPECT_NEAR(c.rgbRed, 200, 2);
    EXPECT_NEAR(c.rgbGreen, 100, 2);
    EXPECT_NEAR(c.rgbBlue, 50, 2) << QuadText(c);

    CKVXImage grey;
    ASSERT_TRUE(DecodeBytes(grey, WriteJpeg(FlatJpeg(8, 8, {77}, JCS_GRAYSCALE)), kJpg));
    EXPECT_EQ(grey.GetBpp(), 8);
    EXPECT_EQ(grey.GetNumColors(), 256u);
    EXPECT_TRUE(grey.IsGrayScale());
    EXPECT_NEAR(grey.GetPixelIndex(2, 2), 77, 1);

    const Bytes colour = WriteJpeg(FlatJpeg(16, 8, {200, 40, 90}, JCS_RGB));
    CKVXImage forcedGrey;
    // Option 0x80 makes a colour file decode to an 8-bit grey image.
    forcedGrey.SetCodecOption(0x80, kJpg);
    ASSERT_TRUE(DecodeBytes(forcedGrey, colour, kJpg));
    EXPECT_EQ(forcedGrey.GetBpp(), 8);
    EXPECT_TRUE(forcedGrey.IsGrayScale());

    CKVXImage quantised;
    // Option 0x100 decodes colour to 8 bits with a colour palette, so red may be off by up to 8.
    quantised.SetCodecOption(0x100, kJpg);
    quantised.SetJpegQuality(16);
    ASSERT_TRUE(DecodeBytes(quantised, colour, kJpg)) << quantised.GetLastError();
    EXPECT_EQ(quantised.GetBpp(), 8);
    EXPECT_FALSE(quantised.IsGrayScale());
    EXPECT_NEAR(quantised.GetPixelColor(4, 4).rgbRed, 200, 8);

    CKVXImage plain;
    ASSERT_TRUE(DecodeBytes(plain, colour, kJpg));
    const RGBQUAD p = plain.GetPixelColor(4, 4);
    EXPECT_NEAR(p.rgbRed, 200, 3);
    EXPECT_NEAR(p.rgbGreen, 40, 3);
    EXPECT_NEAR(p.rgbBlue, 90, 3) << QuadText(p);
}

TEST(ImageJpegDecode, ScaleAndDimensionsOnly) {
    const Bytes file = WriteJpeg(FlatJpeg(64, 48, {1, 2, 3}, JCS_RGB));
    struct Case {
        BYTE scale;
        DWORD width, height;
    };
    // Scales 0 and 1 keep full size, 2 halves it, and 8 gives an eighth: 64 / 8 = 8 and 48 / 8 =
    // 6.
    for (const Case c : {Case{0, 64, 48}, Case{1, 64, 48}, Case{2, 32, 24}, Case{8, 8, 6}}) {
        CKVXImage image;
        image.SetJpegScale(c.scale);
        ASSERT_TRUE(DecodeBytes(image, file, kJpg));
        EXPECT_EQ(image.GetWidth(), c.width) << int(c.scale);
        EXPECT_EQ(image.GetHeight(), c.height) << int(c.scale);
    }
    CKVXImage sizeOnly;
    // Escape -1 reads only the header: the call succeeds and makes no pixels, yet the size is
    // known.
    sizeOnly.SetEscape(-1);
    EXPECT_TRUE(DecodeBytes(sizeOnly, file, kJpg));
    EXPECT_FALSE(sizeOnly.IsValid());
    EXPECT_EQ(sizeOnly.GetWidth(), 64u);
    EXPECT_EQ(sizeOnly.GetHeight(), 48u);
}

TEST(ImageJpegDecode, ResolutionFromJfifDensity) {
    struct Case {
        int unit;
        UINT16 density;
        long dpi;
    };
    // Unit 2 is per centimetre, so 118 x 2.54 = 299.7 rounds to 300; unit 1 is per inch and stays
    // 72; unit 0 gives no unit, and the result falls back to 96.
    for (const Case c : {Case{2, 118, 300}, Case{1, 72, 72}, Case{0, 1, 96}}) {
        JpegSpec spec = FlatJpeg(8, 8, {5, 5, 5}, JCS_RGB);
        spec.densityUnit = c.unit;
        spec.xDensity = spec.yDensity = c.density;
        CKVXImage image;
        ASSERT_TRUE(DecodeBytes(image, WriteJpeg(spec), kJpg));
        EXPECT_EQ(image.GetXDPI(), c.dpi) << c.unit;
        EXPECT_EQ(image.GetYDPI(), c.dpi) << c.unit;
    }
}

// ----- Encoding ----------------------------------------------------------------

TEST(ImageJpegEncode, WhatCanBeWritten) {
    // A 4-bit palette image is refused with the message below, even with a standard palette.
    CKVXImage colourPalette(4, 4, 4);
    colourPalette.SetStdPalette();
    CKVXImageMemFile out;
    out.Open();
    EXPECT_FALSE(colourPalette.Encode(&out, kJpg));
    EXPECT_STREQ(colourPalette.GetLastError(), "JPEG can save only RGB or GreyScale images");

    // A 1-bit palette of 0 and 1 passes the grey-ramp test but is no 8-bit
    // grey image.
    CKVXImage oneBit(4, 4, 1);
    // Entries 0 and (1, 1, 1) form a two-step ramp that IsGrayScale accepts, but the encoder still
    // refuses a 1-bit image.
    oneBit.SetPaletteColor(1, Quad(1, 1, 1));
    ASSERT_TRUE(oneBit.IsGrayScale());
    EXPECT_FALSE(oneBit.Encode(&out, kJpg));

    CKVXImage grey(10, 6, 8);
    grey.SetGrayPalette();
    // Row 2 is 180 and the rest 0; a tolerance of 12 allows for lossy compression.
    for (long x = 0; x < 10; ++x) grey.SetPixelIndex(x, 2, 180);
    CKVXImage greyBack;
    ASSERT_TRUE(DecodeBytes(greyBack, EncodeToBytes(grey, kJpg), kJpg));
    EXPECT_EQ(greyBack.GetBpp(), 8);
    EXPECT_NEAR(greyBack.GetPixelIndex(5, 2), 180, 12);
    EXPECT_NEAR(greyBack.GetPixelIndex(5, 5), 0, 12);

    CKVXImage colour(33, 17, 24);
    for (long y = 0; y < 17; ++y)
        for (long x = 0; x < 33; ++x) colour.SetPixelColor(x, y, Quad(y < 8 ? 240 : 20, 120, x < 16 ? 30 : 220));
    colour.SetXDPI(150);
    colour.SetJpegQuality(95);
    // Each option set must still round-trip 150 dpi and keep the probed colours within 8.
    for (DWORD options : {0u, 0x01u | 0x08u, 0x10u, 0x02u}) {
        colour.SetCodecOption(options, kJpg);
        CKVXImage back;
        ASSERT_TRUE(DecodeBytes(back, EncodeToBytes(colour, kJpg), kJpg)) << options << back.GetLastError();
        EXPECT_EQ(back.GetXDPI(), 150);
        for (const auto& [x, y] : {std::pair<long, long>{3, 3}, {29, 3}, {3, 14}, {29, 14}}) {
            const RGBQUAD a = colour.GetPixelColor(x, y);
            const RGBQUAD b = back.GetPixelColor(x, y);
            EXPECT_NEAR(a.rgbRed, b.rgbRed, 8) << options << " " << QuadText(b);
            EXPECT_NEAR(a.rgbGreen, b.rgbGreen, 8) << options;
            EXPECT_NEAR(a.rgbBlue, b.rgbBlue, 8) << options;
        }
    }

    // Encoding into a ShortWriteStream built with 200, with options back at 0, must report
    // failure.
    kvxcodectest::ShortWriteStream full(200);
    colour.SetCodecOption(0, kJpg);
    EXPECT_FALSE(colour.Encode(&full, kJpg));
}

} // namespace
