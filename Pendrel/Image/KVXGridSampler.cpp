#include "Pendrel/Image/KVXGridSampler.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Pendrel/Image/KVXImageRounding.h"
#include "Pendrel/Image/KVXVectorClones.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KVX_BLEND_AVX2 1
#endif

namespace {

// The widest kernel window; the others are 4 pixels wide.
constexpr int kMaxTaps = 12;

// The bilinear blend of KVXBilinearBlend for a run of columns of one row,
// each pixel's bytes read as 4-byte words (the caller leaves a pixel to
// spare on the right).
KVX_VECTOR_CLONES void BlendColumnsOneByOne(const BYTE* __restrict low, const BYTE* __restrict high,
                                            const int32_t* __restrict offsets, const uint32_t* __restrict fractions,
                                            uint32_t fy, BYTE* __restrict bgr, size_t count) {
#if defined(__SSE2__)
    // One pixel at a time in 16-bit lanes: lanes 0-2 hold the blue, green
    // and red of the 2 x 2 block's left pixels, lanes 3-5 those of its
    // right ones. Every weight is at most 256 and every sum at most
    // 256 x 255, and the sums are taken modulo 2^16 as the scalar blend
    // truncates them, so the bytes are exactly KVXBilinearBlend's.
    const __m128i zero = _mm_setzero_si128();
    const __m128i rowFraction = _mm_set1_epi16(static_cast<short>(fy));
    const short above = static_cast<short>(256 - fy), below = static_cast<short>(fy);
    // w00 = (256 - fy) - w10 and w01 = fy - w11 on the left, w10 and w11 on the right.
    const __m128i lowBase = _mm_setr_epi16(above, above, above, 0, 0, 0, 0, 0);
    const __m128i highBase = _mm_setr_epi16(below, below, below, 0, 0, 0, 0, 0);
    const __m128i sides = _mm_setr_epi16(-1, -1, -1, 1, 1, 1, 0, 0);
    for (size_t c = 0; c < count; ++c) {
        const __m128i fx = _mm_set1_epi16(static_cast<short>(fractions[c]));
        const __m128i p = _mm_srli_epi16(_mm_mullo_epi16(fx, rowFraction), 8);
        const __m128i w10 = _mm_sub_epi16(fx, p);
        const __m128i lowWeights = _mm_add_epi16(lowBase, _mm_mullo_epi16(w10, sides));
        const __m128i highWeights = _mm_add_epi16(highBase, _mm_mullo_epi16(p, sides));
        const __m128i l = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + offsets[c])), zero);
        const __m128i h = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(high + offsets[c])), zero);
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(l, lowWeights), _mm_mullo_epi16(h, highWeights));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 6)), 8);
        const uint32_t color = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
        // Four bytes where the next pixel's blue follows and is written
        // next; three at the end of the run.
        std::memcpy(bgr + 3 * c, &color, c + 1 < count ? 4 : 3);
    }
#else
    for (size_t c = 0; c < count; ++c) {
        const uint32_t fx = fractions[c];
        const uint32_t p = (fx * fy) >> 8;
        const uint32_t w00 = 256 - fx - fy + p, w10 = fx - p, w01 = fy - p, w11 = p;
        uint32_t l0, l1, h0, h1;
        std::memcpy(&l0, low + offsets[c], 4);
        std::memcpy(&l1, low + offsets[c] + 3, 4);
        std::memcpy(&h0, high + offsets[c], 4);
        std::memcpy(&h1, high + offsets[c] + 3, 4);
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 8 * channel;
            const uint32_t sum = w00 * ((l0 >> shift) & 255) + w10 * ((l1 >> shift) & 255) +
                                 w01 * ((h0 >> shift) & 255) + w11 * ((h1 >> shift) & 255);
            bgr[3 * c + channel] = static_cast<BYTE>(static_cast<uint16_t>(sum) >> 8);
        }
    }
#endif
}

