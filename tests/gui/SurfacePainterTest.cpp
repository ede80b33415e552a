#include "gui/SurfacePainter.h"

#include "gui/GuiManager.h"
#include "gui/Label.h"
#include "gui/MessageBox.h"
#include "gui/Picture.h"
#include "gui/TextView.h"

#include "graphics/BitmapFont.h"
#include "graphics/Surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Pixel value of image column c, row r: unique and never 0.
uint16_t Mark(int32_t c, int32_t r)
{
    return uint16_t(0x0100 * r + c + 1);
}

std::unique_ptr<Surface> MarkedImage(int32_t w, int32_t h)
{
    auto s = std::make_unique<Surface>();
    EXPECT_EQ(s->Create(w, h, false), RASTER_OK);
    for (int32_t r = 0; r < h; r++)
        for (int32_t c = 0; c < w; c++)
            s->Pixels()[r * w + c] = Mark(c, r);
    return s;
}

// A bitmap font built in memory whose printable ASCII glyphs are solid cells of advance x
// lineHeight pixels in one colour (no spacing, no kerning).
std::unique_ptr<BitmapFont> CellFont(int32_t advance, int32_t lineHeight, uint16_t pixel)
{
    FontMetrics m;
    m.ranges.push_back({0, 95, 32});
    m.spans.assign(95, GlyphSpan{0, uint16_t(advance)});
    m.lineHeight = int16_t(lineHeight);
    auto strip = std::make_unique<Surface>();
    EXPECT_EQ(strip->Create(advance, lineHeight, false), RASTER_OK);
    for (int32_t i = 0; i < advance * lineHeight; i++)
        strip->Pixels()[i] = pixel;
    auto font = std::make_unique<BitmapFont>();
    font->SetMetrics(std::move(m));
    font->SetGlyphImage(std::move(strip));
    return font;
}

constexpr uint16_t WHITE = 0xFFFF;

class Painting : public ::testing::Test {
protected:
    Painting()
    {
        EXPECT_EQ(screen.Create(128, 48, false), RASTER_OK);
        painter.target = &screen;
        image = MarkedImage(13, 13);
        painter.AddImage(image.get(), WideString(u"frame"));
        painter.AddImage(nullptr, WideString(u"absent"));
    }

    uint16_t At(int32_t x, int32_t y) const { return screen.Pixels()[y * screen.Width() + x]; }

    // Number of pixels that are not 0.
    int Lit() const
    {
        int n = 0;
        for (int32_t i = 0; i < screen.Width() * screen.Height(); i++)
            n += screen.Pixels()[i] != 0;
        return n;
    }

    // Bounding box of the pixels that are not 0; empty when none.
    Rect LitBox() const
    {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < screen.Height(); y++)
            for (int32_t x = 0; x < screen.Width(); x++)
                if (At(x, y)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        return x1 < 0 ? Rect() : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    Surface screen;
    SurfacePainter painter;
    std::unique_ptr<Surface> image;
};

} // namespace

TEST_F(Painting, FindImageGivesTheFirstOneBasedPosition)
{
    painter.AddImage(image.get(), WideString(u"frame"));
    EXPECT_EQ(painter.FindImage(WideString(u"frame")), 1);
    EXPECT_EQ(painter.FindImage(WideString(u"absent")), 2);
    EXPECT_EQ(painter.FindImage(WideString(u"Frame")), 0); // case counts
    EXPECT_EQ(painter.FindImage(WideString(u"none")), 0);
    EXPECT_EQ(painter.ImageCount(), 3u);
    EXPECT_EQ(painter.ImageAt(0), image.get());
    EXPECT_EQ(painter.ImageAt(3), nullptr);
    painter.Clear();
    EXPECT_EQ(painter.FindImage(WideString(u"frame")), 0);
    EXPECT_EQ(painter.ImageCount(), 0u);
}

TEST_F(Painting, PlainDrawsTheWholeImageOrItsSource)
{
    painter.DrawImage(2, 3, 1, IMAGE_PLAIN, nullptr, nullptr);
    for (int32_t r = 0; r < 13; r++)
        for (int32_t c = 0; c < 13; c++)
            ASSERT_EQ(At(2 + c, 3 + r), Mark(c, r));
    EXPECT_EQ(Lit(), 169);

    screen.Clear();
    Rect source(2, 3, 4, 5);
    painter.DrawImage(40, 30, 1, IMAGE_PLAIN, &source, nullptr);
    EXPECT_EQ(LitBox(), Rect(40, 30, 4, 5));
    EXPECT_EQ(At(40, 30), Mark(2, 3));
    EXPECT_EQ(At(43, 34), Mark(5, 7));
}

