// Grids: TStringGrid (.ui: QTableWidget).
//
//   grid->SetRowCount(2);
//   grid->Rows(1)->Clear();                 // empties the cells of row 1
//   grid->SetCells(0, 0, "Filename");       // column 0, row 0
//   grid->Rows(i + 1)->Assign(&fields);     // cells from column 0; items
//                                           // beyond ColCount are dropped
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "vcl/Controls.h"
#include "vcl/vcl_export.h"

class QTableWidgetItem;

namespace vcl {

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
inline constexpr const char* GridOptionNames[] = {
    "goFixedVertLine", "goFixedHorzLine",     "goVertLine",     "goHorzLine",
    "goRangeSelect",   "goDrawFocusSelected", "goRowSizing",    "goColSizing",
    "goRowMoving",     "goColMoving",         "goEditing",      "goTabs",
    "goRowSelect",     "goAlwaysShowEditor",  "goThumbTracking"};
// "goTabs,goRowSelect" -> the set; EConvertError for an unknown name.
VCL_API TGridOptions StringToGridOptions(const std::string& s);

// A grid of text cells. Cells keep their text when RowCount or ColCount
// shrink and show it again when they grow. FixedRows / FixedCols are drawn
// in clBtnFace and do not scroll. Defaults: 5 x 5 cells, 1 fixed row and
// column, cells 64 x 24. A cell gives back the bytes it was given, valid
// UTF-8 or not; only what the widget shows is converted.
//
// Options (.ui: Options="goTabs,goRowSelect"): the VCL's default set. What
// the grid acts on: goTabs, Tab and Shift+Tab move between the cells (else
// they move the focus on to the next control, as everywhere); goRowSelect,
// a selection takes whole rows. The lines are drawn as the style draws them.
class VCL_API TStringGrid : public TCustomControl {
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;

    int ColCount() const { return colCount_; }
    void SetColCount(int n);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(
        int n);  // EInvalidOperation "Fixed column count must be less than column count"
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);  // ... "Fixed row count must be less than row count"

    // Cells[col][row]; any non-negative indices (EListError for negative ones).
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& s);

    // Row / column as a TStrings of ColCount / RowCount items: Strings(i) is a
    // cell; Clear empties all its cells; Assign fills the cells from index 0
    // with the source's items and drops the items beyond the count; Add puts
    // the text into the first empty cell; Insert and Delete raise
    // EInvalidOperation "Cannot insert or delete rows from grid".
    TStrings* Rows(int row);
    TStrings* Cols(int col);
    void SetRows(int row, const TStrings* s) { Rows(row)->Assign(s); }
    void SetCols(int col, const TStrings* s) { Cols(col)->Assign(s); }

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int Row() const;  // the selected cell
    int Col() const;

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions o);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    class TGridStrings;
    void Rebuild();
    // The item that shows a cell, or nullptr while no widget shows it.
    QTableWidgetItem* Item(int col, int row) const;
    // The header section of a column names it after its cell in a fixed first row.
    void ShowHeader(int col);
    std::map<std::pair<int, int>, std::string> cells_;  // (row, col): every non-empty cell
    std::map<int, int> colWidths_;
    std::map<int, std::unique_ptr<TGridStrings>> rowLists_;
    std::map<int, std::unique_ptr<TGridStrings>> colLists_;
    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
};

}  // namespace vcl
