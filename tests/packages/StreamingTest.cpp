// Published properties as the form designer stores them: what is written
// for a new component, round trips of every property set away from its
// default, whole forms, and the reader's refusals.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VclTest.h"
#include "archive/VEKUAPkg.h"
#include "archive/VEKUnACE.h"
#include "folderselect/VEKFSDlg.h"
#include "folderselect/VEKFSPkg.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Streaming.h"
#include "vcl/SysUtils.h"

namespace {

// A host form with a grid, as the one the components were stored from.
struct Host {
    // The form owns both grids. They need names because a stored reference is only a name, as in
    // "DisplayGrid = StringGrid1", and is looked up among the components of the form that is read
    // into.
    Host() {
        form = new vcl::TForm(nullptr);
        form->SetName("HostForm");
        grid = new vcl::TStringGrid(form);
        grid->SetName("StringGrid1");
        other = new vcl::TStringGrid(form);
        other->SetName("StringGrid2");
    }
    // Deleting the form also frees what it owns: the grids and the components the tests create
    // with h.form as owner. That is why no test deletes them itself.
    ~Host() { delete form; }
    // A copy would hold the same form pointer and delete it a second time.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    vcl::TForm* form;
    vcl::TStringGrid* grid;
    vcl::TStringGrid* other;
};

// A property with a declared default is left out while it has that value, such as ShowProgressDlg
// at True. One without a default is written even when untouched, so the folder dialog stores its
// empty DefaultDirectory, its size and its caption.
TEST(StreamingDefaults, NewComponentsStoreOnlyWhatHasNoDefault) {
    Host h;
    auto* ace = new TVEKUnACE(h.form);
    ace->SetName("VEKUnACE1");
    auto* dlg = new TVEKFolderSelectDlg(h.form);
    dlg->SetName("VEKFolderSelectDlg1");
    EXPECT_EQ(vcl::WriteComponentText(ace),
              "object VEKUnACE1: TVEKUnACE\n"
              "  Version = '2.0 for UNACE.DLL 1.2a'\n"
              "end\n");
    EXPECT_EQ(vcl::WriteComponentText(dlg),
              "object VEKFolderSelectDlg1: TVEKFolderSelectDlg\n"
              "  DefaultDirectory = ''\n"
              "  NewFolderName = 'New Folder'\n"
              "  SingleClick = True\n"
              "  Version = '1.0'\n"
              "  BorderIcons = [biSystemMenu, biMinimize, biMaximize]\n"
              "  BorderStyle = bsDialog\n"
              "  BorderWidth = 0\n"
              "  Caption = 'Select a Folder'\n"
              "  FormStyle = fsNormal\n"
              "  Height = 364\n"
              "  Position = poScreenCenter\n"
              "  Width = 264\n"
              "end\n");
}

TEST(StreamingDefaults, BooleansWithADefaultAppearOnlyWhenFalse) {
    Host h;
    auto* ace = new TVEKUnACE(h.form);
    ace->SetName("VEKUnACE1");
    ace->SetShowCommentsDlg(false);
    // Set after ShowCommentsDlg but expected before it: the text follows the order in which the
    // class declares its properties, not the order of the calls.
    ace->SetDisplayGrid(h.grid);
    EXPECT_EQ(vcl::WriteComponentText(ace),
              "object VEKUnACE1: TVEKUnACE\n"
              "  DisplayGrid = StringGrid1\n"
              "  ShowCommentsDlg = False\n"
              "  Version = '2.0 for UNACE.DLL 1.2a'\n"
              "end\n");
}

// One row per published property: set away from its default on the
// original, then compared on the component read back.
template <class C>
struct PropertyCase {
    // Must be spelled as in the stored text, because RoundTrip searches for it there.
    const char* name;
    std::function<void(C*, Host&)> set;
    // Receives the target host as well, since a reference must point to the grid of the form that
    // was read into, not to the one of the original.
    std::function<void(const C* read, const C* original, Host& target)> expect;
};

// Sets every property on one component, writes it, reads the text into a new component on another
// host, and compares them one by one. To add a published property, add a row to the caller's
// table; no change is needed here.
template <class C>
void RoundTrip(const std::vector<PropertyCase<C>>& cases) {
    // Two hosts with grids of equal names show that a reference is resolved by name in the new
    // form. With one host, a pointer to the wrong form could not be noticed.
    Host source, target;
    auto* original = new C(source.form);
    original->SetName("Comp1");
    for (const auto& c : cases) c.set(original, source);
    std::string text = vcl::WriteComponentText(original);
    // Catches a row whose value is in fact the default. Such a property would not be written, and
    // the comparison after reading would pass without having tested anything.
    for (const auto& c : cases)
        EXPECT_NE(text.find("  " + std::string(c.name) + " = "), std::string::npos)
            << c.name << " not stored:\n"
            << text;

    auto* read = new C(target.form);
    vcl::ReadComponentText(text, read);
    // The name was never set on the new component; it comes from the header line of the text.
    EXPECT_EQ(read->Name(), "Comp1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.expect(read, original, target);
    }
    // Writing the copy must give the same text, which also covers stored properties that have no
    // row in the table.
    EXPECT_EQ(vcl::WriteComponentText(read), text);
}

TEST(StreamingRoundTrip, EveryPublishedPropertyOfTVEKUnACE) {
    using C = TVEKUnACE;
    // The Version row carries the difficult characters: a single quote, double quotes, a line
    // break, a tab and a two-byte UTF-8 letter. DisplayGrid uses the second grid, so a reader that
    // simply took the first one would fail.
    RoundTrip<C>({
        {"DisplayGrid", [](C* c, Host& h) { c->SetDisplayGrid(h.other); },
         [](const C* r, const C*, Host& t) { EXPECT_EQ(r->DisplayGrid(), t.other); }},
        {"ShowProgressDlg", [](C* c, Host&) { c->SetShowProgressDlg(false); },
         [](const C* r, const C*, Host&) { EXPECT_FALSE(r->ShowProgressDlg()); }},
        {"ShowCommentsDlg", [](C* c, Host&) { c->SetShowCommentsDlg(false); },
         [](const C* r, const C*, Host&) { EXPECT_FALSE(r->ShowCommentsDlg()); }},
        {"Version", [](C* c, Host&) { c->SetVersion("it's 3.0\r\n\tfor \"all\" \xC3\xA4"); },
         [](const C* r, const C* o, Host&) { EXPECT_EQ(r->Version(), o->Version()); }},
        {"Interactive", [](C* c, Host&) { c->SetInteractive(false); },
         [](const C* r, const C*, Host&) { EXPECT_FALSE(r->Interactive()); }},
        {"Tag", [](C* c, Host&) { c->SetTag(-42); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Tag(), -42); }},
    });
}

