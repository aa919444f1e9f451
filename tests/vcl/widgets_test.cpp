// The widget backend, offscreen, driven through the real widgets.
#include <QApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <cerrno>
#include <memory>

#include <gtest/gtest-spi.h>

#include "VclTest.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormRender.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
namespace t = vcl::test;

namespace {

// A small form of the kind the packages write: fields and handlers bound to
// the layout by name.
class TTestDlg : public TForm {
public:
    // Loading happens in the TForm constructor. The field initialisers below run next, and this
    // body last, so the pointers that Bind stores are not wiped by the nullptr defaults. With
    // publishAll false, one handler that the layout names stays unpublished, which
    // LayoutErrorsRaiseReadErrors needs.
    explicit TTestDlg(TComponent* owner, bool publishAll = true)
        : TForm(owner, ":/vcltest/TestDlg.ui") {
        // Each field is tied to a control by its name in the layout, and its class must match that
        // control: binding a TEdit field to LabelName raises EReadError, as the TWrong case below
        // shows.
        Bind(LabelName, "LabelName");
        Bind(EditName, "EditName");
        Bind(ButtonThrow, "ButtonThrow");
        Bind(BitBtnRetry, "BitBtnRetry");
        Bind(Panel1, "Panel1");
        Bind(BitBtnOk, "BitBtnOk");
        Bind(BitBtnCancel, "BitBtnCancel");
        Publish("FormShow", &TTestDlg::FormShow);
        if (publishAll) Publish("ButtonThrowClick", &TTestDlg::ButtonThrowClick);
    }
    TLabel* LabelName = nullptr;
    TEdit* EditName = nullptr;
    TButton* ButtonThrow = nullptr;
    TBitBtn* BitBtnRetry = nullptr;
    TPanel* Panel1 = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TBitBtn* BitBtnCancel = nullptr;
    // Counts the calls of FormShow, so that a test can tell one showing of the form from several.
    int shows = 0;
    void FormShow(TObject*) { ++shows; }
    // The message has no full stop here. The report shown to the user has one, which
    // AHandlerErrorIsReportedAndTheLoopGoesOn checks.
    void ButtonThrowClick(TObject*) { throw EInOutError("File access denied", EACCES); }
};

TEST(FormLoading, BindsControlsAndSettingsByName) {
    TTestDlg f(nullptr);
    EXPECT_EQ(f.Name(), "TestDlg");
    EXPECT_EQ(f.Caption(), "Test Dialog");
    EXPECT_EQ(f.BorderStyle(), bsDialog);
    EXPECT_EQ(f.Position(), poScreenCenter);
    EXPECT_EQ(f.ClientWidth(), 240);
    EXPECT_EQ(f.ClientHeight(), 120);
    // The outer size is the client size plus the frame: 3 pixels on each side for bsDialog and 19
    // more on top for the title bar. This makes 246 by 145 for a client area of 240 by 120.
    EXPECT_EQ(f.Width(), 240 + 2 * 3);
    EXPECT_EQ(f.Height(), 120 + 2 * 3 + 19);
    EXPECT_EQ(f.ActiveControl(), f.EditName);
    EXPECT_TRUE(f.UnresolvedHandlers().empty());
    // Controls nest as the widgets do; Align places the panel.
    EXPECT_EQ(f.BitBtnOk->Parent(), f.Panel1);
    EXPECT_EQ(f.Panel1->Parent(), &f);
    // Measured in the form's client area, 64 down from its top. The width of 240 is the full
    // client width.
    EXPECT_EQ(f.Panel1->Top(), 64);
    EXPECT_EQ(f.Panel1->Width(), 240);
    // Kinds bring their stock caption, result and role.
    EXPECT_EQ(f.BitBtnOk->Caption(), "OK");
    EXPECT_EQ(f.BitBtnOk->ModalResult(), mrOk);
    EXPECT_TRUE(f.BitBtnOk->Default());
    EXPECT_EQ(f.BitBtnCancel->Caption(), "Cancel");
    EXPECT_EQ(f.BitBtnCancel->ModalResult(), mrCancel);
    EXPECT_TRUE(f.BitBtnCancel->Cancel());
    // This button has a caption and result of its own, so its kind reads as bkCustom even though
    // the result is the same mrRetry that the stock bkRetry brings.
    EXPECT_EQ(f.BitBtnRetry->Kind(), bkCustom);
    EXPECT_EQ(f.BitBtnRetry->Caption(), "&Again");
    EXPECT_EQ(f.BitBtnRetry->ModalResult(), mrRetry);
    // Fonts: the form's, a label's own bold one.
    EXPECT_EQ(f.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(f.LabelName->Font()->Height(), -11);
    EXPECT_TRUE(f.LabelName->Font()->Style().Contains(fsBold));
    // The label's bold style must stay with the label; the edit beside it has the form's plain
    // font.
    EXPECT_FALSE(f.EditName->Font()->Style().Contains(fsBold));
    EXPECT_TRUE(f.LabelName->Widget()->font().bold());
    EXPECT_EQ(f.Color(), clBtnFace);
    // A second form of the same owner gets a name of its own.
    TComponent owner(nullptr);
    // Names must be unique within one owner. The form f above has no owner, so its name does not
    // count here: the first form keeps TestDlg and the second gets the suffix _1.
    auto* a = new TTestDlg(&owner);
    auto* b = new TTestDlg(&owner);
    EXPECT_EQ(a->Name(), "TestDlg");
    EXPECT_EQ(b->Name(), "TestDlg_1");
}

// Three errors that surface at different times: a layout that does not exist raises while the form
// is constructed, an unpublished handler is first recorded and raises at ShowModal, and a field of
// the wrong class raises in Bind.
TEST(FormLoading, LayoutErrorsRaiseReadErrors) {
    EXPECT_THROW(TForm(nullptr, ":/vcltest/Missing.ui"), EReadError);
    // A handler the layout names but the class never published.
    TTestDlg f(nullptr, false);
    // Each entry reads control.event=handler. Loading itself succeeds, so a program can look at
    // this list before it shows the form.
    EXPECT_EQ(f.UnresolvedHandlers(),
              (std::vector<std::string>{"ButtonThrow.OnClick=ButtonThrowClick"}));
    // The refusal must come before the form is shown, or a button without its handler would be on
    // the screen; hence the check of Visible afterwards.
    EXPECT_THROW(f.ShowModal(), EReadError);
    EXPECT_FALSE(f.Visible());
    // A field of the wrong class.
    struct TWrong : TForm {
        // LabelName is a TLabel in the layout, so it cannot be stored in a TEdit pointer. The
        // error leaves through the constructor, and no TWrong object comes to exist.
        TWrong() : TForm(nullptr, ":/vcltest/TestDlg.ui") { Bind(edit, "LabelName"); }
        TEdit* edit = nullptr;
    };
    EXPECT_THROW(TWrong(), EReadError);
}

TEST(FormLoading, LoadingGoesThroughTheRedirect) {
    std::vector<std::string> asked;
    // The redirect is asked once for each layout that is loaded and may answer with another name.
    // An empty answer means that the name asked for is used as it is.
    SetResourceRedirect([&](const std::string& name) {
        asked.push_back(name);
        return std::string();  // keep the name
    });
    TTestDlg f(nullptr);
    // The redirect is set for the whole program and its lambda refers to the local vector. It has
    // to be taken out before this test returns, or the next form loaded would write to a vector
    // that is gone.
    SetResourceRedirect(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{":/vcltest/TestDlg.ui"}));
}

// One way for a user to end the dialog, and the result that ShowModal must return for it.
struct ModalCase {
    const char* what;
    t::Step step;
    TModalResult result;
};

TEST(ShowModal, EndsWithTheResultOfWhatTheUserDid) {
    // Gives a callback that moves the focus inside the open dialog. The name is captured by value,
    // since the callback runs long after this call has returned.
    auto focus = [](const char* name) {
        return [name](QWidget* d) { t::Find<QWidget>(d, name)->setFocus(); };
    };
    const ModalCase cases[] = {
        {"button with a modal result", t::Click("BitBtnRetry"), mrRetry},
        {"OK button", t::Click("BitBtnOk"), mrOk},
        {"Cancel by caption", t::ClickCaption("Cancel"), mrCancel},
        {"Enter in the edit: default button", t::PressEnter(), mrOk},
        {"Escape: cancel button", t::PressEscape(), mrCancel},
        {"Enter on the focused Cancel button", t::Inspect(t::PressEnter(), focus("BitBtnCancel")),
         mrCancel},
        {"close box", t::CloseBox(), mrCancel},
    };
    // Each case gets a fresh form, so that the count of shows starts at 0 and no modal result is
    // left over from the case before.
    for (const auto& c : cases) {
        TTestDlg f(nullptr);
        // The answerer has to exist before ShowModal is called, because that call returns only
        // when the dialog has ended. It acts from inside the modal loop.
        t::ModalAnswerer answer({c.step});
        EXPECT_EQ(f.ShowModal(), c.result) << c.what;
        EXPECT_TRUE(answer.Done()) << c.what << ": " << answer.Error();
        EXPECT_FALSE(f.Visible()) << c.what;
        EXPECT_EQ(f.shows, 1) << c.what;
    }
}

TEST(ShowModal, EscapeWithoutACancelButtonDoesNothing) {
    TTestDlg f(nullptr);
    // The layout makes this the cancel button. Without that role Escape has no button to press,
    // although the button itself is still there.
    f.BitBtnCancel->SetCancel(false);
    // The callback looks at the dialog while it is open: Escape must leave it up with no result.
    // The CloseBox step then ends it, which gives mrCancel.
    t::ModalAnswerer answer({t::Inspect(t::CloseBox(), [&](QWidget* d) {
        t::PressKey(d, Qt::Key_Escape);
        EXPECT_EQ(f.ModalResult(), mrNone);
        EXPECT_TRUE(f.Visible());
    })});
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_TRUE(answer.Done()) << answer.Error();
}

TEST(ShowModal, ShowingAVisibleFormModallyIsRefused) {
    TTestDlg f(nullptr);
    f.Show();
    EXPECT_TRUE(f.Visible());
    // A form already on the screen cannot become modal. The call raises instead of hiding and
    // showing it again, so the caller has to hide it first.
    EXPECT_THROW(f.ShowModal(), EInvalidOperation);
    f.Hide();
}

TEST(Exceptions, AHandlerErrorIsReportedAndTheLoopGoesOn) {
    Application->SetTitle("VCL Tests");
    TTestDlg f(nullptr);
    // Three steps for two dialogs: the click raises in the handler, the report opens on top as a
    // second modal dialog and is closed, and then the first dialog is answered once more. Again
    // marks a step for a dialog that has been answered before.
    t::ModalAnswerer answer({
        t::Click("ButtonThrow"),
        t::ClickCaption("OK"),           // the report
        t::Again(t::Click("BitBtnOk")),  // the dialog is still there
    });
    EXPECT_EQ(f.ShowModal(), mrOk);
    ASSERT_TRUE(answer.Done()) << answer.Error();
    // Seen has the steps in order, so index 1 is the report. Its caption is the application's
    // title, set at the start of this test.
    EXPECT_EQ(answer.Seen()[1].caption, "VCL Tests");
    EXPECT_EQ(answer.Seen()[1].text, "File access denied.");
}

// A message box, the step that answers it, the result expected and the caption it must carry. The
// caption follows from the type, except for mtCustom, which takes the application's title.
struct DialogCase {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    t::Step step;
    int result;
    const char* caption;
};

// Enter gives the first button's result in these cases. Escape gives mrCancel where there is a
// Cancel button, and mrNo in a box with just Yes and No.
TEST(Dialogs, MessageDlgAnswersWithTheButtonsResult) {
    Application->SetTitle("VCL Tests");
    const DialogCase cases[] = {
        {mtError, {mbOK, mbCancel}, t::Click("OK"), mrOk, "Error"},
        {mtError, {mbOK, mbCancel}, t::Click("Cancel"), mrCancel, "Error"},
        {mtError, {mbOK, mbCancel}, t::PressEnter(), mrOk, "Error"},
        {mtError, {mbOK, mbCancel}, t::PressEscape(), mrCancel, "Error"},
        {mtError, {mbOK, mbCancel}, t::CloseBox(), mrCancel, "Error"},
        {mtConfirmation, {mbYes, mbNo}, t::PressEnter(), mrYes, "Confirm"},
        {mtConfirmation, {mbYes, mbNo}, t::PressEscape(), mrNo, "Confirm"},
        {mtWarning, mbYesNoCancel, t::ClickCaption("No"), mrNo, "Warning"},
        {mtCustom, {mbOK}, t::PressEnter(), mrOk, "VCL Tests"},
    };
    for (const auto& c : cases) {
        t::ModalAnswerer answer({c.step});
        EXPECT_EQ(MessageDlg("Please Insert Disk: /media/a.c01", c.type, c.buttons, 0), c.result)
            << c.caption;
        ASSERT_TRUE(answer.Done()) << answer.Error();
        EXPECT_EQ(answer.Seen()[0].caption, c.caption);
        EXPECT_EQ(answer.Seen()[0].text, "Please Insert Disk: /media/a.c01");
    }
}

TEST(Dialogs, ShowMessageShowsTheTextUnderTheTitle) {
    Application->SetTitle("VCL Tests");
    t::ModalAnswerer answer({t::Click("OK")});
    // The text must come back byte for byte: the CR LF pairs stay as they are, and the ampersand
    // in the file name is not taken as the mark of a shortcut key.
    ShowMessage("CRC Error!\r\nFile: a&b.txt\r\nArchive: x.ace");
    ASSERT_TRUE(answer.Done()) << answer.Error();
    EXPECT_EQ(answer.Seen()[0].caption, "VCL Tests");
    EXPECT_EQ(answer.Seen()[0].text, "CRC Error!\r\nFile: a&b.txt\r\nArchive: x.ace");
}

// A caption wider than the message widens the box until the title bar can
// show it whole, the buttons centred below the message; a caption that fits
// leaves the box at the size of its message.
TEST(Dialogs, MessageBoxesAreWideEnoughForTheirCaption) {
    const std::string message = "Please Insert Disk: /media/a.c01";
    std::vector<int> widths;
    // These types have short captions of their own that fit, so the message alone decides the
    // width and the three boxes must be equally wide.
    for (TMsgDlgType type : {mtError, mtWarning, mtInformation}) {
        std::unique_ptr<TForm> box(CreateMessageDialog(message, type, {mbOK}));
        widths.push_back(box->Width());
    }
    EXPECT_EQ(widths, std::vector<int>(3, widths[0]));

    const std::string title = "Archive Viewer - /home/user/archives/backup-2026-12-30.ace";
    // The width of the title is measured with the bold title bar font, to have a limit that does
    // not depend on the fonts of the machine.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(QString::fromStdString(title));
    Application->SetTitle("V");
    // Made while the title is still the single letter V, so this box has the size that its message
    // needs. It must be created before the long title is set, since an mtCustom box takes that
    // title as its caption.
    std::unique_ptr<TForm> narrow(CreateMessageDialog("OK", mtCustom, {mbOK}));
    EXPECT_LT(narrow->Width(), titleWidth);
    Application->SetTitle(title);
    t::ModalAnswerer answer({t::Inspect(t::Click("OK"), [&](QWidget* d) {
        TCustomForm* box = FindForm(d);
        // An ASSERT inside a lambda returns from the lambda alone, not from the test; the checks
        // below it are skipped when no form is found.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Caption(), title);
        EXPECT_GT(box->Width(), titleWidth);
        // The long caption may change the width but not the height, so the box made with the short
        // title serves as the measure.
        EXPECT_EQ(box->Height(), narrow->Height());
        auto* ok = t::Find<QPushButton>(d, "OK");
        auto* text = t::Find<QLabel>(d, "Message");
        ASSERT_TRUE(ok && text);
        // One pixel of tolerance, because halving an odd width rounds.
        EXPECT_NEAR(ok->mapTo(d, ok->rect().center()).x(), d->width() / 2, 1);
        EXPECT_EQ(ok->size(), QSize(75, 25));
        EXPECT_EQ(text->mapTo(d, QPoint(0, 0)), QPoint(8, 8));
    })});
    ShowMessage("OK");
    EXPECT_TRUE(answer.Done()) << answer.Error();
    // The title belongs to the application object that the tests share, so the long one is not
    // left behind.
    Application->SetTitle("VCL Tests");
}

// The control has to clamp the position itself: QProgressBar ignores a value outside its range
// instead of moving to the nearest end. So 150 of 100 gives 100, and -5 gives 0.
TEST(Controls, ProgressBarKeepsPositionWithinMinAndMax) {
    TForm form(nullptr);
    auto* bar = new TProgressBar(&form);
    bar->SetParent(&form);
    auto* q = qobject_cast<QProgressBar*>(bar->Widget());
    ASSERT_NE(q, nullptr);
    struct Step {
        int max, position, expected;
    } const steps[] = {
        {100, 50, 50}, {100, 150, 100}, {100, -5, 0}, {1000, 990, 990}, {500, 990, 500}, {0, 7, 0},
    };
    for (const auto& s : steps) {
        bar->SetMax(s.max);
        bar->SetPosition(s.position);
        EXPECT_EQ(bar->Position(), s.expected) << s.max << "/" << s.position;
        // With a maximum of 0 the Qt bar has an empty range, which it shows as a busy indicator,
        // so its value is compared for real ranges only.
        if (s.max > 0) {
            EXPECT_EQ(q->value(), s.expected);
        }
    }
    // Adding up past Max leaves the bar full.
    bar->SetMax(10);
    bar->SetPosition(0);
    // The position goes 4, 8, then 12 cut to 10, and stays at 10 for the last step as well.
    for (int i = 0; i < 4; ++i) bar->SetPosition(bar->Position() + 4);
    EXPECT_EQ(bar->Position(), 10);
}

TEST(Controls, GridRowsActAsStrings) {
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(5);
    grid->SetRowCount(3);
    TStringList fields;
    // Seven fields for five columns. The quotes keep the blank inside the file name and the
    // leading blanks of the percentage; the last two fields find no column.
    fields.SetCommaText("\"my file.txt\",10,5,07/15/1998,\"  50%\",a.ace,extra");
    grid->Rows(1)->Assign(&fields);
    EXPECT_EQ(grid->Rows(1)->ToVector(),
              (std::vector<std::string>{"my file.txt", "10", "5", "07/15/1998",
                                        "  50%"}));  // beyond ColCount dropped
    auto* table = qobject_cast<QTableWidget*>(grid->Widget());
    ASSERT_NE(table, nullptr);
    // The grid takes column then row, but QTableWidget takes row then column, so the indices are
    // swapped between the two.
    EXPECT_EQ(table->item(1, 0)->text().toStdString(), "my file.txt");
    TStringList shorter;
    shorter.SetCommaText("b.txt,1");
    // Assign writes as many cells as the list has fields. A caller who wants the rest empty has to
    // call Clear first, as is done further down.
    grid->Rows(1)->Assign(&shorter);  // cells beyond the list keep their text
    EXPECT_EQ(grid->Cells(0, 1), "b.txt");
    EXPECT_EQ(grid->Cells(2, 1), "5");
    grid->Rows(1)->Clear();
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->Cells(c, 1), "") << c;
    EXPECT_EQ(table->item(1, 2)->text().toStdString(), "");
    // The cells of a row belong to the columns of the grid, so one cannot be taken out. Clear
    // empties the texts and leaves the number of cells alone.
    EXPECT_THROW(grid->Rows(1)->Delete(0), EInvalidOperation);
    grid->SetCells(4, 2, "x");
    grid->SetRowCount(2);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(table->rowCount(), 2);
}