TEST_F(Painting, SourcesAreCutToTheImage)
{
    struct Case {
        Rect source;
        Rect lit;      // where pixels land for a draw at (20, 20)
        int32_t c, r;  // image pixel at the lit box's corner
    };
    const Case cases[] = {
        {{-2, -3, 5, 6}, {22, 23, 3, 3}, 0, 0},
        {{10, 11, 8, 8}, {20, 20, 3, 2}, 10, 11},
        {{0, 0, 200, 200}, {20, 20, 13, 13}, 0, 0},
        {{13, 0, 4, 4}, {}, 0, 0},    // wholly outside: nothing
        {{0, 0, -4, 4}, {}, 0, 0},    // negative size: nothing
    };
    for (const Case& k : cases) {
        screen.Clear();
        painter.DrawImage(20, 20, 1, IMAGE_PLAIN, &k.source, nullptr);
        EXPECT_EQ(LitBox(), k.lit) << k.source.x << "," << k.source.y;
        if (k.lit.width) {
            EXPECT_EQ(At(k.lit.x, k.lit.y), Mark(k.c, k.r));
        }
    }
}

TEST_F(Painting, TileModesRepeatTheSourceOverTheSize)
{
    Rect column(0, 6, 5, 1), row(6, 0, 1, 5), dot(6, 6, 1, 1);
    Rect size(0, 0, 7, 9);
    painter.DrawImage(1, 1, 1, IMAGE_TILE_VERTICAL, &column, &size);
    EXPECT_EQ(LitBox(), Rect(1, 1, 5, 9)); // at most the source's columns
    for (int32_t r = 0; r < 9; r++)
        for (int32_t c = 0; c < 5; c++)
            ASSERT_EQ(At(1 + c, 1 + r), Mark(c, 6));

    screen.Clear();
    painter.DrawImage(20, 2, 1, IMAGE_TILE_HORIZONTAL, &row, &size);
    EXPECT_EQ(LitBox(), Rect(20, 2, 7, 5)); // at most the source's rows
    for (int32_t r = 0; r < 5; r++)
        for (int32_t c = 0; c < 7; c++)
            ASSERT_EQ(At(20 + c, 2 + r), Mark(6, r));

    screen.Clear();
    painter.DrawImage(40, 10, 1, IMAGE_TILE_BOTH, &dot, &size);
    EXPECT_EQ(LitBox(), Rect(40, 10, 7, 9));
    EXPECT_EQ(At(46, 18), Mark(6, 6));

    screen.Clear(); // without a source the whole image is the tile
    painter.DrawImage(0, 0, 1, IMAGE_TILE_BOTH, nullptr, &size);
    EXPECT_EQ(LitBox(), Rect(0, 0, 7, 9));
    EXPECT_EQ(At(6, 8), Mark(6, 8));
}

TEST_F(Painting, CallsThatDrawNothing)
{
    Rect size(0, 0, 10, 10);
    painter.DrawImage(0, 0, 0, IMAGE_PLAIN, nullptr, nullptr);
    painter.DrawImage(0, 0, 3, IMAGE_PLAIN, nullptr, nullptr);   // one above the count
    painter.DrawImage(0, 0, -1, IMAGE_PLAIN, nullptr, nullptr);
    painter.DrawImage(0, 0, 2, IMAGE_PLAIN, nullptr, nullptr);   // registered without an image
    painter.DrawImage(0, 0, 1, 1, nullptr, &size);               // mode 1
    painter.DrawImage(0, 0, 1, 5, nullptr, &size);
    painter.DrawImage(0, 0, 1, IMAGE_TILE_BOTH, nullptr, nullptr); // tile without a size
    EXPECT_EQ(Lit(), 0);
    painter.target = nullptr;
    painter.DrawImage(0, 0, 1, IMAGE_PLAIN, nullptr, nullptr);
    painter.FillRect(0, 0, 5, 5, 0xFFFFFFFF);
    painter.DrawText(0, 0, WideString(u"x"), 0, nullptr);
    EXPECT_EQ(Lit(), 0);
}

