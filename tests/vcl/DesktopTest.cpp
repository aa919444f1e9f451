// What a desktop user meets in the platform layer, offscreen, through the
// real widgets: the grid's cells and its Tab key, window sizes and places,
// labels that shorten long captions, and what assistive tools are told.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VclTest.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// --- the grid ---------------------------------------------------------------------

// Bytes that are no UTF-8 (a listing line in the system's code page, say)
// come back as they were put in, wherever the grid holds them; the table
// shows them with replacement characters.
TEST(Grid, CellsGiveBackTheirBytes) {
    const std::string cases[] = {
        std::string("caf\xe9.txt"),                // Latin-1
        std::string("\xff\xfe"),                   // no lead byte at all
        std::string("a\xc3"),                      // cut in a sequence
        std::string("\xed\xa0\x80surrogate"),      // an encoded surrogate
        std::string("ok \xc3\xa9 then \x80 end"),  // valid and invalid mixed
    };
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetCells(0, 4, cases[0]);  // before the grid has a widget
    grid->SetParent(&form);
    grid->SetColCount(2);
    grid->SetRowCount(6);
    auto* table = qobject_cast<QTableWidget*>(grid->Widget());
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        grid->SetCells(1, i, cases[i]);
        EXPECT_EQ(grid->Cells(1, i), cases[i]);
        EXPECT_EQ(grid->Rows(i)->Strings(1), cases[i]);
        EXPECT_TRUE(table->item(i, 1)->text().contains(QChar(0xFFFD)));
    }
    EXPECT_EQ(grid->Cells(0, 4), cases[0]);
    TStringList fields;
    fields.Add(cases[1]);
    fields.Add(cases[4]);
    grid->Rows(5)->Assign(&fields);
    EXPECT_EQ(grid->Rows(5)->ToVector(), (std::vector<std::string>{cases[1], cases[4]}));
    grid->SetRowCount(2);  // out of the table and back
    grid->SetRowCount(6);
    EXPECT_EQ(grid->Cells(1, 3), cases[3]);
    EXPECT_EQ(grid->Cells(1, 5), cases[4]);
    delete table;  // as Qt deletes it with its parent
    EXPECT_EQ(grid->Cells(1, 2), cases[2]);
}

// Tab leaves the grid for the next control, as everywhere; with goTabs it
// moves between the cells.
TEST(Grid, TabMovesBetweenCellsOnlyWithGoTabs) {
    for (bool tabs : {false, true}) {
        SCOPED_TRACE(tabs ? "goTabs" : "default options");
        TForm form(nullptr);
        form.SetBounds(0, 0, 400, 300);
        auto* grid = new TStringGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(8, 8, 300, 150);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(8, 200, 100, 21);
        EXPECT_TRUE(grid->Options().Contains(goVertLine));
        EXPECT_FALSE(grid->Options().Contains(goTabs));
        if (tabs) grid->SetOptions(grid->Options() + TGridOptions{goTabs});
        form.Show();
        grid->SetFocus();
        auto* table = qobject_cast<QTableWidget*>(grid->Widget());
        table->setCurrentCell(1, 1);
        form.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
        ASSERT_TRUE(grid->Focused());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(grid->Focused(), tabs);
        EXPECT_EQ(edit->Focused(), !tabs);
        EXPECT_EQ(grid->Col(), tabs ? 2 : 1);
        form.Hide();
    }
    EXPECT_EQ(StringToGridOptions("[goTabs, goRowSelect]"), (TGridOptions{goTabs, goRowSelect}));
    EXPECT_THROW(StringToGridOptions("goTabz"), EConvertError);
}

// --- sizes and places -------------------------------------------------------------

// A fixed border style gives the window one size only (the window manager
// offers no resizing), which code still changes; a sizeable one any.
TEST(Geometry, FixedBorderStylesCannotBeResized) {
    struct Case {
        TFormBorderStyle style;
        bool fixed;
    } cases[] = {{bsNone, true},       {bsSingle, true},    {bsDialog, true},
                 {bsToolWindow, true}, {bsSizeable, false}, {bsSizeToolWin, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(FormBorderStyleNames[c.style]);
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetBounds(10, 10, 300, 200);
        form.Show();
        QWidget* w = form.Widget();
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed);
        if (c.fixed) {
            EXPECT_EQ(w->maximumSize(), w->size());
        }
        form.SetClientWidth(250);  // code may
        form.SetHeight(180);
        EXPECT_EQ(form.ClientWidth(), 250);
        EXPECT_EQ(form.Height(), 180);
        if (c.fixed) {
            EXPECT_EQ(w->maximumSize(), w->size());
        }
        form.Hide();
    }
    // Changing the style lifts or sets the limit.
    TForm form(nullptr);
    form.SetBorderStyle(bsDialog);
    form.SetBorderStyle(bsSizeable);
    EXPECT_NE(form.Widget()->minimumSize(), form.Widget()->maximumSize());
}

