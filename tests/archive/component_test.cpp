// The component itself: defaults, settings, the validity check, the
// references, registration, and the four dialogs as a user sees them.
#include <dlfcn.h>

#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <functional>

#include "ArchiveTestUtil.h"
#include "Fixtures.h"
#include "VclTest.h"
#include "vcl/Classes.h"
#include "vcl/FormRender.h"
#include "vcl/Grids.h"
#include "vcl/Resources.h"

namespace {

using namespace archive_test;
using vcl::test::Click;
using vcl::test::Inspect;
using vcl::test::ModalAnswerer;
using vcl::test::PressEnter;
using vcl::test::PressEscape;

// Checks the component's starting state, its settings and the global references that follow the
// objects' lifetimes, then works the four dialogs through layout, keys and answers. The fixture
// ComponentTest gives each TEST_F a new component in ace and a temporary folder; its TearDown
// deletes the component and expects the references to be nil again. The comment and file-error
// windows come with the component and are reached through their global pointers, while the
// progress and password dialogs are made by the tests. Tests that need archives from this folder
// first pass through VEK_SKIP_WITHOUT_FIXTURES.
const std::string kFixtures = VEK_FIXTURES;

using ComponentBasics = ComponentTest;

// The comment and file-error windows are created hidden together with the component; the progress
// and password dialogs do not exist at this point.
TEST_F(ComponentBasics, NewComponentHasItsDefaults) {
    EXPECT_EQ(RefVEKUnACE, ace);
    EXPECT_EQ(ace->DisplayGrid(), nullptr);
    EXPECT_TRUE(ace->ShowProgressDlg());
    EXPECT_TRUE(ace->ShowCommentsDlg());
    EXPECT_EQ(ace->Version(), "2.0 for UNACE.DLL 1.2a");
    EXPECT_EQ(ace->CurrentVolume, "");
    EXPECT_EQ(ace->CurrentFile, "");
    EXPECT_EQ(ace->DataBlock, 0u);
    EXPECT_EQ(ace->DataSize, 0);
    ASSERT_NE(FormVEKUnACT, nullptr);
    ASSERT_NE(FormVEKUnAFE, nullptr);
    EXPECT_EQ(FormVEKUnACT->Owner(), ace);
    EXPECT_EQ(FormVEKUnAFE->Owner(), ace);
    EXPECT_FALSE(FormVEKUnACT->Visible());
    EXPECT_FALSE(FormVEKUnAFE->Visible());
    EXPECT_EQ(FormVEKUnAPr, nullptr);
    EXPECT_EQ(FormVEKUnAPa, nullptr);
    // SetUp cleared the flag before construction, so this shows that the constructor leaves it
    // alone.
    EXPECT_FALSE(ACECancelProcess);
}

TEST_F(ComponentBasics, SettingsReadBackWhatWasWritten) {
    vcl::TStringGrid grid(nullptr);
    struct Setting {
        const char* name;
        std::function<void()> write;
        std::function<bool()> check;
    };
    // The written values differ from the defaults (no grid, true, true, the version text), so a
    // setter without effect fails its check.
    const Setting settings[] = {
        {"DisplayGrid", [&] { ace->SetDisplayGrid(&grid); },
         [&] { return ace->DisplayGrid() == &grid; }},
        {"ShowProgressDlg", [&] { ace->SetShowProgressDlg(false); },
         [&] { return !ace->ShowProgressDlg(); }},
        {"ShowCommentsDlg", [&] { ace->SetShowCommentsDlg(false); },
         [&] { return !ace->ShowCommentsDlg(); }},
        {"Version", [&] { ace->SetVersion("x"); }, [&] { return ace->Version() == "x"; }},
    };
    for (const Setting& s : settings) {
        s.write();
        EXPECT_TRUE(s.check()) << s.name;
    }
    // The grid dies with this function while the component lives until TearDown, so it is detached
    // first.
    ace->SetDisplayGrid(nullptr);
}

TEST_F(ComponentBasics, ValidArchiveIsOneTheLibraryOpens) {
    VEK_SKIP_WITHOUT_FIXTURES();
    // Exists and has the right extension, so it has to be rejected for its content.
    WriteFile(dir.File("text.ace"), "this is not an archive\n");
    const struct {
        std::string path;
        bool valid;
    } cases[] = {
        {"", false},
        {dir.File("missing.ace"), false},
        {dir.Path(), false},
        {dir.File("text.ace"), false},
        {kFixtures + "/v1/onefile.ace", true},
        {kFixtures + "/v2/dir2.ace", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ace->IsValidArchive(c.path), c.valid) << c.path;
}

// The references are nil once their objects are gone, also when the
// component goes with its owner; the newest component is the one referenced.
TEST_F(ComponentBasics, ReferencesFollowTheNewestComponent) {
    VEK_SKIP_WITHOUT_FIXTURES();
    // second belongs to owner, while ace from SetUp stays alive beside it.
    auto* owner = new vcl::TComponent(nullptr);
    auto* second = new TVEKUnACE(owner);
    EXPECT_EQ(RefVEKUnACE, second);
    auto* dialog = new TFormVEKUnAPr(second);
    // Set by hand so that deleting the owner has a reference to clear.
    FormVEKUnAPr = dialog;
    delete owner;
    // Nil, although ace still lives: the reference does not fall back to an older component.
    EXPECT_EQ(RefVEKUnACE, nullptr);
    EXPECT_EQ(FormVEKUnAPr, nullptr);
    EXPECT_EQ(FormVEKUnACT, nullptr);
    EXPECT_EQ(FormVEKUnAFE, nullptr);

    // A window freed on its own is forgotten by the component too.
    auto* third = new TVEKUnACE(nullptr);
    delete FormVEKUnACT;
    EXPECT_EQ(FormVEKUnACT, nullptr);
    // Reading an archive has to work without the comment window; the fixture yields one entry.
    EXPECT_EQ(third->RetrieveHeaderList(kFixtures + "/v1/onefile.ace")->Count(), 1);
    delete third;
}

TEST(ArchivePackage, RegistersOnThePaletteAndExportsItsNames) {
    // Starts from an empty palette, so the single class found below comes from the call to entry.
    vcl::ClearPalette();
    using Register = void (*)();
    // Looked up at run time by its plain name, so the test fails if the package does not export
    // it.
    auto entry = reinterpret_cast<Register>(dlsym(RTLD_DEFAULT, "VEKUAPkg_Register"));
    ASSERT_NE(entry, nullptr);
    entry();
    const std::vector<vcl::TComponentClass> classes = vcl::PaletteClasses("VEK 4");
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].ClassName, "TVEKUnACE");
    EXPECT_EQ(classes[0].BitmapResource, "TVEKUNACE");
    vcl::TComponent* made = classes[0].Create(nullptr);
    EXPECT_NE(dynamic_cast<TVEKUnACE*>(made), nullptr);
    delete made;
    VEKUnACE::Register();
    // A second registration must not add the class twice: the count stays 1.
    EXPECT_EQ(vcl::PaletteClasses("VEK 4").size(), 1u);
    vcl::ClearPalette();

