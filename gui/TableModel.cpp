/*
 * Holds a table's cells as owned rows of texts, using the TextList helpers so that bad indexes are
 * ignored or read as empty. Each row takes its cell count from the column count in force when it
 * is added.
 */
#include "gui/TableModel.h"

#include "gui/TextList.h"

TableRow::TableRow(int32_t n)
    : cells(size_t(n > 0 ? n : 0))
{
}

WideString TableRow::GetCell(int32_t column) const
{
    return TextAt(cells, column);
}

void TableRow::SetCell(int32_t column, const WideString& text)
{
    if (InTextList(cells, column))
        cells[size_t(column)] = text;
}

void TableRow::RemoveCell(int32_t column)
{
    RemoveTextAt(cells, column);
}

void TableModel::SetColumnCount(int32_t n)
{
    // Clamped to 0 so that new rows and the view's column width never see a negative count.
    columns = n > 0 ? n : 0;
}

void TableModel::AddRow()
{
    rows.push_back(std::make_unique<TableRow>(columns));
}

void TableModel::AddRowFilled(const WideString& text)
{
    auto row = std::make_unique<TableRow>(columns);
    // Every cell gets its own copy of the text.
    for (WideString& cell : row->cells)
        cell = text;
    rows.push_back(std::move(row));
}

void TableModel::SetCell(int32_t row, int32_t column, const WideString& text)
{
    if (TableRow* r = RowAt(row))
        r->SetCell(column, text);
}

WideString TableModel::GetCell(int32_t row, int32_t column) const
{
    const TableRow* r = RowAt(row);
    return r ? r->GetCell(column) : WideString();
}

TableRow* TableModel::RowAt(int32_t row) const
{
    // The negative test comes first, so the unsigned cast that follows compares only valid values.
    if (row < 0 || uint32_t(row) >= rows.size())
        return nullptr;
    return rows[size_t(row)].get();
}

void TableModel::ClearRows()
{
    rows.clear();
}
