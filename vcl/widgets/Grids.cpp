// TStringGrid on QTableWidget. The cells' bytes are held here, whatever they
// are; the table's items only show them (converted from UTF-8 for display),
// so a cell gives back exactly what was put in, also where the widget does
// not show it (no widget yet, beyond RowCount / ColCount, deleted by Qt).
#include "vcl/Grids.h"

#include <QHeaderView>
#include <QTableWidget>

#include "QtBridge.h"
#include "vcl/SysUtils.h"

namespace vcl {

using qt::ToQ;

// Names are trimmed before the lookup, and one unknown name throws. The set is built in a local,
// so a caller assigning the result keeps its old options on failure.
TGridOptions StringToGridOptions(const std::string& s) {
    TGridOptions options;
    ForEachSetElement(s, [&](const std::string& name) {
        const int i = IndexOfName(Trim(name), GridOptionNames);
        if (i < 0) throw EConvertError("'" + name + "' is not a valid grid option");
        options.Include(static_cast<TGridOption>(i));
    });
    return options;
}

// A row or a column of the grid as a TStrings.
class TStringGrid::TGridStrings : public TStrings {
public:
    // Holds no text of its own: reads and writes go through the grid's Cells and SetCells, so the
    // list follows later changes of text and size. The raw pointer relies on the grid owning these
    // lists.
    TGridStrings(TStringGrid* grid, bool row, int index) : grid_(grid), row_(row), index_(index) {}

    // Fills the first empty cell instead of growing the list, fixed cells included. With cells
    // "a", "", "c" the text lands at index 1; a full line changes nothing and gives -1.
    int Add(const std::string& s) override {
        for (int i = 0; i < GetCount(); ++i)
            if (Get(i).empty()) {
                Put(i, s);
                return i;
            }
        return -1;
    }
    void Insert(int, const std::string&) override {
        throw EInvalidOperation("Cannot insert or delete rows from grid");
    }
    void Delete(int) override { throw EInvalidOperation("Cannot insert or delete rows from grid"); }
    // Empties the cells but keeps their number. Text stored beyond the current count is not
    // reached and stays.
    void Clear() override {
        for (int i = 0; i < GetCount(); ++i) Put(i, "");
    }
    void Assign(const TPersistent* source) override {
        auto* src = dynamic_cast<const TStrings*>(source);
        if (!src) {
            TStrings::Assign(source);
            return;
        }
        // From index 0; items beyond the count are dropped, cells beyond the
        // source's items keep their text.
        int n = std::min(src->Count(), GetCount());
        for (int i = 0; i < n; ++i) Put(i, src->Strings(i));
    }

protected:
    std::string Get(int i) const override {
        // Cells takes the column first, so in a row list the running index is the column, in a
        // column list the row.
        return row_ ? grid_->Cells(i, index_) : grid_->Cells(index_, i);
    }
    int GetCount() const override { return row_ ? grid_->ColCount() : grid_->RowCount(); }
    void Put(int i, const std::string& s) override {
        if (row_) grid_->SetCells(i, index_, s);
        else grid_->SetCells(index_, i, s);
    }

private:
    TStringGrid* grid_;
    bool row_;
    int index_;
};

TStringGrid::TStringGrid(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 320, 120); }

TStringGrid::~TStringGrid() = default;

QWidget* TStringGrid::CreateWidget(QWidget* parent) { return new QTableWidget(parent); }

void TStringGrid::SetColCount(int n) {
    n = std::max(1, n);
    colCount_ = n;
    // Fixed columns must stay below the column count: going from 5 columns with 3 fixed to 2
    // columns leaves 1 fixed. Text of the dropped columns stays in cells_ and shows again if the
    // grid grows back.
    if (fixedCols_ >= colCount_) fixedCols_ = colCount_ - 1;
    Rebuild();
}

void TStringGrid::SetRowCount(int n) {
    n = std::max(1, n);
    rowCount_ = n;
    if (fixedRows_ >= rowCount_) fixedRows_ = rowCount_ - 1;
    Rebuild();
}

