// The image object's lifetime, creation, copying and accessors.

#include "Pendrel/Image/KVXImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Pendrel/Image/KVXGlobalMemory.h"

namespace {

// The palette starts right after these 40 header bytes in the block, and the pixel rows start
// after the palette.
constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);

// Pixels per metre for a resolution in dots per inch, rounded.
LONG PelsPerMeter(long dpi) {
    // One inch is 0.0254 m, so dpi times 10000/254 gives pixels per metre, and adding 0.5 before
    // the floor rounds it: 96 dpi gives 3779.53 + 0.5 and floors to 3780. The min keeps the result
    // within the header's 32-bit LONG.
    const double ppm = std::floor(static_cast<double>(dpi) * 10000.0 / 254.0 + 0.5);
    return static_cast<LONG>(std::min(ppm, static_cast<double>(INT32_MAX)));
}

// Zero and negative resolutions become 96, and large ones are capped so the int32_t fields in
// ImageInfo can hold them.
long NormalisedDpi(long dpi) {
    if (dpi < 1) return 96;
    return std::min<long>(dpi, INT32_MAX);
}

// Bytes for count items of itemSize, or 0 when that passes the memory limit.
uint64_t WithinMemoryLimit(uint64_t itemSize, uint64_t count) {
    // Testing count against limit / itemSize avoids overflowing the product. Callers read 0 as
    // "too large", so a zero count or item size also comes back as 0.
    if (itemSize != 0 && count > KVXIMAGE_MAX_MEMORY / itemSize) return 0;
    return itemSize * count;
}

// Returns null when the allocation fails, so the copied plane is simply absent.
BYTE* DuplicatePlane(const BYTE* plane, size_t size) {
    BYTE* copy = static_cast<BYTE*>(std::malloc(size));
    if (copy) std::memcpy(copy, plane, size);
    return copy;
}

} // namespace

// ----- Construction and lifetime --------------------------------------------

CKVXImage::CKVXImage(DWORD type) {
    // Startup must run first: it nulls the buffer pointers that Destroy, called inside Create,
    // frees.
    Startup(type);
}

CKVXImage::CKVXImage(DWORD width, DWORD height, DWORD bpp, DWORD type) {
    Startup(type);
    // A failed Create leaves no block; this shows as IsValid() false and as the error text.
    Create(width, height, bpp, type);
}

CKVXImage::CKVXImage(const CKVXImage& src, bool withPixels, bool withSelection, bool withAlpha) {
    Startup(src.imageInfo.type);
    Copy(src, withPixels, withSelection, withAlpha);
}

CKVXImage::~CKVXImage() {
    Destroy();
}

CKVXImage& CKVXImage::operator=(const CKVXImage& src) {
    if (this != &src) Copy(src, true, true, true);
    return *this;
}

// Nulled pointers make a later Destroy free nothing. The memsets give every setting not set below
// a value of zero.
void CKVXImage::Startup(DWORD type) {
    dib = nullptr;
    selection = nullptr;
    alpha = nullptr;
    layers = nullptr;
    std::memset(&header, 0, sizeof header);
    std::memset(&imageInfo, 0, sizeof imageInfo);
    imageInfo.type = type;
    imageInfo.jpegQuality = 90;
    imageInfo.alphaMax = 255;
    imageInfo.transIndex = -1;
    imageInfo.enabled = true;
    // Also writes biXPelsPerMeter (3780 for 96) into the header.
    SetXDPI(96);
    SetYDPI(96);
}

bool CKVXImage::Destroy() {
    // A ghost's buffers belong to its source, so it refuses and frees nothing; CreateBlock and
    // Transfer then refuse as well.
    if (imageInfo.ghostSource) return false;
    if (layers) {
        // layers holds layerCount owned images; each is deleted before the array itself is freed.
        for (int32_t i = 0; i < imageInfo.layerCount; ++i) delete layers[i];
        std::free(layers);
        layers = nullptr;
    }
    imageInfo.layerCount = 0;
    std::free(selection);
    selection = nullptr;
    std::free(alpha);
    alpha = nullptr;
    std::free(dib);
    dib = nullptr;
    return true;
}

