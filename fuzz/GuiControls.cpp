// Reads arbitrary bytes as a script of stylus input, keys, updates, draws and calls on a list,
// a table, scroll bars, a spin box, a slider, a text view, an edit box and the on-screen
// keyboard, with raw values: NaN and infinite scroll and slider values, negative and huge
// indexes, counts and sizes. Nothing may crash, hang or leak.
#include "fuzz/ByteScript.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ListBox.h"
#include "gui/MessageBox.h"
#include "gui/OnScreenKeyboard.h"
#include "gui/ScrollBar.h"
#include "gui/Slider.h"
#include "gui/SpinBox.h"
#include "gui/SurfacePainter.h"
#include "gui/TableView.h"
#include "gui/TextView.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Index spends one byte to choose: an odd byte reads the next four bytes as any int32, and an even
// one reads one more byte as a value from -128 to 127. For example, bytes 0x02 0xFF give -1.
struct Script : ByteScript {
    // Mostly small values around the interesting range, sometimes any 32-bit value.
    int32_t Index() { return (Byte() & 1) ? Raw<int32_t>() : int32_t(int8_t(Byte())); }
};

// Raw pointers to the controls built under the root, so that a script byte can name any of them
// through Pick or PickBar.
struct Tree {
    Widget* root = nullptr;
    ListBox* list = nullptr;
    TableView* table = nullptr;
    TextView* text = nullptr;
    ScrollBar* bar = nullptr;
    SpinBox* spin = nullptr;
    Slider* slider = nullptr;
    EditBox* edit = nullptr;
    OnScreenKeyboard* keyboard = nullptr;

    Widget* Pick(uint8_t n) const
    {
        Widget* all[] = {list, table, text, bar, spin, slider, edit, keyboard};
        // The byte is taken modulo 8, so every byte names a control; 10 gives index 2, the text
        // view.
        return all[n % 8];
    }
    ScrollBar* PickBar(uint8_t n) const
    {
        // Dereferences the list, table and text view, so it may only run once they exist. It
        // covers the bars those three own and the free-standing one; 6 % 4 = 2 picks the text
        // view's bar.
        ScrollBar* bars[] = {list->scrollBar, table->scrollBar, text->scrollBar, bar};
        return bars[n % 4];
    }
};

// A text of up to 255 characters of a few kinds, newlines included.
WideString MakeText(Script& s)
{
    // One byte sets the length, 0 to 255. Characters cycle through the seven-character pattern by
    // position, so a length of 9 gives "ab\n 9-éab".
    uint8_t n = s.Byte();
    WideString text;
    for (uint8_t i = 0; i < n; i++) {
        char16_t c = u"ab\n 9-\xE9"[i % 7];
        text.AppendChars(&c, 1);
    }
    return text;
}

// A selection handler that changes the list it reports on, as a page that refills its list.
class Refill : public Callback {
public:
    explicit Refill(ListBox* list_)
        : list(list_)
    {
    }
    int32_t Invoke(WidgetEvent*) override
    {
        // If removing the first item or scrolling reports a selection change again, the nested
        // call runs once more. Any call at depth 2 does nothing, so one outer report removes at
        // most two items.
        if (depth < 2) {
            depth++;
            list->RemoveItem(0);
            list->EnsureSelectionVisible();
            depth--;
        }
        return 1;
    }

private:
    ListBox* list;
    int depth = 0;
};