TEST_F(Painting, FillRectUsesTheColoursOwnAlpha)
{
    screen.Pixels()[0] = 0x07E0; // green under the red fill
    painter.FillRect(0, 0, 2, 1, 0x80FF0000);
    painter.FillRect(10, 10, 3, 2, 0xFF0000FF);
    painter.FillRect(20, 20, 3, 2, 0x000000FF); // alpha 0: nothing
    // Independent mix: (source * 128 + destination * 127) >> 8 per 8-bit channel.
    auto mix = [](uint32_t s, uint32_t d) { return (s * 128 + d * 127) >> 8; };
    uint16_t overGreen = PackRGB565(mix(255, 0), mix(0, 252), 0);
    uint16_t overBlack = PackRGB565(mix(255, 0), 0, 0);
    EXPECT_EQ(At(0, 0), overGreen);
    EXPECT_EQ(At(1, 0), overBlack);
    EXPECT_EQ(At(10, 10), 0x001F);
    EXPECT_EQ(At(12, 11), 0x001F);
    EXPECT_EQ(Lit(), 2 + 6);
}

namespace {

class Texts : public Painting {
protected:
    Texts()
    {
        painter.fonts[FONT_REGULAR] = regular.get();
        painter.fonts[FONT_BOLD] = bold.get();
        painter.fonts[FONT_20] = large.get();
        painter.fonts[FONT_SMALL] = small.get();
    }

    std::unique_ptr<BitmapFont> regular = CellFont(6, 6, WHITE);
    std::unique_ptr<BitmapFont> bold = CellFont(7, 6, 0xF800);
    std::unique_ptr<BitmapFont> large = CellFont(8, 8, 0x07E0);
    std::unique_ptr<BitmapFont> small = CellFont(4, 4, 0x001F);
};

} // namespace

TEST_F(Texts, AlignmentOnX)
{
    struct Case {
        uint32_t flags;
        int32_t firstColumn;
    };
    // "ABCDEFGH" measures 8 * 6 + 2 = 50 in the regular font; drawn at x = 60.
    const Case cases[] = {
        {0, 60},
        {TEXT_CENTER, 35},
        {TEXT_RIGHT, 10},
        {TEXT_CENTER | TEXT_RIGHT, 35},
    };
    for (const Case& c : cases) {
        screen.Clear();
        painter.DrawText(60, 5, WideString(u"ABCDEFGH"), c.flags, nullptr);
        EXPECT_EQ(LitBox(), Rect(c.firstColumn, 5, 48, 6)) << c.flags;
    }
}

TEST_F(Texts, CentreUsesHalfTheMeasuredWidthRoundedDown)
{
    // "ABC" measures 20: centred at 30 it starts at 20; "AB" measures 14: at 23.
    painter.DrawText(30, 0, WideString(u"ABC"), TEXT_CENTER, nullptr);
    EXPECT_EQ(LitBox().x, 20);
    screen.Clear();
    painter.fonts[FONT_REGULAR] = small.get(); // 4 * 3 + 2 = 14, odd half: 7
    painter.DrawText(30, 0, WideString(u"ABC"), TEXT_CENTER, nullptr);
    EXPECT_EQ(LitBox().x, 23);
}

TEST_F(Texts, ClipKeepsItsFirstColumnAndRowFree)
{
    Rect clip(10, 10, 100, 20);
    const char16_t* line = u"AAAAAAAAAAAAAAAAAAAA"; // 6 .. 125
    WideString text(line);
    for (int i = 0; i < 3; i++)
        text = WideString::ConcatChars(WideString::PlusChar(text, u'\n'), line);
    painter.DrawText(6, 6, text, 0, &clip);
    EXPECT_EQ(LitBox(), Rect(11, 11, 99, 19)); // (11, 11) .. (109, 29)
    EXPECT_EQ(At(10, 12), 0);
    EXPECT_EQ(At(12, 10), 0);
    EXPECT_EQ(At(11, 11), WHITE);
    EXPECT_EQ(At(109, 29), WHITE);
}

