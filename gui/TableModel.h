#pragma once
// TableModel: the rows of a TableView, each a list of cell texts. Row 0 is the header row by
// the callers' convention. A new row gets as many cells as the column count says; changing the
// count does not touch existing rows. Out-of-range rows and cells are ignored by the setters and
// read as an empty text.
#include "foundation/WideString.h"

#include <cstdint>
#include <memory>
#include <vector>

class TableRow {
public:
    // A row of n empty cells.
    explicit TableRow(int32_t n = 0);

    // A copy of a cell; an empty text out of range.
    WideString GetCell(int32_t column) const;
    // Replaces a cell; ignored out of range.
    void SetCell(int32_t column, const WideString& text);
    // Removes a cell (later ones move down); ignored out of range.
    void RemoveCell(int32_t column);
    uint32_t CellCount() const { return uint32_t(cells.size()); }

    std::vector<WideString> cells;
};

class TableModel {
public:
    // No rows, no columns.
    TableModel() = default;

    // The cell count of rows added later; a negative count means none.
    void SetColumnCount(int32_t n);
    int32_t ColumnCount() const { return columns; }
    // Appends a row of empty cells.
    void AddRow();
    // Appends a row whose cells all hold the text.
    void AddRowFilled(const WideString& text);
    // Replaces one cell; ignored when the row or the column is out of range.
    void SetCell(int32_t row, int32_t column, const WideString& text);
    // A copy of one cell; an empty text when the row or the column is out of range.
    WideString GetCell(int32_t row, int32_t column) const;
    // The row, or null out of range.
    TableRow* RowAt(int32_t row) const;
    uint32_t RowCount() const { return uint32_t(rows.size()); }
    // Destroys every row; the column count stays.
    void ClearRows();

    int32_t columns = 0;
    std::vector<std::unique_ptr<TableRow>> rows;
};
