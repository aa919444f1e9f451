// The runs, the listing and the callbacks against a scripted library: every
// result code, callback and size the component can meet, with the dialogs
// answered through their widgets.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <stdexcept>

#include <unace.h>

#include "ArchiveTestUtil.h"
#include "ScriptedUnace.h"
#include "VclTest.h"
#include "vcl/Grids.h"
#include "vcl/SysUtils.h"

namespace {

using namespace archive_test;
using scripted::Archive;
using scripted::Callback;
using scripted::Entry;
using vcl::test::Click;
using vcl::test::ClickCaption;
using vcl::test::Inspect;
using vcl::test::ModalAnswerer;
using vcl::test::PressEnter;
using vcl::test::Step;
using vcl::test::TypeThenClick;
using Strings = std::vector<std::string>;

// Picks the component call that Run makes. A listing is not among them; the tests call
// RetrieveHeaderList themselves.
enum class Kind { ExtractAll, ExtractSelected, Test };

// Fixture for one component driven against the scripted library. A test describes an Archive,
// installs it, starts a run or a listing, and then compares the library's call log, the events and
// the dialogs with what it expects. arc and dest are the paths that Run passes on.
class ScriptedTest : public ComponentTest {
protected:
    // The script is cleared before the base fixture sets up, so settings left by an earlier test
    // are gone by then. dest starts as the sub-folder "out"; EarlyExitsFireNoAfterEvent points it
    // elsewhere.
    void SetUp() override {
        scripted::Reset();
        ComponentTest::SetUp();
        dest = dir.Sub("out");
    }
    // The handle count is read before the base teardown, so it shows what the test itself left
    // open, including on paths that ended in an error or an exception.
    void TearDown() override {
        EXPECT_EQ(scripted::OpenHandles(), 0) << "an archive was left open";
        ComponentTest::TearDown();
    }

    // Also remembers the path in arc, so Run works on the archive installed last. After
    // scripted::Reset the tests install the archive again before they use it.
    std::string Install(const Archive& a, const std::string& name = "archive.ace") {
        arc = scripted::Install(dir.Path(), name, a);
        return arc;
    }

    // selection matters for ExtractSelected alone. The other kinds ignore it, which lets a table
    // mix all three kinds and pass the same selection to each.
    std::int32_t Run(Kind kind, const Strings& selection = {}) {
        vcl::TStringList list;
        for (const std::string& s : selection) list.Add(s);
        switch (kind) {
        case Kind::ExtractAll: return ace->ExtractAllFiles(arc, dest);
        case Kind::ExtractSelected: return ace->ExtractSelectedFiles(&list, arc, dest);
        case Kind::Test: return ace->TestAllFiles(arc);
        }
        // The three enumerators return inside the switch; this line satisfies the compiler, which
        // cannot assume that an enum value is one of them.
        return 0;
    }

    // The calls of the last run with the archive and destination paths
    // replaced by ARC and DEST.
    Strings Calls() const {
        // Works on copies of the log lines, so the script's own log stays as it is. A line made of
        // "open 0 - " and the archive path comes out as "open 0 - ARC", which lets the tables hold
        // fixed text although the folder differs between runs.
        Strings out;
        for (std::string c : scripted::Calls()) {
            for (const auto& [from, to] :
                 {std::pair{arc, std::string("ARC")}, std::pair{dest, std::string("DEST")}}) {
                // arc is empty until an archive is installed. An empty pattern is found at
                // position 0 on each pass, so without this check the loop below would not end.
                if (from.empty()) continue;
                // The search starts again at the front after each replacement. That ends because
                // the replacement words do not contain the paths they stand in for.
                for (std::size_t p; (p = c.find(from)) != std::string::npos;)
                    c.replace(p, from.size(), to);
            }
            out.push_back(c);
        }
        return out;
    }
    // Only the ACEProcessFile calls.
    Strings Processed() const {
        // Password lines are kept too, so a retry reads in order: "process 2 DEST", "password
        // 1234", "process 2 DEST". rfind with position 0 can match at the start of the line alone,
        // which makes it a prefix test.
        Strings out;
        for (const std::string& c : Calls())
            if (c.rfind("process", 0) == 0 || c.rfind("password", 0) == 0) out.push_back(c);
        return out;
    }

    // The packed size is half the unpacked size in integer division, so the default 10 gives 5.
    // Callbacks, scripted codes, volume and password keep Entry's defaults, and tests set those
    // they need.
    static Entry Plain(const std::string& name, std::uint32_t size = 10) {
        Entry e;
        e.name = name;
        e.unpackedSize = size;
        e.packedSize = size / 2;
        return e;
    }

