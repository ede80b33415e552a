// Reads arbitrary bytes as a bitmap font (the first two bytes size a glyph strip, the rest is
// the ".fnt" file) and draws and measures texts with it.
#include "graphics/BitmapFont.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFFFFFFu)
        return 0;
    auto strip = std::make_unique<Surface>();
    strip->Create(data[0] % 97, data[1] % 17, true);
    for (int32_t i = 0; i < strip->Width() * strip->Height(); i++) {
        strip->Pixels()[i] = uint16_t(i * 2654435761u);
        strip->Plane()[i] = uint8_t(i * 37);
    }
    BitmapFont font;
    Reason parsed;
    font.SetMetrics(ParseFontMetrics(data + 2, uint32_t(size - 2), &parsed));
    font.SetGlyphImage(std::move(strip));
    // A font whose tables fit its strip throughout draws every character of its ranges.
    if (!font.Fit()) {
        std::u16string ends;
        for (const GlyphRange& r : font.Metrics().ranges)
            if (r.count != 0 && uint32_t(r.first) + r.count <= 0x10000)
                ends += {char16_t(r.first), char16_t(r.first + r.count - 1)};
        if (!font.HasGlyphs(WideString(ends)))
            __builtin_trap();
    }

    // A fixed text and, for every range, the characters at and beside its ends.
    std::u16string text = u"AB\nab\r Ty.\u00e9\n\n";
    for (const GlyphRange& r : font.Metrics().ranges) {
        text += char16_t(r.first);
        text += char16_t(r.first + r.count - 1);
        text += char16_t(r.first + r.count);
    }
    WideString wide(text);

    Surface screen;
    screen.Create(64, 32, false);
    font.DrawText(-3, 2, wide, &screen);
    font.DrawText(60, -5, wide, &screen);
    const Rect clips[] = {{0, 0, 64, 32}, {5, 3, 20, 9}, {-10, -10, 30, 30}, {40, 0, 100, 4}, {0, 0, 0, 0}};
    for (const Rect& clip : clips)
        font.DrawTextClipped(2, 1, wide, &clip, &screen);
    int32_t width = 0, height = 0;
    font.MeasureText(wide, width, height);
    volatile int32_t sink = width + height + font.MeasureCountedText(text.data(), uint32_t(text.size()));
    (void)sink;
    return 0;
}