// poOwnerFormCenter centres on the nearest form up the owner chain (also
// through a component), else on the main form; poMainFormCenter on the main
// form; both where those forms are now, after the user moved them.
TEST(Geometry, CentresOnTheOwnerOrTheMainForm) {
    TForm main(nullptr);
    main.SetBorderStyle(bsSizeable);
    main.SetBounds(40, 30, 500, 400);
    Application->SetMainForm(&main);
    main.Show();
    main.Widget()->move(main.Widget()->x() + 60, main.Widget()->y() + 50);  // the user moves it
    EXPECT_EQ(main.Left(), 100);
    EXPECT_EQ(main.Top(), 80);
    TForm other(nullptr);
    other.SetBounds(600, 20, 300, 300);
    other.Show();
    TComponent component(&other);  // a non-visual component on the other form
    struct Case {
        const char* name;
        TComponent* owner;
        TPosition position;
        TCustomForm* centre;
    } cases[] = {
        {"owner form", &other, poOwnerFormCenter, &other},
        {"owner's form through a component", &component, poOwnerFormCenter, &other},
        {"no owner form: the main form", nullptr, poOwnerFormCenter, &main},
        {"main form", &other, poMainFormCenter, &main},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm dialog(c.owner);
        dialog.SetBorderStyle(bsDialog);
        dialog.SetBounds(0, 0, 200, 100);
        dialog.SetPosition(c.position);
        dialog.Show();
        EXPECT_EQ(dialog.Left() + dialog.Width() / 2, c.centre->Left() + c.centre->Width() / 2);
        EXPECT_EQ(dialog.Top() + dialog.Height() / 2, c.centre->Top() + c.centre->Height() / 2);
        dialog.Hide();
    }
    other.Hide();
    main.Hide();
    Application->SetMainForm(nullptr);
}

// Shown again, a dialog opens where it was when it was hidden, also after
// the user moved it; a new Position places it again.
TEST(Geometry, ShownAgainOpensWhereItWas) {
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetBounds(0, 0, 200, 100);
    dialog.SetPosition(poScreenCenter);
    dialog.Show();
    const QRect first = dialog.Widget()->geometry();
    dialog.Hide();
    dialog.Show();
    EXPECT_EQ(dialog.Widget()->geometry(), first);
    dialog.Widget()->move(dialog.Widget()->x() + 33, dialog.Widget()->y() + 21);  // the user
    const QRect moved = dialog.Widget()->geometry();
    const int left = dialog.Left(), top = dialog.Top();
    dialog.Hide();
    dialog.Show();
    EXPECT_EQ(dialog.Widget()->geometry(), moved);
    EXPECT_EQ(dialog.Left(), left);
    EXPECT_EQ(dialog.Top(), top);
    dialog.Hide();
    dialog.SetPosition(poScreenCenter);
    dialog.Show();
    EXPECT_EQ(dialog.Widget()->geometry(), first);
    dialog.Hide();
}

// --- labels that shorten ------------------------------------------------------------

