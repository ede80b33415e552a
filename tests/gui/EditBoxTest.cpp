/*
 * Checks EditBox through the Controls fixture. Keys sent straight to OnKey edit the text and are
 * reported through the key slot, while read-only and disabled states decide whether a key edits,
 * is reported, or neither. The caret blinks on manager updates, and ShownText masks the text and
 * adds the caret. The renderer's call list gives the frame and the vertically centred text. A box
 * made on the fixture's root starts at (10, 10), 115 by 28, and the render positions and the tap
 * in the last test rely on that rectangle.
 */
#include "ControlsFixture.h"

#include "gui/EditBox.h"
#include "platform/KeyCodes.h"

namespace {

class EditBoxes : public Controls {
protected:
    // Sends a key to the box as the manager does.
    static void Key(EditBox* box, int32_t key)
    {
        // Builds the event with the box as sender and calls OnKey directly, bypassing the
        // manager's routing, so these tests do not need the box to have focus.
        KeyEvent e(box, key);
        box->OnKey(&e);
    }
};

} // namespace

TEST_F(EditBoxes, KeysEditTheText)
{
    struct Case {
        int32_t key;
        const char* text; // after the key
    };
    // Each case acts on the text left by the one before, so order matters: letters come out
    // lower-case, 0xBD and 0xBE give '-' and '.', and 'a', '@', '[', ':', 0x10000 and -65 leave
    // the text as it was.
    const Case cases[] = {
        {8, ""},      // backspace on an empty text
        {'H', "h"},   {'I', "hi"},  {8, "h"},      {'7', "h7"}, {0xBD, "h7-"}, {0xBE, "h7-."},
        {32, "h7-. "}, {'0', "h7-. 0"}, {'Z', "h7-. 0z"}, {13, "h7-. 0z"}, // Enter changes nothing
        {'a', "h7-. 0z"}, {'@', "h7-. 0z"}, {'[', "h7-. 0z"}, {':', "h7-. 0z"}, {0x10000, "h7-. 0z"},
        {-65, "h7-. 0z"}, {8, "h7-. 0"},
    };
    auto* box = new EditBox(root);
    EXPECT_EQ(Rect(box->x, box->y, box->width, box->height), Rect(10, 10, 115, 28));
    int keys = 0;
    // The final total equals the number of cases, so keys that change nothing are reported too.
    Count(box->events[WIDGET_EVENT_KEY], keys);
    for (const Case& c : cases) {
        Key(box, c.key);
        EXPECT_EQ(box->GetText().ToUtf8(), c.text) << c.key;
    }
    EXPECT_EQ(keys, int(std::size(cases))); // every key is reported after the edit
}

TEST_F(EditBoxes, ReadOnlyBoxReportsKeysWithoutEditingAndADisabledOneDoesNeither)
{
    auto* box = new EditBox(root);
    box->SetReadOnly(true);
    int keys = 0;
    std::string seen;
    OnEvent(box->events[WIDGET_EVENT_KEY], [&](WidgetEvent*) {
        keys++;
        seen = box->GetText().ToUtf8();
    });
    // None of the six keys edits a read-only box, but each one reaches the handler.
    for (int32_t key : {int32_t('H'), int32_t('I'), KEY_BACKSPACE, int32_t('7'), KEY_MINUS, KEY_PERIOD})
        Key(box, key);
    EXPECT_EQ(box->GetText().ToUtf8(), "");
    EXPECT_EQ(keys, 6);

    box->SetReadOnly(false);
    Key(box, 'Q');
    EXPECT_EQ(seen, "q"); // the handler sees the edit applied
    // Disabled, the box neither edits nor reports: the text stays "q" and keys stays at 7.
    box->enabled = 0;
    Key(box, 'W');
    EXPECT_EQ(box->GetText().ToUtf8(), "q");
    EXPECT_EQ(keys, 7);
}

