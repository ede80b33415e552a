// menushot FOLDER OUT.png [--page NAME] [--keyboard] [--help TITLE BODY] [--message ENTRY] [--scale N]
// Renders a still of the menu from a program folder's menu images, fonts and localisation
// table: the background with its title, both bars with the page buttons, and one page slid in
// (users, play, replays, records, table, options, controls, help, save, win, loose) with sample
// contents. --keyboard raises the keyboard panel; --help opens the titled message box of two
// entries, --message the plain one of an entry; --scale enlarges the picture N times. For looking at the menu's art and layout.
#include "foundation/VirtualFileSystem.h"
#include "frontend/LocalizationTable.h"
#include "game/AppContext.h"
#include "game/ImageLibrary.h"
#include "gui/CheckLabel.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/OnScreenKeyboard.h"
#include "gui/Picture.h"
#include "gui/Slider.h"
#include "gui/SpinBox.h"
#include "gui/SurfacePainter.h"
#include "gui/TableView.h"
#include "gui/TextView.h"
#include "tools/DiskFile.h"
#include "tools/PngImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// main sets this before any builder runs. Text and At read through it, so nothing below works
// without it.
const LocalizationTable* table = nullptr;
// The origin of the page being built. Place, FreeLabel and Spin add table offsets to it, and main
// sets it to 0, 230 before BuildContents.
int32_t pageX = 0;
int32_t pageY = 0;

WideString Text(uint32_t n) { return WideString(table->Text(n)); }
// Entry n supplies a widget's position and size as well as its text.
const LocalizedText& At(uint32_t n) { return table->Entry(n); }

// Without a size the widget only moves and keeps the size it was made with.
void Place(Widget* w, uint32_t n, bool withSize = true)
{
    const LocalizedText& e = At(n);
    if (withSize)
        w->SetRect(pageX + e.x, pageY + e.y, e.width, e.height);
    else
        w->MoveTo(pageX + e.x, pageY + e.y);
}

// off is the released image and on the pressed one; the label is entry n's text.
ImageButton* Button(Widget* parent, uint32_t n, const char16_t* off, const char16_t* on, bool withSize = true)
{
    auto* b = new ImageButton(parent);
    b->SetReleasedImage(WideString(off), nullptr);
    b->SetPressedImage(WideString(on), nullptr);
    b->SetLabel(Text(n));
    Place(b, n, withSize);
    return b;
}

ImageButton* Orange(Widget* parent, uint32_t n, bool withSize = true)
{
    return Button(parent, n, u"_menu\\OrangeButtonOFF.pzi", u"_menu\\OrangeButtonON.pzi", withSize);
}

// flags is passed on as the label's alignment.
Label* TextLabel(Widget* parent, uint32_t n, int32_t flags)
{
    auto* l = new Label(parent);
    Place(l, n);
    l->SetText(Text(n));
    l->SetAlignment(flags);
    return l;
}

// The position comes from the arguments rather than the table, but is still relative to the page
// origin.
Label* FreeLabel(Widget* parent, int32_t dx, int32_t dy, int32_t w, int32_t h, const WideString& text, int32_t flags)
{
    auto* l = new Label(parent);
    l->SetRect(pageX + dx, pageY + dy, w, h);
    l->SetText(text);
    l->SetAlignment(flags);
    return l;
}

// Takes x, y and width from entry n and keeps the spin box's own height. dy lowers the box, as the
// options page does by 20. Select(0) runs even on an empty list, as the help page's list is.
SpinBox* Spin(Widget* parent, uint32_t n, std::initializer_list<const char16_t*> items, int32_t dy = 0)
{
    auto* s = new SpinBox(parent);
    const LocalizedText& e = At(n);
    s->MoveTo(pageX + e.x, pageY + e.y + dy);
    s->SetWidth(e.width);
    for (const char16_t* item : items)
        s->AddItem(WideString(item));
    s->Select(0);
    return s;
}

// selected is a row index, so 2 picks the third item.
ListBox* List(Widget* parent, uint32_t n, std::initializer_list<const char16_t*> items, int32_t selected)
{
    auto* l = new ListBox(parent);
    Place(l, n);
    for (const char16_t* item : items)
        l->AddItem(WideString(item));
    l->SetSelection(selected);
    return l;
}

