// GIF decoding and encoding against giflib doing the same work:
//   - frame 99 of a 100-frame animation (480 x 270, transparent pixels):
//     every frame is decoded and laid onto the canvas of the frames before;
//   - a 1920 x 1080 8-bit picture written with LZW into memory.
// Prints the time ratios at the end.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "Pendrel/Image/KVXImageGIF.h"
#include "Pendrel/Image/KVXImageMemFile.h"
#include "bench/BenchMemory.h"
#include "bench/PixelCompare.h"
#include "bench/RatioReporter.h"

namespace {

// Size of every animation frame; CheckSameOutputs also uses these to read giflib's canvas, so the
// file's screen size must equal them.
constexpr int kFrameWidth = 480;
constexpr int kFrameHeight = 270;
constexpr int kFrameCount = 100;
// Palette index used for transparent pixels; PatternIndex only yields 0 to 199, so no picture
// colour ever collides with it.
constexpr int kTransparent = 255;

// A palette picture like a rendered scene: gradients with noisy patches.
// Rows are given from the top; index 255 never occurs.
BYTE PatternIndex(uint32_t& noise, int x, int y, int shift) {
    // Advances the caller's noise in place, wrapping modulo 2^32; the sequence runs across calls,
    // so the same seed and pixel order always give the same picture.
    noise = noise * 1664525u + 1013904223u;
    // Patches are cells 40 wide and 30 tall, every third diagonal band of them; e.g. x=0, y=0,
    // shift=0 gives 0 % 3 == 0 (patch), while x=40, y=0 gives 1 (gradient).
    const bool patch = ((x + shift) / 40 + y / 30) % 3 == 0;
    if (patch) return static_cast<BYTE>((noise >> 24) % 200);
    // Example: x=12, y=10, shift=0 gives 12/6 + 10/5 = 4; the shift moves the gradient from frame
    // to frame.
    return static_cast<BYTE>(((x + 2 * shift) / 6 + y / 5) % 200);
}

// Sets all 256 entries, including the transparent index, from the index alone; i * 7 wraps in the
// BYTE cast, e.g. i=40 gives 280, stored as 24.
void FillPalette(CKVXImage& image) {
    for (int i = 0; i < 256; ++i)
        image.SetPaletteColor(static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                              static_cast<BYTE>(i * 7));
}

// Copies the file's bytes so the result outlives the memory file.
std::vector<BYTE> TakeBytes(CKVXImageMemFile& file) {
    const BYTE* data = file.GetBuffer(false);
    return std::vector<BYTE>(data, data + file.Size());
}

// The animation, written once with our encoder; both decoders read it.
const std::vector<BYTE>& Animation() {
    // Built once on first call; every later call returns the same bytes.
    static const std::vector<BYTE> bytes = [] {
        // Sized up front and never resized, so the pointers collected in list stay valid until
        // Encode reads them.
        std::vector<CKVXImage> frames(kFrameCount);
        std::vector<CKVXImage*> list;
        uint32_t noise = 1;
        for (int k = 0; k < kFrameCount; ++k) {
            CKVXImage& frame = frames[k];
            frame.Create(kFrameWidth, kFrameHeight, 8, CKVXImage::ImageTypeGif);
            FillPalette(frame);
            for (int y = 0; y < kFrameHeight; ++y) {
                // Rows are addressed from the bottom here: y=0 (top) is row 269, which
                // PatternIndex's top-down row order requires.
                BYTE* row = frame.GetBits(static_cast<DWORD>(kFrameHeight - 1 - y));
                // Pixels where (x + y + k) % 7 == 0 become transparent, a diagonal pattern that
                // shifts by one each frame, so earlier frames show through.
                for (int x = 0; x < kFrameWidth; ++x)
                    row[x] = (x + y + k) % 7 == 0 ? kTransparent : PatternIndex(noise, x, y, k);
            }
            frame.SetTransIndex(kTransparent);
            frame.SetFrameDelay(4);
            list.push_back(&frame);
        }
        CKVXImageGIF encoder;
        CKVXImageMemFile file;
        file.Open();
        encoder.Encode(&file, list.data(), kFrameCount, false);
        return TakeBytes(file);
    }();
    return bytes;
}

// The 1920 x 1080 picture to encode.
CKVXImage& FullHdPicture() {
    static CKVXImage image = [] {
        CKVXImage picture(1920, 1080, 8, CKVXImage::ImageTypeGif);
        FillPalette(picture);
        uint32_t noise = 7;
        for (int y = 0; y < 1080; ++y) {
            BYTE* row = picture.GetBits(static_cast<DWORD>(1079 - y));
            for (int x = 0; x < 1920; ++x) row[x] = PatternIndex(noise, x, y, 0);
        }
        return picture;
    }();
    return image;
}

// Each iteration decodes into a fresh image, so frame selection and the building of the canvas
// from frames 0 to 98 are timed every time.
void DecodeFrame99Ours(benchmark::State& state) {
    const std::vector<BYTE>& bytes = Animation();
    for (auto _ : state) {
        CKVXImage image;
        // Must come before Decode, which reads it to pick frame 99, the last (zero-based).
        image.SetFrame(kFrameCount - 1);
        if (!image.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), CKVXImage::ImageTypeGif))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(image.GetBits(0));
    }
}