void* CKVXImage::Create(DWORD width, DWORD height, DWORD bpp, DWORD type) {
    return CreateBlock(width, height, bpp, type, true);
}

void* CKVXImage::CreateForWriting(DWORD width, DWORD height, DWORD bpp, DWORD type) {
    return CreateBlock(width, height, bpp, type, false);
}

void* CKVXImage::CreateBlock(DWORD width, DWORD height, DWORD bpp, DWORD type, bool clearPixels) {
    if (!Destroy()) return nullptr;
    if (width == 0 || height == 0) {
        SetLastErrorText("CKVXImage::Create : width and height must be greater than zero");
        return nullptr;
    }
    // Depths are rounded up to 1, 4, 8 or 24. For example 2 becomes 4, 0 becomes 1, and 16 or 32
    // become 24.
    if (bpp <= 1) bpp = 1;
    else if (bpp <= 4) bpp = 4;
    else if (bpp <= 8) bpp = 8;
    else bpp = 24;
    // Palette entries are 2^bpp: 2 at 1 bit, 16 at 4 bits, 256 at 8 bits, and none at 24 bits.
    const DWORD colors = bpp == 24 ? 0 : (1u << bpp);

    // Sizes in 64 bits, bounded before anything is allocated: the block and
    // each one-byte-per-pixel plane (alpha, selection) must fit the limit.
    const uint64_t effWidth = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    const uint64_t imageSize = WithinMemoryLimit(effWidth, height);
    const uint64_t planeSize = WithinMemoryLimit(width, height);
    const uint64_t blockSize = kHeaderSize + 4ull * colors + imageSize;
    if (imageSize == 0 || planeSize == 0 || blockSize > KVXIMAGE_MAX_MEMORY) {
        SetLastErrorText("KVXIMAGE_MAX_MEMORY exceeded");
        return nullptr;
    }

    // From here the header describes the new block; biSizeImage counts the padded rows.
    imageInfo.effWidth = static_cast<DWORD>(effWidth);
    imageInfo.type = type;
    header.biSize = kHeaderSize;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bpp);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageSize);
    header.biClrUsed = colors;
    header.biClrImportant = 0;

    // Whole bytes per pixel can be left as the heap gives them when the
    // caller writes every pixel; the header, the palette and the padding at
    // the end of each row are cleared all the same.
    const bool leavePixels = !clearPixels && bpp >= 8;
    dib = leavePixels ? std::malloc(static_cast<size_t>(blockSize)) : std::calloc(1, static_cast<size_t>(blockSize));
    if (!dib) {
        SetLastErrorText("CKVXImage::Create can't allocate memory");
        return nullptr;
    }
    if (leavePixels) {
        std::memset(dib, 0, kHeaderSize + 4ull * colors);
        // Same example: used is 5 * 3 = 15 and padding is 16 - 15 = 1 byte cleared per row.
        const size_t used = static_cast<size_t>(width) * (bpp / 8);
        const size_t padding = static_cast<size_t>(effWidth) - used;
        if (padding != 0) {
            BYTE* row = static_cast<BYTE*>(dib) + kHeaderSize + 4ull * colors + used;
            for (DWORD y = 0; y < height; ++y, row += effWidth) std::memset(row, 0, padding);
        }
    }
    // The member header and the block's own copy must match, because the block is what
    // CopyToHandle and Copy hand over whole.
    std::memcpy(dib, &header, kHeaderSize);
    // bits points just past the header and the palette, at the bottom pixel row.
    imageInfo.bits = GetBits(0);
    // The new palette no longer matches the cached nearest-index answer.
    ClearNearestCache();
    return dib;
}

void CKVXImage::Copy(const CKVXImage& src, bool withPixels, bool withSelection, bool withAlpha) {
    CopyBlock(src, withPixels, withSelection, withAlpha, true);
}

