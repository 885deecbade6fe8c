// The ICO decoder over arbitrary bytes, for the first and a chosen frame;
// whatever it decodes must encode and decode again.
//
// Frames are kept to 64 x 64 pixels: an icon of up to 255 x 255 costs its
// pixels in every pass of the decoder and the round trip, reaching no code
// that a small one does not, and the target must run many inputs a second
// to fuzz in the time CI gives it.

#include <cstdint>
#include <initializer_list>

#include "fuzz/ImageFuzzSupport.h"

namespace {

constexpr uint64_t kMaxFramePixels = 64 * 64;

// Whether the directory entry of the frame declares more pixels than a
// quick run takes. A frame without an entry in the data is never read.
bool FrameTooLarge(const uint8_t* data, size_t size, long frame) {
    const size_t entry = 6 + 16 * static_cast<size_t>(frame);
    return entry + 2 <= size && uint64_t{data[entry]} * data[entry + 1] > kMaxFramePixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    for (long frame : {0L, size > 0 ? static_cast<long>(data[size - 1] % 4) : 1L}) {
        if (FrameTooLarge(data, size, frame)) continue;
        CKVXImage image;
        image.SetFrame(frame);
        if (!image.Decode(data, static_cast<DWORD>(size), CKVXImage::ImageTypeIco)) continue;
        CKVXImage again;
        kvxfuzz::RoundTrip(image, CKVXImage::ImageTypeIco, again);
        if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight()) __builtin_trap();
    }
    return 0;
}