// The settings for hosts come after Version, in declaration order, and only
// when they differ from their defaults (True); the password never.
TEST(StreamingDefaults, HostSettingsFollowTheOthers) {
    Host h;
    auto* ace = new TVEKUnACE(h.form);
    ace->SetName("VEKUnACE1");
    ace->SetInteractive(false);
    ace->SetPassword("1234");
    ace->SetShowProgressDlg(false);
    EXPECT_EQ(vcl::WriteComponentText(ace),
              "object VEKUnACE1: TVEKUnACE\n"
              "  ShowProgressDlg = False\n"
              "  Version = '2.0 for UNACE.DLL 1.2a'\n"
              "  Interactive = False\n"
              "end\n");
    // The reader accepts what the writer leaves out: a value equal to the default, and a password.
    // The text names this one VEKUnACE2, so it does not clash with VEKUnACE1 on the same form.
    auto* back = new TVEKUnACE(h.form);
    vcl::ReadComponentText(
        "object VEKUnACE2: TVEKUnACE\n  Interactive = True\n  Password = ''\nend\n", back);
    EXPECT_TRUE(back->Interactive());
    EXPECT_EQ(back->Password(), "");
}

// A saved form with a password set holds no trace of it, whatever the
// password looks like; a form file written before still reads it in.
TEST(StreamingDefaults, APasswordIsNeverWrittenIntoAForm) {
    // The samples cover plain digits, characters that need quoting or codes, a word that is also a
    // property name, and letters outside ASCII.
    for (const std::string password : {"1234", "it's #1\t", "Version", "\xC3\xA4\xC3\xB6"}) {
        SCOPED_TRACE(password);
        Host h;
        auto* ace = new TVEKUnACE(h.form);
        ace->SetName("VEKUnACE1");
        ace->SetPassword(password);
        // The whole form is written, not just the component, because this is the text that ends up
        // in a form file.
        const std::string text = vcl::WriteComponentText(h.form);
        EXPECT_EQ(text.find("Password"), std::string::npos) << text;
        // The opening quote is part of the search. The sample "Version" appears in the text as a
        // property name anyway; only a string value that begins with the password counts as a
        // trace.
        EXPECT_EQ(text.find("'" + password), std::string::npos) << text;
        // Writing must leave the password in the component; it is only kept out of the text.
        EXPECT_EQ(ace->Password(), password);
    }
    Host h;
    auto* back = new TVEKUnACE(h.form);
    vcl::ReadComponentText("object VEKUnACE2: TVEKUnACE\n  Password = 'old form'\nend\n", back);
    EXPECT_EQ(back->Password(), "old form");
}

