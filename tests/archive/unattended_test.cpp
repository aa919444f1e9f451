// The component as a host without a user drives it, on the real library:
// Interactive off (no window or message of any kind), the Password setting,
// the OnPassword, OnFileExists and OnError events, Entries, and several live
// components, each receiving only its own runs' events.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include <acewriter/acewriter.h>
#include <unace.h>

#include "ArchiveTestUtil.h"
#include "Fixtures.h"
#include "VclTest.h"

namespace {

using namespace archive_test;
using vcl::test::Click;
using vcl::test::ClickCaption;
using vcl::test::ModalAnswerer;
using vcl::test::TypeThenClick;
using Strings = std::vector<std::string>;

// Root folder of the ready-made archives. A test that reads from it must first check that they are
// there, either with VEK_SKIP_WITHOUT_FIXTURES or with HaveFixtures around the access.
const std::string kFixtures = VEK_FIXTURES;

// Every top-level widget that appears, or shows, while it watches: checked
// whenever the component pumps messages and at the end. A window that shows
// is closed at once, so a modal one cannot hang the test.
class WindowWatch {
public:
    // Takes the baseline: top-level widgets that exist but are hidden now are remembered and
    // tolerated as long as they stay hidden. A widget already visible at this point is not
    // remembered, so the first look reports and closes it. Create the watch before the run it is
    // to observe.
    WindowWatch() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->isVisible()) known_.insert(w);
        // The timer only fires while an event loop runs, which includes the loop of a modal
        // window, so that is where a hanging window gets closed. The lambda holds this, which
        // stays valid because the timer is a member and its connection ends with it.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(1);
    }
    // Looks once more before answering, so a window that appeared after the last timer tick, or in
    // a run that never pumped messages, is still caught. The list keeps growing over the life of
    // the watch, so one watch can cover several runs.
    Strings Seen() {
        Look();
        return seen_;
    }

private:
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Only a remembered widget that is still hidden passes. A remembered one that has
            // become visible is reported, and so is a new one that was created without being
            // shown.
            if (known_.count(w) && !w->isVisible()) continue;
            // The set holds one report per widget, however many ticks find it. The close below
            // stands outside this condition, so a window that shows again is closed again without
            // a second entry.
            if (reported_.insert(w).second)
                seen_.push_back(w->windowTitle().toStdString() + " (" +
                                w->metaObject()->className() + ")");
            w->close();
        }
    }
    QTimer timer_;
    std::set<QWidget*> known_;
    std::set<QWidget*> reported_;
    Strings seen_;
};

// Collects what OnError delivers. Both vectors grow together, so codes[i] belongs to messages[i],
// and comparing the whole vector also proves that nothing further was reported.
struct Errors {
    std::vector<std::int32_t> codes;
    Strings messages;
    void Attach(TVEKUnACE* ace) {
        // The handler keeps a pointer to this object, so the object must outlive the runs.
        // Assigning an empty Errors to it only clears the vectors: the address stays the same and
        // the handler goes on recording into it.
        ace->OnError = [this, ace](vcl::TObject* sender, std::int32_t code, const std::string& m) {
            EXPECT_EQ(sender, ace);
            codes.push_back(code);
            // Messages are stored in the form Shown gives them, so an expected text with line
            // breaks has to go through Shown as well before it is compared.
            messages.push_back(Shown(m));
        };
    }
};

struct File {
    // The defaults make a short entry such as {"a.txt", "alpha"} an unencrypted one without a
    // fault. A password or a fault has to be given explicitly.
    File(std::string n, std::string c, std::string p = {},
         acewriter::Fault f = acewriter::Fault::None)
        : name(std::move(n)), content(std::move(c)), password(std::move(p)), fault(f) {}
    std::string name;
    std::string content;
    std::string password;
    acewriter::Fault fault;
};

// Writes every entry with the Stored method, so the size of the content carries over to the
// archive file; the test that cuts an archive short relies on this to hit the middle of an entry.
// An empty comment means setComment is not called at all, which gives the archives without a
// comment.
void WriteArchive(const std::string& path, const std::vector<File>& files,
                  const std::string& comment = {}, std::uint64_t volumeSize = 0) {
    acewriter::Archive a;
    a.options().volumeSize = volumeSize;
    if (!comment.empty()) a.setComment(comment);
    for (const File& f : files) {
        acewriter::EntryOptions o;
        o.method = acewriter::Method::Stored;
        o.password = f.password;
        o.fault = f.fault;
        a.addFile(f.name, f.content, o);
    }
    a.write(path);
}