TEST(Label, EllipsisPositionShortensWhatDoesNotFit) {
    const std::string path = "/home/someone/my archives/of the year 2024/a rather long name.txt";
    const QChar dots(0x2026);
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetAutoSize(false);
    label->SetBounds(8, 8, 150, 13);
    EXPECT_EQ(label->EllipsisPosition(), epNone);
    auto* q = qobject_cast<QLabel*>(label->Widget());
    const QFontMetrics metrics(q->font());
    struct Case {
        TEllipsisPosition position;
        bool keepsStart, keepsEnd;
    } cases[] = {
        {epNone, true, false},
        {epPathEllipsis, true, true},
        {epEndEllipsis, true, false},
        {epWordEllipsis, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EllipsisPositionNames[c.position]);
        label->SetEllipsisPosition(c.position);
        label->SetCaption(path);
        const QString shown = q->text();
        EXPECT_EQ(label->Caption(), path);
        EXPECT_EQ(label->Elided(), c.position != epNone);
        if (c.position == epNone) {
            EXPECT_EQ(shown.toStdString(), path);
            EXPECT_TRUE(q->toolTip().isEmpty());
            continue;
        }
        EXPECT_LE(metrics.horizontalAdvance(shown), 150);
        EXPECT_EQ(shown.count(dots), 1);
        EXPECT_TRUE(shown.startsWith("/home"));
        EXPECT_EQ(shown.endsWith(".txt"), c.keepsEnd);
        EXPECT_EQ(q->toolTip().toStdString(), path);
        EXPECT_EQ(q->accessibleName().toStdString(), path);
        if (c.position == epWordEllipsis) {
            // Cut at a word: what is left is a start of the caption that
            // ends in front of a blank.
            const QString kept = shown.left(shown.indexOf(dots));
            EXPECT_TRUE(QString::fromStdString(path).startsWith(kept));
            EXPECT_EQ(QString::fromStdString(path).at(kept.size()), ' ');
        }
    }
    // A caption that fits, and a label grown to fit, show it whole.
    label->SetEllipsisPosition(epPathEllipsis);
    label->SetCaption("short.txt");
    EXPECT_EQ(q->text(), "short.txt");
    EXPECT_FALSE(label->Elided());
    EXPECT_TRUE(q->toolTip().isEmpty());
    label->SetCaption(path);
    EXPECT_TRUE(label->Elided());
    label->SetWidth(metrics.horizontalAdvance(QString::fromStdString(path)) + 10);
    EXPECT_EQ(q->text().toStdString(), path);
    EXPECT_FALSE(label->Elided());
    // An auto-sized label grows instead.
    label->SetAutoSize(true);
    label->SetCaption(path + path);
    EXPECT_FALSE(label->Elided());
}

// --- keys -------------------------------------------------------------------------