TEST(StreamingRoundTrip, EveryPublishedPropertyOfTVEKFolderSelectDlg) {
    using C = TVEKFolderSelectDlg;
    // Some rows sit at an edge: NewFolderName is set to an empty string, which must be stored and
    // not taken for "nothing to write", and the path in DefaultDirectory contains a quote.
    RoundTrip<C>({
        {"DefaultDirectory", [](C* c, Host&) { c->SetDefaultDirectory("/srv/it's here"); },
         [](const C* r, const C* o, Host&) {
             EXPECT_EQ(r->DefaultDirectory(), o->DefaultDirectory());
         }},
        {"NewFolderName", [](C* c, Host&) { c->SetNewFolderName(""); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->NewFolderName(), ""); }},
        {"SingleClick", [](C* c, Host&) { c->SetSingleClick(false); },
         [](const C* r, const C*, Host&) { EXPECT_FALSE(r->SingleClick()); }},
        {"Version", [](C* c, Host&) { c->SetVersion("2.5"); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Version(), "2.5"); }},
        {"BorderIcons",
         [](C* c, Host&) {
             // Given in a different order than in the comparison below: the icons are a set, so
             // only membership counts.
             c->SetBorderIcons({vcl::biHelp, vcl::biSystemMenu});
         },
         [](const C* r, const C*, Host&) {
             EXPECT_EQ(r->BorderIcons(), (vcl::TBorderIcons{vcl::biSystemMenu, vcl::biHelp}));
         }},
        {"BorderStyle", [](C* c, Host&) { c->SetBorderStyle(vcl::bsSizeToolWin); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->BorderStyle(), vcl::bsSizeToolWin); }},
        {"BorderWidth", [](C* c, Host&) { c->SetBorderWidth(7); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->BorderWidth(), 7); }},
        {"Caption", [](C* c, Host&) { c->SetCaption("Extract To ..."); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Caption(), "Extract To ..."); }},
        {"FormStyle", [](C* c, Host&) { c->SetFormStyle(vcl::fsStayOnTop); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->FormStyle(), vcl::fsStayOnTop); }},
        {"Height", [](C* c, Host&) { c->SetHeight(401); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Height(), 401); }},
        {"Position", [](C* c, Host&) { c->SetPosition(vcl::poOwnerFormCenter); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Position(), vcl::poOwnerFormCenter); }},
        {"Width", [](C* c, Host&) { c->SetWidth(300); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Width(), 300); }},
        {"Tag", [](C* c, Host&) { c->SetTag(9); },
         [](const C* r, const C*, Host&) { EXPECT_EQ(r->Tag(), 9); }},
    });
}

TEST(StreamingRoundTrip, AWholeFormCreatesItsComponentsThroughThePalette) {
    // Reading a whole form means creating components from the class names in the text, so both
    // packages must be registered before the read. The tests above do not need this, since they
    // pass in a component that already exists.
    VEKUAPkg_Register();
    VEKFSPkg_Register();
    Host source, target;
    auto* ace = new TVEKUnACE(source.form);
    ace->SetName("VEKUnACE1");
    ace->SetDisplayGrid(source.grid);
    ace->SetShowProgressDlg(false);
    auto* dlg = new TVEKFolderSelectDlg(source.form);
    dlg->SetName("VEKFolderSelectDlg1");
    dlg->SetCaption("Extract To ...");
    std::string text = vcl::WriteComponentText(source.form);

    // The target already has its two grids, so the number is taken first and only the difference
    // is checked.
    int before = target.form->ComponentCount();
    vcl::ReadComponentText(text, target.form);
    // The text holds four components, but only two are new here. StringGrid1 and StringGrid2 are
    // matched by name with the ones already there and not created again.
    ASSERT_EQ(target.form->ComponentCount(), before + 2);
    // The cast gives null both when no component has the name and when it has another class; the
    // assertions below catch either.
    auto* readAce = dynamic_cast<TVEKUnACE*>(target.form->FindComponent("VEKUnACE1"));
    auto* readDlg =
        dynamic_cast<TVEKFolderSelectDlg*>(target.form->FindComponent("VEKFolderSelectDlg1"));
    ASSERT_NE(readAce, nullptr);
    ASSERT_NE(readDlg, nullptr);
    // Must be the target's grid. Pointing to the source's grid would leave a dangling reference
    // once that host is gone.
    EXPECT_EQ(readAce->DisplayGrid(), target.grid);
    EXPECT_FALSE(readAce->ShowProgressDlg());
    EXPECT_TRUE(readAce->ShowCommentsDlg());
    EXPECT_EQ(readDlg->Caption(), "Extract To ...");

    // Reading again updates the components that are there.
    vcl::ReadComponentText(text, target.form);
    EXPECT_EQ(target.form->ComponentCount(), before + 2);
}

