/*
 * Row kernels for RGB565 pixels: a fill, a blend of a source row or one colour by per-pixel
 * coverage scaled by g, and a blend with one coverage for the whole row. With SSE2 each works on
 * eight pixels at a time and finishes with single pixels. The coverage kernels skip groups whose
 * eight bytes are all zero and store directly when all are 255 and g is 255. Fills of at least 64
 * pixels use 256-bit aligned stores when the processor reports AVX2. Without SSE2, each kernel is
 * a per-pixel loop over PlainBlend.
 */
#include "graphics/SpanKernels.h"

#include "graphics/Blend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

__m128i Load8(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store8(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Eight coverage bytes as 16-bit lanes, scaled by g.
__m128i LoadCoverage(const uint8_t* c, uint32_t g)
{
    // Eight bytes are zero-extended to 16-bit lanes. For g below 255 each becomes (a * g) >> 8, so
    // a = 255 with g = 128 gives 127.
    __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)), _mm_setzero_si128());
    if (g != 255)
        a = _mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(int16_t(g))), 8);
    return a;
}

// One field: (fs * a + fd * (255 - a)) >> 8, computed as (fd * 255 + (fs - fd) * a) >> 8 in
// 16-bit lanes; the true value is below 2^16, so the wrapping arithmetic gives it exactly.
__m128i MixField(__m128i fs, __m128i fd, __m128i a)
{
    // fd * 255 is formed as (fd << 8) - fd. Example for a red field: fs = 31, fd = 0, a = 128
    // gives (0 + 31 * 128) >> 8 = 15.
    __m128i base = _mm_sub_epi16(_mm_slli_epi16(fd, 8), fd);
    return _mm_srli_epi16(_mm_add_epi16(base, _mm_mullo_epi16(_mm_sub_epi16(fs, fd), a)), 8);
}

__m128i Mix8(__m128i s, __m128i d, __m128i a)
{
    const __m128i m5 = _mm_set1_epi16(0x1F), m6 = _mm_set1_epi16(0x3F);
    // Red is the top 5 bits and needs no mask, because the logical shift fills with zeros. Green
    // is 6 bits at bit 5 and blue the low 5 bits.
    __m128i r = MixField(_mm_srli_epi16(s, 11), _mm_srli_epi16(d, 11), a);
    __m128i g = MixField(_mm_and_si128(_mm_srli_epi16(s, 5), m6), _mm_and_si128(_mm_srli_epi16(d, 5), m6), a);
    __m128i b = MixField(_mm_and_si128(s, m5), _mm_and_si128(d, m5), a);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
}

// The plain blend of eight pixels: coverage 255 copies, 0 keeps, anything else mixes.
__m128i Blend8(__m128i s, __m128i d, __m128i a)
{
    __m128i full = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    __m128i none = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    __m128i v = Mix8(s, d, a);
    // The compare masks are all ones in matching lanes: a 255 lane takes s and a 0 lane takes d,
    // replacing the mixed value.
    v = _mm_or_si128(_mm_and_si128(full, s), _mm_andnot_si128(full, v));
    return _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, v));
}

uint64_t Coverage8(const uint8_t* c)
{
    uint64_t v;
    // The eight coverage bytes are read as one word through memcpy, so all-zero and all-255 groups
    // are each found with a single compare.
    std::memcpy(&v, c, 8);
    return v;
}

} // namespace

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define HAVE_AVX2_STORE 1

// Aligned 64-byte stores where the processor has 256-bit registers: fills are store-bound.
__attribute__((target("avx2"))) static void StoreRowAvx2(uint16_t* d, uint16_t value, int32_t n)
{
    int32_t i = 0;
    // Single pixels run until a 32-byte boundary, which _mm256_store_si256 requires. Each loop
    // pass then writes 64 bytes, or 32 pixels.
    for (; i < n && (reinterpret_cast<uintptr_t>(d + i) & 31) != 0; i++)
        d[i] = value;
    __m256i v = _mm256_set1_epi16(int16_t(value));
    for (; i + 32 <= n; i += 32) {
        __m256i* p = reinterpret_cast<__m256i*>(d + i);
        _mm256_store_si256(p, v);
        _mm256_store_si256(p + 1, v);
    }
    for (; i < n; i++)
        d[i] = value;
}