    // Empty until Install runs or a test assigns a path. Calls relies on that to know when there
    // is nothing to replace.
    std::string arc;
    // A test run is not given this path; only the two extracting runs are.
    std::string dest;
};

// ---------------------------------------------------------------------------
// Result codes of an entry.

struct CodeCase {
    const char* label;
    std::int32_t code;        // the second entry's answer
    std::int32_t result;      // the run's result
    const char* message;      // the message box shown, or nullptr
    const char* currentFile;  // CurrentFile after the run
};

// The first entry succeeds and the second answers with the code under test. A non-zero code
// becomes the run's result and c.txt is not reached, yet AfterExtract still fires. Code 255 ends
// the run without a message box, while 7 and -3 share the general message.
TEST_F(ScriptedTest, EntryCodesDecideHowTheRunEnds) {
    const CodeCase cases[] = {
        {"all done", 0, 128, nullptr, ""},
        {"crc", 9, 9, "CRC Error!\r\nFile: b.txt\r\nArchive: /media/vol.c00", "b.txt"},
        {"end of archive", 128, 128, "End of archive", "b.txt"},
        {"stop", 255, 255, nullptr, "b.txt"},
        {"general", 7, 7, "General Error: 7", "b.txt"},
        {"negative", -3, -3, "General Error: -3", "b.txt"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {Plain("a.txt"), Plain("b.txt"), Plain("c.txt")};
        // State 1 reports the volume without prompting for a disk. The CRC case needs this
        // callback, because its message names the volume reported last, /media/vol.c00, and not
        // the path given to the run.
        a.entries[0].callbacks = {{Callback::ChangeVolume, "/media/vol.c00", 1}};
        // For code 0 the list stays empty, so the second entry succeeds like the others and the
        // walk reaches the end with 128.
        if (c.code) a.entries[1].codes = {c.code};
        Install(a);
        EventLog events;
        events.Attach(ace);
        std::vector<Step> steps;
        // A step is queued just for the cases that show a box. Done() then fails the case if an
        // expected box does not appear.
        if (c.message) steps.push_back(ClickCaption("OK"));
        ModalAnswerer answer(steps);

        EXPECT_EQ(Run(Kind::ExtractAll), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        if (c.message) {
            ASSERT_EQ(answer.Seen().size(), 1u);
            EXPECT_EQ(Shown(answer.Seen()[0].text), Shown(c.message));
        }
        // A run that reaches the end clears CurrentFile. A run stopped by an entry leaves that
        // entry's name there, so the host can tell where it ended.
        EXPECT_EQ(ace->CurrentFile, c.currentFile);
        // The event comes before the entry's result is known, so the failing entry has fired its
        // own. That makes 2 events when b.txt fails and 3 when the run goes through.
        const Strings during(c.code ? 2 : 3, "DuringExtract");
        Strings expected{"BeforeExtract"};
        expected.insert(expected.end(), during.begin(), during.end());
        expected.push_back("AfterExtract");
        EXPECT_EQ(events.RunEvents(), expected);
        EXPECT_EQ(FormVEKUnAPr, nullptr);
    }
}

// One run at a time: a run or listing asked for from inside a run (here from
// its during-event, as host code reached by the run's message pump would)
// returns at once with 5 or an empty list and OnError, opens nothing and
// leaves the grid alone; the outer run goes on to its end, and the next call
// after it works.
TEST_F(ScriptedTest, ACallDuringARunIsRefused) {
    Archive a;
    a.entries = {Plain("a.txt"), Plain("b.txt")};
    Install(a);
    vcl::TStringGrid grid(nullptr);
    ace->SetDisplayGrid(&grid);
    // Fills the grid before the nested calls: one caption row and two entries make the 3 rows that
    // are checked again after each outer run.
    ASSERT_EQ(ace->RetrieveHeaderList(arc)->Count(), 2);
    vcl::TStringList selection;
    selection.Add("a.txt");
    const struct {
        const char* label;
        std::function<std::int32_t()> call;  // the nested call: its code, or the list's size
    } nested[] = {
        {"ExtractAllFiles", [&] { return ace->ExtractAllFiles(arc, dest); }},
        {"ExtractSelectedFiles", [&] { return ace->ExtractSelectedFiles(&selection, arc, dest); }},
        {"TestAllFiles", [&] { return ace->TestAllFiles(arc); }},
        {"RetrieveHeaderList", [&] { return ace->RetrieveHeaderList(arc)->Count(); }},
    };
    for (const Kind outer : {Kind::ExtractAll, Kind::ExtractSelected, Kind::Test}) {
        for (const auto& n : nested) {
            SCOPED_TRACE(std::string(n.label) + " inside run " +
                         std::to_string(static_cast<int>(outer)));
            std::vector<std::int32_t> answers;
            Strings errors;
            // Joins code and message into one string, so a single comparison checks both, and the
            // list length shows that the refusal was reported once.
            ace->OnError = [&](vcl::TObject*, std::int32_t code, const std::string& m) {
                errors.push_back(std::to_string(code) + " " + m);
            };
            auto during = [&](vcl::TObject*) {
                // Nesting on b.txt alone gives one nested call per outer run. Nesting on both
                // entries would put two answers and two errors into the lists.
                if (ace->CurrentFile == "b.txt") answers.push_back(n.call());
            };
            // An extracting run fires DuringExtract and a test run DuringTest, so the same handler
            // is set on both and serves each outer kind.
            ace->DuringExtract = during;
            ace->DuringTest = during;
            // Clears the call log, so the opens counted below belong to this outer run alone. The
            // archive has to be installed again afterwards.
            scripted::Reset();
            Install(a);
            EXPECT_EQ(Run(outer, {"a.txt", "b.txt"}), 128);
            // A refused run answers 5. RetrieveHeaderList has no code to return, so its refusal
            // shows as a list of 0 lines.
            EXPECT_EQ(answers, std::vector<std::int32_t>{
                                   std::string(n.label) == "RetrieveHeaderList" ? 0 : 5});
            EXPECT_EQ(errors, Strings{"5 a run is already in progress"});
            int opens = 0;
            // The comparison adds 1 for a line that begins with "open". The outer run gives 2, one
            // for the validity check in mode 0 and one for the run itself in mode 1; a nested call
            // that reached the library would raise the count.
            for (const std::string& c : Calls()) opens += c.rfind("open", 0) == 0;
            EXPECT_EQ(opens, 2) << "the outer run's check and open only";
            EXPECT_EQ(grid.RowCount(), 3);
            EXPECT_EQ(grid.Cells(0, 1), "a.txt");
        }
    }
    // The handlers hold references to answers, errors and n, which ended with the loops. They must
    // be removed before the calls below, or those would run them on dead objects.
    ace->DuringExtract = nullptr;
    ace->DuringTest = nullptr;
    ace->OnError = nullptr;
    EXPECT_EQ(Run(Kind::Test), 128);
    EXPECT_EQ(ace->RetrieveHeaderList(arc)->Count(), 2);
    // The grid is a local variable, so it is detached before it goes out of scope.
    ace->SetDisplayGrid(nullptr);
}

// A header read that fails inside the walk ends it with its code, silently.
TEST_F(ScriptedTest, FailedHeaderReadEndsTheWalkWithItsCode) {
    Archive a;
    a.entries = {Plain("a.txt")};
    // Replaces the 128 that normally ends the walk. a.txt is processed without error and the
    // header read after it answers 6, which becomes the run's result.
    a.endCode = 6;
    Install(a);
    EXPECT_EQ(Run(Kind::Test), 6);
    // Empty here as after a complete run, because it was a header read that failed and not an
    // entry; compare EntryCodesDecideHowTheRunEnds, where a failing entry keeps its name.
    EXPECT_EQ(ace->CurrentFile, "");
}

// ---------------------------------------------------------------------------
// Checks before the run, a failed open, a failed first header.

struct EarlyCase {
    const char* label;
    Kind kind;
    // True passes an empty list to the run. It matters for ExtractSelected, which refuses such a
    // list with 5 before the library is called.
    bool emptySelection;
    bool archiveExists;
    bool destExists;
    std::int32_t openResult;  // mode 1 only; -1: refused in every mode
    std::int32_t firstReadCode;
    std::int32_t result;
    // The library calls expected up to the exit, with the paths replaced as in Calls. An empty
    // list means the run stopped before it reached the library.
    Strings calls;
    Strings events;
};

// The expected logs show the order of the checks. A missing archive or empty selection ends before
// the library is called, the mode 0 open and close test the archive, then comes the destination,
// and last the mode 1 open. Failed checks give 5, while a failed mode 1 open or first header gives
// the library's own code. A refused mode 1 open is not followed by a close.
TEST_F(ScriptedTest, EarlyExitsFireNoAfterEvent) {
    const EarlyCase cases[] = {
        {"empty selection, no archive", Kind::ExtractSelected, true, false, true, 0, 0, 5, {}, {}},
        {"no archive", Kind::ExtractAll, false, false, true, 0, 0, 5, {}, {}},
        {"no destination",
         Kind::ExtractAll,
         false,
         true,
         false,
         0,
         0,
         5,
         {"open 0 - ARC", "close"},
         {}},
        {"refused by the validity check",
         Kind::Test,
         false,
         true,
         true,
         -1,
         0,
         5,
         {"open 0 - ARC", "close"},
         {}},
        {"no destination, selected",
         Kind::ExtractSelected,
         false,
         true,
         false,
         0,
         0,
         5,
         {"open 0 - ARC", "close"},
         {}},
        {"test takes no destination",
         Kind::Test,
         false,
         true,
         false,
         0,
         6,
         6,
         {"open 0 - ARC", "close", "open 1 cb ARC", "read 6", "close"},
         {}},
        {"open refused",
         Kind::ExtractAll,
         false,
         true,
         true,
         3,
         0,
         3,
         {"open 0 - ARC", "close", "open 1 cb ARC"},
         {}},
        {"first header",
         Kind::ExtractAll,
         false,
         true,
         true,
         0,
         6,
         6,
         {"open 0 - ARC", "close", "open 1 cb ARC", "read 6", "close"},
         {}},
        {"first header, selected",
         Kind::ExtractSelected,
         false,
         true,
         true,
         0,
         6,
         6,
         {"open 0 - ARC", "close", "open 1 - ARC", "read 6", "close"},
         {"BeforeExtract"}},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        // A positive openResult affects the mode 1 open alone, so the validity check passes and
        // the run returns that code, here 3. With -1 the next line makes the mode 0 open fail as
        // well, and the run ends with 5.
        a.extractOpenResult = c.openResult > 0 ? c.openResult : 0;
        a.openResult = c.openResult < 0 ? 4 : 0;
        a.firstReadCode = c.firstReadCode;
        a.entries = {Plain("a.txt")};
        // In the missing case no file is created, and arc has to be set by hand because Install,
        // which normally sets it, is not called.
        if (c.archiveExists) Install(a);
        else arc = dir.File("missing.ace");
        dest = c.destExists ? dir.Sub("out") : dir.File("no-such-folder");
        // A marker value. Finding it unchanged after the run shows that an early exit leaves
        // CurrentFile as the host last saw it.
        ace->CurrentFile = "before";
        EventLog events;
        events.Attach(ace);

        EXPECT_EQ(Run(c.kind, c.emptySelection ? Strings{} : Strings{"a.txt"}), c.result);

        EXPECT_EQ(Calls(), c.calls);
        // The selected run has already fired BeforeExtract when its first header read fails; the
        // extract-all run reads that header first and so fires nothing.
        EXPECT_EQ(events.names, c.events);
        EXPECT_EQ(ace->CurrentFile, "before");
    }
}

// ---------------------------------------------------------------------------
// What each run hands the library and which events it fires, in order, with
// the CurrentFile each event sees.

struct RunCase {
    const char* label;
    Kind kind;
    Strings calls;
    Strings events;
    // CurrentFile as seen by the event at the same position in events, so the two lists have equal
    // length.
    Strings files;
};

// Extract all and test read the first header before their before-event, which therefore sees
// a.txt. The selected run fires it before reading, so it still sees the marker "before". Selected
// runs also open without callbacks, logged as "-" instead of "cb", and pass over unselected
// entries with mode 0 while still firing DuringExtract for them.
TEST_F(ScriptedTest, RunsCallTheLibraryAndFireTheirEventsInOrder) {
    const RunCase cases[] = {
        {"extract all",
         Kind::ExtractAll,
         {"open 0 - ARC", "close", "open 1 cb ARC", "read 0", "process 2 DEST", "read 0",
          "process 2 DEST", "read 128", "close"},
         {"BeforeExtract", "DuringExtract", "DuringExtract", "AfterExtract"},
         {"a.txt", "a.txt", "b.txt", ""}},
        {"selected",
         Kind::ExtractSelected,
         {"open 0 - ARC", "close", "open 1 - ARC", "read 0", "process 0 DEST", "read 0",
          "process 2 DEST", "read 128", "close"},
         {"BeforeExtract", "DuringExtract", "DuringExtract", "AfterExtract"},
         {"before", "a.txt", "b.txt", ""}},
        {"test",
         Kind::Test,
         {"open 0 - ARC", "close", "open 1 cb ARC", "read 0", "process 1 null", "read 0",
          "process 1 null", "read 128", "close"},
         {"BeforeTest", "DuringTest", "DuringTest", "AfterTest"},
         {"a.txt", "a.txt", "b.txt", ""}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {Plain("a.txt"), Plain("b.txt")};
        Install(a);
        ace->CurrentFile = "before";
        EventLog events;
        events.Attach(ace);
        // The after-event comes before the archive is closed and the dialog freed.
        int openAtAfter = -1;
        bool dialogAtAfter = false;
        // Wraps both after-events because the kind decides which one fires. The handler set by the
        // event log is copied into the new one before it is replaced, and is called last, so the
        // event still appears in the log.
        for (vcl::TNotifyEvent* after : {&ace->AfterExtract, &ace->AfterTest}) {
            *after = [&, record = *after](vcl::TObject* sender) {
                openAtAfter = scripted::OpenHandles();
                dialogAtAfter = FormVEKUnAPr != nullptr;
                record(sender);
            };
        }

        // The upper-case item selects b.txt by folding. For the selected run that gives mode 0 for
        // a.txt and mode 2 for b.txt; the other kinds ignore the list.
        EXPECT_EQ(Run(c.kind, {"B.TXT"}), 128);

        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(events.names, c.events);
        EXPECT_EQ(events.files, c.files);
        EXPECT_EQ(openAtAfter, 1);
        EXPECT_TRUE(dialogAtAfter);
    }
}

// An item selects an entry when it equals the whole stored name with a..z
// folded; nothing else is folded, and a name without its folder selects
// nothing.
TEST_F(ScriptedTest, SelectionMatchesWholeNamesFoldingAToZOnly) {
    Archive a;
    a.entries = {Plain("Docs/Read Me.txt"), Plain("read me.txt"), Plain("\xC3\xA9t\xC3\xA9.txt"),
                 Plain("x.bin"), Plain("y.bin")};
    Install(a);
    // The first item has a folder, so it takes Docs/Read Me.txt and not read me.txt. The second is
    // the upper-case form of the accented name; its non-ASCII bytes differ and are not folded, so
    // it matches nothing. X.BIN and x.bin both mean one entry.
    const Strings selection{"docs/READ ME.TXT", "\xC3\x89T\xC3\x89.TXT", "X.BIN", "x.bin",
                            "no such entry"};

    EXPECT_EQ(Run(Kind::ExtractSelected, selection), 128);

    // One call per entry in archive order: x.bin is extracted once although two items match it.
    // The items that match nothing do not change the result, which stays 128.
    EXPECT_EQ(Processed(), (Strings{"process 2 DEST", "process 0 DEST", "process 0 DEST",
                                    "process 2 DEST", "process 0 DEST"}));
}

// ---------------------------------------------------------------------------
// The overwrite question.

struct OverwriteCase {
    const char* label;
    std::vector<Step> answers;
    std::int32_t result;
    Strings processed;
};

// The close a window manager sends to a window (its close box, Alt+F4).
Step WindowManagerClose() {
    // The step has no built-in action; its callback does the work. sendEvent delivers the event
    // before it returns and does not take it over, so an event on the stack is enough.
    return Step{vcl::test::Action::None, {}, [](QWidget* dialog) {
                    QCloseEvent close;
                    QApplication::sendEvent(dialog, &close);
                }};
}

// An existing file is first tried with mode 2, and after consent the same entry is repeated with
// mode 3. Cancelling or closing the question ends the run with 11 and no further library call for
// entries.
TEST_F(ScriptedTest, OverwriteAnswersReplaceTheFileOrStop) {
    // Three pairs for three files. The expected calls are the same with Overwrite All: each later
    // entry is still tried with mode 2 first, and just the question is left out.
    const Strings replaceAll{"process 2 DEST", "process 3 DEST", "process 2 DEST",
                             "process 3 DEST", "process 2 DEST", "process 3 DEST"};
    const OverwriteCase cases[] = {
        {"overwrite each", {Click("BitBtn1"), Click("BitBtn1"), Click("BitBtn1")}, 128, replaceAll},
        {"Enter starts on Overwrite", {PressEnter(), PressEnter(), PressEnter()}, 128, replaceAll},
        {"overwrite all", {Click("BitBtn4")}, 128, replaceAll},
        {"overwrite, then all", {Click("BitBtn1"), Click("BitBtn4")}, 128, replaceAll},
        {"cancel", {Click("BitBtn3")}, 11, {"process 2 DEST"}},
        {"closed by the window manager", {WindowManagerClose()}, 11, {"process 2 DEST"}},
        {"overwrite, then cancel",
         {Click("BitBtn1"), Click("BitBtn3")},
         11,
         {"process 2 DEST", "process 3 DEST", "process 2 DEST"}},
    };
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {Plain("a.txt"), Plain("b.txt"), Plain("c.txt")};
        for (Entry& e : a.entries) e.exists = true;
        Install(a);
        EventLog events;
        events.Attach(ace);
        std::vector<Step> steps = c.answers;
        // Only the first step is wrapped, since in each case the first question is about a.txt.
        // The inspection runs while the dialog is open, and then the original answer is given.
        steps[0] = Inspect(steps[0], [](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName().toStdString(), "FormVEKUnAFE");
            EXPECT_EQ(vcl::test::Find<QLabel>(dialog, "LabelCaption")->text().toStdString(),
                      "File: a.txt already exists?");
            EXPECT_NE(FormVEKUnAPr, nullptr)
                << "the progress dialog stays while the question is asked";
        });
        // Must be set up before the run starts, because Run does not return while a question is
        // waiting for its answer.
        ModalAnswerer answer(steps);

        EXPECT_EQ(Run(Kind::ExtractAll), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        // Counts the questions asked: 3 when each file is confirmed, 1 when Overwrite All is
        // chosen at once, 2 when it is chosen at the second file.
        EXPECT_EQ(answer.Answered(), static_cast<int>(c.answers.size()));
        EXPECT_EQ(Processed(), c.processed);
        // A run that the user stops at the question still closes with its after-event.
        EXPECT_EQ(events.Count("AfterExtract"), 1);
    }
}

// "Overwrite All" holds for one run: the next run asks again.
TEST_F(ScriptedTest, OverwriteAllLastsOneRun) {
    Archive a;
    a.entries = {Plain("a.txt")};
    a.entries[0].exists = true;
    Install(a);
    for (int run = 0; run < 2; ++run) {
        // Each run gets its own answerer with one step. If the choice were carried over, the
        // second run would ask nothing and Answered would be 0.
        ModalAnswerer answer({Click("BitBtn4")});
        EXPECT_EQ(Run(Kind::ExtractAll), 128);
        EXPECT_EQ(answer.Answered(), 1) << "run " << run;
    }
}

// ---------------------------------------------------------------------------
// The password prompt.

struct PasswordCase {
    const char* label;
    Kind kind;
    Entry entry;
    std::vector<Step> answers;
    std::int32_t result;
    // Both the entry calls and the passwords handed over, in the order in which they reached the
    // library.
    Strings processed;
    Strings messages;
};

// codes are answers the script gives first, one per call on the entry. With {131, 7} the first
// call is refused for the password, the second gives 7, and the third falls back to normal
// behaviour. exists adds the overwrite question.
Entry Encrypted(std::vector<std::int32_t> codes = {}, bool exists = false) {
    Entry e;
    e.name = "secret.txt";
    e.unpackedSize = 16;
    e.password = "1234";
    e.codes = std::move(codes);
    e.exists = exists;
    return e;
}

// A refused call is repeated with the same mode once a password is given, also for a skip (mode
// 0), a test (1) and a confirmed overwrite (3). For an existing target the calls run 2, 3,
// password, 3, so the overwrite question is not put again. Giving up at the prompt returns 131,
// and so does a wrong password after its message.
TEST_F(ScriptedTest, PasswordPromptRetriesTheRefusedOperation) {
    const Step ok1234 = TypeThenClick("EditPwd", "1234", "BitBtnOk");
    // Used for a second prompt: it types nothing, checks that the password entered before is still
    // in the field, and confirms it as it stands.
    const Step keepsText = Inspect(Click("BitBtnOk"), [](QWidget* dialog) {
        EXPECT_EQ(vcl::test::Find<QLineEdit>(dialog, "EditPwd")->text().toStdString(), "1234");
    });
    const PasswordCase cases[] = {
        {"right password",
         Kind::ExtractAll,
         Encrypted(),
         {ok1234},
         128,
         {"process 2 DEST", "password 1234", "process 2 DEST"},
         {}},
        {"cancelled",
         Kind::ExtractAll,
         Encrypted(),
         {Inspect(Click("BitBtnCancel"),
                  [](QWidget* dialog) {
                      // While the prompt is open the global points to the form on screen; the
                      // check after the run expects it to be null again.
                      EXPECT_EQ(FormVEKUnAPa->Widget(), dialog);
                      EXPECT_EQ(vcl::test::Find<QLineEdit>(dialog, "EditPwd")->echoMode(),
                                QLineEdit::Password);
                  })},
         131,
         {"process 2 DEST"},
         {}},
        {"closed",
         Kind::ExtractAll,
         Encrypted(),
         {vcl::test::CloseBox()},
         131,
         {"process 2 DEST"},
         {}},
        {"wrong password",
         Kind::ExtractAll,
         Encrypted(),
         {TypeThenClick("EditPwd", "abcd", "BitBtnOk"), ClickCaption("OK")},
         131,
         {"process 2 DEST", "password abcd", "process 2 DEST"},
         {"Wrong Password, aborting!"}},
        {"other code asks again",
         Kind::ExtractAll,
         Encrypted({131, 7}),
         {ok1234, keepsText},
         128,
         {"process 2 DEST", "password 1234", "process 2 DEST", "password 1234", "process 2 DEST"},
         {}},
        {"test run",
         Kind::Test,
         Encrypted(),
         {ok1234},
         128,
         {"process 1 null", "password 1234", "process 1 "},
         {}},
        {"skipped entry",
         Kind::ExtractSelected,
         Encrypted({131}),
         {ok1234},
         128,
         {"process 0 DEST", "password 1234", "process 0 DEST"},
         {}},
        {"existing target asks once",
         Kind::ExtractAll,
         Encrypted({}, true),
         {Click("BitBtn1"), ok1234},
         128,
         {"process 2 DEST", "process 3 DEST", "password 1234", "process 3 DEST"},
         {}},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {c.entry};
        Install(a);
        ModalAnswerer answer(c.answers);

        // The list names no entry of this archive, so the selected run skips secret.txt. That is
        // how the skipped case gets a password prompt on a mode 0 call.
        EXPECT_EQ(Run(c.kind, {"other.txt"}), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        EXPECT_EQ(Processed(), c.processed);
        // Collects the texts of message boxes. The password and overwrite forms are seen too but
        // carry no text here, so they are left out and the right-password case compares with an
        // empty list.
        Strings messages;
        for (const auto& seen : answer.Seen())
            if (!seen.text.empty()) messages.push_back(seen.text);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(FormVEKUnAPa, nullptr);
    }
}

// ---------------------------------------------------------------------------
// The progress dialog and the callbacks.

struct DialogCase {
    const char* label;
    Kind kind;
    const char* caption;
    bool destinationShown;  // else "N/A"
};

TEST_F(ScriptedTest, ProgressDialogShowsTheRun) {
    const DialogCase cases[] = {
        {"extract all", Kind::ExtractAll, "Extract in progress ...", true},
        {"selected", Kind::ExtractSelected, "Extract In Progress", true},
        {"test", Kind::Test, "Test in progress ...", false},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        // The two sizes are chosen for the bar: 1000 must become its maximum for the first entry,
        // and 0 must replace it for the second.
        a.entries = {Plain("dir/a.txt", 1000), Plain("b.txt", 0)};
        a.entries[0].volume = "/media/cd/set.ace";
        a.entries[1].volume = "/media/cd/set.c00";
        Install(a);
        // Holds copies of what the dialog shows at each during-event, since the dialog no longer
        // exists when the run has returned.
        struct Seen {
            std::string caption, arc, file, to;
            int max, position;
            bool visible;
        };
        std::vector<Seen> seen;
        auto look = [&](vcl::TObject*) {
            // The ASSERT leaves the handler early instead of reading through a null pointer. It is
            // allowed here because the lambda returns nothing.
            ASSERT_NE(FormVEKUnAPr, nullptr);
            TFormVEKUnAPr* f = FormVEKUnAPr;
            seen.push_back({f->Caption(), f->LabelCurrArc->Caption(), f->LabelCurrFile->Caption(),
                            f->LabelExtractTo->Caption(), f->ProgressBarMain->Max(),
                            f->ProgressBarMain->Position(), f->Visible()});
        };
        ace->DuringExtract = look;
        ace->DuringTest = look;

        // With this list the selected run skips dir/a.txt, yet two snapshots are still expected:
        // skipped entries show up on the dialog as well.
        EXPECT_EQ(Run(c.kind, {"b.txt"}), 128);

        ASSERT_EQ(seen.size(), 2u);
        // A test run writes nothing to disk, so its dialog shows N/A in place of a folder.
        const std::string to = c.destinationShown ? dest : "N/A";
        EXPECT_EQ(seen[0].caption, c.caption);
        EXPECT_EQ(seen[0].arc, "set.ace");
        EXPECT_EQ(seen[0].file, "dir/a.txt");
        EXPECT_EQ(seen[0].to, to);
        EXPECT_EQ(seen[0].max, 1000);
        EXPECT_TRUE(seen[0].visible);
        EXPECT_EQ(seen[1].file, "b.txt");
        EXPECT_EQ(seen[1].max, 0);
        EXPECT_EQ(seen[1].arc, "set.ace") << "only the volume callback rewrites the archive label";
        EXPECT_EQ(FormVEKUnAPr, nullptr);
    }
}

TEST_F(ScriptedTest, NoProgressDialogWhenSwitchedOff) {
    Archive a;
    a.entries = {Plain("a.txt", 100)};
    // The volume callback has state 1 and does not prompt; the data callback reports block 5 with
    // 50 bytes. Both must reach the component without a dialog to write to.
    a.entries[0].callbacks = {{Callback::ChangeVolume, "/v/a.ace", 1},
                              {Callback::ProcessData, "", 1, 5, 50}};
    Install(a);
    ace->SetShowProgressDlg(false);
    int calls = 0;
    ace->OnProcessData = [&](vcl::TObject*) {
        ++calls;
        EXPECT_EQ(FormVEKUnAPr, nullptr);
    };
    EXPECT_EQ(Run(Kind::ExtractAll), 128);
    EXPECT_EQ(calls, 1);
    // The public fields are filled from the callbacks whether or not a dialog exists, so a host
    // can show progress of its own.
    EXPECT_EQ(ace->CurrentVolume, "/v/a.ace");
    EXPECT_EQ(ace->DataSize, 50);
}

// The byte counts add up on the bar; its top holds the sum beyond Max.
TEST_F(ScriptedTest, ProcessedBytesMoveTheBar) {
    struct Report {
        std::uint32_t block;
        std::int32_t count;
        // The bar's position when the handler runs, that is, before this report's own count has
        // been added.
        int positionBefore;
    };
    const Report reports[] = {
        {11, 300, 0}, {12, 0, 300}, {13, 500, 300}, {14, 400, 800}, {15, 0, 1000}};
    Archive a;
    a.entries = {Plain("big.bin", 1000)};
    for (const Report& r : reports)
        a.entries[0].callbacks.push_back({Callback::ProcessData, "", 1, r.block, r.count});
    Install(a);
    std::vector<int> before;
    std::vector<std::uint32_t> blocks;
    // Records the old position, so each report is checked by the next one. 300 shows up at the
    // second, 300 + 0 + 500 = 800 at the fourth, and 800 + 400 = 1200 is held at the maximum of
    // 1000 at the fifth. The last report has count 0 and exists to make that final value visible.
    ace->OnProcessData = [&](vcl::TObject*) {
        before.push_back(FormVEKUnAPr->ProgressBarMain->Position());
        blocks.push_back(ace->DataBlock);
    };
    EXPECT_EQ(Run(Kind::ExtractAll), 128);
    ASSERT_EQ(before.size(), std::size(reports));
    for (std::size_t i = 0; i < std::size(reports); ++i) {
        EXPECT_EQ(before[i], reports[i].positionBefore) << i;
        EXPECT_EQ(blocks[i], reports[i].block) << i;
    }
}

// Sizes beyond the bar's signed range fill it at its top.
TEST_F(ScriptedTest, HugeEntryFitsTheBar) {
    Archive a;
    // 3000000000 does not fit a signed 32-bit integer, whose top is 2147483647; a plain conversion
    // would give a negative maximum.
    a.entries = {Plain("huge.bin", 3000000000u)};
    Install(a);
    int max = 0;
    ace->DuringExtract = [&](vcl::TObject*) { max = FormVEKUnAPr->ProgressBarMain->Max(); };
    EXPECT_EQ(Run(Kind::ExtractAll), 128);
    EXPECT_EQ(max, 2147483647);
}

struct VolumeCase {
    const char* label;
    Kind kind;
    // State 0 asks for the disk and waits for an answer; state 1 only reports that the library
    // goes on with this volume.
    std::int32_t state;
    std::vector<Step> answers;
    std::int32_t result;
    const char* currentVolume;
};

// OK lets the library continue, while Cancel and closing the box both end the run with 255.
// CurrentVolume is updated in either case. The selected run opens the archive without callbacks,
// so it neither asks nor changes the field.
TEST_F(ScriptedTest, MissingVolumeIsAskedFor) {
    const VolumeCase cases[] = {
        {"OK", Kind::ExtractAll, 0, {ClickCaption("OK")}, 128, "/media/disk/set.c01"},
        {"Cancel", Kind::ExtractAll, 0, {ClickCaption("Cancel")}, 255, "/media/disk/set.c01"},
        {"closed", Kind::Test, 0, {vcl::test::CloseBox()}, 255, "/media/disk/set.c01"},
        {"going on: no prompt", Kind::Test, 1, {}, 128, "/media/disk/set.c01"},
        {"selected run: no callbacks", Kind::ExtractSelected, 0, {}, 128, "earlier"},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {Plain("a.txt")};
        a.entries[0].callbacks = {{Callback::ChangeVolume, "/media/disk/set.c01", c.state}};
        Install(a);
        // A marker that survives just when no volume callback arrives, which is what the selected
        // case expects.
        ace->CurrentVolume = "earlier";
        std::vector<std::string> labels;
        ace->OnChangeVolume = [&](vcl::TObject*) { labels.push_back(ace->CurrentVolume); };
        std::vector<Step> steps = c.answers;
        // The cases without a prompt have no steps, and indexing an empty vector is undefined, so
        // wrapping the first step is conditional.
        if (!steps.empty()) {
            steps[0] = Inspect(steps[0], [](QWidget*) { EXPECT_NE(FormVEKUnAPr, nullptr); });
        }
        ModalAnswerer answer(steps);

        EXPECT_EQ(Run(c.kind, {"a.txt"}), c.result);

        EXPECT_TRUE(answer.Done()) << answer.Error();
        if (!c.answers.empty()) {
            ASSERT_EQ(answer.Seen().size(), 1u);
            EXPECT_EQ(answer.Seen()[0].text, "Please Insert Disk: /media/disk/set.c01");
            EXPECT_EQ(answer.Seen()[0].caption, "Error");
        }
        EXPECT_EQ(ace->CurrentVolume, c.currentVolume);
        // The event fires once per volume callback, with or without a prompt, and not at all for a
        // selected run.
        EXPECT_EQ(labels.size(), c.kind == Kind::ExtractSelected ? 0u : 1u);
    }
}

// The volume callback writes the file-name part of the volume into the
// progress dialog, also when the user cancels the prompt.
TEST_F(ScriptedTest, VolumeLabelFollowsTheLibrary) {
    Archive a;
    a.entries = {Plain("a.txt")};
    a.entries[0].callbacks = {{Callback::ChangeVolume, "/media/disk/set.c01", 0},
                              {Callback::ProcessData, "", 1, 0, 1}};
    Install(a);
    std::string label;
    ModalAnswerer answer({ClickCaption("Cancel")});
    // The label is read in the after-event, the last moment at which the dialog still exists. By
    // then the prompt has been cancelled, so this shows that the label was written all the same.
    ace->AfterExtract = [&](vcl::TObject*) { label = FormVEKUnAPr->LabelCurrArc->Caption(); };
    EXPECT_EQ(Run(Kind::ExtractAll), 255);
    EXPECT_EQ(label, "set.c01");
}

// ---------------------------------------------------------------------------
// Cancel.

// A click on Cancel, handled in the callback's message pump, stops the
// library at that very call.
TEST_F(ScriptedTest, CancelButtonStopsTheRun) {
    Archive a;
    a.entries = {Plain("a.txt", 100), Plain("b.txt", 100)};
    // Two progress calls per entry, so a stop at the first can be told from one at the second:
    // dataCalls would be 2 if the click took effect one call late.
    for (Entry& e : a.entries)
        e.callbacks = {{Callback::ProcessData, "", 1, 0, 10},
                       {Callback::ProcessData, "", 1, 0, 10}};
    Install(a);
    int dataCalls = 0;
    ace->OnProcessData = [&](vcl::TObject*) { ++dataCalls; };
    ace->BeforeExtract = [&](vcl::TObject*) {
        // The click is queued and not made here. It is handled when events are next processed,
        // which happens inside a library callback, so the run is already working on a.txt when the
        // cancel arrives.
        QWidget* cancel = FormVEKUnAPr->BitBtnCancel->Widget();
        QMetaObject::invokeMethod(
            qApp, [cancel] { vcl::test::ClickWidget(cancel); }, Qt::QueuedConnection);
    };
    EventLog events;
    ace->AfterExtract = [&](vcl::TObject*) { events.names.push_back("AfterExtract"); };

    EXPECT_EQ(Run(Kind::ExtractAll), 255);

    EXPECT_EQ(dataCalls, 1);
    EXPECT_EQ(events.names, Strings{"AfterExtract"});
    // The button sets the flags of all three archive kinds, not just the one for the component
    // that is running.
    EXPECT_TRUE(ACECancelProcess);
    EXPECT_TRUE(RARCancelProcess);
    EXPECT_TRUE(ZIPCancelProcess);
    EXPECT_EQ(ace->CurrentFile, "a.txt");

    // Without a dialog the flag stays set and stops the next run at once; a
    // run with the dialog clears it.
    scripted::Reset();
    Install(a);
    ace->SetShowProgressDlg(false);
    // This handler reads FormVEKUnAPr, which is null in a run without a dialog, so it must be
    // removed before the next run.
    ace->BeforeExtract = nullptr;
    dataCalls = 0;
    // The flag is still set from the cancelled run, so the first progress call stops this one
    // without a click.
    EXPECT_EQ(Run(Kind::ExtractAll), 255);
    EXPECT_EQ(dataCalls, 1);
    ace->SetShowProgressDlg(true);
    EXPECT_EQ(Run(Kind::ExtractAll), 128);
    EXPECT_FALSE(ACECancelProcess);
    EXPECT_FALSE(RARCancelProcess);
    EXPECT_FALSE(ZIPCancelProcess);
}

// Closing the progress dialog from the window manager is its Cancel: the
// flags are set, the dialog stays up and the run stops at the library's next
// progress call.
TEST_F(ScriptedTest, ClosingTheProgressDialogIsItsCancel) {
    Archive a;
    a.entries = {Plain("a.txt", 100), Plain("b.txt", 100)};
    for (Entry& e : a.entries)
        e.callbacks = {{Callback::ProcessData, "", 1, 0, 10},
                       {Callback::ProcessData, "", 1, 0, 10}};
    Install(a);
    std::vector<bool> shown;
    // The dialog's visibility is recorded at the progress call. A single true means that the call
    // happened once and that the close request had not hidden the dialog.
    ace->OnProcessData = [&](vcl::TObject*) { shown.push_back(FormVEKUnAPr->Visible()); };
    ace->BeforeExtract = [&](vcl::TObject*) {
        QWidget* dialog = FormVEKUnAPr->Widget();
        // Queued for the same reason as the click in CancelButtonStopsTheRun: the close has to
        // arrive while the library is at work, not inside the before-event.
        QMetaObject::invokeMethod(
            qApp,
            [dialog] {
                QCloseEvent close;
                QApplication::sendEvent(dialog, &close);
            },
            Qt::QueuedConnection);
    };
    EXPECT_EQ(Run(Kind::ExtractAll), 255);
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_TRUE(ACECancelProcess);
    EXPECT_TRUE(RARCancelProcess);
    EXPECT_TRUE(ZIPCancelProcess);
    EXPECT_EQ(FormVEKUnAPr, nullptr);
}

// A long entry name is shortened in the middle on the progress dialog and in
// the file-exists question, with the whole name as tooltip; the captions
// keep the whole text.
TEST_F(ScriptedTest, LongNamesAreElidedInTheMiddle) {
    // 5 + 120 + 12 = 137 characters, with a recognisable start and end so that the test can see
    // which parts survive the shortening.
    const std::string name = "docs/" + std::string(120, 'n') + "/the-end.txt";
    Archive a;
    a.entries = {Plain(name)};
    // Needed to bring up the file-exists question, the second place where the name is shortened.
    a.entries[0].exists = true;
    Install(a);
    bool seen = false;
    ace->DuringExtract = [&](vcl::TObject*) {
        seen = true;
        vcl::TLabel* label = FormVEKUnAPr->LabelCurrFile;
        // Caption keeps the full string, while the text of the Qt widget below is the shortened
        // form. Code that needs the real name must read Caption.
        EXPECT_EQ(label->Caption(), name);
        EXPECT_TRUE(label->Elided());
        auto* shown = dynamic_cast<QLabel*>(label->Widget());
        ASSERT_NE(shown, nullptr);
        const std::string text = shown->text().toStdString();
        EXPECT_EQ(text.substr(0, 5), "docs/");
        EXPECT_EQ(text.substr(text.size() - 11), "the-end.txt");
        // The ellipsis character proves that text was cut; together with the two checks above it
        // places the cut between start and end.
        EXPECT_NE(text.find("\u2026"), std::string::npos) << text;
        EXPECT_EQ(shown->toolTip().toStdString(), name);
    };
    const std::string question = "File: " + name + " already exists?";
    ModalAnswerer answer({Inspect(Click("BitBtn3"), [&](QWidget* dialog) {
        auto* label = vcl::test::Find<QLabel>(dialog, "LabelCaption");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(FormVEKUnAFE->LabelCaption->Caption(), question);
        const std::string text = label->text().toStdString();
        EXPECT_NE(text.find("\u2026"), std::string::npos) << text;
        // The final 16 characters are the fixed end of the question, so the cut falls inside the
        // name and the sentence stays readable.
        EXPECT_EQ(text.substr(text.size() - 16), " already exists?");
        EXPECT_EQ(label->toolTip().toStdString(), question);
    })});
    // BitBtn3 is the cancel button of the question, hence 11 as in
    // OverwriteAnswersReplaceTheFileOrStop.
    EXPECT_EQ(Run(Kind::ExtractAll), 11);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    EXPECT_TRUE(seen);
}

// The password field is named by its label for assistive tools.
TEST_F(ScriptedTest, PasswordFieldIsNamedByItsLabel) {
    // The form is built directly, since its labels can be checked without a run or an archive.
    TFormVEKUnAPa dialog(ace);
    EXPECT_EQ(dialog.Label1->FocusControl(), dialog.EditPwd);
    EXPECT_EQ(dialog.EditPwd->Widget()->accessibleName().toStdString(), "Password:");
}

// A host's OnProcessData handler that sets the flag stops the same call.
TEST_F(ScriptedTest, HostCanCancelFromItsHandler) {
    Archive a;
    a.entries = {Plain("a.txt", 100)};
    a.entries[0].callbacks = {{Callback::ProcessData, "", 1, 0, 10},
                              {Callback::ProcessData, "", 1, 0, 10}};
    Install(a);
    int dataCalls = 0;
    ace->SetShowProgressDlg(false);
    // The flag is looked at after the handler has returned, within the same callback. Two progress
    // calls are scripted, and the count of 1 shows that the second was not made.
    ace->OnProcessData = [&](vcl::TObject*) {
        ++dataCalls;
        ACECancelProcess = true;
    };
    EXPECT_EQ(Run(Kind::Test), 255);
    EXPECT_EQ(dataCalls, 1);
}

// ---------------------------------------------------------------------------
// Exceptions from a host's handlers pass to the caller; the archive is closed
// and no dialog is left.

struct ThrowCase {
    const char* label;
    Kind kind;
    // The event whose handler throws; it also serves as the name logged by the thrower and as part
    // of the exception text.
    const char* event;
};

TEST_F(ScriptedTest, HandlerExceptionsReachTheCaller) {
    const ThrowCase cases[] = {
        {"before", Kind::ExtractAll, "BeforeExtract"},
        {"during", Kind::ExtractAll, "DuringExtract"},
        {"after", Kind::Test, "AfterTest"},
        {"selected before", Kind::ExtractSelected, "BeforeExtract"},
        {"volume callback", Kind::ExtractAll, "OnChangeVolume"},
        {"data callback", Kind::Test, "OnProcessData"},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        // A new component for each case drops the previous handlers, which refer to an event log
        // that ended with its loop pass.
        delete ace;
        ace = new TVEKUnACE(nullptr);
        Archive a;
        a.entries = {Plain("a.txt", 10), Plain("b.txt", 10)};
        a.entries[0].callbacks = {{Callback::ChangeVolume, "/v/x.ace", 1},
                                  {Callback::ProcessData, "", 1, 0, 5},
                                  {Callback::ProcessData, "", 1, 0, 5}};
        // The script goes on calling back after it was told to stop. The remaining callbacks must
        // then reach no handler, which the count of 1 below checks.
        a.entries[0].ignoresStop = true;
        Install(a);
        EventLog events;
        events.Attach(ace);
        const std::string name = c.event;
        // Logs its name before it throws, so the failing call is in the list and must be the last
        // entry. name is captured by value and events by reference.
        auto thrower = [&events, name](vcl::TObject*) {
            events.names.push_back(name);
            throw std::runtime_error("host failed in " + name);
        };
        // Replaces the logging handler for the one event under test; the others keep logging,
        // which shows whether anything fires after the failure.
        if (name == "BeforeExtract") ace->BeforeExtract = thrower;
        if (name == "DuringExtract") ace->DuringExtract = thrower;
        if (name == "AfterTest") ace->AfterTest = thrower;
        if (name == "OnChangeVolume") ace->OnChangeVolume = thrower;
        if (name == "OnProcessData") ace->OnProcessData = thrower;

        try {
            Run(c.kind, {"a.txt"});
            // Reached when Run returns normally, which would mean that the exception was lost on
            // its way through the library's callbacks.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "host failed in " + name);
        }
        EXPECT_EQ(scripted::OpenHandles(), 0);
        EXPECT_EQ(FormVEKUnAPr, nullptr);
        EXPECT_EQ(events.Count(name), 1) << "the library was told to stop after the first failure";
        EXPECT_EQ(events.names.back(), name) << "no handler runs once one has failed";
        // The after-event is left out when an earlier handler threw. The AfterTest case is exempt
        // because there it is the thrower itself and has been counted once.
        if (name != "AfterTest") {
            EXPECT_EQ(events.Count("AfterExtract") + events.Count("AfterTest"), 0);
        }
    }
}

// ---------------------------------------------------------------------------
// The comment step.

struct CommentCase {
    const char* label;
    std::string comment;
    std::uint32_t commentSize;
    bool showDialog;
    // True reads the comment through a listing, false through a test run; both must fill the memo
    // in the same way.
    bool listing;
    std::string memo;
    bool visible;
};

// The memo is filled whether or not the window may be shown; the setting decides its visibility
// alone. The size 0x80000000 is 2147483648 and would be negative as a signed 32-bit number, yet
// the text must still arrive.
TEST_F(ScriptedTest, CommentGoesIntoTheMemo) {
    // Fills the comment buffer to the last byte with no terminating zero, so the text's length has
    // to come from the reported size.
    const std::string full(65535, 'x');
    const CommentCase cases[] = {
        {"shown", "Hello", 0, true, false, "Hello", true},
        {"memo only", "Hello", 0, false, false, "Hello", false},
        {"listing shows it too", "Hello", 0, true, true, "Hello", true},
        {"full buffer, no zero", full, 65535, false, true, full, false},
        {"top bit of the size", "top", 0x80000000u, false, false, "top", false},
    };
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        // The window stays open from one call to the next, so without a new component the first
        // case would leave it visible for the second, which expects it hidden.
        delete ace;
        ace = new TVEKUnACE(nullptr);
        Archive a;
        a.comment = c.comment;
        a.commentSize = c.commentSize;
        a.entries = {Plain("a.txt")};
        Install(a);
        ace->SetShowCommentsDlg(c.showDialog);
        if (c.listing) ace->RetrieveHeaderList(arc);
        else EXPECT_EQ(Run(Kind::Test), 128);
        EXPECT_EQ(FormVEKUnACT->MemoComment->Text(), c.memo);
        EXPECT_EQ(FormVEKUnACT->Visible(), c.visible);
    }
}

// An archive without a comment empties the memo and leaves an open window
// open.
TEST_F(ScriptedTest, ArchiveWithoutCommentEmptiesTheMemo) {
    Archive with;
    with.comment = "first";
    with.entries = {Plain("a.txt")};
    Archive without;
    without.entries = {Plain("a.txt")};
    const std::string first = Install(with, "with.ace");
    const std::string second = Install(without, "without.ace");
    // Listing the first archive opens the comment window with the default settings and puts
    // "first" into the memo. The run on the second archive must then remove that text.
    ace->RetrieveHeaderList(first);
    ASSERT_TRUE(FormVEKUnACT->Visible());
    arc = second;
    EXPECT_EQ(Run(Kind::ExtractAll), 128);
    EXPECT_EQ(FormVEKUnACT->MemoComment->Text(), "");
    EXPECT_TRUE(FormVEKUnACT->Visible());
}

// ---------------------------------------------------------------------------
// The listing.

std::string Date(const std::string& mmddyyyy) {
    // Replaces every slash in the string. The listing test passes whole lines through it, which
    // works because their names and volume parts contain no slash of their own.
    std::string s = mmddyyyy;
    for (char& ch : s)
        if (ch == '/') ch = vcl::DateSeparator();
    return s;
}

TEST_F(ScriptedTest, ListingLinesCarrySixFieldsSorted) {
    struct Row {
        const char* name;
        // Unsigned, because the last row uses 3000000000 and 4000000000, both beyond the signed
        // 32-bit range.
        std::uint32_t packed, unpacked;
        // The order is name, unpacked size, packed size, date, saving and volume file name. The
        // saving is padded to five characters and halves go to the even number: 1 of 8 saves 87.5
        // and shows 88%, 3 of 8 saves 62.5 and shows 62%. A packed size above the original gives a
        // negative value, and 0 of 0 gives 100% without padding. Fields with a space or comma are
        // quoted.
        const char* line;
    };
    // 0x50210000: 2020-01-01; 0x5A2B3C4D: 2025-01-11 07:34:26.
    const Row rows[] = {
        {"zero.bin", 0, 5, "zero.bin,5,0,01/01/2020,\" 100%\",archive.ace"},
        {"tie up.bin", 1, 8, "\"tie up.bin\",8,1,01/01/2020,\"  88%\",archive.ace"},
        {"tie-down.bin", 3, 8, "tie-down.bin,8,3,01/01/2020,\"  62%\",archive.ace"},
        {"grown.bin", 150, 100, "grown.bin,100,150,01/01/2020,\" -50%\",archive.ace"},
        {"empty.txt", 0, 0, "empty.txt,0,0,01/01/2020,100%,archive.ace"},
        {"a,b.txt", 3000000000u, 4000000000u,
         "\"a,b.txt\",4000000000,3000000000,01/01/2020,\"  25%\",archive.ace"},
    };
    Archive a;
    for (const Row& r : rows) {
        Entry e = Plain(r.name);
        e.packedSize = r.packed;
        e.unpackedSize = r.unpacked;
        e.volume = "/some/where/archive.ace";
        a.entries.push_back(e);
    }
    Install(a);
    vcl::TStringGrid grid(nullptr);
    // Six columns make room for the volume field, whose caption is empty.
    grid.SetColCount(6);
    ace->SetDisplayGrid(&grid);

    std::unique_ptr<vcl::TStringList> list = ace->RetrieveHeaderList(arc);

    Strings expected;
    for (const Row& r : rows) expected.push_back(Date(r.line));
    // Sorts whole lines, with their quotes, by the comparison expected of the list, so the rows
    // above can stay in any order.
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return vcl::AnsiCompareText(x, y) < 0;
    });
    EXPECT_EQ(list->ToVector(), expected);
    EXPECT_TRUE(list->Sorted());
    // A listing passes over each entry with mode 0 and no destination, so nothing is written.
    EXPECT_EQ(Processed(), Strings(std::size(rows), "process 0 null"));

    ASSERT_EQ(grid.RowCount(), static_cast<int>(std::size(rows)) + 1);
    EXPECT_EQ(grid.Rows(0)->ToVector(),
              (Strings{"Filename", "Expanded", "Compressed", "Date", "Ratio", ""}));
    // Line i of the list belongs in grid row i + 1, below the captions. Splitting the line as
    // comma text undoes the quoting, so the cells hold the plain values.
    for (int i = 0; i < list->Count(); ++i) {
        vcl::TStringList fields;
        fields.SetCommaText(list->Strings(i));
        EXPECT_EQ(grid.Rows(i + 1)->ToVector(), fields.ToVector()) << i;
    }
    // The sort decides the row, so the name is searched for. Splitting at bare commas would have
    // left "a,b.txt" in two cells.
    bool whole = false;
    for (int row = 1; row < grid.RowCount(); ++row) whole |= grid.Cells(0, row) == "a,b.txt";
    EXPECT_TRUE(whole) << "a name with a comma comes back whole in its row";
    ace->SetDisplayGrid(nullptr);
}

// A grid shows the captions over one empty row whenever the listing has no
// lines, and a second listing clears the rows of the first.
TEST_F(ScriptedTest, ListingResetsTheGrid) {
    Archive three;
    three.entries = {Plain("a"), Plain("b"), Plain("c")};
    Archive refused;
    refused.openResult = 4;
    Archive noHeader;
    noHeader.firstReadCode = 6;
    Archive one;
    one.entries = {Plain("only")};
    vcl::TStringGrid grid(nullptr);
    ace->SetDisplayGrid(&grid);

    struct Listing {
        const Archive* archive;
        const char* name;
        int rows;
        int lines;
    };
    // The archive with three entries comes before the refused one and before the one without a
    // header, so each has old rows to clear. Rows are one for the captions plus the lines, but at
    // least 2: three lines give 4, one line and none both give 2.
    const Listing steps[] = {{&three, "three.ace", 4, 3}, {&refused, "refused.ace", 2, 0},
                             {&three, "three.ace", 4, 3}, {&noHeader, "noheader.ace", 2, 0},
                             {&one, "one.ace", 2, 1},     {nullptr, "missing.ace", 2, 0}};
    for (const Listing& s : steps) {
        SCOPED_TRACE(s.name);
        // A null archive stands for a path at which no file exists.
        const std::string path = s.archive ? Install(*s.archive, s.name) : dir.File(s.name);
        std::unique_ptr<vcl::TStringList> list = ace->RetrieveHeaderList(path);
        EXPECT_EQ(list->Count(), s.lines);
        EXPECT_EQ(grid.RowCount(), s.rows);
        EXPECT_EQ(grid.Cells(0, 0), "Filename");
        EXPECT_EQ(grid.Cells(4, 0), "Ratio");
        // These names contain no comma or space, so the text before the first comma of the line is
        // the plain name.
        EXPECT_EQ(grid.Cells(0, 1),
                  s.lines ? list->Strings(0).substr(0, list->Strings(0).find(',')) : "");
        // The remaining columns are looked at just for an empty listing, where the row kept below
        // the captions must be blank.
        for (int col = 1; col < 5 && !s.lines; ++col) EXPECT_EQ(grid.Cells(col, 1), "");
    }
    ace->SetDisplayGrid(nullptr);
}

// A failed skip still lists its entry and ends the walk silently.
TEST_F(ScriptedTest, ListingEndsOnAFailedSkip) {
    Archive a;
    a.entries = {Plain("a"), Plain("b"), Plain("c")};
    // The entry's header was read before its skip failed, so a and b are listed and c is not
    // reached.
    a.entries[1].codes = {7};
    Install(a);
    // Has no answers to give. It counts the dialogs, and 0 shows that a code which brings up a
    // message in an extracting run stays silent in a listing.
    ModalAnswerer none({});
    std::unique_ptr<vcl::TStringList> list = ace->RetrieveHeaderList(arc);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(none.Answered(), 0);
}

// A stored time that is no valid one is listed as the nearest valid one:
// the listing goes on, nothing is raised, the grid is filled.
TEST_F(ScriptedTest, ListingClampsAnImpossibleTime) {
    const struct {
        const char* label;
        // Packed date and time: the high half holds 7 bits of years since 1980, 4 of month and 5
        // of day; the low half holds hour, minute and seconds divided by two. 0x55A5 gives 42, 13
        // and 5, and month 13 becomes 12, hence 12/05/2022.
        std::uint32_t fileTime;
        const char* date;  // as FormatDateTime("mm/dd/yyyy") writes it
    } cases[] = {
        {"second 60", 0x55257e5eu, "09/05/2022"},       // 2022-09-05 15:50:60
        {"month 0, day 0", 0x00000000u, "01/01/1980"},  // 1980-00-00
        {"month 13", 0x55A50000u, "12/05/2022"},           {"April 31", 0x549F0000u, "04/30/2022"},
        {"hour 24, minute 63", 0x5525C7E0u, "09/05/2022"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {Plain("a"), Plain("b")};
        a.entries[1].fileTime = c.fileTime;
        Install(a);
        vcl::TStringGrid grid(nullptr);
        // Starts with more rows than needed, so the 3 expected afterwards show that the listing
        // set the count itself.
        grid.SetRowCount(7);
        ace->SetDisplayGrid(&grid);
        std::unique_ptr<vcl::TStringList> list;
        ASSERT_NO_THROW(list = ace->RetrieveHeaderList(arc));
        ASSERT_EQ(list->Count(), 2);
        vcl::TStringList fields;
        fields.SetCommaText(list->Strings(1));
        std::string date = c.date;
        for (char& ch : date)
            if (ch == '/') ch = vcl::DateSeparator();
        EXPECT_EQ(fields.Strings(3), date);
        EXPECT_EQ(grid.RowCount(), 3);
        EXPECT_EQ(grid.Cells(3, 2), date);
        ace->SetDisplayGrid(nullptr);
        const std::vector<TVEKUnACEEntry> entries = ace->Entries(arc);
        ASSERT_EQ(entries.size(), 2u);
        // The time in the entry records must already be a valid one, so that a host can convert it
        // without an exception.
        EXPECT_NO_THROW(vcl::FileDateToDateTime(static_cast<std::int32_t>(entries[1].FileTime)));
    }
}

// The component forgets a grid that is destroyed.
TEST_F(ScriptedTest, DestroyedGridIsForgotten) {
    // Created on the heap so that it can be destroyed while the component still refers to it.
    auto* grid = new vcl::TStringGrid(nullptr);
    ace->SetDisplayGrid(grid);
    delete grid;
    EXPECT_EQ(ace->DisplayGrid(), nullptr);
    Archive a;
    a.entries = {Plain("a")};
    Install(a);
    // A listing writes to its grid, so this call would touch the destroyed object if the component
    // still held the pointer.
    EXPECT_EQ(ace->RetrieveHeaderList(arc)->Count(), 1);
}

}  // namespace