TEST(StreamingReader, RefusesWhatItCannotStore) {
    struct Case {
        const char* why;
        std::string body;  // the lines between header and end
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unknown property", "  Colour = 1\n",
         "Error reading Comp1.Colour: Property Colour does not exist"},
        {"boolean given a number", "  ShowProgressDlg = 0\n",
         "Error reading Comp1.ShowProgressDlg: Invalid property value"},
        {"boolean given a word", "  ShowProgressDlg = Yes\n",
         "Error reading Comp1.ShowProgressDlg: Invalid property value"},
        {"string without quotes", "  Version = 2.0\n",
         "Error reading Comp1.Version: Invalid property value"},
        {"unterminated string", "  Version = '2.0\n", "Line 2: Unterminated string"},
        {"grid that is not there", "  DisplayGrid = StringGrid9\n",
         "Error reading Comp1.DisplayGrid: Component StringGrid9 not found"},
        {"reference to a component of another class", "  DisplayGrid = HostForm\n",
         "Error reading Comp1.DisplayGrid: Invalid property value"},
        {"integer for a reference", "  DisplayGrid = 5\n",
         "Error reading Comp1.DisplayGrid: Invalid property value"},
        {"no equals sign", "  Version '2.0'\n", "Line 2: '=' expected"},
        {"tag beyond 64 bits", "  Tag = 99999999999999999999\n", "Line 2: Invalid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Host h;
        // Each case gets its own host and component, so nothing a refused read has already set can
        // reach the next one.
        auto* ace = new TVEKUnACE(h.form);
        try {
            vcl::ReadComponentText("object Comp1: TVEKUnACE\n" + c.body + "end\n", ace);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read without error";
        } catch (const vcl::EReadError& e) {
            // Only the beginning is compared, as the reader may add more after the expected words.
            // The full message is printed on failure.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

TEST(StreamingReader, RefusesBrokenStructure) {
    struct Case {
        const char* why;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no end", "object Comp1: TVEKFolderSelectDlg\n  Width = 3\n", "Line 3: 'end' expected"},
        {"other class", "object Comp1: TVEKUnACE\nend\n",
         "Error reading Comp1: class TVEKFolderSelectDlg expected"},
        {"unknown enumeration value",
         "object Comp1: TVEKFolderSelectDlg\n  BorderStyle = bsRound\nend\n",
         "Error reading Comp1.BorderStyle: Invalid property value"},
        {"unknown set element",
         "object Comp1: TVEKFolderSelectDlg\n  BorderIcons = [biSystemMenu, biClose]\nend\n",
         "Error reading Comp1.BorderIcons: Invalid property value"},
        {"text after the end", "object Comp1: TVEKFolderSelectDlg\nend\nend\n",
         "Line 3: End of text expected"},
        {"not form text", "Width = 3\n", "Line 1: 'object' expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Host h;
        auto* dlg = new TVEKFolderSelectDlg(h.form);
        try {
            vcl::ReadComponentText(c.text, dlg);
            ADD_FAILURE() << "read without error";
        } catch (const vcl::EReadError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

TEST(StreamingReader, AcceptsTheDesignersWaysOfWritingValues) {
    Host h;
    auto* dlg = new TVEKFolderSelectDlg(h.form);
    // Covers several freedoms at once: "inherited" in place of "object", property names in any
    // case, a string continued on the next line with +, characters given by code as #13#10, a
    // doubled quote for a single one, an empty set, and a hexadecimal number.
    vcl::ReadComponentText(
        "inherited Dlg: TVEKFolderSelectDlg\n"
        "  caption = 'Two' +\n"
        "    ' lines'#13#10'and a ''quote'''\n"
        "  BORDERICONS = []\n"
        "  Height = $1F4\n"
        "  Width = -1\n"
        "  singleclick = false\n"
        "end\n",
        dlg);
    EXPECT_EQ(dlg->Caption(), "Two lines\r\nand a 'quote'");
    EXPECT_TRUE(dlg->BorderIcons().Empty());
    // $1F4 is 1 * 256 + 15 * 16 + 4 = 500.
    EXPECT_EQ(dlg->Height(), 500);
    // The reader stores the negative number as it stands; it is not clamped to a usable width.
    EXPECT_EQ(dlg->Width(), -1);
    EXPECT_FALSE(dlg->SingleClick());
    EXPECT_EQ(dlg->Name(), "Dlg");
}

}  // namespace
