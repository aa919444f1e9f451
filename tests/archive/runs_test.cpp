// The runs and the listing on the real library: the shared fixtures and
// archives the writer makes for the case, every dialog answered through its
// widgets.
#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include <acewriter/acewriter.h>

#include "ArchiveTestUtil.h"
#include "Fixtures.h"
#include "VclTest.h"
#include "vcl/Grids.h"
#include "vcl/SysUtils.h"

namespace {

using namespace archive_test;
using vcl::test::Click;
using vcl::test::ClickCaption;
using vcl::test::Inspect;
using vcl::test::ModalAnswerer;
using vcl::test::Step;
using vcl::test::TypeThenClick;
using Strings = std::vector<std::string>;

// Root of the shared archives, with folders v1 and v2 below it. The tests that read from it call
// VEK_SKIP_WITHOUT_FIXTURES first.
const std::string kFixtures = VEK_FIXTURES;

// One entry for WriteArchive. The constructor lets a case give just a name and its content; the
// password then stays empty and the fault None. A case that wants a fault has to pass a password
// argument before it.
struct File {
    File(std::string n, std::string c, std::string p = {},
         acewriter::Fault f = acewriter::Fault::None)
        : name(std::move(n)), content(std::move(c)), password(std::move(p)), fault(f) {}
    std::string name;  // as stored, '\' separated
    std::string content;
    std::string password;
    acewriter::Fault fault;
};

// Writes the entries in the order given and returns the paths that the writer reports. With
// volumeSize left at 0 the callers here go on to open `path` itself.
std::vector<std::string> WriteArchive(const std::string& path, const std::vector<File>& files,
                                      std::uint64_t volumeSize = 0) {
    acewriter::Archive a;
    a.options().volumeSize = volumeSize;
    for (const File& f : files) {
        acewriter::EntryOptions o;
        // Stored entries keep their length, so the packed size equals the original one.
        // ListingIsSortedWithoutCase depends on it: the two bytes "bb" must be listed as 2,2.
        o.method = acewriter::Method::Stored;
        o.password = f.password;
        o.fault = f.fault;
        a.addFile(f.name, f.content, o);
    }
    return a.write(path);
}

std::string Text(char c, std::size_t n) { return std::string(n, c); }

// Gives each test its own archive path and destination below the temporary directory. The base
// set-up runs first, before the paths are taken. `out` has to exist even when a run writes
// nothing, because fs::is_empty throws on a missing path.
class RealRunTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        out = dir.Sub("out");
        arc = dir.File("made.ace");
    }
    std::string Out(const std::string& name) const { return out + "/" + name; }

    std::string out;
    std::string arc;
};

// The first name has a folder and a space and is stored with '\', yet it is looked up below as
// docs/Read Me.txt. Tests rebuild the expected contents with the same Text calls, so a changed
// length here must be changed there too.
const std::vector<File> kThree = {
    {"docs\\Read Me.txt", "read me\n"}, {"b.txt", Text('b', 3000)}, {"c.txt", Text('c', 70000)}};

TEST_F(RealRunTest, ExtractAllWritesEveryEntry) {
    WriteArchive(arc, kThree);
    EventLog events;
    events.Attach(ace);

    EXPECT_EQ(ace->ExtractAllFiles(arc, out), 128);

    EXPECT_EQ(ReadFile(Out("docs/Read Me.txt")), "read me\n");
    EXPECT_EQ(ReadFile(Out("b.txt")), Text('b', 3000));
    EXPECT_EQ(ReadFile(Out("c.txt")), Text('c', 70000));
    // DuringExtract comes once per entry, three times here, between one BeforeExtract and one
    // AfterExtract. OnProcessData is checked apart from this sequence and only for having
    // happened, as its number of calls is not fixed.
    EXPECT_EQ(events.RunEvents(), (Strings{"BeforeExtract", "DuringExtract", "DuringExtract",
                                           "DuringExtract", "AfterExtract"}));
    EXPECT_GT(events.Count("OnProcessData"), 0);
    // CurrentFile and the progress form last no longer than the run, so a host can use them from
    // its handlers but not after the call returns.
    EXPECT_EQ(ace->CurrentFile, "");
    EXPECT_EQ(FormVEKUnAPr, nullptr);
}