// Evaluated once, during static initialisation, so the check costs nothing per call.
static const bool hasAvx2 = [] {
    __builtin_cpu_init(); // static initialisers may run before the library's own detection
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void StoreRow(uint16_t* d, uint16_t value, int32_t n)
{
#if defined(HAVE_AVX2_STORE)
    // Rows shorter than 64 pixels stay on the SSE2 path.
    if (hasAvx2 && n >= 64) {
        StoreRowAvx2(d, value, n);
        return;
    }
#endif
    int32_t i = 0;
    // Pixels up to a 16-byte boundary, then aligned stores of 32 pixels.
    for (; i < n && (reinterpret_cast<uintptr_t>(d + i) & 15) != 0; i++)
        d[i] = value;
    __m128i v = _mm_set1_epi16(int16_t(value));
    for (; i + 32 <= n; i += 32) {
        __m128i* p = reinterpret_cast<__m128i*>(d + i);
        _mm_store_si128(p, v);
        _mm_store_si128(p + 1, v);
        _mm_store_si128(p + 2, v);
        _mm_store_si128(p + 3, v);
    }
    // Leftover groups of eight use the unaligned store, then single pixels finish the row.
    for (; i + 8 <= n; i += 8)
        Store8(d + i, v);
    for (; i < n; i++)
        d[i] = value;
}

void BlendRow(uint16_t* d, const uint16_t* s, const uint8_t* coverage, int32_t n, uint32_t g)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t c = Coverage8(coverage + i);
        // All-zero coverage leaves these eight destination pixels untouched.
        if (c == 0)
            continue;
        // Fully covered: a copy, as a register move rather than a library call per 8 pixels.
        if (c == ~uint64_t(0) && g == 255) {
            Store8(d + i, Load8(s + i));
            continue;
        }
        Store8(d + i, Blend8(Load8(s + i), Load8(d + i), LoadCoverage(coverage + i, g)));
    }
    // The tail of fewer than eight pixels is blended one at a time, coverage scaled by g.
    for (; i < n; i++)
        d[i] = PlainBlend(s[i], ScaleCoverage(coverage[i], g), d[i]);
}

void BlendRowSolid(uint16_t* d, uint16_t color, const uint8_t* coverage, int32_t n, uint32_t g)
{
    int32_t i = 0;
    __m128i s = _mm_set1_epi16(int16_t(color));
    for (; i + 8 <= n; i += 8) {
        uint64_t c = Coverage8(coverage + i);
        if (c == 0)
            continue;
        if (c == ~uint64_t(0) && g == 255) {
            Store8(d + i, s);
            continue;
        }
        Store8(d + i, Blend8(s, Load8(d + i), LoadCoverage(coverage + i, g)));
    }
    for (; i < n; i++)
        d[i] = PlainBlend(color, ScaleCoverage(coverage[i], g), d[i]);
}

void BlendRowConstant(uint16_t* d, uint16_t color, uint32_t a, int32_t n)
{
    // Coverage 0 changes nothing, and 255 is a plain fill.
    if (a == 0)
        return;
    if (a == 255) {
        StoreRow(d, color, n);
        return;
    }
    int32_t i = 0;
    __m128i s = _mm_set1_epi16(int16_t(color)), av = _mm_set1_epi16(int16_t(a));
    for (; i + 8 <= n; i += 8)
        Store8(d + i, Mix8(s, Load8(d + i), av));
    for (; i < n; i++)
        d[i] = MixRGB565(color, d[i], a);
}

void BlendRowUniform(uint16_t* d, const uint16_t* s, uint32_t a, int32_t n)
{
    if (a == 0)
        return;
    if (a == 255) {
        // memmove copies n * 2 bytes and allows the source and destination rows to overlap.
        std::memmove(d, s, size_t(n) * 2);
        return;
    }
    int32_t i = 0;
    __m128i av = _mm_set1_epi16(int16_t(a));
    for (; i + 8 <= n; i += 8)
        Store8(d + i, Mix8(Load8(s + i), Load8(d + i), av));
    for (; i < n; i++)
        d[i] = MixRGB565(s[i], d[i], a);
}

#else

// Portable kernels, one pixel per step, used when SSE2 is not available.
void StoreRow(uint16_t* d, uint16_t value, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = value;
}

void BlendRow(uint16_t* d, const uint16_t* s, const uint8_t* coverage, int32_t n, uint32_t g)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = PlainBlend(s[i], ScaleCoverage(coverage[i], g), d[i]);
}

void BlendRowSolid(uint16_t* d, uint16_t color, const uint8_t* coverage, int32_t n, uint32_t g)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = PlainBlend(color, ScaleCoverage(coverage[i], g), d[i]);
}

void BlendRowConstant(uint16_t* d, uint16_t color, uint32_t a, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = PlainBlend(color, a, d[i]);
}

void BlendRowUniform(uint16_t* d, const uint16_t* s, uint32_t a, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = PlainBlend(s[i], a, d[i]);
}

#endif