// A cell keeps its text wherever it is held: set before the grid has a widget,
// beyond RowCount and ColCount, and after Qt deleted the widget.
TEST(Controls, GridCellsKeepTheirTextOutsideTheTable) {
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    // The grid has no parent and no widget yet, so the text has to wait in the grid until
    // SetParent gives it a table.
    grid->SetCells(2, 1, "early");
    grid->SetParent(&form);
    auto* table = qobject_cast<QTableWidget*>(grid->Widget());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(1, 2)->text().toStdString(), "early");
    grid->SetCells(4, 4, "corner");
    grid->SetRowCount(2);
    // Both cells written so far are now outside the 2 by 2 table: column 4, row 4 and column 2,
    // row 1. Reading them must still work.
    grid->SetColCount(2);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(grid->Cells(4, 4), "corner");
    EXPECT_EQ(grid->Cells(2, 1), "early");
    // Written while the cell has no place in the table. Growing the grid again must bring this
    // text to the screen, not just the ones that were shown before.
    grid->SetCells(3, 3, "hidden");
    grid->SetRowCount(5);
    grid->SetColCount(5);
    EXPECT_EQ(table->item(4, 4)->text().toStdString(), "corner");
    EXPECT_EQ(table->item(3, 3)->text().toStdString(), "hidden");
    EXPECT_EQ(table->item(1, 2)->text().toStdString(), "early");
    // From here on the local pointer is dangling and must not be used. The grid notices the
    // deletion, since Widget gives nullptr afterwards.
    delete table;  // as Qt does with its parent
    EXPECT_EQ(grid->Widget(), nullptr);
    EXPECT_EQ(grid->Cells(4, 4), "corner");
    // This cell was never set. It has the indices of the early cell swapped, so a mix-up of column
    // and row would show here.
    EXPECT_EQ(grid->Cells(1, 2), "");
    EXPECT_EQ(grid->Cells(2, 1), "early");
}