void TStringGrid::SetFixedCols(int n) {
    // Checked against the current count, so to go from 5 columns to 8 with 6 fixed, ColCount has
    // to be set first.
    if (n < 0 || n >= colCount_)
        throw EInvalidOperation("Fixed column count must be less than column count");
    fixedCols_ = n;
    Rebuild();
}

void TStringGrid::SetFixedRows(int n) {
    if (n < 0 || n >= rowCount_)
        throw EInvalidOperation("Fixed row count must be less than row count");
    fixedRows_ = n;
    Rebuild();
}

// Null without a table, beyond the counts, or where the table has no item. Only upper bounds are
// tested here; SetCells rejects negative indexes before calling.
QTableWidgetItem* TStringGrid::Item(int col, int row) const {
    auto* t = qobject_cast<QTableWidget*>(Widget());
    return t && row < rowCount_ && col < colCount_ ? t->item(row, col) : nullptr;
}

std::string TStringGrid::Cells(int col, int row) const {
    if (col < 0 || row < 0) throw EListError("Grid index out of range");
    // The key is row first, the reverse of the parameter order. A missing entry means an empty
    // cell.
    auto it = cells_.find({row, col});
    return it == cells_.end() ? std::string() : it->second;
}

void TStringGrid::SetCells(int col, int row, const std::string& s) {
    if (col < 0 || row < 0) throw EListError("Grid index out of range");
    // Empty text removes the entry, so the map holds non-empty cells only.
    if (s.empty()) cells_.erase({row, col});
    else cells_[{row, col}] = s;
    if (QTableWidgetItem* item = Item(col, row)) item->setText(ToQ(s));
    // The first row also supplies the header texts, which would otherwise keep the old name.
    if (row == 0) ShowHeader(col);
}

TStrings* TStringGrid::Rows(int row) {
    if (row < 0) throw EListError("Grid index out of range");
    // Created on first request and kept, so repeated calls return the same pointer. The grid owns
    // it; callers must not delete it.
    auto& p = rowLists_[row];
    if (!p) p = std::make_unique<TGridStrings>(this, true, row);
    return p.get();
}

TStrings* TStringGrid::Cols(int col) {
    if (col < 0) throw EListError("Grid index out of range");
    auto& p = colLists_[col];
    if (!p) p = std::make_unique<TGridStrings>(this, false, col);
    return p.get();
}

void TStringGrid::SetDefaultColWidth(int w) {
    defaultColWidth_ = w;
    // A new default also discards widths set for single columns.
    colWidths_.clear();
    Rebuild();
}

void TStringGrid::SetDefaultRowHeight(int h) {
    defaultRowHeight_ = h;
    Rebuild();
}

int TStringGrid::ColWidths(int col) const {
    auto it = colWidths_.find(col);
    return it == colWidths_.end() ? defaultColWidth_ : it->second;
}

void TStringGrid::SetColWidths(int col, int w) {
    // Remembered even without a table; Rebuild applies it later, with the same extra pixel.
    colWidths_[col] = w;
    if (auto* t = qobject_cast<QTableWidget*>(Widget()))
        if (col < t->columnCount()) t->setColumnWidth(col, w + 1);
}

int TStringGrid::Row() const {
    auto* t = qobject_cast<QTableWidget*>(Widget());
    // Without a current cell the answer is the first row that is not fixed: 1 with one fixed row.
    return t && t->currentRow() >= 0 ? t->currentRow() : fixedRows_;
}

int TStringGrid::Col() const {
    auto* t = qobject_cast<QTableWidget*>(Widget());
    return t && t->currentColumn() >= 0 ? t->currentColumn() : fixedCols_;
}

