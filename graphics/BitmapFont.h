#pragma once
// BitmapFont: a proportional font whose glyphs are column ranges of one strip image. A ".fnt"
// file gives the metrics (character ranges, glyph spans, kerning pairs, spacing, glyph top and
// line height) and a ".pzi" file of the same name the strip. Glyph g covers strip columns
// left(g) .. right(g) - 1 and rows glyph top .. strip height - 1, so every glyph has the height
// H = strip height - glyph top; a glyph drawn at (x, y) has its first row on row y.
//
// Text is drawn from a top-left position: '\n' returns to the start x one line height lower,
// '\r' is ignored, '\t' moves on to the next tab stop right of the cursor (stops lie every
// TAB_WIDTH pixels from the start x), a glyph advances by width + kerning - spacing, and a
// character the font lacks shows as a red box 10 pixels wide that advances 10. The first
// character of a text and the one after a tab are never kerned; after a line break the next one
// is kerned against the last glyph before it.
//
// Nothing is drawn or measured unless the ranges, the spans and the strip are all present. The
// tables come from outside: a glyph index past the spans, or a span or glyph top that does not
// fit the strip, makes the character missing; a kerning run past the pairs gives no kerning.
#include "foundation/WideString.h"
#include "graphics/FontMetrics.h"
#include "graphics/Rect.h"
#include "graphics/Surface.h"

#include <cstdint>
#include <memory>

class VfsFolder;

// Why a font's two files cannot be used whole: the metrics' reason (the tables' own, or how
// they fail to fit the strip) and the strip's; None for what holds or was never read.
struct FontReasons {
    Reason metrics;
    Reason strip;
};

class BitmapFont {
public:
    static constexpr uint16_t NO_GLYPH = 0xFFFF;
    static constexpr int32_t MISSING_WIDTH = 10;
    // The distance between tab stops: a key name of the small font and a gap fit before one.
    static constexpr int32_t TAB_WIDTH = 48;

    // A font with no tables and no strip.
    BitmapFont() = default;
    virtual ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Loads name + ".fnt" and its strip name + ".pzi": false (no tables) when the metrics
    // cannot be read; true otherwise, also when the strip is missing. why (when given) says
    // what of the two cannot be used whole.
    bool Load(VfsFolder* folder, const WideString& name, FontReasons* why = nullptr);
    // Reads and parses a metrics file whole: false when it cannot be opened or is too large;
    // why (when given) says why, or why what was read is not whole.
    bool LoadMetrics(VfsFolder* folder, const WideString& path, Reason* why = nullptr);
    // Loads the strip; absent when the image cannot be read or is invalid (why says which).
    void LoadGlyphImage(VfsFolder* folder, const WideString& path, Reason* why = nullptr);
    // Why the tables and the strip cannot be used whole: the tables' own reason
    // (FontTablesReason), else GlyphPastStrip for a span or a glyph top the strip does not hold;
    // None when every glyph draws (the strip aside while there is none).
    Reason Fit() const;
    // Replaces the tables.
    void SetMetrics(FontMetrics metrics) { metrics_ = std::move(metrics); }
    // Replaces the strip.
    void SetGlyphImage(std::unique_ptr<Surface> strip) { strip_ = std::move(strip); }

    // The glyph index of a character, or NO_GLYPH when the font has none.
    uint16_t GlyphIndex(char16_t c) const;
    // The x adjustment of character next after glyph previous; 0 without a pair.
    int32_t Kerning(uint16_t previous, char16_t next) const;

    // Draws text at (x, y).
    void DrawText(int32_t x, int32_t y, const WideString& text, Surface* destination) const;
    // Draws text within the clip (cut to the destination); DrawText when clip is null.
    // Characters whose cursor lies right of the clip are skipped up to the next '\n', drawing
    // stops at the first line whose top lies below the clip, glyphs are cut to the clip, a
    // missing character's box is cut only to the destination, and the character after a missing
    // one is not kerned.
    void DrawTextClipped(int32_t x, int32_t y, const WideString& text, const Rect* clip, Surface* destination) const;
    // Width of the widest line's advance + 2 and line height x lines; nothing is written when
    // the font is incomplete.
    void MeasureText(const WideString& text, int32_t& width, int32_t& height) const;
    // True when every character but line breaks and tabs has a glyph: a clipped draw then stays
    // inside its clip (a missing-glyph box does not).
    bool HasGlyphs(const WideString& text) const;
    // Width of the widest line of count units, where '\r' ends a line and '\n' is an ordinary
    // character; 0 when the font is incomplete.
    int32_t MeasureCountedText(const char16_t* text, uint32_t count) const;

    // Releases the tables.
    void FreeTables() { metrics_ = FontMetrics(); }
    // Releases the strip.
    void FreeImage() { strip_.reset(); }

    const FontMetrics& Metrics() const { return metrics_; }
    const Surface* GlyphImage() const { return strip_.get(); }
    // H, the height of every glyph; 0 without a strip.
    int32_t GlyphHeight() const;

private:
    // What one character does to the cursor: the glyph (NO_GLYPH when missing, the cursor then
    // moves MISSING_WIDTH), its kerning and the advance.
    struct Step {
        uint16_t glyph = NO_GLYPH;
        int32_t kerning = 0;
        int32_t advance = MISSING_WIDTH;
    };
    Step StepOf(char16_t c, uint16_t previous) const;
    bool IsComplete() const;
    // True when glyph g has a span inside the strip.
    bool FitsStrip(uint16_t g) const;
    void DrawGlyph(int64_t x, int64_t y, uint16_t g, const Rect* clip, Surface& destination) const;
    void DrawMissingBox(int64_t x, int64_t y, const Rect* clip, Surface& destination) const;

    FontMetrics metrics_;
    std::unique_ptr<Surface> strip_;
};
