#pragma once
// Shared by the image codec fuzz targets: a size probe that keeps large
// pictures out of the run (they only cost time, reaching no code that a
// small one does not; the memory limit itself is covered by the unit
// tests), and re-encoding checks.

#include <cstdint>
#include <cstring>

#include "Pendrel/Image/KVXImage.h"

namespace kvxfuzz {

// 256 x 256: every seed is far smaller, and each input must cost little for
// a target to run many thousands in the time CI gives it.
constexpr uint64_t kMaxPixels = 1u << 16;

// True when the codec's dimensions-only mode reports a picture too large
// for a quick run.
inline bool TooLarge(const uint8_t* data, size_t size, DWORD type) {
    CKVXImage probe;
    probe.SetEscape(-1);
    probe.Decode(data, static_cast<DWORD>(size), type);
    return static_cast<uint64_t>(probe.GetWidth()) * probe.GetHeight() > kMaxPixels;
}

// The pixels that the header of a JPEG file declares (its first frame
// marker), read from the bytes: probing with the decoder would cost the
// decoder's whole set-up once more for every input. 0 without a frame
// marker.
inline uint64_t JpegPixels(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
    for (size_t i = 2; i + 9 <= size;) {
        if (data[i] != 0xFF || data[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = data[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return uint64_t{static_cast<uint32_t>(data[i + 5] << 8 | data[i + 6])} *
                   static_cast<uint32_t>(data[i + 7] << 8 | data[i + 8]);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        i += 2 + (static_cast<size_t>(data[i + 2]) << 8 | data[i + 3]);
    }
    return 0;
}

// The pixels that a file's header declares, by its signature, for the
// formats whose headers a few bytes describe: BMP, GIF, PNG, JPEG and ICO
// (its first frame's directory entry). 0 for any other.
inline uint64_t DeclaredPixels(const uint8_t* data, size_t size) {
    auto le32 = [&](size_t at) { return static_cast<int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24); };
    auto be32 = [&](size_t at) { return static_cast<uint32_t>(data[at] << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]); };
    auto magnitude = [](int64_t v) { return static_cast<uint64_t>(v < 0 ? -v : v); };
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') return magnitude(le32(18)) * magnitude(le32(22));
    if (size >= 10 && std::memcmp(data, "GIF8", 4) == 0)
        return uint64_t{static_cast<uint32_t>(data[6] | data[7] << 8)} * static_cast<uint32_t>(data[8] | data[9] << 8);
    if (size >= 24 && std::memcmp(data, "\x89PNG", 4) == 0) return uint64_t{be32(16)} * be32(20);
    if (size >= 8 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0)
        return uint64_t{data[6]} * data[7];
    return JpegPixels(data, size);
}

// Encodes the image with the type and decodes the result again: both must
// succeed. Returns the decoded copy through `again`.
inline void RoundTrip(CKVXImage& image, DWORD type, CKVXImage& again) {
    BYTE* buffer = nullptr;
    long length = 0;
    if (!image.Encode(buffer, length, type)) __builtin_trap();
    const bool decoded = again.Decode(buffer, static_cast<DWORD>(length), type);
    CKVXImage::FreeMemory(buffer);
    if (!decoded) __builtin_trap();
}

} // namespace kvxfuzz