// A key pressed in a field reaches the field's OnKeyDown and OnKeyPress, and
// first the form's when the form has KeyPreview; a handler that sets the key
// to 0 keeps it from the field.
TEST(Keys, TheFormPreviewsWhatItsFieldsGetAndCanSwallowIt) {
    struct Case {
        bool preview;
        int key;  // a Qt key, or the character typed (with Shift)
        Qt::KeyboardModifiers modifiers;
        std::string swallowAt;  // "" or the log entry whose handler zeroes the key
        std::vector<std::string> log;
        std::string text;  // the field's text afterwards
    } const cases[] = {
        {false, Qt::Key_A, {}, "", {"edit down 65", "edit press a"}, "a"},
        {true,
         Qt::Key_A,
         {},
         "",
         {"form down 65", "edit down 65", "form press a", "edit press a"},
         "a"},
        {true,
         'A',
         Qt::ShiftModifier,
         "",
         {"form down 16+", "edit down 16+", "form down 65+", "edit down 65+", "form press A",
          "edit press A"},
         "A"},
        {true, Qt::Key_B, {}, "form down 66", {"form down 66"}, ""},
        {true, Qt::Key_C, {}, "form press c", {"form down 67", "edit down 67", "form press c"}, ""},
        {true,
         Qt::Key_D,
         {},
         "edit press d",
         {"form down 68", "edit down 68", "form press d", "edit press d"},
         ""},
        {true,
         Qt::Key_Escape,
         {},
         "",
         {"form down 27", "edit down 27", "form press 27", "edit press 27"},
         ""},
        {true, Qt::Key_Left, {}, "", {"form down 37", "edit down 37"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.back());
        TForm form(nullptr);
        form.SetKeyPreview(c.preview);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        std::vector<std::string> log;
        auto down = [&](const char* who) {
            return [&, who](TObject*, std::uint16_t& key, TShiftState shift) {
                log.push_back(std::string(who) + " down " + std::to_string(key) +
                              (shift.Contains(ssShift) ? "+" : ""));
                if (log.back() == c.swallowAt) key = 0;
            };
        };
        auto press = [&](const char* who) {
            return [&, who](TObject*, char& key) {
                log.push_back(std::string(who) + " press " +
                              (key < ' ' ? std::to_string(key) : std::string(1, key)));
                if (log.back() == c.swallowAt) key = 0;
            };
        };
        form.OnKeyDown = down("form");
        form.OnKeyPress = press("form");
        edit->OnKeyDown = down("edit");
        edit->OnKeyPress = press("edit");
        form.Show();
        if (c.modifiers & Qt::ShiftModifier)
            QTest::keyClick(edit->Widget(), static_cast<char>(c.key), c.modifiers);
        else QTest::keyClick(edit->Widget(), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(edit->Text(), c.text);
        EXPECT_TRUE(form.Visible());
        form.Hide();
    }
}

// --- assistive tools ----------------------------------------------------------------

QString AccessibleName(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Name) : QString("(no interface)");
}

QAccessible::Role AccessibleRole(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->role() : QAccessible::NoRole;
}

TEST(Accessibility, WindowsAndButtonsAreNamedAndTheMainFormIsNoDialog) {
    TForm main(nullptr);
    main.SetCaption("Archive Viewer");
    main.SetBorderStyle(bsSizeable);
    Application->SetMainForm(&main);
    auto* button = new TBitBtn(&main);
    button->SetParent(&main);
    button->SetKind(bkCancel);
    auto* overwrite = new TButton(&main);
    overwrite->SetParent(&main);
    overwrite->SetCaption("Overwrite &All");
    TForm dialog(&main);
    dialog.SetCaption("File Error");
    dialog.SetBorderStyle(bsDialog);
    TForm tool(&main);
    tool.SetCaption("ACE Comment");
    tool.SetBorderStyle(bsSizeToolWin);
    main.Show();
    dialog.Show();
    tool.Show();
    EXPECT_EQ(AccessibleRole(main.Widget()), QAccessible::Window);
    EXPECT_EQ(AccessibleName(main.Widget()), "Archive Viewer");
    EXPECT_EQ(AccessibleRole(dialog.Widget()), QAccessible::Dialog);
    EXPECT_EQ(AccessibleName(dialog.Widget()), "File Error");
    EXPECT_EQ(AccessibleRole(tool.Widget()), QAccessible::Window);
    EXPECT_EQ(AccessibleName(tool.Widget()), "ACE Comment");
    EXPECT_EQ(AccessibleRole(button->Widget()), QAccessible::Button);
    EXPECT_EQ(AccessibleName(button->Widget()), "Cancel");
    EXPECT_EQ(AccessibleName(overwrite->Widget()), "Overwrite All");
    tool.Hide();
    dialog.Hide();
    main.Hide();
    Application->SetMainForm(nullptr);
    // A form that is not the main one, shown modally, is a dialog.
    TForm modal(nullptr);
    modal.SetBorderStyle(bsSizeable);
    bool seen = false;
    test::ModalAnswerer answer({test::Inspect(test::PressEscape(), [&](QWidget* w) {
        seen = true;
        EXPECT_EQ(AccessibleRole(w), QAccessible::Dialog);
        modal.SetModalResult(mrCancel);
    })});
    modal.ShowModal();
    EXPECT_TRUE(seen);
}

// A label names the field it belongs to, set in code or in the layout.
TEST(Accessibility, FieldsTakeTheirNamesFromTheirLabels) {
    TForm form(nullptr, ":/vcltest/TestDlg.ui");
    auto* label = dynamic_cast<TLabel*>(form.FindComponent("LabelName"));
    auto* edit = dynamic_cast<TEdit*>(form.FindComponent("EditName"));
    ASSERT_TRUE(label && edit);
    EXPECT_EQ(label->FocusControl(), edit);
    EXPECT_EQ(qobject_cast<QLabel*>(label->Widget())->buddy(), edit->Widget());
    EXPECT_EQ(AccessibleName(edit->Widget()), "Name:");
    label->SetCaption("&Folder:");
    EXPECT_EQ(AccessibleName(edit->Widget()), "Folder:");

    auto* memoLabel = new TLabel(&form);
    memoLabel->SetParent(&form);
    memoLabel->SetCaption("Comment");
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memoLabel->SetFocusControl(memo);
    EXPECT_EQ(AccessibleName(memo->Widget()), "Comment");
    delete memo;  // the label forgets it
    EXPECT_EQ(memoLabel->FocusControl(), nullptr);
    memoLabel->SetCaption("still fine");
}

// The header cells of the grid read the captions of its fixed first row.
TEST(Accessibility, GridHeaderCellsReadTheirCaptions) {
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    const char* captions[] = {"Filename", "Size", "Date"};
    for (int c = 0; c < 3; ++c) grid->SetCells(c, 0, captions[c]);
    grid->SetCells(0, 1, "a.txt");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid->Widget());
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t->columnDescription(c), captions[c]);
        QAccessibleTableCellInterface* cell = t->cellAt(1, c)->tableCellInterface();
        ASSERT_NE(cell, nullptr);
        const QList<QAccessibleInterface*> headers = cell->columnHeaderCells();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers[0]->text(QAccessible::Name), captions[c]);
    }
    grid->SetFixedRows(0);  // no fixed row: no captions
    EXPECT_EQ(t->columnDescription(0), "");
}

}  // namespace