#if KVX_BLEND_AVX2
// The 8 bytes at two offsets of a row as 16-bit lanes, the first in the low half.
__attribute__((target("avx2"))) inline __m256i LoadPair(const BYTE* row, int32_t first, int32_t second) {
    long long one, two;
    std::memcpy(&one, row + first, 8);
    std::memcpy(&two, row + second, 8);
    return _mm256_cvtepu8_epi16(_mm_set_epi64x(two, one));
}

// BlendColumnsOneByOne two pixels at a time, one in each 128-bit half of
// the 16-bit lanes, laid out there as in BlendColumnsOneByOne; the last
// pixels go one by one, so that no write passes the end of the run.
__attribute__((target("avx2"))) void BlendColumnsInPairs(const BYTE* __restrict low, const BYTE* __restrict high,
                                                         const int32_t* __restrict offsets,
                                                         const uint32_t* __restrict fractions, uint32_t fy,
                                                         BYTE* __restrict bgr, size_t count) {
    const __m256i rowFraction = _mm256_set1_epi16(static_cast<short>(fy));
    const short a = static_cast<short>(256 - fy), b = static_cast<short>(fy);
    const __m256i lowBase = _mm256_setr_epi16(a, a, a, 0, 0, 0, 0, 0, a, a, a, 0, 0, 0, 0, 0);
    const __m256i highBase = _mm256_setr_epi16(b, b, b, 0, 0, 0, 0, 0, b, b, b, 0, 0, 0, 0, 0);
    const __m256i sides = _mm256_setr_epi16(-1, -1, -1, 1, 1, 1, 0, 0, -1, -1, -1, 1, 1, 1, 0, 0);
    // The low 16 bits of the first fraction into every lane of the low
    // half, those of the second into the high half.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 4,
                                            5, 4, 5, 4, 5, 4, 5);
    size_t c = 0;
    for (; c + 2 < count; c += 2) {
        long long both;
        std::memcpy(&both, fractions + c, 8);
        const __m256i fx = _mm256_shuffle_epi8(_mm256_set1_epi64x(both), spread);
        const __m256i p = _mm256_srli_epi16(_mm256_mullo_epi16(fx, rowFraction), 8);
        const __m256i w10 = _mm256_sub_epi16(fx, p);
        const __m256i lowWeights = _mm256_add_epi16(lowBase, _mm256_mullo_epi16(w10, sides));
        const __m256i highWeights = _mm256_add_epi16(highBase, _mm256_mullo_epi16(p, sides));
        const __m256i l = LoadPair(low, offsets[c], offsets[c + 1]);
        const __m256i h = LoadPair(high, offsets[c], offsets[c + 1]);
        __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(l, lowWeights), _mm256_mullo_epi16(h, highWeights));
        sum = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_si256(sum, 6)), 8);
        const __m256i bytes = _mm256_packus_epi16(sum, sum);
        const int first = _mm256_cvtsi256_si32(bytes);
        const int second = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
        // Four bytes each, the fourth overwritten by the next pixel.
        std::memcpy(bgr + 3 * c, &first, 4);
        std::memcpy(bgr + 3 * c + 3, &second, 4);
    }
    BlendColumnsOneByOne(low, high, offsets + c, fractions + c, fy, bgr + 3 * c, count - c);
}
#endif

// The bilinear blend of a run of columns, two pixels at a time where the
// processor has AVX2.
void BlendColumns(const BYTE* low, const BYTE* high, const int32_t* offsets, const uint32_t* fractions, uint32_t fy,
                  BYTE* bgr, size_t count) {
#if KVX_BLEND_AVX2
    static const bool inPairs = __builtin_cpu_supports("avx2");
    if (inPairs) {
        BlendColumnsInPairs(low, high, offsets, fractions, fy, bgr, count);
        return;
    }
#endif
    BlendColumnsOneByOne(low, high, offsets, fractions, fy, bgr, count);
}