void CKVXImage::CopyBlock(const CKVXImage& src, bool withPixels, bool withSelection, bool withAlpha, bool clearPixels) {
    // A ghost never overwrites the buffers it borrows.
    if (&src == this || imageInfo.ghostSource) return;
    // Settings are taken even when the source has no picture.
    CopySettings(src.imageInfo);
    // A source without a block leaves this image empty too.
    if (!src.dib) {
        Destroy();
        return;
    }
    // Copied pixels overwrite the whole block, so it need not be cleared first.
    if (!CreateBlock(src.GetWidth(), src.GetHeight(), src.GetBpp(), src.imageInfo.type, clearPixels && !withPixels))
        return;
    // The resolution belongs to the picture: keep the source's header values.
    header.biXPelsPerMeter = src.header.biXPelsPerMeter;
    header.biYPelsPerMeter = src.header.biYPelsPerMeter;
    // CreateBlock wrote this image's previous resolution into the block, so the header is written
    // again with the source's values.
    std::memcpy(dib, &header, kHeaderSize);
    if (withPixels) {
        // The sizes now match the source, so one copy of GetSize() bytes brings the header, the
        // palette and the pixels.
        std::memcpy(dib, src.dib, static_cast<size_t>(GetSize()));
    } else {
        // Without pixels only the palette comes over; the pixel bytes are zero, or left uncleared
        // when clearPixels was false.
        SetPalette(src.GetPalette(), src.GetNumColors());
    }
    // Both planes hold one byte per pixel. CreateBlock's Destroy has already nulled them, so a
    // plane the source lacks stays absent.
    const size_t planeSize = static_cast<size_t>(GetWidth()) * GetHeight();
    if (withSelection && src.selection) selection = DuplicatePlane(src.selection, planeSize);
    if (withAlpha && src.alpha) alpha = DuplicatePlane(src.alpha, planeSize);
}

bool CKVXImage::Transfer(CKVXImage& from) {
    // Transferring into itself changes nothing and counts as success.
    if (&from == this) return true;
    if (!Destroy()) return false;
    header = from.header;
    imageInfo = from.imageInfo;
    dib = from.dib;
    selection = from.selection;
    alpha = from.alpha;
    layers = from.layers;

    // The source is left all zero with null pointers, so its destructor frees nothing that this
    // image now owns.
    std::memset(&from.header, 0, sizeof from.header);
    std::memset(&from.imageInfo, 0, sizeof from.imageInfo);
    from.dib = nullptr;
    from.selection = nullptr;
    from.alpha = nullptr;
    from.layers = nullptr;
    return true;
}

void CKVXImage::Ghost(CKVXImage* from) {
    if (!from) return;
    // Frees this image's own buffers. From then on ghostSource stops Destroy, and so the
    // destructor, from freeing the borrowed ones.
    Destroy();
    header = from->header;
    imageInfo = from->imageInfo;
    dib = from->dib;
    selection = from->selection;
    alpha = from->alpha;
    layers = from->layers;
    imageInfo.ghostSource = from;
}

void CKVXImage::CopyInfo(const CKVXImage& src) {
    // Settings are taken only by an image without a block, as RunDecoder's fresh codec object is.
    if (dib) return;
    CopySettings(src.imageInfo);
}

void CKVXImage::CopySettings(const ImageInfo& src) {
    if (&src == &imageInfo) return;
    // These three fields describe this object's own buffers, so they survive the copy of the other
    // record.
    BYTE* const bits = imageInfo.bits;
    CKVXImage* const ghostSource = imageInfo.ghostSource;
    const int32_t layerCount = imageInfo.layerCount;
    imageInfo = src;
    imageInfo.bits = bits;
    imageInfo.ghostSource = ghostSource;
    imageInfo.layerCount = layerCount;
    // The cache answers for the source's palette, not necessarily this one.
    ClearNearestCache();
}

