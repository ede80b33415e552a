/*
 * Checks the table widget: its model of rows and cells, how the scroll bar and the wheel become a
 * pixel offset in whole rows, and the draw calls its renderer makes. The Tables fixture builds a
 * view whose row 0 is a two-column header, followed by numbered data rows. Each drawing test
 * compares the painter's recorded call strings from Rendered with the expected ones.
 */
#include "ControlsFixture.h"

#include "gui/TableView.h"

namespace {

class Tables : public Controls {
protected:
    // A view at (10, 10), 100 x 100, with a header row and n data rows of two columns.
    TableView* View(int32_t n)
    {
        auto* view = new TableView(root);
        view->model.SetColumnCount(2);
        view->model.AddRow();
        view->model.SetCell(0, 0, u"Name");
        view->model.SetCell(0, 1, u"Time");
        // Data rows take indices 1 to n after header row 0. Only column 0 gets a value, so column
        // 1 of every data row draws as empty text ''.
        for (int32_t i = 1; i <= n; i++) {
            view->model.AddRow();
            view->model.SetCell(i, 0, WideString::FromUtf8("r" + std::to_string(i)));
        }
        return view;
    }
};

} // namespace

TEST_F(Tables, ModelCellsAndRows)
{
    TableModel model;
    EXPECT_EQ(model.ColumnCount(), 0);
    model.SetColumnCount(3);
    model.AddRow();
    model.AddRowFilled(u"x");
    EXPECT_EQ(model.RowAt(0)->CellCount(), 3u);
    EXPECT_EQ(model.GetCell(1, 2).ToUtf8(), "x");
    model.SetCell(0, 1, u"a");
    // Column 3 lies past a three-column row, row 2 lies past the two rows, and row -1 is negative,
    // so all three writes are expected to change nothing.
    model.SetCell(0, 3, u"ignored");
    model.SetCell(2, 0, u"ignored");
    model.SetCell(-1, 0, u"ignored");
    EXPECT_EQ(model.GetCell(0, 1).ToUtf8(), "a");
    EXPECT_EQ(model.GetCell(0, 3).ToUtf8(), "");
    EXPECT_EQ(model.GetCell(5, 0).ToUtf8(), "");
    EXPECT_EQ(model.GetCell(0, -1).ToUtf8(), "");
    EXPECT_EQ(model.RowAt(2), nullptr);
    EXPECT_EQ(model.RowAt(-1), nullptr);

    model.SetColumnCount(1); // existing rows keep their cells
    EXPECT_EQ(model.RowAt(1)->CellCount(), 3u);
    model.RowAt(1)->RemoveCell(0);
    // Index 7 is out of range and is expected to be ignored, so only the first removal counts and
    // 3 cells become 2.
    model.RowAt(1)->RemoveCell(7);
    EXPECT_EQ(model.RowAt(1)->CellCount(), 2u);

    model.ClearRows();
    EXPECT_EQ(model.RowCount(), 0u);
    model.AddRow();
    EXPECT_EQ(model.RowAt(0)->CellCount(), 1u);
    EXPECT_EQ(model.GetCell(0, 0).ToUtf8(), "");

    model.SetColumnCount(-4); // a negative count is none
    EXPECT_EQ(model.ColumnCount(), 0);
    model.AddRowFilled(u"y");
    // This is row 1 because the row added after ClearRows is still row 0. With zero columns, the
    // filled row gets no cells.
    EXPECT_EQ(model.RowAt(1)->CellCount(), 0u);
}

TEST_F(Tables, ScrollOffsetFollowsTheBarInWholeRows)
{
    struct Case {
        int32_t dataRows;
        double value;
        int32_t offset;
    };
    // The cases imply a largest offset of (dataRows - 5) × 16, never below 0: 10 rows give 80, 6
    // give 16, and 5 or 0 give 0. The offset keeps whole rows: 0.5 × 80 = 40 is 2.5 rows and ends
    // at 32, while 0.2 × 80 = 16 is exactly one row.
    const Case cases[] = {
        {10, 1.0, 80}, {10, 0.5, 32}, {10, 0.0, 0}, {10, 0.2, 16}, {5, 1.0, 0}, {6, 1.0, 16}, {0, 1.0, 0},
    };
    for (const Case& c : cases) {
        TableView* view = View(c.dataRows);
        view->scrollBar->SetValue(c.value);
        EXPECT_EQ(view->scrollOffset, c.offset) << c.dataRows << " " << c.value;
        root->RemoveChild(view, true);
    }

    // Refilled rows keep the offset until UpdateScroll or the bar moves.
    TableView* view = View(10);
    view->scrollBar->SetValue(1);
    view->model.ClearRows();
    EXPECT_EQ(view->scrollOffset, 80);
    view->UpdateScroll();
    EXPECT_EQ(view->scrollOffset, 0);
}