// BlendColumns giving each colour as blue | green << 8 | red << 16.
KVX_VECTOR_CLONES void BlendColumnQuads(const BYTE* __restrict low, const BYTE* __restrict high,
                                        const int32_t* __restrict offsets, const uint32_t* __restrict fractions,
                                        uint32_t fy, uint32_t* __restrict quads, size_t count) {
    for (size_t c = 0; c < count; ++c) {
        const uint32_t fx = fractions[c];
        const uint32_t p = (fx * fy) >> 8;
        const uint32_t w00 = 256 - fx - fy + p, w10 = fx - p, w01 = fy - p, w11 = p;
        uint32_t l0, l1, h0, h1;
        std::memcpy(&l0, low + offsets[c], 4);
        std::memcpy(&l1, low + offsets[c] + 3, 4);
        std::memcpy(&h0, high + offsets[c], 4);
        std::memcpy(&h1, high + offsets[c] + 3, 4);
        uint32_t quad = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 8 * channel;
            const uint32_t sum = w00 * ((l0 >> shift) & 255) + w10 * ((l1 >> shift) & 255) +
                                 w01 * ((h0 >> shift) & 255) + w11 * ((h1 >> shift) & 255);
            quad |= static_cast<uint32_t>(static_cast<uint16_t>(sum) >> 8) << shift;
        }
        quads[c] = quad;
    }
}

// The same blend for the alpha plane; cells are pixel indexes here.
KVX_VECTOR_CLONES void BlendAlphaColumns(const BYTE* __restrict low, const BYTE* __restrict high,
                                         const long* __restrict cells, const uint32_t* __restrict fractions,
                                         uint32_t fy, BYTE* __restrict alpha, size_t count) {
    for (size_t c = 0; c < count; ++c) {
        const uint32_t fx = fractions[c];
        const uint32_t p = (fx * fy) >> 8;
        const uint32_t w00 = 256 - fx - fy + p, w10 = fx - p, w01 = fy - p, w11 = p;
        const long x = cells[c];
        const uint32_t sum = w00 * low[x] + w10 * low[x + 1] + w01 * high[x] + w11 * high[x + 1];
        alpha[c] = static_cast<BYTE>(static_cast<uint16_t>(sum) >> 8);
    }
}

// The four channels of a pixel as one vector: a multiplication by a weight
// and an addition then work on all four at once, each channel in the order
// it would have alone (left to itself, the compiler shuffled the channels of
// several pixels into and out of wide registers, at twice the cost).
typedef float Channels __attribute__((vector_size(16)));

#if defined(__SSE2__)
// A pixel's blue, green, red and alpha bytes, blue lowest, as four floats.
inline Channels WidenWord(uint32_t word) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
    const __m128 wide = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    Channels channels;
    std::memcpy(&channels, &wide, sizeof channels);
    return channels;
}
#endif

// A row of 24-bit pixels with its alpha (0 without a plane) as 4 floats a pixel.
KVX_VECTOR_CLONES void WidenRow(const BYTE* __restrict bytes, const BYTE* __restrict alpha, float* __restrict out,
                                size_t width) {
#if defined(__SSE2__)
    // Each pixel's three bytes read as one word (the next pixel's blue in
    // its top byte, replaced by the alpha) and widened at once; the last
    // pixel, which has no next one, by its three bytes.
    if (width == 0) return;
    const size_t last = width - 1;
    auto put = [out](size_t x, uint32_t word) {
        const Channels channels = WidenWord(word);
        std::memcpy(out + 4 * x, &channels, sizeof channels);
    };
    auto word = [bytes](size_t x) {
        uint32_t value;
        std::memcpy(&value, bytes + 3 * x, 4);
        return value & 0xFFFFFFu;
    };
    if (alpha) {
        for (size_t x = 0; x < last; ++x) put(x, word(x) | static_cast<uint32_t>(alpha[x]) << 24);
    } else {
        for (size_t x = 0; x < last; ++x) put(x, word(x));
    }
    const BYTE* pixel = bytes + 3 * last;
    put(last, pixel[0] | pixel[1] << 8 | pixel[2] << 16 | (alpha ? static_cast<uint32_t>(alpha[last]) << 24 : 0u));
#else
    for (size_t x = 0; x < width; ++x) {
        out[4 * x] = bytes[3 * x];
        out[4 * x + 1] = bytes[3 * x + 1];
        out[4 * x + 2] = bytes[3 * x + 2];
        out[4 * x + 3] = alpha ? alpha[x] : 0.0f;
    }
#endif
}