// Setting a kind fills in four properties at once and gives the button a picture. Help and Close
// have mrNone as their result, so the kind alone gives them nothing to end a modal dialog with.
TEST(Controls, BitBtnKindsBringCaptionResultRoleAndStockGlyph) {
    struct Case {
        const char* name;
        TBitBtnKind kind;
        const char* caption;
        TModalResult result;
        bool isDefault, isCancel;
    } const cases[] = {
        {"bkOK", bkOK, "OK", mrOk, true, false},
        {"bkCancel", bkCancel, "Cancel", mrCancel, false, true},
        {"bkHelp", bkHelp, "&Help", mrNone, false, false},
        {"bkYes", bkYes, "&Yes", mrYes, true, false},
        {"bkNo", bkNo, "&No", mrNo, false, true},
        {"bkClose", bkClose, "&Close", mrNone, false, false},
        {"bkAbort", bkAbort, "Abort", mrAbort, false, false},
        {"bkRetry", bkRetry, "&Retry", mrRetry, false, false},
        {"bkIgnore", bkIgnore, "&Ignore", mrIgnore, false, false},
        {"bkAll", bkAll, "&All", mrAll, false, false},
    };
    TForm form(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringToBitBtnKind(c.name), c.kind);
        auto* b = new TBitBtn(&form);
        b->SetParent(&form);
        b->SetKind(c.kind);
        EXPECT_EQ(b->Caption(), c.caption);
        EXPECT_EQ(b->ModalResult(), c.result);
        EXPECT_EQ(b->Default(), c.isDefault);
        EXPECT_EQ(b->Cancel(), c.isCancel);
        auto* button = qobject_cast<QPushButton*>(b->Widget());
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull());
        b->SetCaption("Mine");  // keeps the kind and its glyph
        EXPECT_EQ(b->Kind(), c.kind);
        EXPECT_FALSE(button->icon().isNull());
    }
    // Names are matched without regard to case, and an unknown one raises instead of falling back
    // to some kind.
    EXPECT_EQ(StringToBitBtnKind("BKCANCEL"), bkCancel);
    EXPECT_THROW(StringToBitBtnKind("bkMaybe"), EConvertError);
}