void TStringGrid::ReadDesignSettings() {
    TCustomControl::ReadDesignSettings();
    if (auto* t = qobject_cast<QTableWidget*>(Widget())) {
        // An empty table leaves the existing counts in place.
        if (t->columnCount() > 0) colCount_ = t->columnCount();
        if (t->rowCount() > 0) rowCount_ = t->rowCount();
    }
    colCount_ = std::max(1, DesignInt("ColCount", colCount_));
    rowCount_ = std::max(1, DesignInt("RowCount", rowCount_));
    // Must follow the counts: their minimum of 1 keeps the upper limit at 0 or more, as std::clamp
    // needs. With 1 column, FixedCols 1 becomes 0.
    fixedCols_ = std::clamp(DesignInt("FixedCols", fixedCols_), 0, colCount_ - 1);
    fixedRows_ = std::clamp(DesignInt("FixedRows", fixedRows_), 0, rowCount_ - 1);
    defaultColWidth_ = DesignInt("DefaultColWidth", defaultColWidth_);
    defaultRowHeight_ = DesignInt("DefaultRowHeight", defaultRowHeight_);
    if (HasDesignProperty("Options")) options_ = StringToGridOptions(DesignString("Options"));
}

void TStringGrid::WidgetBound() {
    TCustomControl::WidgetBound();
    SetClickFromMouse(false);
    auto* t = qobject_cast<QTableWidget*>(Widget());
    if (!t) return;
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    // Qt would otherwise hold narrow columns and rows at its own larger minimum, so this precedes
    // Rebuild.
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setMinimumSectionSize(1);
    // Text typed into an item would not reach cells_, and the next Rebuild would overwrite it.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // CallFromEventLoop keeps an exception from a handler from unwinding through Qt.
    QObject::connect(t, &QTableWidget::cellClicked, Context(),
                     [this](int, int) { CallFromEventLoop([this] { Click(); }); });
    QObject::connect(t, &QTableWidget::cellDoubleClicked, Context(),
                     [this](int, int) { CallFromEventLoop([this] { DoDblClick(); }); });
    // Applies options set before the table existed; SetOptions covers later changes.
    t->setTabKeyNavigation(options_.Contains(goTabs));
    t->setSelectionBehavior(options_.Contains(goRowSelect) ? QAbstractItemView::SelectRows
                                                           : QAbstractItemView::SelectItems);
    Rebuild();
}

void TStringGrid::SetOptions(TGridOptions o) {
    options_ = o;
    if (auto* t = qobject_cast<QTableWidget*>(Widget())) {
        t->setTabKeyNavigation(o.Contains(goTabs));
        t->setSelectionBehavior(o.Contains(goRowSelect) ? QAbstractItemView::SelectRows
                                                        : QAbstractItemView::SelectItems);
    }
}

// The table's header is hidden (the fixed cells are the grid's own), but
// assistive tools read its sections as the columns' names: each carries the
// text of the column's cell in the first row when that row is fixed.
void TStringGrid::ShowHeader(int col) {
    auto* t = qobject_cast<QTableWidget*>(Widget());
    if (!t || col >= t->columnCount()) return;
    QTableWidgetItem* header = t->horizontalHeaderItem(col);
    if (!header) {
        header = new QTableWidgetItem;
        t->setHorizontalHeaderItem(col, header);
    }
    // With no fixed row the text is cleared, so a former name does not linger.
    header->setText(fixedRows_ > 0 ? ToQ(Cells(col, 0)) : QString());
}

void TStringGrid::Rebuild() {
    auto* t = qobject_cast<QTableWidget*>(Widget());
    if (!t) return;
    // Counts come first: widths and headers need existing columns. Shrinking deletes table items,
    // while cells_ keeps their text.
    t->setRowCount(rowCount_);
    t->setColumnCount(colCount_);
    t->verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + 1);
    for (int c = 0; c < colCount_; ++c) {
        t->setColumnWidth(c, ColWidths(c) + 1);
        ShowHeader(c);
    }
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < colCount_; ++c) {
            QTableWidgetItem* item = t->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // The table takes ownership of the item.
                t->setItem(r, c, item);
            }
            auto it = cells_.find({r, c});
            item->setText(it == cells_.end() ? QString() : ToQ(it->second));
            // With one fixed row and one fixed column, row 0 and column 0 are fixed throughout and
            // (1, 1) is the first ordinary cell.
            bool fixed = r < fixedRows_ || c < fixedCols_;
            // The empty brush restores the normal background of cells that were fixed before.
            item->setBackground(fixed ? QBrush(qt::ToQColor(clBtnFace)) : QBrush());
            item->setFlags(fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
}

}  // namespace vcl