TEST_F(RealRunTest, ExtractSelectedTakesOnlyListedEntries) {
    WriteArchive(arc, kThree);
    vcl::TStringList selection;
    // Matches the stored name docs\Read Me.txt: neither letter case nor the kind of slash counts,
    // but the whole path does.
    selection.Add("DOCS/read me.TXT");
    selection.Add("c.txt");
    selection.Add("Read Me.txt");  // without its folder: selects nothing
    // An item that selects nothing is no error. The run still ends with 128.
    EXPECT_EQ(ace->ExtractSelectedFiles(&selection, arc, out), 128);
    EXPECT_TRUE(fs::exists(Out("docs/Read Me.txt")));
    EXPECT_FALSE(fs::exists(Out("b.txt")));
    EXPECT_FALSE(fs::exists(Out("Read Me.txt")));
    EXPECT_EQ(ReadFile(Out("c.txt")), Text('c', 70000));
}

TEST_F(RealRunTest, TestAllFilesReportsDamage) {
    const struct {
        const char* label;
        acewriter::Fault fault;
        std::int32_t result;
        Strings messages;
    } cases[] = {
        {"sound", acewriter::Fault::None, 128, {}},
        // The message ends with CurrentVolume, whatever the library reported.
        {"damaged", acewriter::Fault::DataCrc, 9, {"CRC Error!\r\nFile: b.txt\r\nArchive: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The damaged entry stands between two sound ones, so the fault is met in the middle of
        // the run, not at its start or end.
        WriteArchive(
            arc, {{"a.txt", "alpha"}, {"b.txt", Text('b', 5000), "", c.fault}, {"c.txt", "gamma"}});
        EventLog events;
        events.Attach(ace);
        std::vector<Step> steps;
        // One click on OK for each expected message: none for the sound archive, one for the
        // damaged one.
        for (std::size_t i = 0; i < c.messages.size(); ++i) steps.push_back(ClickCaption("OK"));
        ModalAnswerer answer(steps);

        EXPECT_EQ(ace->TestAllFiles(arc), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        Strings messages;
        for (const auto& s : answer.Seen()) messages.push_back(Shown(s.text));
        Strings expected = c.messages;
        // CurrentVolume is read after the run and appended to the table's text, which therefore
        // stops at "Archive: ". Both sides go through Shown, so they are compared in the same
        // form.
        for (std::string& m : expected) m = Shown(m + ace->CurrentVolume);
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(events.RunEvents().front(), "BeforeTest");
        // Holds for both cases: AfterTest is raised even when the run ends with code 9.
        EXPECT_EQ(events.RunEvents().back(), "AfterTest");
        EXPECT_TRUE(fs::is_empty(out)) << "a test writes nothing";
    }
}

// An existing target: extract twice, with the files changed in between.
TEST_F(RealRunTest, OverwriteQuestionOnASecondExtraction) {
    // BitBtn1 overwrites the file asked about, BitBtn4 that one and the rest, BitBtn3 cancels the
    // run with code 11. In the last case b.txt is already replaced when the second question is
    // cancelled, so b.txt has its old content again while c.txt still reads "changed".
    const struct {
        const char* label;
        std::vector<Step> answers;
        std::int32_t result;
        bool bRestored, cRestored;
    } cases[] = {
        {"overwrite", {Click("BitBtn1"), Click("BitBtn1")}, 128, true, true},
        {"overwrite all", {Click("BitBtn4")}, 128, true, true},
        {"cancel", {Click("BitBtn3")}, 11, false, false},
        {"overwrite, then cancel", {Click("BitBtn1"), Click("BitBtn3")}, 11, true, false},
    };
    const std::vector<File> files = {{"b.txt", Text('b', 3000)}, {"c.txt", Text('c', 70000)}};
    WriteArchive(arc, files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from an empty destination, the first extraction has nothing to ask, which is
        // why it runs before an answerer exists.
        fs::remove_all(out);
        fs::create_directories(out);
        ASSERT_EQ(ace->ExtractAllFiles(arc, out), 128);
        WriteFile(Out("b.txt"), "changed");
        WriteFile(Out("c.txt"), "changed");
        std::vector<Step> steps = c.answers;
        // The steps are a copy, so the table stays as it is. Just the first answer is wrapped:
        // b.txt is the first entry, so the first question must name it.
        steps[0] = Inspect(steps[0], [](QWidget* dialog) {
            EXPECT_EQ(vcl::test::Find<QLabel>(dialog, "LabelCaption")->text().toStdString(),
                      "File: b.txt already exists?");
        });
        ModalAnswerer answer(steps);

        EXPECT_EQ(ace->ExtractAllFiles(arc, out), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        // Tells "overwrite all" from two single answers: one click has to settle both files.
        EXPECT_EQ(answer.Answered(), static_cast<int>(c.answers.size()));
        EXPECT_EQ(ReadFile(Out("b.txt")), c.bRestored ? files[0].content : "changed");
        EXPECT_EQ(ReadFile(Out("c.txt")), c.cRestored ? files[1].content : "changed");
    }
}

// One way of answering the password form and what must come of it. The table is shared by an
// archive made here and a fixture, so it holds nothing about the entry itself.
struct PasswordCase {
    const char* label;
    std::vector<Step> answers;
    std::int32_t result;
    Strings messages;
    bool extracted;
};

// `messages` has one item per dialog in the order shown, the password form included, so the error
// text of the wrong password is the second item. A list left empty means that the texts are not
// compared.
const PasswordCase kPasswordCases[] = {
    {"right", {TypeThenClick("EditPwd", "1234", "BitBtnOk")}, 128, {}, true},
    {"cancel", {Click("BitBtnCancel")}, 131, {}, false},
    {"wrong",
     {TypeThenClick("EditPwd", "4321", "BitBtnOk"), ClickCaption("OK")},
     131,
     {"", "Wrong Password, aborting!"},
     false},
};

// Plays the table against one archive, whose entry `name` must open with the password typed by the
// "right" case and unpack to `content`.
void RunPasswordCases(TVEKUnACE* ace, const std::string& archive, const std::string& out,
                      const std::string& name, const std::string& content) {
    for (const PasswordCase& c : kPasswordCases) {
        SCOPED_TRACE(c.label);
        // A file left by the "right" case would bring up the overwrite question in the next one,
        // before the expected password form.
        fs::remove_all(out);
        fs::create_directories(out);
        ModalAnswerer answer(c.answers);

        EXPECT_EQ(ace->ExtractAllFiles(archive, out), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        Strings messages;
        for (const auto& s : answer.Seen()) messages.push_back(s.text);
        // Skipping the comparison does not mean that no dialog appeared: the password form is seen
        // in every case, as the check of the object name below requires.
        if (!c.messages.empty()) {
            EXPECT_EQ(messages, c.messages);
        }
        EXPECT_EQ(answer.Seen().front().objectName, "FormVEKUnAPa");
        // A cancelled or refused password must not leave a file behind, not even an empty one.
        EXPECT_EQ(fs::exists(out + "/" + name), c.extracted);
        if (c.extracted) {
            EXPECT_EQ(ReadFile(out + "/" + name), content);
        }
        EXPECT_EQ(FormVEKUnAPa, nullptr);
    }
}

TEST_F(RealRunTest, PasswordPromptOnAnEncryptedEntry) {
    // The password has to be the one that the "right" case in kPasswordCases types.
    WriteArchive(arc, {{"secret.txt", "the secret text", "1234"}});
    RunPasswordCases(ace, arc, out, "secret.txt", "the secret text");
}

TEST_F(RealRunTest, PasswordPromptOnTheSharedFixture) {
    VEK_SKIP_WITHOUT_FIXTURES();
    // Keeps the comment window from being shown during these runs. ArchiveCommentStep has the same
    // setting in its first step.
    ace->SetShowCommentsDlg(false);
    // The entry must unpack to exactly 15859 zero bytes.
    RunPasswordCases(ace, kFixtures + "/v2/passwd2.ace", out, "passwd2.m4",
                     std::string(15859, '\0'));
}

// The v1 fixture's entry does not match what its source gives as the
// password: the run reports a wrong password and leaves no file behind.
TEST_F(RealRunTest, FixtureThatRefusesItsPassword) {
    VEK_SKIP_WITHOUT_FIXTURES();
    ModalAnswerer answer({TypeThenClick("EditPwd", "1234", "BitBtnOk"), ClickCaption("OK")});
    EXPECT_EQ(ace->ExtractAllFiles(kFixtures + "/v1/passwd.ace", out), 131);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    // Stops the test here if the second dialog is missing, since the next line indexes it.
    ASSERT_EQ(answer.Seen().size(), 2u);
    EXPECT_EQ(answer.Seen()[1].text, "Wrong Password, aborting!");
    EXPECT_TRUE(fs::is_empty(out));
}

// An encrypted entry whose target exists: one question, one password.
TEST_F(RealRunTest, OverwrittenEncryptedEntryAsksForThePasswordOnce) {
    WriteArchive(arc, {{"secret.txt", "the secret text", "1234"}});
    {
        // The block ends this answerer before the next one is made, so each run has its own.
        ModalAnswerer answer({TypeThenClick("EditPwd", "1234", "BitBtnOk")});
        ASSERT_EQ(ace->ExtractAllFiles(arc, out), 128);
    }
    WriteFile(Out("secret.txt"), "changed");
    // The order of the steps is part of the test: the overwrite question comes first, then the
    // password.
    ModalAnswerer answer({Click("BitBtn1"), TypeThenClick("EditPwd", "1234", "BitBtnOk")});
    EXPECT_EQ(ace->ExtractAllFiles(arc, out), 128);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    EXPECT_EQ(answer.Answered(), 2);
    EXPECT_EQ(ReadFile(Out("secret.txt")), "the secret text");
}

// Cancel, clicked while the library works, stops the run with 255.
TEST_F(RealRunTest, CancelFromTheProgressDialog) {
    // 4 << 20 is 4 MiB, enough work for the queued click to be handled while the first entry is
    // still being written. after.txt then shows that the run did not go on.
    WriteArchive(arc, {{"big.bin", Text('x', 4 << 20)}, {"after.txt", "late"}});
    ace->BeforeExtract = [](vcl::TObject*) {
        QWidget* cancel = FormVEKUnAPr->BitBtnCancel->Widget();
        // The click is queued, not made here, so it arrives when messages are next processed,
        // after this handler has returned and the run is under way. It holds a bare widget
        // pointer, so the progress form must still exist at that moment.
        QMetaObject::invokeMethod(
            qApp, [cancel] { vcl::test::ClickWidget(cancel); }, Qt::QueuedConnection);
    };
    ModalAnswerer none({});
    EXPECT_EQ(ace->ExtractAllFiles(arc, out), 255);
    EXPECT_EQ(none.Answered(), 0) << "a cancelled run shows no message";
    // The flag is still set after the run has returned.
    EXPECT_TRUE(ACECancelProcess);
    EXPECT_FALSE(fs::exists(Out("after.txt")));
    EXPECT_EQ(FormVEKUnAPr, nullptr);
}

// The set's last volume is missing: the prompt names it; OK after putting it
// back goes on, Cancel stops.
TEST_F(RealRunTest, DiskPromptForARemovedVolume) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const std::string set = dir.Sub("set");
    // Works on copies, because the cases below rename and replace the last volume.
    for (const char* v : {"multivolume.ace", "multivolume.c00", "multivolume.c01"})
        fs::copy_file(kFixtures + "/v1/" + v, set + "/" + v);
    const std::string last = set + "/multivolume.c01";
    const std::string kept = dir.File("kept.c01");
    const struct {
        const char* label;
        bool putBack;
        const char* button;
        bool done;
    } cases[] = {{"OK", true, "OK", true}, {"Cancel", false, "Cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fs::create_directories(out);
        // Moves the volume out of the set. On the second pass kept.c01 still exists from the
        // first, and the rename replaces it.
        fs::rename(last, kept);
        ModalAnswerer answer({Inspect(ClickCaption(c.button), [&](QWidget*) {
            // The volume returns while the prompt is open, so it is there when OK makes the run
            // look again. A copy leaves kept.c01 in place.
            if (c.putBack) fs::copy_file(kept, last);
        })});

        const std::int32_t code = ace->ExtractAllFiles(set + "/multivolume.ace", out);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        ASSERT_GE(answer.Seen().size(), 1u);
        EXPECT_EQ(answer.Seen()[0].text.rfind("Please Insert Disk: ", 0), 0u)
            << answer.Seen()[0].text;
        EXPECT_NE(answer.Seen()[0].text.find("multivolume.c01"), std::string::npos)
            << answer.Seen()[0].text;
        if (c.done) {
            EXPECT_EQ(code, 128);
        } else {
            // The exact code after Cancel is left open; it just may be neither 128, the code of a
            // complete run, nor 0.
            EXPECT_NE(code, 128);
            EXPECT_NE(code, 0);
        }
        EXPECT_NE(ace->CurrentVolume.find("multivolume.c01"), std::string::npos);
        // After Cancel the set still lacks its last volume, so it is put back to leave the set
        // complete.
        if (!c.putBack) fs::rename(kept, last);
    }
}

// A host handler's exception passes through the library to the caller; the
// archive is closed, so the next run on it works.
TEST_F(RealRunTest, HandlerExceptionPropagates) {
    WriteArchive(arc, kThree);
    ace->OnProcessData = [](vcl::TObject*) { throw std::runtime_error("host failure"); };
    EXPECT_THROW(ace->ExtractAllFiles(arc, out), std::runtime_error);
    EXPECT_EQ(FormVEKUnAPr, nullptr);
    // The exception must not cost the component its registration: the global still refers to it.
    EXPECT_EQ(RefVEKUnACE, ace);
    ace->OnProcessData = nullptr;
    // The aborted run may have left files. They would bring up the overwrite question, and no
    // answerer is in place for the second run.
    fs::remove_all(out);
    fs::create_directories(out);
    EXPECT_EQ(ace->ExtractAllFiles(arc, out), 128);
}

// Entry names that leave the destination: nothing lands outside it. The
// library refuses a name that climbs out (its code is reported) and takes an
// absolute one relative to the destination.
TEST_F(RealRunTest, HostileNamesStayInsideTheDestination) {
    const std::string outside = dir.Sub("outside");
    const struct {
        std::string name;
        bool refused;
    } cases[] = {{"..\\..\\outside\\evil.txt", true}, {outside + "/evil.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        acewriter::Archive a;
        acewriter::EntryOptions o;
        o.method = acewriter::Method::Stored;
        o.rawName = true;
        a.addFile(c.name, std::string("evil"), o);
        a.write(arc);
        // The target lies one level below `out` so that the two steps up in the first name lead to
        // the directory that holds `outside`. A name that did climb out would therefore land where
        // the last check looks.
        const std::string target = out + "/sub";
        fs::remove_all(target);
        fs::create_directories(target);
        std::vector<Step> steps;
        if (c.refused) steps.push_back(ClickCaption("OK"));
        ModalAnswerer answer(steps);

        const std::int32_t code = ace->ExtractAllFiles(arc, target);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        if (c.refused) {
            EXPECT_NE(code, 128);
            ASSERT_EQ(answer.Seen().size(), 1u);
            // The number is not fixed here, but the message and the return value must agree on it.
            EXPECT_EQ(answer.Seen()[0].text, "General Error: " + vcl::IntToStr(code));
            EXPECT_TRUE(fs::is_empty(target));
        } else {
            EXPECT_EQ(code, 128);
            // The absolute path is rebuilt below the target: target, then the full path of
            // `outside`, then evil.txt.
            EXPECT_EQ(ReadFile(target + outside + "/evil.txt"), "evil");
        }
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

// The comment step on real archives, one after the other on one component.
TEST_F(RealRunTest, ArchiveCommentStep) {
    VEK_SKIP_WITHOUT_FIXTURES();
    acewriter::Archive commented;
    commented.setComment("made for the comment step");
    commented.addFile("a.txt", std::string("alpha"));
    const std::string withComment = commented.write(dir.File("comment.ace")).front();
    WriteArchive(arc, {{"b.txt", "beta"}});
    // The order matters, since each step starts from the window the last one left. Step one fills
    // the memo though the window stays hidden. Step two has an archive without a comment, so the
    // old text must go and nothing is shown. Step three shows the window, and step four finds it
    // still visible, now with the text gone.
    const struct {
        std::string archive;
        bool showDialog;
        bool test;  // TestAllFiles, else the listing
        const char* memo;
        bool visible;
    } steps[] = {
        {withComment, false, false, "made for the comment step", false},
        {arc, true, true, "", false},
        {withComment, true, true, "made for the comment step", true},
        {arc, true, false, "", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.archive);
        ace->SetShowCommentsDlg(s.showDialog);
        if (s.test) {
            EXPECT_EQ(ace->TestAllFiles(s.archive), 128);
        } else {
            EXPECT_GT(ace->RetrieveHeaderList(s.archive)->Count(), 0);
        }
        EXPECT_EQ(FormVEKUnACT->MemoComment->Text(), s.memo);
        EXPECT_EQ(FormVEKUnACT->Visible(), s.visible);
    }
    // A fixture's comment lands there too.
    ace->RetrieveHeaderList(kFixtures + "/v1/ALCHT.ACE");
    EXPECT_NE(FormVEKUnACT->MemoComment->Text(), "");
}

// ---------------------------------------------------------------------------
// Listing.

std::string WithDateSeparator(std::string s) {
    // Expected dates are written with '/', while the listing uses the separator in force. Every
    // '/' is replaced, so a line whose file name has a folder must pass just its date through
    // here.
    for (char& ch : s)
        if (ch == '/') ch = vcl::DateSeparator();
    return s;
}

TEST_F(RealRunTest, ListingOfAFixture) {
    VEK_SKIP_WITHOUT_FIXTURES();
    vcl::TStringGrid grid(nullptr);
    ace->SetDisplayGrid(&grid);
    std::unique_ptr<vcl::TStringList> list = ace->RetrieveHeaderList(kFixtures + "/v1/onefile.ace");
    // Name, ORIG_SIZE 38729, PACK_SIZE 12976, FTIME 0x24DE9280 (1998-06-30),
    // 100 - 12976 / 38729 * 100 = 66.5 rounded down.
    EXPECT_EQ(
        list->ToVector(),
        Strings{WithDateSeparator("CHANGES.LOG,38729,12976,06/30/1998,\"  66%\",onefile.ace")});
    // Row 0 is the heading, so a single entry makes two rows. The grid row lacks the archive name
    // that ends the list line, and its ratio has no quotes, which the list adds because of the
    // spaces.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Rows(1)->ToVector(),
              (Strings{"CHANGES.LOG", "38729", "12976", WithDateSeparator("06/30/1998"), "  66%"}));
    // The grid is local to the test, so the component must let go of it before it is destroyed.
    ace->SetDisplayGrid(nullptr);
}

// A fixture whose entry dir2/c stores second 60 (0x55257e5e, 2022-09-05
// 15:50:60): listed with the nearest valid time, and so in Entries.
TEST_F(RealRunTest, ListingOfAnImpossibleTime) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const std::string fixture = kFixtures + "/v2/dir2.ace";
    vcl::TStringGrid grid(nullptr);
    ace->SetDisplayGrid(&grid);
    std::unique_ptr<vcl::TStringList> list;
    ASSERT_NO_THROW(list = ace->RetrieveHeaderList(fixture));
    ace->SetDisplayGrid(nullptr);
    const std::vector<TVEKUnACEEntry> entries = ace->Entries(fixture);
    ASSERT_GT(list->Count(), 1);
    EXPECT_EQ(list->Count(), static_cast<int>(entries.size()));
    // One row more than the list, for the heading.
    EXPECT_EQ(grid.RowCount(), list->Count() + 1);
    const std::string line = "dir2/c,0,0," + WithDateSeparator("09/05/2022") + ",100%,dir2.ace";
    EXPECT_NE(list->IndexOf(line), -1) << line;

    auto c = std::find_if(entries.begin(), entries.end(),
                          [](const TVEKUnACEEntry& e) { return e.FileName == "dir2/c"; });
    ASSERT_NE(c, entries.end());
    // The low five bits count steps of two seconds: 0x1e is 30, or second 60, and 0x1d is 29, or
    // second 58. The rest of the value is unchanged.
    EXPECT_EQ(c->FileTime, 0x55257e5du);  // 15:50:58
    std::tm tm{};
    // Years count from 1900 and months from 0, so 122 and 8 mean September 2022.
    tm.tm_year = 122;
    tm.tm_mon = 8;
    tm.tm_mday = 5;
    tm.tm_hour = 15;
    tm.tm_min = 50;
    tm.tm_sec = 58;
    // Lets mktime work out whether summer time applies, so the expected value follows the local
    // time zone of the machine.
    tm.tm_isdst = -1;
    EXPECT_EQ(c->ModificationTime, static_cast<std::int64_t>(std::mktime(&tm)));
}

TEST_F(RealRunTest, ListingIsSortedWithoutCase) {
    WriteArchive(arc, {{"b.txt", "bb"}, {"A.txt", "a"}, {"docs\\c d.txt", ""}});
    std::unique_ptr<vcl::TStringList> list = ace->RetrieveHeaderList(arc);
    ASSERT_EQ(list->Count(), 3);
    // The space in the name puts it in quotes, and the sort sees the finished line: a quote mark
    // comes before letters, so this entry leads although "docs" would follow "b".
    EXPECT_EQ(list->Strings(0).substr(0, 6), "\"docs/");
    EXPECT_EQ(list->Strings(1).substr(0, 10), "A.txt,1,1,");
    EXPECT_EQ(list->Strings(2).substr(0, 10), "b.txt,2,2,");
    EXPECT_NE(list->Strings(0).find(",0,0,"), std::string::npos);
    // An empty entry is listed as 100%, which the ratio formula could not give, as it would divide
    // by zero. A stored entry of one byte gives 100 - 1 / 1 * 100 = 0, padded with spaces and
    // therefore quoted.
    EXPECT_NE(list->Strings(0).find(",100%,made.ace"), std::string::npos);
    EXPECT_NE(list->Strings(1).find(",\"   0%\",made.ace"), std::string::npos);
}

}  // namespace