// Starts each test with Interactive off and OnError recorded in errors. Tests about dialogs switch
// Interactive back on themselves, and the recording goes on either way. The archive path is only a
// name until a test writes to it.
class UnattendedTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        out = dir.Sub("out");
        arc = dir.File("made.ace");
        ace->SetInteractive(false);
        errors.Attach(ace);
    }
    std::string Out(const std::string& name) const { return out + "/" + name; }

    std::string out;
    std::string arc;
    Errors errors;
};

// Two entries under one password, so that a run has to get past the second one too: it shows
// whether a password given for a.txt still serves for b.txt.
const std::vector<File> kSecret = {{"a.txt", "first secret", "1234"},
                                   {"b.txt", std::string(70000, 'b'), "1234"}};

// Makes its own component instead of using the fixture, because the fixture has already changed
// Interactive and set OnError, which would hide the defaults checked here.
TEST(UnattendedDefaults, ANewComponentIsInteractiveWithoutPassword) {
    TVEKUnACE ace(nullptr);
    EXPECT_TRUE(ace.Interactive());
    EXPECT_EQ(ace.Password(), "");
    EXPECT_FALSE(ace.OnPassword);
    EXPECT_FALSE(ace.OnFileExists);
    EXPECT_FALSE(ace.OnError);
}