    for (const char* name :
         {"ACECancelProcess", "RARCancelProcess", "ZIPCancelProcess", "FormVEKUnAPr", "RefVEKUnACE",
          "FormVEKUnACT", "FormVEKUnAFE", "FormVEKUnAPa"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    // Equal addresses mean that a host finding the flag by name and code linked against it use one
    // variable, not two copies.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "ACECancelProcess"), static_cast<void*>(&ACECancelProcess));
    EXPECT_EQ(sizeof ACECancelProcess, 1u);

    int announced = 0;
    for (const vcl::TPackageInfo& p : vcl::LoadedPackages()) {
        if (p.Name != "VEKUAPkg") continue;
        ++announced;
        EXPECT_EQ(p.Description, "VEKUnACE");
        EXPECT_NE(p.FileName.find("libVEKUAPkg.so"), std::string::npos) << p.FileName;
    }
    EXPECT_EQ(announced, 1);
}

// ---------------------------------------------------------------------------
// The dialogs, rendered to PNG files named after their classes.

struct FormCase {
    const char* className;
    // Returns either the window the component already owns or a new dialog, which the test deletes
    // at the end of its round.
    std::function<vcl::TForm*(TVEKUnACE*)> make;
    const char* caption;
    int width, height;  // outer size for the comment window, else client size
    bool outer;
    vcl::TFormBorderStyle border;
    bool closeBox;
};

// Labels sized to their captions (width -1) are checked for their line only:
// their width follows the font that stands in for the design font.
struct ControlCase {
    const char* form;
    const char* name;
    int left, top, width, height;
    const char* caption;
};

TEST_F(ComponentBasics, DialogsHaveTheirLayout) {
    const FormCase forms[] = {
        {"TFormVEKUnACT", [](TVEKUnACE*) -> vcl::TForm* { return FormVEKUnACT; }, "ACE Comment",
         315, 243, true, vcl::bsSizeToolWin, true},
        {"TFormVEKUnAFE", [](TVEKUnACE*) -> vcl::TForm* { return FormVEKUnAFE; }, "File Error", 321,
         79, false, vcl::bsToolWindow, false},
        {"TFormVEKUnAPr", [](TVEKUnACE* a) -> vcl::TForm* { return new TFormVEKUnAPr(a); },
         "Extract In Progress", 342, 118, false, vcl::bsToolWindow, false},
        {"TFormVEKUnAPa", [](TVEKUnACE* a) -> vcl::TForm* { return new TFormVEKUnAPa(a); },
         "ACE Password", 199, 74, false, vcl::bsToolWindow, true},
    };
    // Positions are client coordinates. The three file-error buttons, for example, are 75 wide
    // with gaps of 5 (43 + 75 + 5 = 123, 123 + 75 + 5 = 203) and end at 278, which leaves 43 on
    // either side of the 321 wide client area.
    const ControlCase controls[] = {
        {"TFormVEKUnAFE", "LabelCaption", 12, 8, 301, 33, ""},
        {"TFormVEKUnAFE", "BitBtn1", 43, 48, 75, 25, "&Overwrite"},
        {"TFormVEKUnAFE", "BitBtn4", 123, 48, 75, 25, "Overwrite &All"},
        {"TFormVEKUnAFE", "BitBtn3", 203, 48, 75, 25, "Cancel"},
        {"TFormVEKUnAPr", "Label1", 4, 8, -1, 13, "Current Archive:"},
        {"TFormVEKUnAPr", "LabelCurrArc", 84, 8, 253, 13, ""},
        {"TFormVEKUnAPr", "Label2", 24, 28, -1, 13, "Current File:"},
        {"TFormVEKUnAPr", "LabelCurrFile", 84, 28, 253, 13, ""},
        {"TFormVEKUnAPr", "Label3", 12, 48, -1, 13, "Extracting To:"},
        {"TFormVEKUnAPr", "LabelExtractTo", 84, 48, 253, 13, ""},
        {"TFormVEKUnAPr", "ProgressBarMain", 4, 68, 333, 13, ""},
        {"TFormVEKUnAPr", "BitBtnCancel", 133, 88, 75, 25, "Cancel"},
        {"TFormVEKUnAPa", "Label1", 7, 12, -1, 13, "Password:"},
        {"TFormVEKUnAPa", "EditPwd", 71, 8, 121, 21, ""},
        {"TFormVEKUnAPa", "BitBtnOk", 21, 40, 75, 25, "OK"},
        {"TFormVEKUnAPa", "BitBtnCancel", 104, 40, 75, 25, "Cancel"},
    };
    for (const FormCase& f : forms) {
        SCOPED_TRACE(f.className);
        vcl::TForm* form = f.make(ace);
        EXPECT_EQ(form->ClassName(), f.className);
        EXPECT_EQ(form->Caption(), f.caption);
        EXPECT_EQ(form->BorderStyle(), f.border);
        EXPECT_EQ(form->HasCloseBox(), f.closeBox);
        EXPECT_EQ(form->Position(), vcl::poScreenCenter);
        EXPECT_EQ(form->Color(), vcl::clBtnFace);
        // In VCL a negative height is the character height in pixels without the internal leading;
        // 11 pixels correspond to 8 points at 96 dpi (8 * 96 / 72 = 10.67).
        EXPECT_EQ(form->Font()->Height(), -11);
        EXPECT_EQ(f.outer ? form->Width() : form->ClientWidth(), f.width);
        EXPECT_EQ(f.outer ? form->Height() : form->ClientHeight(), f.height);
        for (const ControlCase& c : controls) {
            if (std::string(c.form) != f.className) continue;
            auto* control = dynamic_cast<vcl::TControl*>(form->FindComponent(c.name));
            ASSERT_NE(control, nullptr) << c.name;
            if (c.width < 0) {
                EXPECT_EQ(control->Top(), c.top) << c.name;
                EXPECT_TRUE(dynamic_cast<vcl::TLabel*>(control)->AutoSize()) << c.name;
            } else {
                EXPECT_EQ((std::vector<int>{control->Left(), control->Top(), control->Width(),
                                            control->Height()}),
                          (std::vector<int>{c.left, c.top, c.width, c.height}))
                    << c.name;
            }
            if (c.caption[0]) {
                EXPECT_EQ(control->Caption(), c.caption) << c.name;
            }
        }
        const std::string png = vcl::test::PngPath(std::string(f.className) + ".png");
        ASSERT_TRUE(vcl::RenderFormToPng(form, png));
        // Read back from disk and compared with the outer size, so the picture has to cover the
        // whole window, also for the dialogs specified by client size.
        QImage image(QString::fromStdString(png));
        EXPECT_EQ(image.width(), form->Width());
        EXPECT_EQ(image.height(), form->Height());
        // The component's own two windows stay, because they are inspected again after the loop.
        if (form != FormVEKUnACT && form != FormVEKUnAFE) delete form;
    }
    EXPECT_TRUE(FormVEKUnACT->MemoComment->ReadOnly());
    EXPECT_EQ(FormVEKUnACT->MemoComment->Align(), vcl::alClient);
    EXPECT_EQ(FormVEKUnACT->MemoComment->ScrollBars(), vcl::ssBoth);
    EXPECT_EQ(FormVEKUnAPr, nullptr);
    EXPECT_EQ(FormVEKUnAPa, nullptr);
}

// Escape closes the comment window, from the memo or from the window itself;
// other keys leave it open; the window keeps its text, caption and size.
TEST_F(ComponentBasics, EscapeClosesTheCommentWindow) {
    const struct {
        bool onMemo;
        Qt::Key key;
        bool closes;
    } presses[] = {
        {true, Qt::Key_Escape, true}, {false, Qt::Key_Escape, true}, {true, Qt::Key_Return, false},
        {true, Qt::Key_A, false},     {true, Qt::Key_Left, false},
    };
    vcl::TMemo* memo = FormVEKUnACT->MemoComment;
    memo->SetText("first line\nsecond line");
    // Taken before the first key, so a change in any round shows up against the start.
    const int width = FormVEKUnACT->Width(), height = FormVEKUnACT->Height();
    for (const auto& p : presses) {
        SCOPED_TRACE(std::to_string(p.key) + (p.onMemo ? " on the memo" : " on the window"));
        FormVEKUnACT->Show();
        ASSERT_TRUE(FormVEKUnACT->Visible());
        QTest::keyClick(p.onMemo ? memo->Widget() : FormVEKUnACT->Widget(), p.key);
        EXPECT_EQ(FormVEKUnACT->Visible(), !p.closes);
        // The A and Return rounds show that typing does not alter the memo.
        EXPECT_EQ(memo->Text(), "first line\nsecond line");
        EXPECT_EQ(FormVEKUnACT->Caption(), "ACE Comment");
        EXPECT_EQ(FormVEKUnACT->Width(), width);
        EXPECT_EQ(FormVEKUnACT->Height(), height);
        // A round that left the window open would otherwise pass it on open to the next.
        FormVEKUnACT->Hide();
    }
}

// Assistive tools read the comment field under the window's name.
TEST_F(ComponentBasics, CommentFieldIsNamedAfterItsWindow) {
    FormVEKUnACT->Show();
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(FormVEKUnACT->MemoComment->Widget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name).toStdString(), FormVEKUnACT->Caption());
    EXPECT_EQ(FormVEKUnACT->Caption(), "ACE Comment");
    FormVEKUnACT->Hide();
}

// Every showing of the file-exists question starts on "&Overwrite"; Escape
// answers nothing.
TEST_F(ComponentBasics, FileExistsQuestionStartsOnOverwrite) {
    // Tab runs before Enter and moves from BitBtn1 to BitBtn4, so Enter answers mrYesToAll. From
    // another starting button the result would be a different one.
    auto tabThenEnter =
        Inspect(PressEnter(), [](QWidget* dialog) { vcl::test::PressKey(dialog, Qt::Key_Tab); });
    // The order matters: the first showing leaves the focus on BitBtn4, so the plain Enter of the
    // second gives mrYes only if the focus went back to BitBtn1. In the third, Escape comes before
    // the click on BitBtn3; had it closed the dialog, the click would find nothing to press.
    const struct {
        vcl::test::Step step;
        vcl::TModalResult result;
    } showings[] = {
        {tabThenEnter, vcl::mrYesToAll},
        {PressEnter(), vcl::mrYes},
        {Inspect(Click("BitBtn3"),
                 [](QWidget* dialog) { vcl::test::PressKey(dialog, Qt::Key_Escape); }),
         vcl::mrNo},
    };
    for (const auto& s : showings) {
        // ShowModal does not return until the dialog is answered, so the step has to be set up
        // first.
        ModalAnswerer answer({s.step});
        EXPECT_EQ(FormVEKUnAFE->ShowModal(), s.result);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
}

// The password prompt: Enter is OK, the close box is Cancel, Escape nothing.
TEST_F(ComponentBasics, PasswordDialogAnswers) {
    // Cancel and the close box share mrCancel. In the last row Escape is pressed first, and the
    // dialog must still be there for the click on BitBtnCancel.
    const struct {
        vcl::test::Step step;
        vcl::TModalResult result;
    } answers[] = {
        {PressEnter(), vcl::mrOk},
        {vcl::test::CloseBox(), vcl::mrCancel},
        {Inspect(Click("BitBtnCancel"),
                 [](QWidget* dialog) { vcl::test::PressKey(dialog, Qt::Key_Escape); }),
         vcl::mrCancel},
    };
    for (const auto& a : answers) {
        TFormVEKUnAPa dialog(ace);
        // The focus check precedes the answer in every row, so Enter in the first one is pressed
        // with the edit field focused and still means OK.
        ModalAnswerer answer({Inspect(a.step, [](QWidget* d) {
            EXPECT_TRUE(vcl::test::Find<QLineEdit>(d, "EditPwd")->hasFocus());
        })});
        EXPECT_EQ(dialog.ShowModal(), a.result);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
}

// Cancel sets the three flags and leaves the dialog open; showing a dialog
// clears them.
TEST_F(ComponentBasics, ProgressCancelSetsTheFlags) {
    TFormVEKUnAPr dialog(ace);
    // Raised beforehand, so the check after Show proves that showing the dialog cleared them.
    ACECancelProcess = RARCancelProcess = ZIPCancelProcess = true;
    dialog.Show();
    EXPECT_FALSE(ACECancelProcess || RARCancelProcess || ZIPCancelProcess);
    vcl::test::ClickWidget(dialog.BitBtnCancel->Widget());
    EXPECT_TRUE(ACECancelProcess && RARCancelProcess && ZIPCancelProcess);
    // The click is only a request: it raises the flags, and taking the dialog down stays with the
    // code that showed it.
    EXPECT_TRUE(dialog.Visible());
    dialog.Hide();
}

}  // namespace
