#pragma once
// Row kernels behind the span loops: one forward row, unit steps, exactly the blend rules of
// Blend.h. On x86 they work on eight pixels at a time with SSE2 and give the same bits.
#include <cstdint>

// Stores the pixel value n times.
void StoreRow(uint16_t* d, uint16_t value, int32_t n);
// Plain blend of n source pixels by coverage (scaled by g) over d.
void BlendRow(uint16_t* d, const uint16_t* s, const uint8_t* coverage, int32_t n, uint32_t g);
// Plain blend of one colour by coverage (scaled by g) over d.
void BlendRowSolid(uint16_t* d, uint16_t color, const uint8_t* coverage, int32_t n, uint32_t g);
// Plain blend of one colour with one coverage a over d.
void BlendRowConstant(uint16_t* d, uint16_t color, uint32_t a, int32_t n);
// Plain blend of n source pixels with one coverage a over d.
void BlendRowUniform(uint16_t* d, const uint16_t* s, uint32_t a, int32_t n);