// Encrypted entries with and without the right password, with and without
// an OnPassword handler: the code, the errors reported, the files written,
// and never a window.
TEST_F(UnattendedTest, PasswordsWithoutDialogs) {
    WriteArchive(arc, kSecret);
    const struct {
        const char* label;
        std::string password;                  // the Password setting
        // An empty optional and an empty string differ: std::nullopt without cancel installs no
        // handler, while "" is a handler that answers with an empty password. The cancelling case
        // uses the latter and expects 131 with no message, unlike a wrong password, which reports
        // one.
        std::optional<std::string> fromEvent;  // OnPassword fills this in
        bool cancel;                           // OnPassword cancels
        std::int32_t result;
        Strings messages;
        bool written;
    } cases[] = {
        {"right password", "1234", std::nullopt, false, 128, {}, true},
        {"wrong password", "4321", std::nullopt, false, 131, {"Wrong Password, aborting!"}, false},
        {"none", "", std::nullopt, false, 131, {"Password needed: a.txt"}, false},
        {"from OnPassword", "", "1234", false, 128, {}, true},
        {"wrong from OnPassword", "", "9", false, 131, {"Wrong Password, aborting!"}, false},
        {"OnPassword cancels", "", "", true, 131, {}, false},
        {"OnPassword corrects a wrong setting", "4321", "1234", false, 128, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The folder starts empty for each case. Files left by a case that succeeded would
        // otherwise count as existing targets and would break the check that a failed case wrote
        // nothing.
        fs::remove_all(out);
        fs::create_directories(out);
        errors = {};
        ace->SetPassword(c.password);
        Strings asked;
        // The handler set below refers to asked and c of this turn of the loop, so the one from
        // the previous turn must be gone before anything runs again.
        ace->OnPassword = nullptr;
        if (c.fromEvent || c.cancel) {
            ace->OnPassword = [&](vcl::TObject* sender, const std::string& name, std::string& pw,
                                  bool& cancel) {
                EXPECT_EQ(sender, ace);
                asked.push_back(name);
                if (c.fromEvent) pw = *c.fromEvent;
                cancel = c.cancel;
            };
        }
        WindowWatch watch;
        // Both runs use the same component, with the log of names cleared in between. The handler
        // is expected to be asked for a.txt in each of them, so a password it supplied during the
        // test run does not carry over to the extraction.
        for (const bool test : {true, false}) {
            SCOPED_TRACE(test ? "TestAllFiles" : "ExtractAllFiles");
            errors = {};
            asked.clear();
            EXPECT_EQ(test ? ace->TestAllFiles(arc) : ace->ExtractAllFiles(arc, out), c.result);
            EXPECT_EQ(errors.messages, c.messages);
            if (!c.messages.empty()) {
                // One 131 for each message. The parentheses matter: with braces this would be a
                // list of two elements, the size and 131.
                EXPECT_EQ(errors.codes, std::vector<std::int32_t>(c.messages.size(), 131));
            }
            // The handler is asked for the first entry only: the library
            // keeps the password it was given.
            if (ace->OnPassword) {
                EXPECT_EQ(asked, Strings{"a.txt"});
            }
        }
        EXPECT_EQ(watch.Seen(), Strings{});
        if (c.written) {
            EXPECT_EQ(ReadFile(Out("a.txt")), "first secret");
            EXPECT_EQ(ReadFile(Out("b.txt")), std::string(70000, 'b'));
        } else {
            // Stricter than checking the contents: a run that fails on the password may not leave
            // even an empty or partial target behind.
            EXPECT_TRUE(fs::is_empty(out));
        }
    }
}

// With windows allowed, a Password that fits means no dialog; one that does
// not brings the dialog up.
TEST_F(UnattendedTest, PasswordSettingAndTheDialog) {
    WriteArchive(arc, kSecret);
    ace->SetInteractive(true);
    ace->SetShowProgressDlg(false);
    ace->SetPassword("1234");
    {
        // An answerer without steps expects no modal window; the count of zero afterwards proves
        // that the fitting password was used without asking.
        ModalAnswerer none({});
        EXPECT_EQ(ace->ExtractAllFiles(arc, out), 128);
        EXPECT_EQ(none.Answered(), 0);
    }
    EXPECT_EQ(ReadFile(Out("a.txt")), "first secret");
    // The first extraction left both files here. With windows allowed they would raise the
    // question about existing files, for which the answerer below has no step.
    fs::remove_all(out);
    fs::create_directories(out);
    ace->SetPassword("wrong");
    {
        // A single step for two encrypted entries: the password typed for the first must also open
        // the second, or the answerer would be asked again and the count would not be 1.
        ModalAnswerer answer({TypeThenClick("EditPwd", "1234", "BitBtnOk")});
        EXPECT_EQ(ace->ExtractAllFiles(arc, out), 128);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        EXPECT_EQ(answer.Answered(), 1);
    }
    EXPECT_EQ(ReadFile(Out("b.txt")), std::string(70000, 'b'));
    // The wrong setting is replaced through the dialog without being reported, so OnError stays
    // silent over both runs.
    EXPECT_TRUE(errors.messages.empty());
}

// Existing targets: each answer of OnFileExists, and no handler at all.
TEST_F(UnattendedTest, ExistingFilesAnsweredByTheHost) {
    WriteArchive(arc, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
    const struct {
        const char* label;
        // A handler that answers faAsk and no handler at all lead to the same outcome without
        // dialogs: the old file is kept and a message with code 11 is reported, yet the run still
        // returns 128. Only the number of questions differs, 3 against 0. An explicit faSkip keeps
        // the files too, but without a message.
        std::optional<TFileExistsAction> answer;  // none: no handler
        std::int32_t result;
        Strings contents;  // a, b, c afterwards
        int asked;
        Strings messages;
    } cases[] = {
        {"overwrite", faOverwrite, 128, {"new a", "new b", "new c"}, 3, {}},
        {"overwrite all", faOverwriteAll, 128, {"new a", "new b", "new c"}, 1, {}},
        {"skip", faSkip, 128, {"old a", "old b", "old c"}, 3, {}},
        {"cancel", faCancel, 11, {"old a", "old b", "old c"}, 1, {}},
        {"ask, without dialogs",
         faAsk,
         128,
         {"old a", "old b", "old c"},
         3,
         {"File: a.txt already exists, kept", "File: b.txt already exists, kept",
          "File: c.txt already exists, kept"}},
        {"no handler",
         std::nullopt,
         128,
         {"old a", "old b", "old c"},
         0,
         {"File: a.txt already exists, kept", "File: b.txt already exists, kept",
          "File: c.txt already exists, kept"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Written anew for each case, since the overwriting cases leave the new contents behind.
        for (const char* n : {"a", "b", "c"})
            WriteFile(Out(std::string(n) + ".txt"), std::string("old ") + n);
        errors = {};
        int asked = 0;
        ace->OnFileExists = nullptr;
        if (c.answer) {
            ace->OnFileExists = [&](vcl::TObject* sender, const std::string& name,
                                    TFileExistsAction& action) {
                EXPECT_EQ(sender, ace);
                // The action arrives preset to faAsk, so a handler that does not touch it has
                // chosen to ask.
                EXPECT_EQ(action, faAsk);
                // The expected name follows from the questions so far: 'a' + 0 gives a.txt, 'a' +
                // 1 gives b.txt. This checks that questions come in archive order and carry the
                // entry's name without the destination folder. The counter must therefore be
                // raised after this check.
                EXPECT_EQ(name, std::string(1, static_cast<char>('a' + asked)) + ".txt");
                ++asked;
                action = *c.answer;
            };
        }
        WindowWatch watch;
        EXPECT_EQ(ace->ExtractAllFiles(arc, out), c.result);
        EXPECT_EQ(watch.Seen(), Strings{});
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(errors.messages, c.messages);
        for (int code : errors.codes) EXPECT_EQ(code, 11);
        EXPECT_EQ((Strings{ReadFile(Out("a.txt")), ReadFile(Out("b.txt")), ReadFile(Out("c.txt"))}),
                  c.contents);
    }
}

// With windows allowed, faAsk from the handler leaves the question to the
// dialog; any other answer replaces it.
TEST_F(UnattendedTest, FileExistsHandlerBeforeTheDialog) {
    WriteArchive(arc, {{"a.txt", "new a"}, {"b.txt", "new b"}});
    ace->SetInteractive(true);
    ace->SetShowProgressDlg(false);
    WriteFile(Out("a.txt"), "old a");
    WriteFile(Out("b.txt"), "old b");
    // Leaves a.txt at faAsk, so its question goes to the dialog, where the click overwrites it.
    // For b.txt the handler decides, and no second dialog may come; hence one answer and one file
    // still old.
    ace->OnFileExists = [](vcl::TObject*, const std::string& name, TFileExistsAction& action) {
        if (name == "b.txt") action = faSkip;
    };
    ModalAnswerer answer({Click("BitBtn1")});
    EXPECT_EQ(ace->ExtractAllFiles(arc, out), 128);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(ReadFile(Out("a.txt")), "new a");
    EXPECT_EQ(ReadFile(Out("b.txt")), "old b");
}

// Every message the component shows also reaches OnError, with its code;
// without dialogs only OnError gets it, and the run ends the same way.
TEST_F(UnattendedTest, MessagesReachOnError) {
    WriteArchive(arc, {{"a.txt", "alpha"},
                       {"b.txt", std::string(5000, 'b'), "", acewriter::Fault::DataCrc}});
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "with dialogs" : "without dialogs");
        ace->SetInteractive(interactive);
        ace->SetShowProgressDlg(false);
        errors = {};
        // Only one of the two may exist in a turn: a WindowWatch would close the very message box
        // that the answerer has to click.
        std::unique_ptr<ModalAnswerer> answer;
        std::unique_ptr<WindowWatch> watch;
        if (interactive)
            answer =
                std::make_unique<ModalAnswerer>(std::vector<vcl::test::Step>{ClickCaption("OK")});
        else watch = std::make_unique<WindowWatch>();
        EXPECT_EQ(ace->TestAllFiles(arc), 9);
        // An assertion rather than an expectation, because the lines after it read the first
        // message and would be out of bounds if none had arrived.
        ASSERT_EQ(errors.codes, std::vector<std::int32_t>{9});
        EXPECT_EQ(errors.messages[0],
                  Shown("CRC Error!\r\nFile: b.txt\r\nArchive: " + ace->CurrentVolume));
        if (answer) {
            EXPECT_TRUE(answer->Done()) << answer->Error();
            EXPECT_EQ(Shown(answer->Seen()[0].text), errors.messages[0]);
        }
        if (watch) {
            EXPECT_EQ(watch->Seen(), Strings{});
        }
    }
}

// Without dialogs the comment lands in the memo, the window stays hidden.
TEST_F(UnattendedTest, CommentWithoutItsWindow) {
    WriteArchive(arc, {{"a.txt", "alpha"}}, "the comment");
    WindowWatch watch;
    EXPECT_EQ(ace->TestAllFiles(arc), 128);
    EXPECT_EQ(ace->RetrieveHeaderList(arc)->Count(), 1);
    // Read after both the test run and the listing, so the window has to stay hidden through both.
    // The watch knows it as a hidden widget and would report it only if it were shown.
    EXPECT_EQ(FormVEKUnACT->MemoComment->Text(), "the comment");
    EXPECT_FALSE(FormVEKUnACT->Visible());
    EXPECT_EQ(watch.Seen(), Strings{});
}

// A missing volume stops the run with the library's code and one error
// that names it;
// the set complete, it runs through.
TEST_F(UnattendedTest, MissingVolumeStopsTheRun) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const std::string set = dir.Sub("set");
    // The set is copied because the test deletes a volume. The complete run comes first, so that
    // the later failure can only be due to the volume removed.
    for (const char* v : {"multivolume.ace", "multivolume.c00", "multivolume.c01"})
        fs::copy_file(kFixtures + "/v1/" + v, set + "/" + v);
    WindowWatch watch;
    EXPECT_EQ(ace->ExtractAllFiles(set + "/multivolume.ace", out), 128);
    EXPECT_TRUE(errors.codes.empty());
    fs::remove(set + "/multivolume.c01");
    // Without this the files of the complete run would be reported as existing ones, and the error
    // list would hold more than the single 14.
    fs::remove_all(out);
    fs::create_directories(out);
    const std::int32_t code = ace->ExtractAllFiles(set + "/multivolume.ace", out);
    EXPECT_NE(code, 128);
    EXPECT_NE(code, 0);
    ASSERT_EQ(errors.codes, std::vector<std::int32_t>{14});
    // Nobody to ask: the volume is named as missing, not asked for.
    EXPECT_EQ(errors.messages[0], "volume " + set + "/multivolume.c01 missing");
    EXPECT_EQ(watch.Seen(), Strings{});
}

// Every failure reaches OnError with a reason a program can log, and the
// run returns the code it always did.
TEST_F(UnattendedTest, EveryFailureReachesOnErrorWithItsReason) {
    const std::string missing = dir.File("none.ace");
    const std::string noFolder = dir.File("no/such/folder");
    const std::string notAce = dir.File("not.ace");
    WriteFile(notAce, "this is no archive at all, just some text");
    const std::string cut = dir.File("cut.ace");
    WriteArchive(cut, {{"a.txt", "alpha"}, {"b.txt", std::string(3000, 'b')}});
    // The second entry has 3000 stored bytes, so cutting 1000 off the end leaves its header and
    // part of its data. That is why the error can still name b.txt.
    fs::resize_file(cut, fs::file_size(cut) - 1000);  // inside the second entry
    const std::string nested = dir.File("nested.ace");
    // The entry needs a folder a in the destination. In blocked a plain file already has that
    // name, so the folder cannot be made; the message then shows the entry's path with a forward
    // slash.
    WriteArchive(nested, {{"a\\b.txt", "under a"}});
    const std::string blocked = dir.Sub("blocked");
    WriteFile(blocked + "/a", "a file where the folder a belongs");
    const std::string set = dir.Sub("set");
    if (vektest::HaveFixtures())
        for (const char* v : {"multivolume.ace", "multivolume.c00"})
            fs::copy_file(kFixtures + "/v1/" + v, set + "/" + v);

    vcl::TStringList none;
    const struct {
        const char* label;
        std::function<std::int32_t()> run;
        std::int32_t result;
        std::int32_t code;    // the one OnError
        std::string message;  // its text, or its start when it ends with "*"
    } cases[] = {
        {"archive missing", [&] { return ace->ExtractAllFiles(missing, out); }, 5, 5,
         "archive not found: " + missing},
        {"test of a missing archive", [&] { return ace->TestAllFiles(missing); }, 5, 5,
         "archive not found: " + missing},
        {"no destination", [&] { return ace->ExtractAllFiles(nested, noFolder); }, 5, 5,
         "destination folder missing: " + noFolder},
        {"nothing selected", [&] { return ace->ExtractSelectedFiles(&none, nested, out); }, 5, 5,
         "no entry selected"},
        {"not an archive", [&] { return ace->TestAllFiles(notAce); }, 5, 5,
         std::string(ACEErrorString(4)) + ": " + notAce},
        {"broken archive", [&] { return ace->TestAllFiles(cut); }, 6, 6,
         "General Error: 6: " + std::string(ACEErrorString(6)) + ": b.txt"},
        {"folder cannot be made", [&] { return ace->ExtractAllFiles(nested, blocked); }, 10, 10,
         "General Error: 10: " + std::string(ACEErrorString(10)) + ": a/b.txt (*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        errors = Errors();
        errors.Attach(ace);
        WindowWatch watch;
        EXPECT_EQ(c.run(), c.result);
        ASSERT_EQ(errors.codes, std::vector<std::int32_t>{c.code});
        // A trailing star marks a text whose end depends on the system. For "a/b.txt (*" the star
        // is dropped and the message must begin with everything up to and including the opening
        // bracket.
        if (c.message.back() == '*') {
            const std::string start = c.message.substr(0, c.message.size() - 1);
            EXPECT_EQ(errors.messages[0].substr(0, start.size()), start) << errors.messages[0];
            // A message with empty brackets would be just one character longer than the start, so
            // requiring more than that makes sure a reason stands between them.
            EXPECT_GT(errors.messages[0].size(), start.size() + 1) << "the system's reason";
        } else {
            EXPECT_EQ(errors.messages[0], c.message);
        }
        EXPECT_EQ(watch.Seen(), Strings{});
    }
}

// The archive comment without a window: the comment window and its memo
// are left alone.
TEST_F(UnattendedTest, CommentWithoutAWindow) {
    WriteArchive(arc, {{"a.txt", "alpha"}}, "the archive's comment\r\nsecond line");
    const std::string plain = dir.File("plain.ace");
    WriteArchive(plain, {{"a.txt", "alpha"}});
    // Interactive is on deliberately: no window may appear because Comment itself shows none, not
    // because windows are switched off.
    ace->SetInteractive(true);
    FormVEKUnACT->MemoComment->SetText("left alone");
    WindowWatch watch;
    EXPECT_EQ(ace->Comment(arc), "the archive's comment\r\nsecond line");
    EXPECT_EQ(ace->Comment(plain), "");
    // An archive without a comment and one that does not exist both give an empty string, and
    // neither is reported to OnError. A caller who needs to tell them apart has to check for the
    // file.
    EXPECT_EQ(ace->Comment(dir.File("none.ace")), "");
    EXPECT_EQ(FormVEKUnACT->MemoComment->Text(), "left alone");
    EXPECT_FALSE(FormVEKUnACT->Visible());
    EXPECT_EQ(watch.Seen(), Strings{});
    EXPECT_TRUE(errors.codes.empty());
}

// The entries as records: whole names, sizes, flags and volumes.
TEST_F(UnattendedTest, EntriesAsRecords) {
    VEK_SKIP_WITHOUT_FIXTURES();
    acewriter::Archive a;
    acewriter::EntryOptions plain;
    plain.method = acewriter::Method::Stored;
    plain.dosTime = 0x5A2B3C4Du;
    plain.attributes = 0x21;
    // Copied after the time and attributes are set, so the encrypted entry shares them and differs
    // only in its password.
    acewriter::EntryOptions secret = plain;
    secret.password = "1234";
    // 5 + 300 + 4 = 309 bytes, well past the 259 at which a shortened name would end.
    const std::string longName = "deep/" + std::string(300, 'n') + ".txt";
    a.addDirectory("deep", plain);
    a.addFile(longName, "long", plain);
    a.addFile("secret.txt", std::string(1000, 's'), secret);
    a.write(arc);

    WindowWatch watch;
    const std::vector<TVEKUnACEEntry> entries = ace->Entries(arc);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].FileName, "deep");
    EXPECT_TRUE(entries[0].Directory);
    EXPECT_EQ(entries[1].FileName, longName) << "not cut at 259 bytes";
    EXPECT_EQ(entries[1].UnpackedSize, 4u);
    EXPECT_EQ(entries[1].FileTime, 0x5A2B3C4Du);
    // Masked, so further attribute bits may be set as long as these two are present.
    EXPECT_EQ(entries[1].Attributes & 0x21u, 0x21u);
    EXPECT_FALSE(entries[1].Directory);
    EXPECT_FALSE(entries[1].Encrypted);
    EXPECT_TRUE(entries[2].Encrypted);
    EXPECT_EQ(entries[2].UnpackedSize, 1000u);
    EXPECT_GT(entries[2].PackedSize, 0u);
    EXPECT_NE(entries[2].ModificationTime, 0);
    for (const auto& e : entries) {
        EXPECT_EQ(e.VolumeName, arc);
        EXPECT_EQ(e.Volume, 0u);
    }
    EXPECT_TRUE(ace->Entries(dir.File("none.ace")).empty());
    EXPECT_EQ(watch.Seen(), Strings{});
    EXPECT_TRUE(errors.codes.empty());

    // A set of volumes: the later volumes carry their numbers, and the solid
    // flag of a solid archive.
    const std::vector<TVEKUnACEEntry> set = ace->Entries(kFixtures + "/v1/multivolume.ace");
    ASSERT_EQ(set.size(), 78u);
    EXPECT_EQ(set.front().Volume, 0u);
    std::uint32_t last = 0;
    for (const auto& e : set) {
        last = std::max(last, e.Volume);
        // The number maps to the file ending with an offset of one: volume 0 is .ace, 1 is .c00, 2
        // is .c01. The fixed "0" before the digit holds up to volume 10, which is .c09.
        const std::string suffix = e.Volume == 0 ? ".ace" : ".c0" + std::to_string(e.Volume - 1);
        EXPECT_EQ(e.VolumeName.substr(e.VolumeName.size() - suffix.size()), suffix)
            << e.FileName << " in volume " << e.Volume;
    }
    EXPECT_GE(last, 1u);
    bool solid = false;
    for (const auto& e : ace->Entries(kFixtures + "/v1/ZGFX2.ace")) solid = solid || e.Solid;
    EXPECT_TRUE(solid);
    for (const auto& e : entries) EXPECT_FALSE(e.Solid);
}