#if !defined(__SSE2__)
// A kernel sum truncated into a byte, as KVXClampToByte does: 0 below 1 and
// for not a number, 255 from 255 up.
inline BYTE SumToByte(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<BYTE>(static_cast<int>(v));
}
#endif

// The grid row's colours at a run of columns: the filtered source rows
// weighted and added in their order (as when each row in turn is added into
// zeros), each column's four channels at once, and truncated into bytes.
template <int Taps>
KVX_VECTOR_CLONES_TEMPLATE void SumRows(const float* const* __restrict rows, const float* __restrict weights,
                                        BYTE* __restrict bgr, BYTE* __restrict alpha, bool withAlpha, size_t count) {
    for (size_t c = 0; c < count; ++c) {
        Channels sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int l = 0; l < Taps; ++l) {
            Channels value;
            std::memcpy(&value, rows[l] + 4 * c, sizeof value);
            sum += weights[l] * value;
        }
#if defined(__SSE2__)
        // max and min give 0 for not a number and keep the order of the
        // comparisons above; the conversion truncates.
        __m128 v;
        std::memcpy(&v, &sum, sizeof v);
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128i words = _mm_cvttps_epi32(v);
        const __m128i shorts = _mm_packs_epi32(words, words);
        const uint32_t color = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
        // Four bytes where the next column's blue follows and is written
        // next; three at the end of the run.
        std::memcpy(bgr + 3 * c, &color, c + 1 < count ? 4 : 3);
        if (alpha) alpha[c] = withAlpha ? static_cast<BYTE>(color >> 24) : 0;
#else
        bgr[3 * c] = SumToByte(sum[0]);
        bgr[3 * c + 1] = SumToByte(sum[1]);
        bgr[3 * c + 2] = SumToByte(sum[2]);
        if (alpha) alpha[c] = withAlpha ? SumToByte(sum[3]) : 0;
#endif
    }
}

// One source row filtered along x at the given columns: Taps weights each,
// the window starting at pixel first[c].
template <int Taps>
KVX_VECTOR_CLONES_TEMPLATE void FilterColumns(const float* __restrict source, const long* __restrict first,
                                              const char* __restrict inside, const float* __restrict weights,
                                              float* __restrict out, size_t count) {
    for (size_t c = 0; c < count; ++c, out += 4, weights += Taps) {
        Channels sum = {0.0f, 0.0f, 0.0f, 0.0f};
        if (inside[c]) {
            const float* pixel = source + 4 * first[c];
            for (int k = 0; k < Taps; ++k) {
                Channels value;
                std::memcpy(&value, pixel + 4 * k, sizeof value);
                sum += weights[k] * value;
            }
        }
        std::memcpy(out, &sum, sizeof sum);
    }
}