// The check state is written straight into the box.
void Check(Widget* parent, uint32_t n, bool on)
{
    auto* c = new CheckLabel(parent);
    Place(c, n);
    c->SetText(Text(n));
    c->SetAlignment(TEXT_RIGHT);
    c->box->isChecked = on;
}

EditBox* Edit(Widget* parent, uint32_t n, const char16_t* text)
{
    auto* e = new EditBox(parent);
    Place(e, n);
    e->SetText(WideString(text));
    return e;
}

// sizeEntry gives the page's width and height, titleEntry its heading text and image its picture.
struct PageChoice {
    const char* name;
    uint32_t sizeEntry;
    int32_t titleEntry; // -1: none
    const char16_t* image;
};

// Save, controls, win and loose share the size of entry 28. Controls borrows title 74, and win and
// loose have no title but use their own images.
const PageChoice PAGES[] = {
    {"users", 6, 6, u"_menu\\Layout.pzi"},         {"play", 10, 10, u"_menu\\Layout.pzi"},
    {"options", 11, 11, u"_menu\\Layout.pzi"},     {"records", 12, 12, u"_menu\\Layout.pzi"},
    {"help", 13, 13, u"_menu\\Layout.pzi"},        {"replays", 14, 14, u"_menu\\Layout.pzi"},
    {"table", 37, 37, u"_menu\\Layout.pzi"},       {"save", 28, 28, u"_menu\\Layout.pzi"},
    {"controls", 28, 74, u"_menu\\Layout.pzi"},    {"win", 28, -1, u"_menu\\layoutwin.pzi"},
    {"loose", 28, -1, u"_menu\\layoutloose.pzi"},
};