// A glyph of two 16 x 16 images side by side: the first shows normally, the
// second disabled; the transparent colour (the bottom-left pixel's unless
// set) lets the button show through.
TEST(Controls, BitBtnGlyphMasksItsTransparentColour) {
    // The format has no alpha channel, so whatever turns out transparent later was made so by the
    // glyph and not by the file.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    strip.setPixelColor(0, 15, QColor(0, 255, 0));  // the bottom-left corner
    for (int x = 4; x < 12; ++x)
        for (int y = 4; y < 12; ++y) {
            strip.setPixelColor(x, y, Qt::yellow);
            // The grey square lies 16 pixels further right, in the second image. Cut out of the
            // strip, both squares cover 4 to 11 in each direction, which is why pixel 8, 8 is
            // checked in both.
            strip.setPixelColor(x + 16, y, Qt::gray);
        }
    const std::string file = t::PngPath("glyph_strip.png");
    ASSERT_TRUE(strip.save(QString::fromStdString(file)));
    TForm form(nullptr);
    auto* b = new TBitBtn(&form);
    b->SetParent(&form);
    // The strip is 32 pixels wide, so two glyphs make icons of 16 by 16.
    b->SetNumGlyphs(2);
    b->Glyph()->SetTransparentColor(clFuchsia);
    b->Glyph()->LoadFromFile(file);
    auto* button = qobject_cast<QPushButton*>(b->Widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    QImage normal = button->icon().pixmap(16, 16, QIcon::Normal).toImage();
    QImage disabled = button->icon().pixmap(16, 16, QIcon::Disabled).toImage();
    EXPECT_EQ(qAlpha(normal.pixel(1, 1)), 0);
    EXPECT_EQ(normal.pixelColor(8, 8), QColor(Qt::yellow));
    EXPECT_EQ(normal.pixelColor(0, 15), QColor(0, 255, 0));  // not the transparent colour
    EXPECT_EQ(qAlpha(disabled.pixel(1, 1)), 0);
    EXPECT_EQ(disabled.pixelColor(8, 8), QColor(Qt::gray));
    // Back to the rule of the bottom-left pixel, without loading the file again. Green becomes
    // transparent, and the fuchsia background, masked until now, shows.
    b->Glyph()->SetTransparentColor(clDefault);  // now the corner's green goes
    // The image taken earlier is a copy, so the icon has to be asked for again to see the change.
    normal = button->icon().pixmap(16, 16, QIcon::Normal).toImage();
    EXPECT_EQ(qAlpha(normal.pixel(0, 15)), 0);
    EXPECT_EQ(normal.pixelColor(1, 1), QColor(255, 0, 255));
}

// ParentColor and ParentFont set again give the control its parent's colour
// and font on the screen too, and keep what it still has of its own.
TEST(Controls, ParentColorAndParentFontShowTheParentsAgain) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* label = new TLabel(&form);
    label->SetParent(panel);
    // The label has no colour of its own yet and takes the panel's. It keeps following the panel
    // until SetColor gives it one.
    panel->SetColor(clYellow);
    panel->Font()->SetColor(clGreen);
    EXPECT_EQ(label->Color(), clYellow);
    label->SetColor(clRed);
    label->Font()->SetColor(clBlue);
    const QWidget* shown = label->Widget();
    EXPECT_EQ(shown->palette().color(QPalette::Window), QColor(Qt::red));
    // Colour and font are given back one at a time: after this the window colour is the parent's,
    // but the text must still be the label's own blue.
    label->SetParentColor(true);
    EXPECT_EQ(label->Color(), clYellow);
    EXPECT_EQ(shown->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(shown->palette().color(QPalette::WindowText), QColor(Qt::blue));
    label->SetParentFont(true);
    EXPECT_EQ(label->Font()->Color(), clGreen);
    // clGreen is the dark green 0, 128, 0, not the bright one that Qt calls green.
    EXPECT_EQ(shown->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(shown->palette().color(QPalette::Window), QColor(Qt::yellow));
}

// The text has 16 characters: 6 for the path up to the folder name and 10 for the name. Without
// AutoSelect the selection made in code survives, and with it the whole text is selected.
TEST(Controls, EditSelectionOnFocusFollowsAutoSelect) {
    struct Case {
        bool autoSelect;
        int start, length;
    } const cases[] = {{false, 6, 10}, {true, 0, 16}};
    for (const auto& c : cases) {
        TTestDlg f(nullptr);
        int enters = 0;
        f.EditName->OnEnter = [&](TObject*) { ++enters; };
        f.EditName->SetAutoSelect(c.autoSelect);
        f.EditName->SetText("/data/New Folder");
        f.EditName->SetSelStart(6);
        f.EditName->SetSelLength(10);
        t::ModalAnswerer answer({t::Inspect(t::Click("BitBtnOk"), [&](QWidget*) {
            // The edit is the form's active control and has the focus from the start, so setting
            // it there again would do nothing. The focus must leave it first.
            f.BitBtnOk->Widget()->setFocus(Qt::TabFocusReason);
            // Opening the dialog may already have counted an entry, and the check below is about
            // the next one alone.
            enters = 0;
            // The reason matters: QLineEdit selects everything by itself when Tab brings the
            // focus. With AutoSelect off, the control has to undo that and keep the selection from
            // 6 on.
            f.EditName->Widget()->setFocus(Qt::TabFocusReason);  // as Tab moves it
            EXPECT_EQ(enters, 1);
            EXPECT_EQ(f.EditName->SelStart(), c.start) << c.autoSelect;
            EXPECT_EQ(f.EditName->SelLength(), c.length) << c.autoSelect;
        })});
        f.ShowModal();
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
}

TEST(Forms, PropertiesReadBackWhatWasSet) {
    TForm f(nullptr);
    f.SetBorderStyle(bsSizeToolWin);
    EXPECT_EQ(f.BorderStyle(), bsSizeToolWin);
    f.SetBorderIcons({biSystemMenu, biHelp});
    // The set holds one bit for each icon at its place in the enum: bit 0 for biSystemMenu and bit
    // 3 for biHelp.
    EXPECT_EQ(f.BorderIcons().Bits(), 0b1001u);
    f.SetPosition(poOwnerFormCenter);
    EXPECT_EQ(f.Position(), poOwnerFormCenter);
    f.SetFormStyle(fsStayOnTop);
    EXPECT_EQ(f.FormStyle(), fsStayOnTop);
    f.SetBorderWidth(3);
    EXPECT_EQ(f.BorderWidth(), 3);
    f.SetCaption("Extract To ...");
    EXPECT_EQ(f.Caption(), "Extract To ...");
    f.SetWidth(264);
    f.SetHeight(364);
    EXPECT_EQ(f.Width(), 264);
    EXPECT_EQ(f.Height(), 364);
    f.SetClientWidth(100);
    EXPECT_EQ(f.ClientWidth(), 100);
    // Setting the client width moves the outer one along: a frame of 4 for this border style plus
    // the border width of 3, on both sides, gives 114.
    EXPECT_EQ(f.Width(), 100 + 2 * (4 + 3));
    f.SetColor(cl3DDkShadow);
    EXPECT_EQ(f.Color(), cl3DDkShadow);
    EXPECT_EQ(StringToBorderIcons("[biSystemMenu, biMaximize]"),
              (TBorderIcons{biSystemMenu, biMaximize}));
    EXPECT_EQ(StringToPosition("poScreenCenter"), poScreenCenter);
    EXPECT_THROW(StringToBorderStyle("bsRound"), EConvertError);
}

TEST(Render, PngHasTheOuterSize) {
    struct Case {
        TFormBorderStyle style;
        const char* file;
    } const cases[] = {
        {bsDialog, "vcl_dialog.png"},
        {bsToolWindow, "vcl_toolwindow.png"},
        {bsSizeToolWin, "vcl_sizetool.png"},
        {bsNone, "vcl_none.png"},
    };
    for (const auto& c : cases) {
        TTestDlg f(nullptr);
        f.SetBorderStyle(c.style);
        f.SetBounds(0, 0, 315, 243);
        EXPECT_EQ(f.Width(), 315);
        // SetBounds gives the outer size, so the client area is what the frame leaves. For
        // bsDialog with its frame of 3 that is 309.
        EXPECT_EQ(f.ClientWidth(), 315 - 2 * FrameMetrics(c.style).Frame);
        std::string path = t::PngPath(c.file);
        // The form is drawn without being shown, and the picture includes the frame: its size is
        // the outer one, not that of the client area.
        ASSERT_TRUE(RenderFormToPng(&f, path));
        QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.width(), 315) << c.file;
        EXPECT_EQ(image.height(), 243) << c.file;
        EXPECT_FALSE(f.Visible());
    }
}

// The answerer's own failures end the dialog instead of hanging the test.
void AnswerWithMissingButton() {
    TTestDlg f(nullptr);
    t::ModalAnswerer answer({t::Click("NoSuchButton")}, 500);
    EXPECT_EQ(f.ShowModal(), mrCancel);
}

// Without biSystemMenu the title bar has no close box, so the step cannot be carried out and the
// answerer has to end the dialog itself.
void AnswerCloseBoxWithoutOne() {
    TTestDlg f(nullptr);
    f.SetBorderIcons({});
    t::ModalAnswerer answer({t::CloseBox()}, 500);
    EXPECT_EQ(f.ShowModal(), mrCancel);
}

// The second step waits for a dialog that does not come. The function must stay until that failure
// is reported, because the macro that expects it covers just this call.
void AnswerTwoDialogsWhenOneComes() {
    TTestDlg f(nullptr);
    t::ModalAnswerer answer({t::Click("BitBtnOk"), t::Click("BitBtnOk")}, 300);
    f.ShowModal();
    // No second dialog comes: the watchdog gives up on it (the deadline only
    // guards against a watchdog that never fires).
    QDeadlineTimer guard(10000);
    // The watchdog needs a running event loop, and after ShowModal there is none, so the messages
    // are pumped here until its error appears.
    while (answer.Error().find("no modal dialog") == std::string::npos && !guard.hasExpired())
        Application->ProcessMessages();
}

void AnswerOneWhenTwoCome() {
    TTestDlg f(nullptr);
    t::ModalAnswerer answer({t::Click("BitBtnOk")}, 300);
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(f.ShowModal(), mrCancel);  // no step for it: ended, not left to hang
}

// An empty step leaves the dialog open. That counts as a failed answer, and the dialog is ended
// with mrCancel.
void AnswerWithoutClosing() {
    TTestDlg f(nullptr);
    t::ModalAnswerer answer({t::Step{}}, 300);  // looks at the dialog, does nothing
    EXPECT_EQ(f.ShowModal(), mrCancel);
}

// The macro accepts exactly one non-fatal failure, and it must contain the given text. So the
// EXPECT lines inside the helper functions have to hold, since a second failure would fail this
// test.
TEST(TestSupport, FailedAnswersFailTheTestAndEndTheDialog) {
    EXPECT_NONFATAL_FAILURE(AnswerWithoutClosing(), "is still open after its answer");
    EXPECT_NONFATAL_FAILURE(AnswerWithMissingButton(), "no button 'NoSuchButton'");
    EXPECT_NONFATAL_FAILURE(AnswerCloseBoxWithoutOne(), "has no close box");
    EXPECT_NONFATAL_FAILURE(AnswerTwoDialogsWhenOneComes(),
                            "no modal dialog to answer for step 2 of 2");
    EXPECT_NONFATAL_FAILURE(AnswerOneWhenTwoCome(), "an unexpected modal dialog");
}

TEST(Controls, MemoKeepsTheTextItWasGiven) {
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetText("first line\r\nsecond line\r\n");
    // The text comes back with its CR LF pairs and the final one. As lines it is two entries,
    // because a break at the very end does not start another line, and empty text has no lines at
    // all.
    EXPECT_EQ(memo->Text(), "first line\r\nsecond line\r\n");
    EXPECT_EQ(memo->Lines()->ToVector(), (std::vector<std::string>{"first line", "second line"}));
    memo->SetText("");
    EXPECT_EQ(memo->Lines()->Count(), 0);
}

TEST(Forms, FontGivenToTheFormReachesItsControls) {
    TTestDlg f(nullptr);
    TFont font;
    font.SetName("DejaVu Sans Mono");
    font.SetHeight(-14);
    // Controls without a font of their own follow the chain of parents, so the change reaches the
    // OK button by way of the panel and stops at the label, which has its own.
    f.SetFont(&font);
    EXPECT_EQ(f.Font()->Height(), -14);
    EXPECT_EQ(f.EditName->Font()->Name(), "DejaVu Sans Mono");  // follows its parent
    EXPECT_EQ(f.BitBtnOk->Font()->Height(), -14);               // through the panel
    // A negative font height is the size of the characters in pixels, so -14 becomes a pixel size
    // of 14.
    EXPECT_EQ(f.BitBtnOk->Widget()->font().pixelSize(), 14);
    EXPECT_EQ(f.LabelName->Font()->Name(), "MS Sans Serif");  // has its own
    f.SetBorderWidth(2);
    f.SetBounds(0, 0, 264, 364);
    // The border width adds to the frame on each side: 264 less 10 is 254. In height the title bar
    // takes 19 more, which leaves 335 of 364.
    EXPECT_EQ(f.ClientWidth(), 264 - 2 * (3 + 2));
    EXPECT_EQ(f.ClientHeight(), 364 - 2 * (3 + 2) - 19);
}

TEST(Forms, PositionPlacesTheOuterFrameWhenShown) {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    TTestDlg f(nullptr);  // poScreenCenter
    // The place 5, 7 is overruled when the form is shown, since its position is poScreenCenter;
    // the size of 300 by 200 stays and enters the sums below.
    f.SetBounds(5, 7, 300, 200);
    f.Show();
    EXPECT_EQ(f.Left(), screen.x() + (screen.width() - 300) / 2);
    EXPECT_EQ(f.Top(), screen.y() + (screen.height() - 200) / 2);
    // The client area inside the frame, whatever frame the platform adds.
    EXPECT_EQ(f.Widget()->geometry().x(), f.Left() + 3);
    EXPECT_EQ(f.Widget()->geometry().y(), f.Top() + 3 + 19);
    f.Hide();
    f.SetPosition(poDefault);
    // Showing the form centred has changed Left and Top, so the bounds are set once more. With
    // poDefault they are kept as given.
    f.SetBounds(5, 7, 300, 200);
    f.Show();
    EXPECT_EQ(f.Left(), 5);
    EXPECT_EQ(f.Top(), 7);
    f.Hide();
}

// An auto-sized label is one line high for one line of text, also for no
// text; a word-wrapped one keeps its width and grows a line at a time.
TEST(Controls, AutoSizedLabelsTakeTheHeightOfTheirLines) {
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("One line");
    // The height of a line depends on the font, so it is measured here and the checks below are
    // relative to it.
    const int line = label->Height();
    EXPECT_GT(line, 0);
    label->SetCaption("");
    EXPECT_EQ(label->Height(), line);
    EXPECT_GT(label->Width(), 0);
    label->SetCaption("First\nSecond");
    EXPECT_GT(label->Height(), line);
    // A range and not exactly two lines, because the spacing between lines is up to the font.
    EXPECT_LT(label->Height(), 3 * line);
    label->SetWordWrap(true);
    // The width is set after word wrap is on. From then on a longer caption may add height but
    // must leave these 60 pixels alone.
    label->SetWidth(60);
    label->SetCaption("word word word word word word word word word word word word");
    EXPECT_EQ(label->Width(), 60);
    EXPECT_GT(label->Height(), 2 * line);
    label->SetCaption("");
    EXPECT_EQ(label->Height(), line);
}

TEST(Controls, AutoSizedLabelsGrowAndKeepTheirAnchoredEdge) {
    struct Case {
        TAlignment alignment;
        bool rightEdgeKept;
    } const cases[] = {{taLeftJustify, false}, {taRightJustify, true}};
    for (const auto& c : cases) {
        TForm form(nullptr);
        auto* label = new TLabel(&form);
        label->SetParent(&form);
        label->SetAlignment(c.alignment);
        label->SetBounds(100, 10, 20, 13);
        label->SetCaption("A caption far longer than twenty pixels");
        EXPECT_GT(label->Width(), 20);
        if (c.rightEdgeKept) {
            // The right edge was at 100 + 20 = 120. A right-justified label has to move its left
            // side to grow, whereas a left-justified one keeps Left at 100.
            EXPECT_EQ(label->Left() + label->Width(), 120);
        } else {
            EXPECT_EQ(label->Left(), 100);
        }
        // With AutoSize off the label stays at the width it is given, and a longer caption does
        // not change it.
        label->SetAutoSize(false);
        label->SetWidth(20);
        label->SetCaption("Another long caption, now cut off");
        EXPECT_EQ(label->Width(), 20);
    }
}

// The style and the icons must both allow a box. A dialog has no minimize or maximize box even
// when asked for, and without biSystemMenu a bsSingle window has none of the three.
TEST(Forms, TitleBarBoxesFollowStyleAndIcons) {
    struct Case {
        TFormBorderStyle style;
        TBorderIcons icons;
        bool close, minimize, maximize;
    } const cases[] = {
        {bsDialog, {biSystemMenu, biMinimize, biMaximize}, true, false, false},
        {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, true, true, true},
        {bsSingle, {biMinimize, biMaximize}, false, false, false},
        {bsToolWindow, {biMinimize}, false, false, false},
        {bsSizeToolWin, {biSystemMenu}, true, false, false},
        {bsNone, {biSystemMenu}, false, false, false},
    };
    for (const auto& c : cases) {
        TForm f(nullptr);
        f.SetBorderStyle(c.style);
        f.SetBorderIcons(c.icons);
        EXPECT_EQ(f.HasCloseBox(), c.close) << c.style;
        EXPECT_EQ(f.HasMinimizeBox(), c.minimize) << c.style;
        EXPECT_EQ(f.HasMaximizeBox(), c.maximize) << c.style;
    }
}

}  // namespace

// The VCL's closing on top of Qt's modal loop: a click handler may take the
// modal result back, OnClose may keep the form up (caNone), and OnHide fires
// when the loop ends.
TEST(ShowModal, ClickHandlerAndOnCloseCanKeepTheFormUp) {
    TTestDlg f(nullptr);
    int closes = 0, hides = 0;
    // The click has already set mrRetry when this handler runs. Setting mrNone takes it back, so
    // the form does not get as far as OnClose.
    f.BitBtnRetry->OnClick = [&](TObject*) { f.SetModalResult(mrNone); };
    f.OnClose = [&](TObject*, TCloseAction& action) {
        // The first close is refused, which must also reset the modal result, or the loop would
        // still have a reason to end.
        if (++closes == 1) action = caNone;
    };
    f.OnHide = [&](TObject*) { ++hides; };
    // The first two clicks leave the form up; the answer's click closes it.
    t::ModalAnswerer answer({t::Inspect(t::Click("BitBtnOk"), [&](QWidget* d) {
        for (const char* button : {"BitBtnRetry", "BitBtnOk"}) {
            t::ClickWidget(t::FindWidget(d, button));
            // Without this the form would still be visible simply because nothing had been
            // processed yet, and the check below would prove nothing.
            QCoreApplication::processEvents();  // the deferred end of the loop
            EXPECT_TRUE(f.Visible()) << button;
            EXPECT_EQ(f.ModalResult(), mrNone) << button;
        }
    })});
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    // Three clicks but two closes: Retry was taken back before OnClose, the first OK was refused
    // there, and the second OK went through.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(f.Visible());
}
