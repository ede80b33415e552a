#pragma once
// Colours of the raster layer: Color (0xAARRGGBB handed to drawing calls), Color16 (an RGB565
// value with alpha), and the one rule by which an RGB565 pixel becomes 8-bit channels and back.
#include <cstdint>

// 8-bit channels of an RGB565 pixel; the low bits stay zero, so 0xFFFF is (248, 252, 248).
constexpr uint32_t Red8(uint16_t p) { return (p >> 8) & 0xF8u; }
constexpr uint32_t Green8(uint16_t p) { return (p >> 3) & 0xFCu; }
constexpr uint32_t Blue8(uint16_t p) { return (p & 0x1Fu) << 3; }

// Packs 8-bit channels into an RGB565 pixel by their top bits.
constexpr uint16_t PackRGB565(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t(((r & 0xF8u) << 8) | ((g & 0xFCu) << 3) | ((b & 0xFFu) >> 3));
}

class Color {
public:
    // Transparent black.
    constexpr Color() = default;
    // Opaque colour; each channel is taken modulo 256.
    constexpr Color(int red, int green, int blue)
        : Color(red, green, blue, 255)
    {
    }
    // Colour with alpha; each value is taken modulo 256.
    constexpr Color(int red, int green, int blue, int alpha)
        : value_((uint32_t(alpha) & 0xFFu) << 24 | (uint32_t(red) & 0xFFu) << 16
                 | (uint32_t(green) & 0xFFu) << 8 | (uint32_t(blue) & 0xFFu))
    {
    }
    // Colour with exactly this packed 0xAARRGGBB value.
    static constexpr Color FromValue(uint32_t value)
    {
        Color c;
        c.value_ = value;
        return c;
    }
    // Colour of an RGB565 pixel, channels expanded by the raster rule.
    static constexpr Color FromRGB565(uint16_t pixel, uint8_t alpha = 255)
    {
        return Color(int(Red8(pixel)), int(Green8(pixel)), int(Blue8(pixel)), alpha);
    }

    constexpr uint8_t Red() const { return uint8_t(value_ >> 16); }
    constexpr uint8_t Green() const { return uint8_t(value_ >> 8); }
    constexpr uint8_t Blue() const { return uint8_t(value_); }
    constexpr uint8_t Alpha() const { return uint8_t(value_ >> 24); }
    // The packed 0xAARRGGBB value.
    constexpr uint32_t Value() const { return value_; }
    // The RGB565 pixel of the colour; alpha is dropped.
    constexpr uint16_t ToRGB565() const { return PackRGB565(Red(), Green(), Blue()); }

    constexpr bool operator==(const Color&) const = default;

private:
    uint32_t value_ = 0;
};

class Color16 {
public:
    // An opaque RGB565 value.
    constexpr explicit Color16(uint16_t value, uint8_t alpha = 255)
        : value_(value)
        , alpha_(alpha)
    {
    }
    // Channels packed by the RGB565 rule, opaque.
    constexpr Color16(int red, int green, int blue)
        : Color16(red, green, blue, 255)
    {
    }
    // Channels packed by the RGB565 rule, with alpha.
    constexpr Color16(int red, int green, int blue, int alpha)
        : value_(PackRGB565(uint32_t(red), uint32_t(green), uint32_t(blue)))
        , alpha_(uint8_t(alpha))
    {
    }

    constexpr uint8_t Red() const { return uint8_t(Red8(value_)); }
    constexpr uint8_t Green() const { return uint8_t(Green8(value_)); }
    constexpr uint8_t Blue() const { return uint8_t(Blue8(value_)); }
    constexpr uint8_t Alpha() const { return alpha_; }
    // The RGB565 value.
    constexpr uint16_t Value() const { return value_; }

private:
    uint16_t value_;
    uint8_t alpha_;
};