// Fills a page with sample widgets placed from the table; a name not listed here builds nothing
// beyond the page itself.
void BuildContents(Widget* page, const std::string& name)
{
    if (name == "users") {
        Spin(page, 8, {u"Rosalind"});
        Button(page, 26, u"_menu\\LOrangeButtonOFF.pzi", u"_menu\\LOrangeButtonON.pzi");
        Orange(page, 25);
        TextLabel(page, 46, 0);
        TextLabel(page, 47, TEXT_RIGHT);
        Edit(page, 49, u"rosalind");
        TextLabel(page, 48, TEXT_RIGHT);
        // Shows the password box masked.
        Edit(page, 50, u"secret")->SetPassword(true);
        Orange(page, 51);
        Orange(page, 52);
    } else if (name == "play" || name == "records") {
        // Play and records share one layout built from different entries and differ only in their
        // buttons.
        const bool play = name == "play";
        Spin(page, play ? 16 : 24, {u"Beginner"});
        List(page, play ? 17 : 22,
             {u"01 First Steps", u"02 Over the Hill", u"03 Stepping Stones(X)", u"04 The Long Drop",
              u"05 Quarry Road", u"06 Seesaw", u"07 Up and Over"},
             2);
        if (play) {
            Orange(page, 18);
            Orange(page, 39);
        } else {
            Orange(page, 23);
        }
    } else if (name == "replays") {
        List(page, 19, {u"LastReplay.rep", u"rider_Beginner_3.rep", u"best_quarry.rep"}, 0);
        Orange(page, 20);
        Orange(page, 21);
        Orange(page, 55);
    } else if (name == "table") {
        // Row 0 is the header from entries 41 and 42. Each sample row is written to RowCount() -
        // 1, the row just added.
        auto* t = new TableView(page);
        Place(t, 40);
        t->model.SetColumnCount(2);
        t->model.AddRow();
        t->model.SetCell(0, 0, Text(41));
        t->model.SetCell(0, 1, Text(42));
        const char16_t* rows[][2] = {{u"Rosalind", u"00:21.37"}, {u"Tom", u"00:23.05"}, {u"Rosalind", u"00:24.90"},
                                     {u"Ada", u"00:31.12"},      {u"Tom", u"00:35.48"}, {u"Ada", u"00:40.00"},
                                     {u"Ben", u"00:42.61"},      {u"Ben", u"00:44.09"}, {u"Ada", u"00:51.77"},
                                     {u"Tom", u"01:02.30"}};
        for (const auto& row : rows) {
            t->model.AddRow();
            t->model.SetCell(int32_t(t->model.RowCount() - 1), 0, WideString(row[0]));
            t->model.SetCell(int32_t(t->model.RowCount() - 1), 1, WideString(row[1]));
        }
        // The scroll range is recomputed after all eleven rows exist.
        t->UpdateScroll();
    } else if (name == "options") {
        Check(page, 33, true);
        Check(page, 34, true);
        Check(page, 100, false);
        Check(page, 53, false);
        Check(page, 116, true);
        Check(page, 115, true);
        auto* slider = new Slider(page);
        // The slider keeps its own size and takes only entry 38's position.
        Place(slider, 38, false);
        slider->SetValue(0.7f);
        TextLabel(page, 35, TEXT_RIGHT);
        TextLabel(page, 54, TEXT_RIGHT);
        Spin(page, 36, {u"default", u"night"}, 20);
        Orange(page, 73);
    } else if (name == "controls") {
        // captions[i], boxes[i] and keys[i] belong together: a label, its edit box and a sample
        // key.
        const uint32_t captions[] = {63, 64, 65, 66, 67, 117};
        const uint32_t boxes[] = {68, 69, 70, 71, 72, 118};
        const char16_t* keys[] = {u"Up", u"Down", u"Right", u"Left", u"Enter", u"Button1"};
        for (int i = 0; i < 6; i++) {
            TextLabel(page, captions[i], TEXT_RIGHT);
            Edit(page, boxes[i], keys[i]);
        }
    } else if (name == "help") {
        auto* view = new TextView(page);
        Place(view, 88);
        view->SetTextFlags(TEXT_SMALL);
        view->SetText(Text(93));
        // The list is made empty, given entry 99's height, then filled with entries 106 down to
        // 101. Select(5) picks the last one added, entry 101.
        SpinBox* topics = Spin(page, 99, {});
        topics->SetHeight(At(99).height);
        for (uint32_t n = 106; n >= 101; n--)
            topics->AddItem(Text(n));
        topics->Select(5);
    } else if (name == "save") {
        auto* box = new EditBox(page);
        // Placed by hand: entry 29 gives the position and width, and the box keeps its own height.
        box->MoveTo(pageX + At(29).x, pageY + At(29).y);
        box->SetWidth(At(29).width);
        box->SetText(WideString(u"rosalind_Beginner_3"));
        Orange(page, 30);
        Orange(page, 107);
    } else if (name == "win") {
        // Buttons 45 and 44 keep their own size; the two labels span entry 28's width and are
        // centred.
        Orange(page, 45, false);
        Orange(page, 31);
        Orange(page, 44, false);
        FreeLabel(page, 1, 20, At(28).width, 40, WideString(u"00:21.37"), TEXT_FONT_20 | TEXT_CENTER);
        FreeLabel(page, 0, 50, At(28).width, 40, Text(58), TEXT_FONT_20 | TEXT_CENTER);
    } else if (name == "loose") {
        // Laid out like win with one button fewer; the second label sits lower, at 125.
        Orange(page, 31);
        Orange(page, 43, false);
        FreeLabel(page, 1, 21, At(28).width, 40, WideString(u"00:14.02"), TEXT_FONT_20 | TEXT_CENTER);
        FreeLabel(page, 0, 125, At(28).width, 40, Text(57), TEXT_FONT_20 | TEXT_CENTER);
    }
}