// A read cursor over a vector it does not own; position never exceeds the vector's size.
struct ReadState {
    const std::vector<BYTE>* bytes;
    size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    ReadState* source = static_cast<ReadState*>(gif->UserData);
    // Clamps to the bytes left, so a read past the end returns fewer: 1000 bytes at position 990
    // asked for 20 gives 10, and at the end 0.
    const size_t count = std::min(static_cast<size_t>(length), source->bytes->size() - source->position);
    std::memcpy(buffer, source->bytes->data() + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// Frame 99 laid onto the canvas of frames 0 to 98, as our decoder builds it;
// empty when giflib cannot read the animation.
std::vector<GifByteType> GiflibCanvas99(const std::vector<BYTE>& bytes) {
    // Lives on this stack frame and is reached through UserData, so gif must be closed before
    // returning, as it is below.
    ReadState source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    // An empty canvas is the failure signal checked by DecodeFrame99Giflib.
    if (!gif) return {};
    std::vector<GifByteType> canvas;
    // DGifSlurp reads every frame into SavedImages; fewer than 100 frames leaves the canvas empty.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= kFrameCount) {
        canvas.resize(static_cast<size_t>(gif->SWidth) * gif->SHeight);
        GraphicsControlBlock control;
        // The canvas starts as frame 0's transparent index, so pixels no frame covers match what
        // our decoder leaves there.
        DGifSavedExtensionToGCB(gif, 0, &control);
        std::fill(canvas.begin(), canvas.end(), static_cast<GifByteType>(control.TransparentColor));
        // A frame's disposal takes effect before the next frame is drawn, so the previous frame's
        // mode is kept; the start value lets frame 0 draw straight onto the fill.
        int previousDisposal = DISPOSAL_UNSPECIFIED;
        for (int k = 0; k < kFrameCount; ++k) {
            const SavedImage& frame = gif->SavedImages[k];
            DGifSavedExtensionToGCB(gif, k, &control);
            if (previousDisposal == DISPOSE_BACKGROUND) std::fill(canvas.begin(), canvas.end(), 0);
            const GifImageDesc& d = frame.ImageDesc;
            for (int y = 0; y < d.Height; ++y) {
                const GifByteType* row = frame.RasterBits + static_cast<size_t>(y) * d.Width;
                // Offset of canvas row Top + y at column Left; a frame rectangle reaching outside
                // the screen would write past the canvas.
                GifByteType* target = canvas.data() + static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left;
                // Only opaque pixels overwrite, so transparent ones keep what earlier frames left.
                for (int x = 0; x < d.Width; ++x)
                    if (row[x] != control.TransparentColor) target[x] = row[x];
            }
            previousDisposal = control.DisposalMode;
        }
    }
    // Frees gif and its saved images; the canvas already holds its own copy.
    DGifCloseFile(gif, &error);
    return canvas;
}

// Opening, slurping and compositing are all inside the loop, matching the full decode our side
// does per iteration.
void DecodeFrame99Giflib(benchmark::State& state) {
    const std::vector<BYTE>& bytes = Animation();
    for (auto _ : state) {
        std::vector<GifByteType> canvas = GiflibCanvas99(bytes);
        if (canvas.empty()) {
            state.SkipWithError("giflib decoding failed");
            // Stops the loop after the first failure instead of retrying.
            break;
        }
        benchmark::DoNotOptimize(canvas.data());
    }
}

// Encode allocates a new buffer each iteration and FreeMemory releases it, so allocation is part
// of the time.
void Encode1080pOurs(benchmark::State& state) {
    CKVXImage& picture = FullHdPicture();
    for (auto _ : state) {
        BYTE* buffer = nullptr;
        long size = 0;
        if (!picture.Encode(buffer, size, CKVXImage::ImageTypeGif)) state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(buffer);
        CKVXImage::FreeMemory(buffer);
    }
}

// Appends everything and reports all bytes written, so giflib never sees a short write.
int WriteToMemory(GifFileType* gif, const GifByteType* bytes, int length) {
    std::vector<BYTE>* target = static_cast<std::vector<BYTE>*>(gif->UserData);
    target->insert(target->end(), bytes, bytes + length);
    return length;
}

// The picture's colours in giflib's form.
std::vector<GifColorType> GiflibColors(CKVXImage& picture) {
    // Converts our 256 palette entries to giflib's red-green-blue triples.
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD entry = picture.GetPaletteColor(static_cast<BYTE>(i));
        colors[i] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
    }
    return colors;
}