#if defined(__SSE2__)
// FilterColumns reading a row of 24-bit pixels without alpha straight from
// its bytes, in the same order: each window pixel's three bytes as one word,
// widened at once. The last pixel of a window is read by the word that ends
// with its red, the others by the word that starts with their blue, so no
// read passes the row's last pixel; the fourth channel, which nothing reads
// without alpha, holds whatever the word's fourth byte held.
template <int Taps>
KVX_VECTOR_CLONES_TEMPLATE void FilterBytes(const BYTE* __restrict row, const long* __restrict first,
                                            const char* __restrict inside, const float* __restrict weights,
                                            float* __restrict out, size_t count) {
    for (size_t c = 0; c < count; ++c, out += 4, weights += Taps) {
        Channels sum = {0.0f, 0.0f, 0.0f, 0.0f};
        if (inside[c]) {
            const BYTE* pixel = row + 3 * first[c];
            uint32_t word;
            for (int k = 0; k + 1 < Taps; ++k) {
                std::memcpy(&word, pixel + 3 * k, 4);
                sum += weights[k] * WidenWord(word);
            }
            std::memcpy(&word, pixel + 3 * (Taps - 1) - 1, 4);
            sum += weights[Taps - 1] * WidenWord(word >> 8);
        }
        std::memcpy(out, &sum, sizeof sum);
    }
}
#endif

} // namespace

CKVXGridSampler::CKVXGridSampler(CKVXImage& image, std::vector<float> columns, std::vector<float> rows,
                                 CKVXImage::InterpolationMethod method, CKVXImage::OverflowMethod overflow,
                                 const RGBQUAD* replacement)
    : m_image(image),
      m_method(method),
      m_overflow(overflow),
      m_replacement(replacement ? *replacement : RGBQUAD{}),
      m_hasReplacement(replacement != nullptr),
      m_columns(std::move(columns)),
      m_rows(std::move(rows)),
      m_window(KVXKernelWindowOf(method)),
      m_direct(image.IsValid() && !image.IsIndexed() && image.GetBpp() == 24 &&
               method != CKVXImage::InterpolationNearest),
      m_pixels{} {
    if (!m_direct) return;
    const long width = image.GetWidth();
    m_pixels = KVXBilinearPixels{image.GetBits(0), image.GetEffWidth(), image.AlphaGetPointer(0, 0), width};
    Place(m_columns, width, m_x);
    Place(m_rows, image.GetHeight(), m_y);
    if (!m_window.kernel) {
        // The widest run of columns that may be read 4 bytes at a time.
        auto wide = [&](size_t c) { return m_x.inside[c] && m_x.cells[c] + 2 < width; };
        const long count = static_cast<long>(m_columns.size());
        long begin = 0;
        while (begin < count && !wide(static_cast<size_t>(begin))) ++begin;
        long end = begin;
        while (end < count && wide(static_cast<size_t>(end))) ++end;
        m_wideBegin = begin;
        m_wideEnd = end;
        return;
    }
    const size_t taps = static_cast<size_t>(m_window.Size());
    m_slotRow.assign(taps, -1);
    m_slots.resize(taps * 4 * m_columns.size());
    m_sourceRow.resize(4 * static_cast<size_t>(width));
    // From here on the column cells are where each window starts.
    for (long& cell : m_x.cells) cell -= m_window.before;
}

void CKVXGridSampler::Place(const std::vector<float>& positions, long size, Axis& axis) const {
    const long taps = m_window.Size();
    axis.cells.resize(positions.size());
    axis.inside.resize(positions.size());
    if (m_window.kernel) {
        axis.weights.resize(positions.size() * static_cast<size_t>(taps));
    } else {
        axis.fractions.resize(positions.size());
        axis.offsets.resize(positions.size());
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        const float v = positions[i];
        const long cell = KVXCell(v);
        axis.cells[i] = cell;
        axis.inside[i] = cell - m_window.before >= 0 && cell + m_window.after < size;
        if (!m_window.kernel) {
            if (axis.inside[i]) {
                axis.fractions[i] = KVXBilinearFraction(v, cell);
                axis.offsets[i] = static_cast<int32_t>(3 * cell);
            }
            continue;
        }
        float* weights = axis.weights.data() + i * static_cast<size_t>(taps);
        for (long k = 0; k < taps; ++k) weights[k] = m_window.kernel(static_cast<float>(cell - m_window.before + k) - v);
    }
}