void CKVXImage::Clear(BYTE value) {
    if (!dib) return;
    BYTE fill = value;
    // A 1-bit image has every bit set by any non-zero value. A 4-bit image repeats the low nibble
    // in both halves, so 5 becomes 5 * 17 = 85 (0x55). Other depths fill each byte with value, so
    // 24 bits gives a grey.
    if (header.biBitCount == 1) fill = value ? 255 : 0;
    else if (header.biBitCount == 4) fill = static_cast<BYTE>((value & 15) * 17);
    // The fill covers biSizeImage bytes, row padding included.
    std::memset(imageInfo.bits, fill, header.biSizeImage);
}

// The handle holds the whole block (header, palette, pixels) and belongs to the caller. The result
// is null for an empty image or a failed allocation.
void* CKVXImage::CopyToHandle() {
    if (!dib) return nullptr;
    const size_t size = static_cast<size_t>(GetSize());
    HANDLE block = KVXGlobalAlloc(size);
    if (!block) return nullptr;
    std::memcpy(KVXGlobalLock(block), dib, size);
    KVXGlobalUnlock(block);
    return block;
}

void CKVXImage::FreeMemory(void* p) {
    std::free(p);
}

int CKVXImage::CompareColors(const void* a, const void* b) {
    const RGBQUAD* first = static_cast<const RGBQUAD*>(a);
    const RGBQUAD* second = static_cast<const RGBQUAD*>(b);
    // The weights 306 + 601 + 117 sum to 1024, so the shift gives a brightness from 0 to 255;
    // white is 255 * 1024 >> 10 = 255. The difference orders colours dark to light, as a qsort
    // comparator needs.
    const int firstLevel = (first->rgbGreen * 601 + first->rgbRed * 306 + first->rgbBlue * 117) >> 10;
    const int secondLevel = (second->rgbGreen * 601 + second->rgbRed * 306 + second->rgbBlue * 117) >> 10;
    return firstLevel - secondLevel;
}