Picture* Panel(Widget* parent, const char16_t* image, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* picture = new Picture(parent);
    picture->SetImage(WideString(image));
    picture->SetRect(x, y, w, h);
    return picture;
}

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s FOLDER OUT.png [--page NAME] [--keyboard] [--help TITLE BODY] [--message ENTRY] [--scale N]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The folder and the output come first, in that order; options follow.
    if (argc < 3)
        return Usage(argv[0]);
    const std::string folder = argv[1];
    const std::string out = argv[2];
    std::string pageName;
    bool keyboardUp = false;
    int helpTitle = -1, helpBody = -1, message = -1;
    int scale = 1;
    for (int i = 3; i < argc; i++) {
        const std::string arg = argv[i];
        // An option missing its argument, or any unknown word, falls through to the usage error.
        // --scale is clamped to 1..8, so a non-number (atoi gives 0) means 1.
        if (arg == "--page" && i + 1 < argc)
            pageName = argv[++i];
        else if (arg == "--scale" && i + 1 < argc)
            scale = std::max(1, std::min(8, std::atoi(argv[++i])));
        else if (arg == "--keyboard")
            keyboardUp = true;
        else if (arg == "--help" && i + 2 < argc) {
            // The entry numbers are not checked; a negative title leaves the box closed.
            helpTitle = std::atoi(argv[++i]);
            helpBody = std::atoi(argv[++i]);
        } else if (arg == "--message" && i + 1 < argc)
            message = std::atoi(argv[++i]);
        else
            return Usage(argv[0]);
    }

    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = new VirtualFileSystem;
    // Init reports failure with a nonzero result.
    if ((*ctx->fileSystem)->Init(WideString::FromUtf8(folder).CStr()) != 0) {
        std::fprintf(stderr, "%s: cannot read the program folder %s\n", argv[0], folder.c_str());
        return 1;
    }
    VfsFolder* root = (*ctx->fileSystem)->GetRoot();
    ImageLibrary* images = ctx->imageLibrary;
    images->Init();
    LocalizationTable localization;
    // A missing table only warns, and drawing goes on without it.
    if (!localization.Load(root, WideString(u"localizations\\default.loc")))
        std::fprintf(stderr, "%s: no localisation table, every text reads Undefined\n", argv[0]);
    table = &localization;

    Surface screen;
    // A 240×320 surface; every fixed coordinate below assumes this size.
    screen.Create(240, 320, false);
    auto* painter = new SurfacePainter;
    painter->target = &screen;
    // The font slots are filled from library fonts 0, 1, 3 and 2, in that order.
    painter->fonts[FONT_REGULAR] = images->Font(0);
    painter->fonts[FONT_BOLD] = images->Font(1);
    painter->fonts[FONT_20] = images->Font(3);
    painter->fonts[FONT_SMALL] = images->Font(2);
    // Menu images that did not load are left out of the painter.
    for (uint32_t i = 0; i < MENU_IMAGE_COUNT; i++) {
        if (images->MenuImage(i))
            painter->AddImage(images->MenuImage(i), WideString(MENU_IMAGE_PATHS[i]));
    }
    {
        // The gui lives in this scope, so it is gone before the painter is deleted.
        GuiManager gui(painter);
        // No parent: the background becomes the root through SetRoot below.
        Picture* background = Panel(nullptr, u"_menu\\Background.pzi", 0, 0, 240, 320);
        auto* title = new Label(background);
        // The title and the top bar's buttons use table positions as they stand, not positions
        // relative to a page.
        title->SetRect(At(112).x, At(112).y, At(112).width, At(112).height);
        title->SetText(Text(112));
        title->SetAlignment(TEXT_RIGHT);

        Picture* top = Panel(background, u"_menu\\Background2top.pzi", 0, 0, 240, 27);
        top->SetOnTop(true);
        auto* greeting = new Label(top);
        greeting->SetRect(3, 3, 200, 20);
        greeting->SetText(WideString::Concat(Text(75), WideString(u"Rosalind")));
        auto* exit = new ImageButton(top);
        exit->SetPressedImage(WideString(u"_menu\\ExitButtonON.pzi"), nullptr);
        exit->SetReleasedImage(WideString(u"_menu\\ExitButtonOFF.pzi"), nullptr);
        exit->SetRect(At(7).x, At(7).y, 37, 24);
        exit->SetLabel(Text(7));
        auto* help = new ImageButton(top);
        help->SetPressedImage(WideString(u"_menu\\HelpON.pzi"), nullptr);
        help->SetReleasedImage(WideString(u"_menu\\HelpOFF.pzi"), nullptr);
        // The help button sits 18 pixels to the left of the exit button.
        help->SetRect(At(7).x - 18, At(7).y, 32, 24);
        help->SetOnTop(true);

        const int32_t barHeight = At(121).height;
        // The bottom bar is as tall as entry 121 and touches the screen's lower edge: with a
        // height of 40 it starts at 280.
        Picture* bottom = Panel(background, u"_menu\\Background2bottom.pzi", 0, 320 - barHeight, 240, barHeight);
        bottom->SetOnTop(true);
        // The keyboard panel starts at y 320, just below the screen, until --keyboard moves it to
        // 227.
        Picture* panel = Panel(bottom, u"_menu\\KeyboardLayout.pzi", 0, 320, 240, 90);
        panel->SetOnTop(true);
        auto* keyboard = new OnScreenKeyboard(panel);
        keyboard->MoveTo(At(9).x + 2, 328);
        keyboard->SetOnTop(true);
        // Six blue buttons from entries 0 to 5, each at its entry's position; the button for 2 is
        // made before the one for 1.
        for (uint32_t n : {0u, 2u, 1u, 3u, 4u, 5u}) {
            auto* b = new ImageButton(bottom);
            b->SetPressedImage(WideString(u"_menu\\BlueButtonON.pzi"), nullptr);
            b->SetReleasedImage(WideString(u"_menu\\BlueButtonOFF.pzi"), nullptr);
            b->MoveTo(At(n).x, At(n).y);
            b->SetLabel(Text(n));
        }

        // Only the page named by --page is built; with no match the picture shows no page.
        for (const PageChoice& choice : PAGES) {
            if (pageName != choice.name)
                continue;
            const LocalizedText& size = At(choice.sizeEntry);
            pageX = 0;
            pageY = 230;
            // The page is built at the origin held in pageX and pageY, then moved to its slid-in
            // place below.
            Picture* page = Panel(background, choice.image, pageX, pageY, size.width, size.height);
            if (choice.titleEntry >= 0)
                FreeLabel(page, 1, 1, size.width, 20, Text(uint32_t(choice.titleEntry)), 0);
            BuildContents(page, choice.name);
            // Slid in: to the place of the page's own entry (the result pages use entry 6).
            const LocalizedText& target = At(choice.sizeEntry == 28 ? 6 : choice.sizeEntry);
            page->MoveTo(target.x, target.y);
            // Raised so that it draws above its siblings.
            page->BringToFront();
        }
        if (keyboardUp)
            panel->MoveTo(0, 227);
        gui.SetRoot(background);
        // The message boxes open after the root is set.
        if (helpTitle >= 0)
            gui.ShowTitledMessageBox(Text(uint32_t(helpTitle)), Text(uint32_t(helpBody)));
        if (message >= 0)
            gui.ShowMessageBox(Text(uint32_t(message)));
        // A full redraw is requested so that Draw paints everything once.
        gui.RequestRedraw();
        gui.Draw();
    }
    delete painter;
    // The screen is copied out only after the gui and the painter are gone.
    const RgbaImage shot = RgbaFromSurface(screen);
    RgbaImage scaled;
    scaled.width = shot.width * scale;
    scaled.height = shot.height * scale;
    // Nearest-neighbour enlargement: output pixel (x, y) copies source pixel (x / scale, y /
    // scale), so with scale 2 output (5, 3) comes from (2, 1).
    scaled.rgba.resize(size_t(scaled.width) * scaled.height * 4);
    for (int32_t y = 0; y < scaled.height; y++)
        for (int32_t x = 0; x < scaled.width; x++)
            std::copy_n(&shot.rgba[(size_t(y / scale) * shot.width + x / scale) * 4], 4,
                        &scaled.rgba[(size_t(y) * scaled.width + x) * 4]);
    const std::vector<uint8_t> png = EncodePng(scaled);
    // The library images are released before the context is torn down and before the file is
    // written.
    images->Shutdown();
    AppContext::Instance(true);
    if (png.empty() || !WriteDiskFile(out, png)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
        return 1;
    }
    return 0;
}