TEST_F(Texts, FlagsChooseOneFontForDrawingAndMeasuring)
{
    struct Case {
        uint32_t flags;
        uint16_t pixel;
        int32_t width; // of "AB"
    };
    const Case cases[] = {
        {0, WHITE, 14},
        {TEXT_BOLD, 0xF800, 16},
        {TEXT_SMALL, 0x001F, 10},
        {TEXT_FONT_20, 0x07E0, 18},
        {TEXT_BOLD | TEXT_SMALL, 0x001F, 10},
        {TEXT_BOLD | TEXT_FONT_20, 0x07E0, 18},
        {TEXT_SMALL | TEXT_FONT_20, 0x07E0, 18}, // measured in the font it is drawn in
        {TEXT_CENTER | 0x100, WHITE, 14},        // other bits do nothing
    };
    for (const Case& c : cases) {
        screen.Clear();
        painter.DrawText(0, 0, WideString(u"AB"), c.flags, nullptr);
        EXPECT_EQ(At(LitBox().x, 0), c.pixel) << c.flags;
        int32_t w = -1, h = -1;
        painter.MeasureText(WideString(u"AB"), &w, &h, c.flags);
        EXPECT_EQ(w, c.width) << c.flags;
    }
}

TEST_F(Texts, EmptyFontSlotDrawsAndMeasuresNothing)
{
    painter.fonts[FONT_SMALL] = nullptr;
    painter.DrawText(0, 0, WideString(u"AB"), TEXT_SMALL, nullptr);
    EXPECT_EQ(Lit(), 0);
    int32_t w = -1, h = -1;
    painter.MeasureText(WideString(u"AB"), &w, &h, TEXT_SMALL);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(SurfacePainterFrame, MessageBoxFrameOnTheScreen)
{
    Surface screen;
    ASSERT_EQ(screen.Create(240, 320, false), RASTER_OK);
    auto frame = MarkedImage(13, 13);
    SurfacePainter painter;
    painter.target = &screen;
    painter.AddImage(frame.get(), WideString(u"_menu\\messagebox.pzi"));
    GuiManager manager(&painter);
    manager.SetRoot(new Widget(nullptr));
    manager.ShowMessageBox(WideString(u"")); // no fonts: the empty-text box, 145 x 88 at (47, 116)
    MessageBox* box = manager.Popup();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Rect(box->x, box->y, box->width, box->height), Rect(47, 116, 145, 88));
    box->renderer->Draw(box);
    auto at = [&](int32_t x, int32_t y) { return screen.Pixels()[y * 240 + x]; };
    const int32_t x = 47, y = 116, w = 145, h = 88;
    struct Probe {
        int32_t px, py; // screen position
        int32_t c, r;   // frame pixel expected there
    };
    const Probe probes[] = {
        {x, y, 0, 0},
        {x + 4, y + 4, 4, 4},
        {x + w - 1, y, 12, 0},
        {x + w - 5, y + 4, 8, 4},
        {x, y + h - 1, 0, 12},
        {x + w - 1, y + h - 1, 12, 12},
        {x + 2, y + 5, 2, 6},      // left edge: row 6 repeated
        {x + 2, y + h - 6, 2, 6},
        {x + w - 2, y + 40, 11, 6}, // right edge
        {x + 5, y + 1, 6, 1},       // top edge: column 6 repeated
        {x + w - 6, y + h - 2, 6, 11},
        {x + 5, y + 5, 6, 6},       // centre
        {x + 70, y + 40, 6, 6},
        {x + w - 6, y + h - 6, 6, 6},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.px, p.py), Mark(p.c, p.r)) << p.px - x << "," << p.py - y;
    EXPECT_EQ(at(x - 1, y), 0);
    EXPECT_EQ(at(x + w, y + h - 1), 0);
    EXPECT_EQ(at(x, y + h), 0);
}

TEST(SurfacePainterScreen, LabelAndMessageBoxMeasureWithTheRealFonts)
{
    Surface screen;
    ASSERT_EQ(screen.Create(240, 320, false), RASTER_OK);
    auto regular = CellFont(6, 14, WHITE);
    auto large = CellFont(8, 20, 0x07E0);
    SurfacePainter painter;
    painter.target = &screen;
    painter.fonts[FONT_REGULAR] = regular.get();
    painter.fonts[FONT_20] = large.get();
    GuiManager manager(&painter);
    Widget* root = new Widget(nullptr);
    manager.SetRoot(root);

    // Flags 34 over a width of 240: "AB" (18 wide in the large font) centred on x = 120.
    Label* label = new Label(root);
    label->SetRect(0, 40, 240, 20);
    label->SetText(WideString(u"AB"));
    label->SetAlignment(34);
    label->Draw();
    auto at = [&](int32_t x, int32_t y) { return screen.Pixels()[y * 240 + x]; };
    EXPECT_EQ(at(110, 45), 0);
    EXPECT_EQ(at(111, 45), 0x07E0);
    EXPECT_EQ(at(126, 45), 0x07E0);
    EXPECT_EQ(at(127, 45), 0);
    EXPECT_EQ(at(111, 40), 0); // the clip's first row stays free

    manager.ShowMessageBox(WideString(std::u16string(33, u'a'))); // 200 x 14
    MessageBox* box = manager.Popup();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Rect(box->x, box->y, box->width, box->height), Rect(5, 116, 230, 88));
    EXPECT_EQ(box->okButton->x, 62);
    EXPECT_EQ(box->okButton->y, 166);
}

