#include "ControlsFixture.h"

#include "gui/Slider.h"

#include <limits>

namespace {

class Sliders : public Controls {
protected:
    // The menu's volume slider: 90 pixels wide at x 20.
    Slider* Volume()
    {
        auto* slider = new Slider(root);
        slider->MoveTo(20, 100);
        return slider;
    }
};

} // namespace

TEST_F(Sliders, KnobAndValueInSinglePrecision)
{
    Slider* slider = Volume();
    EXPECT_EQ(slider->width, 90);
    EXPECT_EQ(slider->height, 21);
    slider->SetValue(0.7f);
    EXPECT_EQ(slider->knobX, 83);
    EXPECT_EQ(slider->GetValue(), 0.7f);
    slider->SetValue(0.5f);
    EXPECT_EQ(slider->knobX, 65);
    EXPECT_EQ(slider->GetValue(), 0.5f);
}

TEST_F(Sliders, StoredVolumesAreStableUnderRepeatedApply)
{
    Slider* slider = Volume();
    int driftInDouble = 0;
    for (int k = 0; k <= 90; k++) {
        const float v = float(k) / 90.0f;
        float stored = v;
        for (int round = 0; round < 5; round++) {
            slider->SetValue(stored);
            ASSERT_EQ(slider->knobX, 20 + k) << k;
            stored = slider->GetValue();
            ASSERT_EQ(stored, v) << k;
        }
        // The same formula in double precision loses a pixel for some of them.
        if (int(90.0 * double(v) + 20.0) != 20 + k)
            driftInDouble++;
    }
    EXPECT_GT(driftInDouble, 0);
}

TEST_F(Sliders, ValuesAreClampedAndAZeroWidthSurvives)
{
    struct Case {
        float f;
        int32_t knobX;
        float value;
    };
    const Case cases[] = {
        {-1.0f, 20, 0.0f},
        {2.0f, 110, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 20, 0.0f},
        {std::numeric_limits<float>::infinity(), 110, 1.0f},
        {1e30f, 110, 1.0f},
    };
    Slider* slider = Volume();
    for (const Case& c : cases) {
        slider->SetValue(c.f);
        EXPECT_EQ(slider->knobX, c.knobX) << c.f;
        EXPECT_EQ(slider->GetValue(), c.value) << c.f;
    }
    slider->SetWidth(0);
    slider->SetValue(0.5f);
    EXPECT_EQ(slider->knobX, 20);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    Tap(200, 300); // a zero-width widget takes any point
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetWidth(-5);
    EXPECT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(Sliders, StylusSetsTheKnobWithoutAPressEvent)
{
    Slider* slider = Volume();
    MakeWidget(root, 200, 0, 10, 10); // a later sibling: the slider is not brought in front of it
    RecordAll(slider, "slider", log);
    int values = 0;
    Count(slider->valueChanged, values);
    manager.StylusDown(110, 105);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    manager.StylusMove(65, 105);
    EXPECT_EQ(slider->GetValue(), 0.5f);
    manager.StylusDown(20, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(values, 3);
    EXPECT_EQ(root->ChildAt(1), slider);
    EXPECT_EQ(log.Joined().find("slider:down"), std::string::npos);
}

TEST_F(Sliders, OnlyAPressOnTheSliderDragsItUntilItsRelease)
{
    Slider* slider = Volume();
    slider->SetValue(0.5f);
    int values = 0;
    Count(slider->valueChanged, values);
    // A press beside the slider that moves over it.
    manager.StylusDown(150, 105);
    manager.StylusMove(30, 105);
    manager.StylusUp(30, 105);
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(values, 0);
    // A press on it holds the stylus: followed off the slider, the knob kept on the bar.
    manager.StylusDown(65, 105);
    EXPECT_EQ(manager.Captured(), slider);
    manager.StylusMove(200, 40);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    manager.StylusMove(0, 300);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    manager.StylusUp(0, 300);
    EXPECT_EQ(manager.Captured(), nullptr);
    EXPECT_EQ(values, 3);
    // Let go: a move over it without a press changes nothing.
    manager.StylusMove(80, 105);
    EXPECT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(Sliders, MovingKeepsTheKnobOnTheBarAndReportsTheChange)
{
    Slider* slider = Volume();
    slider->SetValue(0.5f);
    int changed = 0;
    float seen = -1;
    OnEvent(slider->changed, [&](WidgetEvent*) {
        changed++;
        seen = slider->GetValue();
    });
    slider->MoveBy(10, 5);
    EXPECT_EQ(slider->knobX, 75);
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(seen, 0.5f);
    EXPECT_EQ(changed, 1);
    slider->SetMaxX(40);
    slider->MoveBy(20, 0); // cut short by the bound: the knob keeps its place on the bar
    EXPECT_EQ(slider->x, 40);
    EXPECT_EQ(slider->knobX, 85);
    slider->SetX(0); // the setters move the slider alone
    EXPECT_EQ(slider->knobX, 85);
    EXPECT_EQ(changed, 3);
}

TEST_F(Sliders, RendererFillsTheBarUpToTheKnob)
{
    painter.Register(u"_menu\\barON.pzi");
    painter.Register(u"_menu\\barOFF.pzi");
    Slider* slider = Volume();
    slider->SetValue(0.5f);
    EXPECT_EQ(Rendered(slider), (Calls{"image 2 m0 @20,100", "image 1 m0 @20,100 src{0,0,45,21}"}));
    slider->SetValue(1.0f);
    EXPECT_EQ(Rendered(slider), (Calls{"image 2 m0 @20,100", "image 1 m0 @20,100 src{0,0,90,21}"}));
    Tap(20, 105);
    EXPECT_EQ(Rendered(slider), Calls{"image 2 m0 @20,100"});
}
