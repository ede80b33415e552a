#include "ControlsFixture.h"

#include "gui/TextView.h"

namespace {

// n lines of "x".
WideString Lines(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += i ? "\nx" : "x";
    return WideString::FromUtf8(s);
}

} // namespace

TEST_F(Controls, TextViewLayoutAndScrolledText)
{
    auto* view = new TextView(root);
    EXPECT_EQ(Rect(view->body->x, view->body->y, view->body->width, view->body->height), Rect(10, 10, 78, 100));
    EXPECT_EQ(view->scrollBar->x, 89);
    // 30 lines of the small font measure 300 pixels: overflow 300 - 100 + 6 = 206.
    view->SetTextFlags(TEXT_SMALL);
    view->SetText(Lines(30));
    struct Case {
        double value;
        int32_t y;
    };
    const Case cases[] = {{0.0, 10}, {0.5, 10 - 103}, {1.0, 10 - 206}, {0.25, 10 - 51}};
    for (const Case& c : cases) {
        view->scrollBar->SetValue(c.value);
        const std::string y = std::to_string(c.y);
        Calls calls = Rendered(view);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].substr(calls[0].find('@')), "@13," + y + " f64 clip{13,13,94,94}") << c.value;
    }
    // The view draws its children first and the text last.
    EXPECT_EQ(Frame().back(), Rendered(view)[0]);

    // A text that fits ignores the bar.
    view->SetText(u"short");
    view->scrollBar->SetValue(1);
    EXPECT_EQ(Rendered(view), Calls{"text 'short' @13,10 f64 clip{13,13,94,94}"});

    ScrollBar* bar = view->scrollBar;
    view->SetSize(150, 60);
    EXPECT_EQ(view->scrollBar, bar);
    EXPECT_EQ(view->ChildCount(), 2u);
    EXPECT_EQ(bar->x, 10 + 150 - 21);
    EXPECT_EQ(view->body->width, 128);
    EXPECT_EQ(view->scrollBar->GetValue(), 1.0); // kept, with the thumb at its new bottom
    EXPECT_EQ(bar->thumb->y, 10 + 60 - 31);
}

TEST_F(Controls, TheWheelScrollsTheTextByWholeLines)
{
    auto* view = new TextView(root);
    view->SetTextFlags(TEXT_SMALL); // lines of 10 pixels; 30 of them overflow by 206
    view->SetText(Lines(30));
    struct Case {
        int32_t notches;
        int32_t y;
    };
    // From the top down by lines, to the end (206), and back; the body starts at y 10.
    const Case cases[] = {{-1, 0}, {-1, -10}, {-3, -40}, {-30, -196}, {1, -186}, {2, -166}, {30, 10}};
    for (const Case& c : cases) {
        EXPECT_TRUE(view->OnWheel(c.notches));
        Calls calls = Rendered(view);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].substr(calls[0].find('@')), "@13," + std::to_string(c.y) + " f64 clip{13,13,94,94}")
            << c.notches;
    }
    // A text that fits does not move.
    view->SetText(u"short");
    EXPECT_TRUE(view->OnWheel(-1));
    EXPECT_EQ(Rendered(view), Calls{"text 'short' @13,10 f64 clip{13,13,94,94}"});
}