// A table in a text view: a key, a tab and an action a line. Tab stops lie every 48 pixels from
// the text's left edge, so every action whose key is narrower than a stop starts on the first
// stop, and one after a key as wide as a stop on the second.
TEST(SurfacePainterScreen, TextViewSetsWhatFollowsATabAtTheNextStop)
{
    constexpr int32_t STOP = 48;
    constexpr int32_t CELL = 4; // every character of the small font: a 4 x 8 cell
    Surface screen;
    ASSERT_EQ(screen.Create(160, 48, false), RASTER_OK);
    auto small = CellFont(CELL, 8, 0x001F);
    SurfacePainter painter;
    painter.target = &screen;
    painter.fonts[FONT_SMALL] = small.get();
    GuiManager manager(&painter);
    Widget* root = new Widget(nullptr);
    manager.SetRoot(root);

    struct Row {
        std::u16string key, action;
    };
    const Row rows[] = {{u"Up", u"ab"}, {u"Shift", u"cde"}, {u"Button 1", u"f"}, {u"TwelveLetter", u"gh"}};
    std::u16string text;
    for (const Row& r : rows)
        text += (text.empty() ? u"" : u"\n") + r.key + u"\t" + r.action;
    auto* view = new TextView(root);
    view->SetRect(8, 0, 150, 48);
    view->SetTextFlags(TEXT_SMALL);
    view->SetText(WideString(text));
    view->Draw();

    // The text starts 3 right of the body; the clip leaves its first column and row free.
    const int32_t left = view->body->x + 3;
    const int32_t clipLeft = view->x + 4, clipRight = view->x + view->width - 3;
    for (size_t i = 0; i < std::size(rows); i++) {
        const int32_t keyEnd = left + CELL * int32_t(rows[i].key.size());
        const int32_t column = left + (CELL * int32_t(rows[i].key.size()) / STOP + 1) * STOP;
        const int32_t actionEnd = column + CELL * int32_t(rows[i].action.size());
        const int32_t y = int32_t(i) * 8 + 5;
        std::string want, got;
        for (int32_t x = 0; x < screen.Width(); x++) {
            const bool inText = (x >= left && x < keyEnd) || (x >= column && x < actionEnd);
            want += inText && x >= clipLeft && x < clipRight ? '#' : '.';
            got += screen.Pixels()[y * screen.Width() + x] ? '#' : '.';
        }
        EXPECT_EQ(got, want) << WideString(rows[i].key).ToUtf8();
    }
    int32_t w = 0, h = 0;
    painter.MeasureText(WideString(text), &w, &h, TEXT_SMALL);
    EXPECT_EQ(w, 2 * STOP + CELL * 2 + 2);
    EXPECT_EQ(h, 32);
}

namespace {

// Draws a picture as the picture renderer does, but is not it: nothing is known to cover.
class UnknownPictureRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override
    {
        auto* picture = static_cast<Picture*>(widget);
        if (Painter* painter = CurrentPainter())
            painter->DrawNamedImage(picture->x, picture->y, picture->image, &picture->imageIndex, picture->source);
    }
};

std::unique_ptr<Surface> SeededImage(int32_t w, int32_t h, bool coverage, std::mt19937& rng)
{
    auto s = std::make_unique<Surface>();
    EXPECT_EQ(s->Create(w, h, coverage), RASTER_OK);
    for (int32_t i = 0; i < w * h; i++) {
        s->Pixels()[i] = uint16_t(rng());
        if (coverage) {
            uint32_t kind = rng() % 3;
            s->Plane()[i] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
        }
    }
    return s;
}