TEST_F(EditBoxes, CaretBlinksInACycleOfElevenUpdates)
{
    auto* box = new EditBox(root);
    std::string phases;
    // Thirty-three updates make three whole cycles of eleven: the caret shows for four updates,
    // then hides for seven.
    for (int i = 0; i < 33; i++) {
        manager.Update();
        phases += box->caretVisible ? '1' : '0';
    }
    EXPECT_EQ(phases, "111100000001111000000011110000000");
    box->enabled = 0; // a disabled box still blinks: the update reaches it from its parent
    root->enabled = 0;
    manager.Update();
    // After three full cycles the counter is back at 0, so a single update that reached the box
    // would have moved it.
    EXPECT_EQ(box->blinkCounter, 0u); // the disabled root passes no update on
}

TEST_F(EditBoxes, ShownTextMasksPasswordsAndAddsTheCaretOnlyWhileFocused)
{
    auto* box = new EditBox(root);
    box->SetText(u"abc");
    box->SetPassword(true);
    manager.Update(); // visible phase
    ASSERT_TRUE(box->caretVisible);
    EXPECT_EQ(box->ShownText().ToUtf8(), "***");
    manager.SetFocus(box);
    // Focus appends 'I' as the caret; before SetFocus the same visible phase showed none.
    EXPECT_EQ(box->ShownText().ToUtf8(), "***I");
    box->SetPassword(false);
    EXPECT_EQ(box->ShownText().ToUtf8(), "abcI");
    box->SetReadOnly(true);
    // Read-only hides the caret even while focused and in the visible phase.
    EXPECT_EQ(box->ShownText().ToUtf8(), "abc");
    box->SetReadOnly(false);
    // Five updates in all pass the four visible ones, so the fifth is hidden and the 'I' is gone.
    for (int i = 0; i < 4; i++)
        manager.Update(); // hidden phase
    EXPECT_EQ(box->ShownText().ToUtf8(), "abc");
}

TEST_F(EditBoxes, RendererDrawsTheFrameAndTheCentredText)
{
    painter.Register(u"_menu\\List.pzi");
    auto* box = new EditBox(root);
    box->SetText(u"hi");
    Calls calls = Rendered(box);
    ASSERT_EQ(calls.size(), 10u);
    // Ten calls: nine frame pieces, then the text. The first piece is the 5 by 5 top-left corner
    // at the box origin, and calls[8] is the centre stretched over 115 - 10 by 28 - 10.
    EXPECT_EQ(calls[0], "image 1 m0 @10,10 src{0,0,5,5}");
    EXPECT_EQ(calls[8], "image 1 m4 @15,15 src{6,6,1,1} size105x18");
    // 14 pixels of text in a 28-pixel box: offset (28 - 14) / 2 - 1.
    EXPECT_EQ(calls[9], "text 'hi' @12,16 f0 clip{12,12,111,25}");

    box->SetSize(60, 15); // (15 - 14) / 2 - 1
    // 1 / 2 is 0 in integer division, so the offset is -1 and the text starts at y 9. In every
    // case the clip starts 2 pixels in and is width - 4 by height - 3.
    EXPECT_EQ(Rendered(box).back(), "text 'hi' @12,9 f0 clip{12,12,56,12}");
    box->SetSize(60, 10); // taller text than the box: from the top
    EXPECT_EQ(Rendered(box).back(), "text 'hi' @12,10 f0 clip{12,12,56,7}");
}

TEST_F(EditBoxes, MissingFrameImageStillShowsTheText)
{
    auto* box = new EditBox(root);
    box->SetText(u"x");
    // Only the text call remains, with the same position and clip as when the frame is drawn.
    EXPECT_EQ(Rendered(box), Calls{"text 'x' @12,16 f0 clip{12,12,111,25}"});
}

TEST_F(EditBoxes, HardwareKeysReachTheFocusedBox)
{
    auto* box = new EditBox(root);
    // (20, 20) lies inside the box's default rectangle, so the tap gives it focus.
    Tap(20, 20);
    ASSERT_TRUE(box->HasFocus());
    // KeyDown routes each key to the focused box, which lower-cases letters as OnKey did above.
    for (int32_t key : {'B', 'I', 'K', 'E'})
        manager.KeyDown(key);
    EXPECT_EQ(box->GetText().ToUtf8(), "bike");
}