RGBQUAD CKVXGridSampler::SingleColor(long c, long r) {
    RGBQUAD replacement = m_replacement;
    return m_image.GetPixelColorInterpolated(m_columns[static_cast<size_t>(c)], m_rows[static_cast<size_t>(r)],
                                             m_method, m_overflow, m_hasReplacement ? &replacement : nullptr);
}

void CKVXGridSampler::Single(long c, long r, BYTE* bgr, BYTE* alpha) {
    const RGBQUAD color = SingleColor(c, r);
    bgr[3 * c] = color.rgbBlue;
    bgr[3 * c + 1] = color.rgbGreen;
    bgr[3 * c + 2] = color.rgbRed;
    if (alpha) alpha[c] = color.rgbReserved;
}

void CKVXGridSampler::Row(long r, BYTE* bgr, BYTE* alpha) {
    const long count = static_cast<long>(m_columns.size());
    if (!m_direct || !m_y.inside[static_cast<size_t>(r)]) {
        for (long c = 0; c < count; ++c) Single(c, r, bgr, alpha);
        return;
    }
    if (m_window.kernel)
        KernelRow(r, bgr, alpha);
    else
        BilinearRow(r, bgr, alpha);
}

void CKVXGridSampler::RowQuads(long r, uint32_t* quads) {
    const long count = static_cast<long>(m_columns.size());
    auto quad = [](const RGBQUAD& color) {
        return static_cast<uint32_t>(color.rgbBlue) | static_cast<uint32_t>(color.rgbGreen) << 8 |
               static_cast<uint32_t>(color.rgbRed) << 16;
    };
    if (!m_direct || m_window.kernel || !m_y.inside[static_cast<size_t>(r)]) {
        m_bytes.resize(3 * static_cast<size_t>(count));
        Row(r, m_bytes.data(), nullptr);
        for (long c = 0; c < count; ++c) {
            const BYTE* color = m_bytes.data() + 3 * c;
            quads[c] = quad(RGBQUAD{color[0], color[1], color[2], 0});
        }
        return;
    }
    const long yi = m_y.cells[static_cast<size_t>(r)];
    const uint32_t fy = m_y.fractions[static_cast<size_t>(r)];
    auto one = [&](long c) {
        const auto i = static_cast<size_t>(c);
        quads[c] = quad(m_x.inside[i] ? KVXBilinearBlend(m_pixels, m_x.cells[i], yi, m_x.fractions[i], fy)
                                      : SingleColor(c, r));
    };
    for (long c = 0; c < m_wideBegin; ++c) one(c);
    for (long c = std::max(m_wideEnd, m_wideBegin); c < count; ++c) one(c);
    if (m_wideEnd <= m_wideBegin) return;
    const auto begin = static_cast<size_t>(m_wideBegin);
    const BYTE* low = m_pixels.bits + static_cast<size_t>(yi) * m_pixels.stride;
    BlendColumnQuads(low, low + m_pixels.stride, m_x.offsets.data() + begin, m_x.fractions.data() + begin, fy,
                     quads + begin, static_cast<size_t>(m_wideEnd - m_wideBegin));
}