// A seeded tree of pictures (opaque or blended, whole or cut), labels and nested pictures, some
// drawn before an opaque picture that hides them partly or whole. With `unknown`, no picture
// tells its opaque area.
Widget* SeededTree(uint32_t seed, bool unknown)
{
    std::mt19937 rng(seed);
    const char16_t* names[] = {u"opaque", u"blended", u"small"};
    auto* root = new Widget(nullptr);
    std::vector<Picture*> pictures;
    auto picture = [&](Widget* parent, bool opaque) {
        auto* p = new Picture(parent);
        p->SetImage(WideString(opaque ? (rng() % 2 ? u"opaque" : u"small") : names[rng() % 3]));
        p->SetRect(int32_t(rng() % 70) - 10, int32_t(rng() % 60) - 10, 20, 20);
        if (rng() % 3 == 0)
            p->SetSourceRect(Rect(int32_t(rng() % 12) - 2, int32_t(rng() % 12) - 2, 1 + rng() % 30, 1 + rng() % 30));
        pictures.push_back(p);
        return p;
    };
    auto label = [&](Widget* parent) {
        auto* l = new Label(parent);
        l->SetRect(int32_t(rng() % 60) - 5, int32_t(rng() % 50) - 5, 1 + rng() % 30, 1 + rng() % 20);
        l->SetText(WideString(rng() % 4 ? u"Ab c" : u"A\u00e9b")); // a missing glyph draws a box
        return l;
    };
    if (seed == 0) { // a missing-glyph box reaches out of a clip that lies under the cover
        auto* l = new Label(root);
        l->SetRect(10, 10, 20, 3);
        l->SetText(WideString(u"\u00e9"));
        Picture* cover = picture(root, true);
        cover->SetImage(WideString(u"opaque"));
        cover->SetRect(0, 0, 40, 36);
        cover->SetSourceRect(Rect(0, 0, 40, 13));
    }
    const int children = seed == 0 ? 0 : 2 + int(rng() % 6);
    for (int k = 0; k < children; k++) {
        switch (rng() % 4) {
        case 0:
            label(root);
            break;
        case 1: { // a picture with its own children, the last of them sometimes opaque
            Picture* p = picture(root, false);
            label(p);
            picture(p, false);
            picture(p, rng() % 2 == 0);
            break;
        }
        default:
            picture(root, rng() % 3 == 0);
        }
    }
    if (seed != 0 && rng() % 4)
        picture(root, true);
    if (seed != 0 && rng() % 3 == 0)
        label(root);
    for (Widget* w : pictures)
        w->SetVisible(seed == 0 || rng() % 8 != 0);
    if (unknown)
        for (Picture* p : pictures) {
            delete p->renderer;
            p->renderer = new UnknownPictureRenderer;
        }
    return root;
}

} // namespace

// Draws left out under an opaque picture drawn later change no pixel: seeded trees drawn as
// they are and with every picture's opaque area unknown give the same screen.
TEST(SurfacePainterCover, LeftOutDrawsChangeNoPixel)
{
    std::mt19937 rng(404);
    auto opaque = SeededImage(40, 36, false, rng);
    auto blended = SeededImage(25, 22, true, rng);
    auto small = SeededImage(9, 7, false, rng);
    auto font = CellFont(4, 6, 0x7BEF);
    for (uint32_t seed = 0; seed <= 400; seed++) {
        uint16_t background = uint16_t(rng());
        std::vector<uint16_t> screens[2];
        for (int unknown = 0; unknown < 2; unknown++) {
            Surface screen;
            ASSERT_EQ(screen.Create(64, 52, false), RASTER_OK);
            std::fill(screen.Pixels(), screen.Pixels() + 64 * 52, background);
            SurfacePainter painter;
            painter.target = &screen;
            painter.fonts[FONT_REGULAR] = font.get();
            painter.AddImage(opaque.get(), WideString(u"opaque"));
            painter.AddImage(blended.get(), WideString(u"blended"));
            painter.AddImage(small.get(), WideString(u"small"));
            GuiManager manager(&painter);
            manager.SetRoot(SeededTree(seed, unknown != 0));
            manager.Draw();
            EXPECT_EQ(painter.covered, Rect()) << "seed " << seed;
            screens[unknown].assign(screen.Pixels(), screen.Pixels() + 64 * 52);
        }
        ASSERT_EQ(screens[0], screens[1]) << "seed " << seed;
    }
}
