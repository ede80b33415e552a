#pragma once
// A painter that records every call as a line of text and measures text by a fixed rule:
// each font slot has an advance per character and a line height; the width is the widest
// line's advance + 2, the height the line height times the lines.
#include "gui/Painter.h"

#include <string>
#include <vector>

class RecordingPainter final : public Painter {
public:
    struct Metrics {
        int32_t advance;
        int32_t lineHeight;
    };
    // Slot order: FONT_REGULAR, FONT_BOLD, FONT_20, FONT_SMALL.
    static constexpr Metrics METRICS[FONT_SLOT_COUNT] = {{6, 14}, {7, 14}, {10, 20}, {5, 10}};

    // Registers a name; returns its index.
    int32_t Register(const char16_t* name)
    {
        AddName(WideString(name));
        return int32_t(NameCount());
    }

    void DrawImage(int32_t x, int32_t y, int32_t index, int32_t mode, const Rect* source, const Rect* size) override
    {
        std::string s = "image " + std::to_string(index) + " m" + std::to_string(mode) + " @" + Pos(x, y);
        if (source)
            s += " src" + RectText(*source);
        if (size)
            s += " size" + std::to_string(size->width) + "x" + std::to_string(size->height);
        calls.push_back(s);
    }
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) override
    {
        calls.push_back("fill " + RectText(Rect(x, y, width, height)) + " " + std::to_string(color));
    }
    void DrawText(int32_t x, int32_t y, const WideString& text, uint32_t flags, const Rect* clip) override
    {
        std::string s = "text '" + text.ToUtf8() + "' @" + Pos(x, y) + " f" + std::to_string(flags);
        if (clip)
            s += " clip" + RectText(*clip);
        calls.push_back(s);
    }
    void MeasureText(const WideString& text, int32_t* width, int32_t* height, uint32_t flags) override
    {
        Metrics m = METRICS[FontSlotFor(flags)];
        int32_t lines = 1, widest = 0, line = 0;
        for (char16_t c : text.View()) {
            if (c == u'\n') {
                lines++;
                line = 0;
                continue;
            }
            line++;
            widest = line > widest ? line : widest;
        }
        *width = widest * m.advance + 2;
        *height = lines * m.lineHeight;
    }

    std::vector<std::string> calls;

private:
    static std::string Pos(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string RectText(const Rect& r)
    {
        return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + ","
               + std::to_string(r.height) + "}";
    }
};
