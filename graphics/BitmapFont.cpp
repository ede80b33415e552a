/*
 * Loads a proportional bitmap font from a virtual folder, then draws and measures text with it.
 * Load reads the metrics tables first, then the glyph strip, and records a reason for each part it
 * cannot use. GlyphIndex maps a character through the ranges and Kerning binary-searches a
 * per-glyph run of pairs. StepOf combines both into one character's effect on the cursor. Each
 * drawing and measuring loop walks the text with a 64-bit cursor under the same line-break, tab
 * and kerning rules.
 */
#include "graphics/BitmapFont.h"

#include "foundation/StreamReader.h"
#include "foundation/VfsTree.h"
#include "graphics/ImageFile.h"

#include <algorithm>
#include <vector>

namespace {

// Cursor positions grow in 64 bits; drawing gets them bounded well inside 32 bits, where
// everything lies off any surface long before the bound.
int32_t DrawCoordinate(int64_t v) { return int32_t(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }

// Clamps measured sizes so that lines too wide or too many for 32 bits report INT32_MAX.
int32_t ToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// For a tab: moves the cursor cx of a line that starts at start to the first stop right of it
// and forgets the previous glyph. False, with nothing changed, for any other character.
bool Tabbed(char16_t c, int64_t start, int64_t& cx, uint16_t& previous)
{
    if (c != u'\t')
        return false;
    // Stops lie every TAB_WIDTH pixels from the start on both sides of it: negative advances
    // can take the cursor left of the start.
    const int64_t offset = cx - start;
    // Floor division that also holds left of the start, so the stop is always strictly to the
    // right: with TAB_WIDTH 48, offset -1 goes to 0, offset 0 or 47 goes to 48, and offset 48 goes
    // to 96.
    const int64_t below = offset >= 0 ? offset / BitmapFont::TAB_WIDTH : -((-offset - 1) / BitmapFont::TAB_WIDTH) - 1;
    cx = start + (below + 1) * BitmapFont::TAB_WIDTH;
    // Clearing previous keeps the character after a tab from being kerned.
    previous = BitmapFont::NO_GLYPH;
    return true;
}

} // namespace

BitmapFont::~BitmapFont()
{
    FreeTables();
    FreeImage();
}

bool BitmapFont::Load(VfsFolder* folder, const WideString& name, FontReasons* why)
{
    FontReasons ignored;
    // Without a caller's record, reasons go to a local one; either way every reason starts out as
    // None.
    FontReasons& reasons = why ? *why : ignored;
    reasons = FontReasons();
    // A metrics failure leaves no tables, and the strip is then not loaded at all.
    if (!LoadMetrics(folder, WideString::ConcatChars(name, u".fnt"), &reasons.metrics)) {
        FreeTables();
        return false;
    }
    // A missing strip does not fail Load; only its reason records it.
    LoadGlyphImage(folder, WideString::ConcatChars(name, u".pzi"), &reasons.strip);
    // Fit runs only when reading the metrics gave no reason, so a read or parse reason is never
    // replaced by a fit reason.
    if (!reasons.metrics)
        reasons.metrics = Fit();
    return true;
}

Reason BitmapFont::Fit() const
{
    if (const Reason tables = FontTablesReason(metrics_))
        return tables;
    // The loop is skipped while there is no strip, so Fit then checks only the tables.
    for (size_t g = 0; strip_ && g < metrics_.spans.size(); g++)
        if (!FitsStrip(uint16_t(g)))
            return Reason::GlyphPastStrip;
    return Reason();
}

bool BitmapFont::LoadMetrics(VfsFolder* folder, const WideString& path, Reason* why)
{
    Reason ignored;
    Reason& reason = why ? *why : ignored;
    // NotThere stands for a null folder; OpenRead can replace it with its own reason.
    reason = Reason::NotThere;
    if (!folder)
        return false;
    std::unique_ptr<StreamReader> reader(folder->OpenRead(path, &reason));
    if (!reader)
        return false;
    int64_t size = reader->GetSize();
    if (size < 0 || size > FONT_METRICS_MAX_BYTES) {
        reason = size < 0 ? Reason::ShortRead : Reason::TooLarge;
        return false;
    }
    // The extra byte keeps the buffer non-empty, so a size of 0 skips Read and parses 0 bytes from
    // a valid pointer.
    std::vector<uint8_t> bytes(size_t(size) + 1); // never empty, so data() is a buffer
    int32_t n = size ? reader->Read(bytes.data(), uint32_t(size)) : 0;
    // Whatever was read is parsed, with a negative count taken as 0. A short read still returns
    // true but overrides the parse reason with ShortRead.
    metrics_ = ParseFontMetrics(bytes.data(), uint32_t(std::max(n, 0)), &reason);
    if (n != int32_t(size))
        reason = Reason::ShortRead;
    return true;
}

void BitmapFont::LoadGlyphImage(VfsFolder* folder, const WideString& path, Reason* why)
{
    strip_ = LoadImageFromVfs(folder, path, why);
}

uint16_t BitmapFont::GlyphIndex(char16_t c) const
{
    for (const GlyphRange& r : metrics_.ranges) {
        // Range covers first .. first + count - 1, compared in 32 bits so a range ending at the
        // top of char16_t does not wrap. Example: first 'A', count 26, base 10 maps 'C' to glyph
        // 12.
        if (r.first <= c && uint32_t(c) < uint32_t(r.first) + r.count) {
            uint16_t g = uint16_t(r.base + (c - r.first));
            return g < metrics_.spans.size() ? g : NO_GLYPH;
        }
    }
    return NO_GLYPH;
}

int32_t BitmapFont::Kerning(uint16_t previous, char16_t next) const
{
    if (previous >= metrics_.kerningIndex.size())
        return 0;
    const KerningIndex& run = metrics_.kerningIndex[previous];
    uint32_t lo = run.firstPair;
    uint32_t hi = lo + run.pairCount;
    // An empty run or one past the pair table gives no kerning. The search below relies on each
    // run being sorted by next.
    if (run.pairCount == 0 || hi > metrics_.pairs.size())
        return 0;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        const KerningPair& pair = metrics_.pairs[mid];
        if (pair.next == next)
            return pair.adjustment;
        if (pair.next < next)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// A glyph top below the strip's last row gives height 0 rather than a negative one.
int32_t BitmapFont::GlyphHeight() const { return strip_ ? std::max(strip_->Height() - metrics_.glyphTop, 0) : 0; }

bool BitmapFont::IsComplete() const { return !metrics_.ranges.empty() && !metrics_.spans.empty() && strip_; }

bool BitmapFont::FitsStrip(uint16_t g) const
{
    const GlyphSpan& span = metrics_.spans[g];
    return strip_ && metrics_.glyphTop >= 0 && metrics_.glyphTop <= strip_->Height() && span.left <= span.right
        && span.right <= strip_->Width();
}

BitmapFont::Step BitmapFont::StepOf(char16_t c, uint16_t previous) const
{
    Step step;
    uint16_t g = GlyphIndex(c);
    if (g == NO_GLYPH || !FitsStrip(g))
        return step;
    const GlyphSpan& span = metrics_.spans[g];
    step.glyph = g;
    step.kerning = previous == NO_GLYPH ? 0 : Kerning(previous, c);
    // Example: span 10 .. 18, kerning -1 and spacing 1 give an advance of 8 - 1 - 1 = 6.
    step.advance = (span.right - span.left) + step.kerning - metrics_.spacing;
    return step;
}

void BitmapFont::DrawGlyph(int64_t x, int64_t y, uint16_t g, const Rect* clip, Surface& destination) const
{
    const GlyphSpan& span = metrics_.spans[g];
    Rect source(span.left, metrics_.glyphTop, span.right - span.left, GlyphHeight());
    Rect placed(DrawCoordinate(x), DrawCoordinate(y), source.width, source.height);
    if (!clip) {
        destination.BlitRect(placed.x, placed.y, strip_.get(), &source, 255, 0);
        return;
    }
    // A glyph wholly left of or above the clip, or not meeting it, is skipped before any cutting.
    if (placed.x + placed.width < clip->x || placed.y + placed.height < clip->y || !placed.Intersects(clip))
        return;
    Rect cut = placed;
    cut.Intersect(*clip);
    // The source moves by as much as the clip cut from the placed glyph's top-left: placed x 5 and
    // clip x 8 start the source 3 columns further right.
    source.Offset(cut.x - placed.x, cut.y - placed.y);
    source.Set(source.x, source.y, cut.width, cut.height);
    destination.BlitRect(cut.x, cut.y, strip_.get(), &source, 255, 0);
}

void BitmapFont::DrawMissingBox(int64_t x, int64_t y, const Rect* clip, Surface& destination) const
{
    Rect box(DrawCoordinate(x), DrawCoordinate(y), MISSING_WIDTH, GlyphHeight());
    if (clip) {
        if (!box.Intersects(clip))
            return;
        box.Intersect(*clip);
    }
    destination.Fill(&box, Color(255, 0, 0), 255);
}

void BitmapFont::DrawText(int32_t x, int32_t y, const WideString& text, Surface* destination) const
{
    if (!IsComplete() || !destination)
        return;
    int64_t cx = x, cy = y;
    uint16_t previous = NO_GLYPH;
    for (char16_t c : text.View()) {
        if (c == u'\n') {
            // previous is kept, so the first glyph of the new line is kerned against the last one
            // before the break.
            cx = x;
            cy += metrics_.lineHeight;
            continue;
        }
        if (c == u'\r')
            continue;
        if (Tabbed(c, x, cx, previous))
            continue;
        Step step = StepOf(c, previous);
        // A missing character leaves previous unchanged, so the next glyph is kerned against the
        // glyph before it.
        if (step.glyph == NO_GLYPH) {
            DrawMissingBox(cx, cy, nullptr, *destination);
        } else {
            DrawGlyph(cx + step.kerning, cy, step.glyph, nullptr, *destination);
            previous = step.glyph;
        }
        cx += step.advance;
    }
}

void BitmapFont::DrawTextClipped(int32_t x, int32_t y, const WideString& text, const Rect* clip,
                                 Surface* destination) const
{
    if (!clip) {
        DrawText(x, y, text, destination);
        return;
    }
    if (!IsComplete() || !destination)
        return;
    Rect area = *clip;
    // The clip is cut to the destination; lastColumn and lastRow are inclusive bounds of that
    // area.
    area.ClipTo(0, 0, destination->Width(), destination->Height());
    int64_t lastColumn = int64_t(area.x) + area.width - 1;
    int64_t lastRow = int64_t(area.y) + area.height - 1;
    int64_t cx = x, cy = y;
    uint16_t previous = NO_GLYPH;
    for (char16_t c : text.View()) {
        if (cy > lastRow)
            break;
        if (c == u'\n') {
            cx = x;
            cy += metrics_.lineHeight;
            continue;
        }
        // Past the right edge the cursor stops moving, so the rest of the line is skipped until
        // the next '\n'.
        if (c == u'\r' || cx > lastColumn)
            continue;
        if (Tabbed(c, x, cx, previous))
            continue;
        Step step = StepOf(c, previous);
        if (step.glyph == NO_GLYPH)
            DrawMissingBox(cx, cy, &area, *destination);
        else
            DrawGlyph(cx + step.kerning, cy, step.glyph, &area, *destination);
        // Unlike DrawText, a missing character resets previous to NO_GLYPH.
        previous = step.glyph;
        cx += step.advance;
    }
}

bool BitmapFont::HasGlyphs(const WideString& text) const
{
    // StepOf also treats a glyph that does not fit the strip as missing.
    for (char16_t c : text.View())
        if (c != u'\n' && c != u'\r' && c != u'\t' && StepOf(c, NO_GLYPH).glyph == NO_GLYPH)
            return false;
    return true;
}

void BitmapFont::MeasureText(const WideString& text, int32_t& width, int32_t& height) const
{
    // An incomplete font leaves the caller's width and height as they were.
    if (!IsComplete())
        return;
    int64_t widest = 0, lines = 1, line = 0;
    uint16_t previous = NO_GLYPH;
    for (char16_t c : text.View()) {
        if (c == u'\n') {
            lines++;
            // Each finished line counts its advance plus 2: a 30-pixel line makes the width at
            // least 32.
            widest = std::max(widest, line + 2);
            line = 0;
            continue;
        }
        if (c == u'\r')
            continue;
        // Tab stops count from 0, the line's own start.
        if (Tabbed(c, 0, line, previous))
            continue;
        Step step = StepOf(c, previous);
        if (step.glyph != NO_GLYPH)
            previous = step.glyph;
        line += step.advance;
    }
    // The last line is counted here as well. Example: "ab\ncd" gives 2 lines, so the height is 2 x
    // lineHeight.
    width = ToInt32(std::max(widest, line + 2));
    height = ToInt32(lines * metrics_.lineHeight);
}

int32_t BitmapFont::MeasureCountedText(const char16_t* text, uint32_t count) const
{
    if (!IsComplete() || !text)
        return 0;
    int64_t widest = 0, line = 0;
    uint16_t previous = NO_GLYPH;
    for (uint32_t i = 0; i < count; i++) {
        // Here '\r' ends a line with no +2, and '\n' and '\t' go through StepOf like any other
        // character.
        if (text[i] == u'\r') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        Step step = StepOf(text[i], previous);
        if (step.glyph != NO_GLYPH)
            previous = step.glyph;
        line += step.advance;
    }
    return ToInt32(std::max(widest, line));
}