void CKVXGridSampler::BilinearRow(long r, BYTE* bgr, BYTE* alpha) {
    const long yi = m_y.cells[static_cast<size_t>(r)];
    const uint32_t fy = m_y.fractions[static_cast<size_t>(r)];
    const long count = static_cast<long>(m_columns.size());
    // Columns outside the wide run one by one.
    auto one = [&](long c) {
        const auto i = static_cast<size_t>(c);
        if (!m_x.inside[i]) {
            Single(c, r, bgr, alpha);
            return;
        }
        const RGBQUAD color = KVXBilinearBlend(m_pixels, m_x.cells[i], yi, m_x.fractions[i], fy);
        bgr[3 * c] = color.rgbBlue;
        bgr[3 * c + 1] = color.rgbGreen;
        bgr[3 * c + 2] = color.rgbRed;
        if (alpha) alpha[c] = color.rgbReserved;
    };
    for (long c = 0; c < m_wideBegin; ++c) one(c);
    for (long c = std::max(m_wideEnd, m_wideBegin); c < count; ++c) one(c);
    if (m_wideEnd <= m_wideBegin) return;
    const auto begin = static_cast<size_t>(m_wideBegin);
    const size_t run = static_cast<size_t>(m_wideEnd - m_wideBegin);
    const BYTE* low = m_pixels.bits + static_cast<size_t>(yi) * m_pixels.stride;
    BlendColumns(low, low + m_pixels.stride, m_x.offsets.data() + begin, m_x.fractions.data() + begin, fy,
                 bgr + 3 * begin, run);
    if (!alpha) return;
    if (!m_pixels.alpha) {
        std::memset(alpha + begin, 0, run);
        return;
    }
    const BYTE* alphaLow = m_pixels.alpha + static_cast<size_t>(yi) * static_cast<size_t>(m_pixels.width);
    BlendAlphaColumns(alphaLow, alphaLow + m_pixels.width, m_x.cells.data() + begin, m_x.fractions.data() + begin, fy,
                      alpha + begin, run);
}

void CKVXGridSampler::KernelRow(long r, BYTE* bgr, BYTE* alpha) {
    const long taps = m_window.Size();
    const long first = m_y.cells[static_cast<size_t>(r)] - m_window.before;
    const float* weights = m_y.weights.data() + static_cast<size_t>(r) * static_cast<size_t>(taps);
    // Consecutive rows take distinct slots, so all stay filtered at once.
    const float* rows[kMaxTaps];
    for (long l = 0; l < taps; ++l) rows[l] = FilteredRow(first + l);
    const long count = static_cast<long>(m_columns.size());
    const bool withAlpha = m_pixels.alpha != nullptr;
    if (taps == 4) SumRows<4>(rows, weights, bgr, alpha, withAlpha, static_cast<size_t>(count));
    else SumRows<kMaxTaps>(rows, weights, bgr, alpha, withAlpha, static_cast<size_t>(count));
    for (long c = 0; c < count; ++c)
        if (!m_x.inside[static_cast<size_t>(c)]) Single(c, r, bgr, alpha);
}

const float* CKVXGridSampler::FilteredRow(long y) {
    const size_t taps = m_slotRow.size();
    const size_t slot = static_cast<size_t>(y) % taps;
    float* out = m_slots.data() + slot * 4 * m_columns.size();
    if (m_slotRow[slot] == y) return out;
    m_slotRow[slot] = y;
    const size_t width = static_cast<size_t>(m_pixels.width);
    const BYTE* bytes = m_pixels.bits + static_cast<size_t>(y) * m_pixels.stride;
    const size_t count = m_columns.size();
    // Every kernel window is 4 or kMaxTaps pixels wide.
#if defined(__SSE2__)
    if (!m_pixels.alpha) {
        if (taps == 4) FilterBytes<4>(bytes, m_x.cells.data(), m_x.inside.data(), m_x.weights.data(), out, count);
        else FilterBytes<kMaxTaps>(bytes, m_x.cells.data(), m_x.inside.data(), m_x.weights.data(), out, count);
        return out;
    }
#endif
    WidenRow(bytes, m_pixels.alpha ? m_pixels.alpha + static_cast<size_t>(y) * width : nullptr, m_sourceRow.data(),
             width);
    if (taps == 4)
        FilterColumns<4>(m_sourceRow.data(), m_x.cells.data(), m_x.inside.data(), m_x.weights.data(), out, count);
    else
        FilterColumns<kMaxTaps>(m_sourceRow.data(), m_x.cells.data(), m_x.inside.data(), m_x.weights.data(), out,
                                count);
    return out;
}