// The picture written by giflib into output; false when giflib fails.
bool GiflibEncode(CKVXImage& picture, const std::vector<GifColorType>& colors, std::vector<BYTE>& output) {
    const int width = static_cast<int>(picture.GetWidth());
    const int height = static_cast<int>(picture.GetHeight());
    int error = 0;
    // output becomes UserData, and WriteToMemory appends each chunk giflib emits.
    GifFileType* gif = EGifOpen(&output, WriteToMemory, &error);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    // Screen descriptor with colour resolution 8, background index 0 and the global map; the image
    // covers the screen, not interlaced, without a local map.
    bool written = gif && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    // Writes top row first (stored row height - 1 - y) and stops at the first failing line.
    for (int y = 0; written && y < height; ++y)
        written = EGifPutLine(gif, picture.GetBits(static_cast<DWORD>(height - 1 - y)), width) == GIF_OK;
    // Closing writes the end of the file; skipped when EGifOpen failed.
    if (gif) EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return written;
}

void Encode1080pGiflib(benchmark::State& state) {
    CKVXImage& picture = FullHdPicture();
    // Palette conversion is done once, outside the timed loop.
    const std::vector<GifColorType> colors = GiflibColors(picture);
    for (auto _ : state) {
        std::vector<BYTE> output;
        // Starts each file with room for 4096 bytes, so early appends do not reallocate
        // repeatedly.
        output.reserve(4096);
        if (!GiflibEncode(picture, colors, output)) state.SkipWithError("giflib encoding failed");
        benchmark::DoNotOptimize(output.data());
    }
}

// The palette indices of a GIF's first image read by giflib, rows from the
// top; empty when giflib cannot read it.
std::vector<GifByteType> GiflibFirstImage(const std::vector<BYTE>& bytes) {
    ReadState source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif) return {};
    std::vector<GifByteType> indices;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const GifImageDesc& d = gif->SavedImages[0].ImageDesc;
        // Copies Width x Height indices of the first image only.
        indices.assign(gif->SavedImages[0].RasterBits,
                       gif->SavedImages[0].RasterBits + static_cast<size_t>(d.Width) * d.Height);
    }
    DGifCloseFile(gif, &error);
    return indices;
}

// Before timing: frame 99 decoded by both sides must hold the same palette
// indices. The two LZW encoders may choose their codes differently, so their
// files need not be equal bytes; what must agree is that each file, read by
// giflib, gives back exactly the picture's indices.
void CheckSameOutputs() {
    CKVXImage ours;
    ours.SetFrame(kFrameCount - 1);
    // Our decode here runs untimed with the same frame selection as DecodeFrame99Ours.
    ours.Decode(Animation().data(), static_cast<DWORD>(Animation().size()), CKVXImage::ImageTypeGif);
    const std::vector<GifByteType> canvas = GiflibCanvas99(Animation());
    // Compares pixel hashes; the giflib canvas is read as 480 x 270, one byte per pixel.
    RequireSameOutput("frame 99 of 100 (palette indices)", HashPixels(PixelsOf(ours)),
                      HashPixels(PixelsOf(canvas.data(), kFrameWidth, kFrameHeight, 1, kFrameWidth)));

    CKVXImage& picture = FullHdPicture();
    const uint64_t original = HashPixels(PixelsOf(picture));
    const auto decoded = [&](const std::vector<BYTE>& file) {
        const std::vector<GifByteType> indices = GiflibFirstImage(file);
        // A file giflib cannot read, or of another size, yields 0 in place of a hash.
        if (indices.size() != size_t(1920) * 1080) return uint64_t(0);
        return HashPixels(PixelsOf(indices.data(), 1920, 1080, 1, 1920));
    };
    BYTE* buffer = nullptr;
    long size = 0;
    std::vector<BYTE> oursFile;
    // oursFile stays empty if encoding fails, and the hash check then sees 0.
    if (picture.Encode(buffer, size, CKVXImage::ImageTypeGif)) oursFile.assign(buffer, buffer + size);
    CKVXImage::FreeMemory(buffer);
    RequireSameOutput("encoded 1920x1080 read back by giflib (ours)", decoded(oursFile), original);
    std::vector<BYTE> giflibFile;
    // The result is not checked here; a failed write shows as a mismatching hash below.
    GiflibEncode(picture, GiflibColors(picture), giflibFile);
    RequireSameOutput("encoded 1920x1080 read back by giflib (giflib)", decoded(giflibFile), original);
}

// The names registered here are the ones PrintRatio looks up in main; renaming one means changing
// both.
BENCHMARK(DecodeFrame99Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeFrame99Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode1080pOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode1080pGiflib)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    KVXKeepFreedMemory();
    std::vector<char*> arguments = KVXBenchmarkArguments(argc, argv);
    // argc counts one less than the vector's size, so its last element is not passed as an
    // argument.
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    // Runs after Initialize and before any timing, so mismatched outputs are found before
    // measuring.
    CheckSameOutputs();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("decode frame 99 of 100", "DecodeFrame99Ours", "DecodeFrame99Giflib");
    reporter.PrintRatio("encode 1920x1080", "Encode1080pOurs", "Encode1080pGiflib");
    benchmark::Shutdown();
    return 0;
}