// Two live components: each run's events, state and progress dialog belong
// to the component whose run it is, whichever was made last; RefVEKUnACE
// still names the newest one.
TEST_F(ComponentTest, TwoLiveComponentsEachGetTheirOwnEvents) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const std::string archive = kFixtures + "/v1/multivolume.ace";
    TVEKUnACE* older = ace;
    auto* newer = new TVEKUnACE(nullptr);
    EXPECT_EQ(RefVEKUnACE, newer);
    EventLog olderEvents, newerEvents;
    olderEvents.Attach(older);
    newerEvents.Attach(newer);
    int barMoves = 0;

    for (TVEKUnACE* running : {older, newer}) {
        SCOPED_TRACE(running == older ? "run on the older" : "run on the newer");
        EventLog& mine = running == older ? olderEvents : newerEvents;
        EventLog& other = running == older ? newerEvents : olderEvents;
        TVEKUnACE* idle = running == older ? newer : older;
        mine = {};
        other = {};
        mine.Attach(running);
        other.Attach(idle);
        if (running == older) {
            // The recorder set by Attach is copied into prev before the assignment replaces it, so
            // events are still logged while the bar is watched. It must therefore come after
            // Attach. FormVEKUnAPr is tested first because it can be null.
            older->OnProcessData = [&, prev = older->OnProcessData](vcl::TObject* s) {
                prev(s);
                if (FormVEKUnAPr && FormVEKUnAPr->ProgressBarMain->Position() > 0) ++barMoves;
            };
        }
        // In the second turn the idle component is the one that has just run, so its old values
        // are wiped; whatever is found in them afterwards would come from the other one's run.
        idle->CurrentVolume.clear();
        idle->DataSize = 0;
        running->SetShowCommentsDlg(false);

        EXPECT_EQ(running->TestAllFiles(archive), 128);

        EXPECT_GT(mine.Count("OnProcessData"), 0);
        EXPECT_GE(mine.Count("OnChangeVolume"), 3);
        EXPECT_EQ(mine.Count("BeforeTest"), 1);
        // The message is only evaluated when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(other.names.empty()) << other.names.front();
        EXPECT_NE(running->CurrentVolume.find("multivolume.c01"), std::string::npos);
        EXPECT_EQ(idle->CurrentVolume, "");
        EXPECT_EQ(idle->DataSize, 0);
        EXPECT_EQ(RefVEKUnACE, newer);
    }
    EXPECT_GT(barMoves, 0) << "the older one's run moves its own progress bar";
    delete newer;
    // Deleting the newest clears the reference instead of handing it to the older component, so
    // events of the older one cannot depend on it.
    EXPECT_EQ(RefVEKUnACE, nullptr);
    // With the newest gone, the older one still gets its events.
    olderEvents = {};
    olderEvents.Attach(older);
    EXPECT_EQ(older->TestAllFiles(archive), 128);
    EXPECT_GT(olderEvents.Count("OnProcessData"), 0);
}

}  // namespace