void CKVXImage::Bitfield2RGB(BYTE* source, WORD maskRed, WORD maskGreen, WORD maskBlue, BYTE bpp) {
    // The image must already be a 24-bit one of the source's size. Other bpp values do nothing.
    if (!dib || !source || header.biBitCount != 24) return;
    const long width = header.biWidth;
    const long height = header.biHeight;
    const size_t effWidth = imageInfo.effWidth;
    BYTE* const bits = imageInfo.bits;
    if (bpp == 16) {
        const int redBits = std::popcount(static_cast<unsigned>(maskRed));
        const int greenBits = std::popcount(static_cast<unsigned>(maskGreen));
        const int blueBits = std::popcount(static_cast<unsigned>(maskBlue));
        // For masks 0xF800, 0x07E0 and 0x001F (5, 6, 5 bits), blue shifts left by 3, green right
        // by 3 (0x07E0 >> 3 = 0xFC) and red right by 8 (0xF800 >> 8 = 0xF8). The BYTE casts keep
        // the low 8 bits.
        const int blueShift = 8 - redBits;
        // Right shifts past the 16-bit word give 0; held below the word size.
        const int greenShift = std::min(redBits + greenBits - 8, 31);
        const int redShift = std::min(redBits + greenBits + blueBits - 8, 31);
        // Masks whose bit counts would need a negative shift are refused.
        if (blueShift < 0 || greenShift < 0 || redShift < 0) return;
        // Source rows are 2 bytes a pixel, rounded up to 4 bytes: 3 pixels take (3 + 1) / 2 * 4 =
        // 8 bytes.
        const size_t sourceStride = static_cast<size_t>((width + 1) / 2) * 4;
        // From the last pixel backwards, so that the source may be the pixel
        // buffer itself: a destination pixel never lies before its source.
        for (long y = height - 1; y >= 0; --y) {
            for (long x = width - 1; x >= 0; --x) {
                const BYTE* s = source + y * sourceStride + 2 * x;
                // The two bytes are read low byte first.
                const unsigned word = static_cast<unsigned>(s[0] | (s[1] << 8));
                BYTE* d = bits + y * effWidth + 3 * x;
                d[0] = static_cast<BYTE>((word & maskBlue) << blueShift);
                d[1] = static_cast<BYTE>((word & maskGreen) >> greenShift);
                d[2] = static_cast<BYTE>((word & maskRed) >> redShift);
            }
        }
    } else if (bpp == 32) {
        // 32-bit source rows are unpadded, and each pixel's fourth byte is dropped.
        const size_t sourceStride = static_cast<size_t>(width) * 4;
        // Forwards: a 3-byte destination pixel never lies after its 4-byte
        // source, so this too works in place.
        for (long y = 0; y < height; ++y) {
            for (long x = 0; x < width; ++x) {
                const BYTE* s = source + y * sourceStride + 4 * x;
                BYTE* d = bits + y * effWidth + 3 * x;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
}

namespace {

// Copies one source row of CreateFromArray/CreateFromMatrix into image row
// `row`, reading no more than rowBytes bytes of the source.
void CopyArrayRow(CKVXImage& image, const BYTE* source, DWORD row, DWORD bpp, DWORD rowBytes) {
    BYTE* destination = image.GetBits(row);
    if (bpp == 32) {
        // Null when the image has no alpha plane; the source alpha bytes are then skipped.
        BYTE* alphaRow = image.AlphaGetPointer(0, row);
        // Never more pixels than a source row of rowBytes holds, so a short row is not overrun.
        const DWORD pixels = std::min(image.GetWidth(), rowBytes / 4);
        for (DWORD x = 0; x < pixels; ++x) {
            destination[3 * x] = source[4 * x];
            destination[3 * x + 1] = source[4 * x + 1];
            destination[3 * x + 2] = source[4 * x + 2];
            if (alphaRow) alphaRow[x] = source[4 * x + 3];
        }
    } else {
        // At other depths raw bytes are copied, up to the shorter of the two rows. Bytes not
        // copied keep the zeros Create wrote.
        std::memcpy(destination, source, std::min(image.GetEffWidth(), rowBytes));
    }
}

bool IsArrayDepth(DWORD bpp) {
    // 32 is accepted here although Create rounds it to 24 bits, the fourth byte going to the alpha
    // plane.
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32;
}

} // namespace

bool CKVXImage::CreateFromArray(BYTE* source, DWORD width, DWORD height, DWORD bpp, DWORD rowBytes, bool flip) {
    if (!source || !IsArrayDepth(bpp) || !Create(width, height, bpp, 0)) return false;
    // Below 24 bits the pixel values are indexes into the grey palette set here.
    if (bpp < 24) SetGrayPalette();
    if (bpp == 32) AlphaCreate();
    for (DWORD r = 0; r < height; ++r) {
        // Rows are stored bottom first, so with flip the first source row lands on the top row: at
        // height 3, r = 0 goes to row 2.
        const DWORD row = flip ? height - 1 - r : r;
        // Widening to size_t before multiplying keeps large offsets from wrapping in 32 bits.
        CopyArrayRow(*this, source + static_cast<size_t>(r) * rowBytes, row, bpp, rowBytes);
    }
    return true;
}

bool CKVXImage::CreateFromMatrix(BYTE** rows, DWORD width, DWORD height, DWORD bpp, DWORD rowBytes, bool flip) {
    if (!rows || !IsArrayDepth(bpp) || !Create(width, height, bpp, 0)) return false;
    if (bpp < 24) SetGrayPalette();
    if (bpp == 32) AlphaCreate();
    for (DWORD r = 0; r < height; ++r) {
        // A null row pointer is skipped and leaves that image row cleared.
        if (!rows[r]) continue;
        const DWORD row = flip ? height - 1 - r : r;
        CopyArrayRow(*this, rows[r], row, bpp, rowBytes);
    }
    return true;
}

// ----- Pixel buffer and accessors -------------------------------------------

BYTE* CKVXImage::GetBits(DWORD row) {
    if (!dib) return nullptr;
    BYTE* const first = static_cast<BYTE*>(dib) + header.biSize + GetPaletteSize();
    if (row == 0) return first;
    // Row 0 is answered before the bounds test, and rows at or past the height give null.
    if (row >= GetHeight()) return nullptr;
    // At effWidth 16, row 2 starts 32 bytes past the first row.
    return first + static_cast<size_t>(row) * imageInfo.effWidth;
}

long CKVXImage::GetSize() {
    // Header, pixel bytes and palette together: the byte count CopyToHandle and Copy move.
    return static_cast<long>(header.biSize) + static_cast<long>(header.biSizeImage) + static_cast<long>(GetPaletteSize());
}

bool CKVXImage::IsInside(long x, long y) {
    return y >= 0 && y < header.biHeight && x >= 0 && x < header.biWidth;
}

BYTE CKVXImage::GetColorType() {
    // 4 when an alpha plane exists, otherwise 2 above 8 bits and 1 for paletted depths.
    if (AlphaIsValid()) return 4;
    return header.biBitCount > 8 ? 2 : 1;
}

RGBQUAD CKVXImage::GetTransColor() {
    // The palette index counts only below 24 bits; otherwise the stored colour answers.
    if (header.biBitCount < 24 && imageInfo.transIndex != -1)
        return GetPaletteColor(static_cast<BYTE>(imageInfo.transIndex));
    return imageInfo.transColor;
}

void CKVXImage::SetTransColor(RGBQUAD color) {
    // The fourth byte of the stored colour is always zero.
    color.rgbReserved = 0;
    imageInfo.transColor = color;
}

void CKVXImage::SetXDPI(long dpi) {
    dpi = NormalisedDpi(dpi);
    imageInfo.xDpi = static_cast<int32_t>(dpi);
    header.biXPelsPerMeter = PelsPerMeter(dpi);
}

void CKVXImage::SetYDPI(long dpi) {
    dpi = NormalisedDpi(dpi);
    imageInfo.yDpi = static_cast<int32_t>(dpi);
    header.biYPelsPerMeter = PelsPerMeter(dpi);
}

void CKVXImage::SetFlags(DWORD flags, bool lowOnly) {
    // With lowOnly only the low 16 bits of flags are kept.
    imageInfo.flags = lowOnly ? (flags & 0xFFFF) : flags;
}

void CKVXImage::GetOffset(long* x, long* y) {
    // Either pointer may be null, and that output is then skipped.
    if (x) *x = imageInfo.offsetX;
    if (y) *y = imageInfo.offsetY;
}

void CKVXImage::SetOffset(long x, long y) {
    imageInfo.offsetX = static_cast<int32_t>(x);
    imageInfo.offsetY = static_cast<int32_t>(y);
}

long CKVXImage::GetEscape() const {
    // A relaxed atomic read suffices because only the flag's own value is read, with no other data
    // ordered by it.
    return __atomic_load_n(&imageInfo.escape, __ATOMIC_RELAXED);
}

void CKVXImage::SetEscape(long escape) {
    __atomic_store_n(&imageInfo.escape, static_cast<int32_t>(escape), __ATOMIC_RELAXED);
}

const wchar_t* CKVXImage::GetVersion() const {
    return L"CKVXImage 5.99c0001";
}

float CKVXImage::GetVersionNumber() const {
    return 5.99003f;
}

DWORD CKVXImage::GetCodecOption(DWORD type) {
    // Type 0 stands for the image's own type. Numbers at or past ImageTypeCount give 0 here and
    // false in SetCodecOption.
    if (type == ImageTypeUnknown) type = imageInfo.type;
    if (type >= ImageTypeCount) return 0;
    return imageInfo.codecOptions[type];
}

bool CKVXImage::SetCodecOption(DWORD option, DWORD type) {
    if (type == ImageTypeUnknown) type = imageInfo.type;
    if (type >= ImageTypeCount) return false;
    imageInfo.codecOptions[type] = option;
    return true;
}

void CKVXImage::SetLastErrorText(const char* text) {
    // At most 255 characters are copied, and the last byte is set to NUL because strncpy leaves
    // long text unterminated. Null text stores an empty string.
    std::strncpy(imageInfo.lastError, text ? text : "", sizeof imageInfo.lastError - 1);
    imageInfo.lastError[sizeof imageInfo.lastError - 1] = '\0';
}