// Caps on list and spin box items and on table rows, so that growth over up to 4096 steps stays
// bounded.
constexpr uint32_t MAX_ITEMS = 2000;
constexpr uint32_t MAX_ROWS = 400;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Script s{{data, size}};
    Surface screen;
    // If either surface can't be created, the input is skipped without running any step.
    if (screen.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false) != RASTER_OK)
        return 0;
    Surface image;
    if (image.Create(30, 60, true) != RASTER_OK)
        return 0;
    SurfacePainter painter;
    painter.target = &screen;
    // Registers the one 30 x 60 surface under every one of these menu image names, so each name
    // finds an image when drawn.
    for (const char16_t* name :
         {u"_menu\\List.pzi", u"_menu\\Selection.pzi", u"_menu\\Listhead.pzi", u"_menu\\ScrollBar.pzi",
          u"_menu\\Scroller.pzi", u"_menu\\ScrollArrows.pzi", u"_menu\\barON.pzi", u"_menu\\barOFF.pzi",
          u"_menu\\KeyboardButtons.pzi", u"_menu\\KeyboardKeys.pzi", u"_menu\\Key1.pzi", u"_menu\\Key2.pzi",
          u"_menu\\Key3.pzi", u"_menu\\Key4.pzi", u"_menu\\messagebox.pzi", u"_menu\\BlueButtonOFF.pzi"})
        painter.AddImage(&image, WideString(name));

    auto manager = std::make_unique<GuiManager>(&painter);
    Tree t;
    t.root = new Widget(nullptr);
    t.root->width = SCREEN_WIDTH;
    t.root->height = SCREEN_HEIGHT;
    manager->SetRoot(t.root);
    // The list stays at the origin; the others are moved apart so that stylus coordinates can
    // reach each of them.
    t.list = new ListBox(t.root);
    t.table = new TableView(t.root);
    t.table->MoveTo(120, 10);
    t.text = new TextView(t.root);
    t.text->MoveTo(10, 120);
    t.bar = new ScrollBar(t.root);
    t.bar->MoveTo(215, 120);
    t.spin = new SpinBox(t.root);
    t.spin->MoveTo(120, 120);
    t.slider = new Slider(t.root);
    t.slider->MoveTo(120, 150);
    t.edit = new EditBox(t.root);
    t.edit->MoveTo(120, 175);
    t.keyboard = new OnScreenKeyboard(t.root);
    t.keyboard->MoveTo(6, 250);
    // The list's own selection handler changes the list, so item operations can re-enter it.
    t.list->selectionChanged.Set(std::make_unique<Refill>(t.list));

    // Stops at 4096 steps or when the bytes run out; operand bytes past the end read 0.
    for (int steps = 0; s.More() && steps < 4096; steps++) {
        uint8_t op = s.Byte();
        switch (op % 22) {
        case 0:
            // A coordinate byte maps to byte * 2 - 16, so 8 gives 0 and 255 gives 494.
            manager->StylusDown(s.Coordinate(), s.Coordinate());
            break;
        case 1:
            manager->StylusUp(s.Coordinate(), s.Coordinate());
            break;
        case 2:
            manager->StylusMove(s.Coordinate(), s.Coordinate());
            break;
        case 3: {
            uint8_t k = s.Byte();
            // A byte with its high bit set picks a keyboard key code by k % 48; 0x85 gives entry
            // 37. Other bytes are sent as the key value 0 to 127.
            manager->KeyDown((k & 0x80) ? KEYBOARD_KEY_CODES[k % 48] : int32_t(k));
            break;
        }
        case 4:
            manager->Update();
            break;
        case 5:
            manager->RequestRedraw();
            manager->Draw();
            break;
        case 6:
            if (t.list->ItemCount() < MAX_ITEMS) {
                uint8_t n = s.Byte();
                // Adds up to 255 items in one step, stopping as soon as the list holds 2000.
                for (uint8_t i = 0; i < n && t.list->ItemCount() < MAX_ITEMS; i++)
                    t.list->AddItem(MakeText(s));
            }
            break;
        case 7: {
            uint8_t what = s.Byte();
            // After the remove, clear or change notice, an arbitrary index is read back in every
            // case.
            if (what % 3 == 0)
                t.list->RemoveItem(s.Index());
            else if (what % 3 == 1)
                t.list->ClearItems();
            else
                t.list->ItemsChanged();
            (void)t.list->GetItem(s.Index());
            break;
        }
        case 8:
            t.list->SetSelection(s.Index());
            break;
        case 9:
            // The low bit chooses between an absolute row and a relative scroll.
            if (s.Byte() & 1)
                t.list->ScrollToRow(s.Index());
            else
                t.list->ScrollByRows(s.Index());
            break;
        case 10:
            // Any eight bytes become the double, so NaN and infinities reach SetValue.
            t.PickBar(s.Byte())->SetValue(s.Raw<double>());
            break;
        case 11: {
            ScrollBar* bar = t.PickBar(s.Byte());
            bar->SetPosition(s.Raw<uint32_t>(), s.Index());
            (void)bar->ValueToIndex(s.Raw<uint32_t>());
            break;
        }
        case 12: {
            // Every model change is followed by UpdateScroll, so the table's bar is recomputed
            // against the new rows and columns.
            TableModel& model = t.table->model;
            uint8_t what = s.Byte();
            switch (what % 6) {
            case 0:
                // Column counts range from -2 to 6.
                model.SetColumnCount(int32_t(s.Byte() % 9) - 2);
                break;
            case 1:
                if (model.RowCount() < MAX_ROWS)
                    model.AddRow();
                break;
            case 2:
                if (model.RowCount() < MAX_ROWS)
                    model.AddRowFilled(MakeText(s));
                break;
            case 3:
                model.SetCell(s.Index(), s.Index(), MakeText(s));
                break;
            case 4:
                model.ClearRows();
                break;
            default:
                // A cell is removed only from a row that RowAt returns as non-null.
                if (TableRow* row = model.RowAt(s.Index()))
                    row->RemoveCell(s.Index());
                break;
            }
            t.table->UpdateScroll();
            break;
        }
        case 13: {
            uint8_t what = s.Byte();
            switch (what % 7) {
            case 0:
                if (t.spin->ItemCount() < MAX_ITEMS)
                    t.spin->AddItem(MakeText(s));
                break;
            case 1:
                t.spin->Select(s.Index());
                break;
            case 2:
                t.spin->Next();
                break;
            case 3:
                t.spin->Previous();
                break;
            case 4:
                t.spin->RemoveItem(s.Index());
                break;
            case 5:
                t.spin->ClearItems();
                break;
            default:
                // Flips the read-only state of the spin box's own edit field.
                t.spin->edit->SetReadOnly(!t.spin->edit->readOnly);
                break;
            }
            break;
        }
        case 14:
            // The value comes from four raw bytes, so it can be NaN or infinite; GetValue is read
            // after either branch.
            if (s.Byte() & 1)
                t.slider->SetValue(s.Raw<float>());
            else
                t.slider->SetWidth(s.Index());
            (void)t.slider->GetValue();
            break;
        case 15: {
            Widget* w = t.Pick(s.Byte());
            // Both sizes are always read, even when only the height is applied, so the byte layout
            // of this step is fixed.
            int32_t width = s.Index(), height = s.Index();
            if (s.Byte() & 1)
                w->SetSize(width, height);
            else
                w->SetHeight(height);
            break;
        }
        case 16:
            // Moves the control by -128 to 127 on each axis.
            t.Pick(s.Byte())->MoveBy(int8_t(s.Byte()), int8_t(s.Byte()));
            break;
        case 17:
            t.text->SetText(MakeText(s));
            t.text->SetTextFlags(s.Byte());
            break;
        case 18: {
            uint8_t what = s.Byte();
            // Bit 0 sets password mode, bit 1 read-only, and bit 2 replaces the text.
            t.edit->SetPassword(what & 1);
            t.edit->SetReadOnly(what & 2);
            if (what & 4)
                t.edit->SetText(MakeText(s));
            break;
        }
        case 19:
            // An odd byte focuses a picked control; an even one clears the focus and reads no
            // further byte.
            manager->SetFocus((s.Byte() & 1) ? t.Pick(s.Byte()) : nullptr);
            break;
        case 20: {
            Widget* w = t.Pick(s.Byte());
            w->enabled = !w->enabled;
            break;
        }
        default:
            // Operation 21: with a popup open, the stylus is released one pixel inside its OK
            // button; otherwise a message box is opened.
            if (MessageBox* box = manager->Popup())
                manager->StylusUp(box->okButton->x + 1, box->okButton->y + 1);
            else
                manager->ShowMessageBox(u"Please wait");
            break;
        }
    }
    // The manager is destroyed here, before the painter and surfaces it was given, and the
    // pointers in t are not used afterwards.
    manager.reset();
    return 0;
}