TEST_F(Tables, TheWheelScrollsByWholeRowsWithinTheTable)
{
    TableView* view = View(10); // offsets 0 to 80
    struct Case {
        int32_t notches;
        int32_t offset;
    };
    // Each negative notch moves down one 16-pixel row and each positive notch moves up one. From
    // 32, -10 stops at 80 and +10 stops at 0; -3 then gives 48.
    const Case cases[] = {{-1, 16}, {-1, 32}, {-10, 80}, {1, 64}, {2, 32}, {10, 0}, {-3, 48}};
    for (const Case& c : cases) {
        EXPECT_TRUE(view->OnWheel(c.notches));
        EXPECT_EQ(view->scrollOffset, c.offset) << c.notches;
    }
    TableView* fits = View(4);
    EXPECT_TRUE(fits->OnWheel(-1));
    EXPECT_EQ(fits->scrollOffset, 0);
}

TEST_F(Tables, RendererDrawsGridHeaderAndVisibleRows)
{
    painter.Register(u"_menu\\Listhead.pzi");
    TableView* view = View(10);
    // The first nine calls are the header frame: corners at x 10 and 83 and y 10 and 28, then the
    // stretched sides and centre, so the header spans x 10 to 88 and y 10 to 30. The next three
    // draw the column divider at x 49 = 10 + 78 / 2, from y 10 down to 110. Texts start 3 pixels
    // right of their column edge and clip from 2 pixels right of it to the next edge, 37 wide.
    Calls expected = {
        "image 1 m0 @10,10 src{0,0,5,5}",
        "image 1 m0 @10,28 src{0,8,5,2}",
        "image 1 m0 @83,10 src{10,0,5,5}",
        "image 1 m0 @83,28 src{10,8,5,2}",
        "image 1 m2 @10,15 src{0,6,5,1} size5x13",
        "image 1 m2 @83,15 src{10,6,5,1} size5x13",
        "image 1 m3 @15,10 src{6,0,1,5} size68x5",
        "image 1 m3 @15,28 src{6,8,1,2} size68x5",
        "image 1 m4 @15,15 src{6,6,1,1} size68x13",
        "image 1 m0 @49,10 src{8,0,1,5}",
        "image 1 m0 @49,108 src{8,8,1,2}",
        "image 1 m2 @49,10 src{8,6,1,1} size1x100",
        "text 'Name' @13,10 f0 clip{12,10,37,100}",
        "text 'Time' @52,10 f0 clip{51,10,37,100}",
    };
    const size_t grid = expected.size();
    // With offset 0 the first data row overlaps the header's lowest rows.
    for (int32_t i = 1; i <= 5; i++) {
        const std::string y = std::to_string(10 + 16 * i);
        expected.push_back("text 'r" + std::to_string(i) + "' @13," + y + " f0 clip{12,10,37,100}");
        expected.push_back("text '' @52," + y + " f0 clip{51,10,37,100}");
    }
    EXPECT_EQ(Rendered(view), expected);

    // Scrolled by two rows: rows 1 and 2 lie under the header, row 3 comes first.
    view->scrollBar->SetValue(0.5);
    ASSERT_EQ(view->scrollOffset, 32);
    // Only the data-row texts move. The frame, the divider and the header texts are copied
    // unchanged.
    Calls scrolled(expected.begin(), expected.begin() + long(grid));
    for (int32_t i = 3; i <= 7; i++) {
        // Row 3 lands at 10 + 48 - 32 = 26, the slot row 1 had before scrolling.
        const std::string y = std::to_string(10 + 16 * i - 32);
        scrolled.push_back("text 'r" + std::to_string(i) + "' @13," + y + " f0 clip{12,10,37,100}");
        scrolled.push_back("text '' @52," + y + " f0 clip{51,10,37,100}");
    }
    EXPECT_EQ(Rendered(view), scrolled);
}

TEST_F(Tables, NoColumnsDrawsTheFrameAlone)
{
    painter.Register(u"_menu\\Listhead.pzi");
    auto* view = new TableView(root);
    view->model.AddRow();
    Calls calls = Rendered(view);
    ASSERT_EQ(calls.size(), 9u); // the frame, no column lines, no texts
    for (const std::string& call : calls)
        EXPECT_EQ(call.rfind("image 1 ", 0), 0u) << call;
}

TEST_F(Tables, MissingHeaderImageLeavesTheTexts)
{
    auto* view = new TableView(root);
    view->model.SetColumnCount(1);
    view->model.AddRowFilled(u"H");
    EXPECT_EQ(Rendered(view), Calls{"text 'H' @13,10 f0 clip{12,10,76,100}"});
}

TEST_F(Tables, TinyHeaderGridDrawsNothing)
{
    painter.Register(u"_menu\\Listhead.pzi");
    auto* view = new TableView(root);
    auto* r = static_cast<TableViewRenderer*>(view->renderer);
    painter.calls.clear();
    r->DrawGrid(0, 0, 14, 20, 2, 100);
    r->DrawGrid(0, 0, 100, 9, 2, 100);
    EXPECT_EQ(painter.calls, Calls{});
    // With 3 as the fifth argument, the count is the nine frame pieces plus three per divider for
    // two dividers. This matches the two-column view above, which drew three pieces for its one
    // divider.
    r->DrawGrid(0, 0, 15, 10, 3, 50);
    EXPECT_EQ(painter.calls.size(), 9u + 2 * 3);
}
