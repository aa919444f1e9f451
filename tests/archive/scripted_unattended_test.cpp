// The settings and events for hosts against the scripted library: when the
// Password setting reaches the library, what the runs call without dialogs,
// and the callbacks of one component's run reaching that component only.
#include <unace.h>

#include "ArchiveTestUtil.h"
#include "ScriptedUnace.h"
#include "VclTest.h"

namespace {

using namespace archive_test;
using scripted::Archive;
using scripted::Callback;
using scripted::Entry;
using vcl::test::ModalAnswerer;
using Strings = std::vector<std::string>;

class ScriptedHostTest : public ComponentTest {
protected:
    void SetUp() override {
        scripted::Reset();
        ComponentTest::SetUp();
        dest = dir.Sub("out");
    }
    void TearDown() override {
        EXPECT_EQ(scripted::OpenHandles(), 0) << "an archive was left open";
        ComponentTest::TearDown();
    }
    void Install(const Archive& a) { arc = scripted::Install(dir.Path(), "archive.ace", a); }
    // The calls with the paths replaced by ARC and DEST.
    Strings Calls() const {
        Strings out;
        for (std::string c : scripted::Calls()) {
            for (const auto& [from, to] :
                 {std::pair{arc, std::string("ARC")}, std::pair{dest, std::string("DEST")}})
                for (std::size_t p; (p = c.find(from)) != std::string::npos;)
                    c.replace(p, from.size(), to);
            out.push_back(c);
        }
        return out;
    }
    static Entry Secret(const std::string& name) {
        Entry e;
        e.name = name;
        e.unpackedSize = 10;
        e.password = "1234";
        return e;
    }
    std::string arc;
    std::string dest;
};

// The Password setting is handed over right after the open, before the
// first header, in every run and in the listing; without one nothing is.
TEST_F(ScriptedHostTest, PasswordGoesToTheLibraryBeforeTheFirstEntry) {
    Archive a;
    a.entries = {Secret("a.txt")};
    Install(a);
    vcl::TStringList selection;
    selection.Add("a.txt");
    const struct {
        const char* label;
        std::function<std::int32_t()> run;
        std::int32_t result;
        Strings calls;
    } cases[] = {
        {"extract all",
         [&] { return ace->ExtractAllFiles(arc, dest); },
         128,
         {"open 0 - ARC", "close", "open 1 cb ARC", "password 1234", "read 0", "process 2 DEST",
          "read 128", "close"}},
        {"selected",
         [&] { return ace->ExtractSelectedFiles(&selection, arc, dest); },
         128,
         {"open 0 - ARC", "close", "open 1 - ARC", "password 1234", "read 0", "process 2 DEST",
          "read 128", "close"}},
        {"test",
         [&] { return ace->TestAllFiles(arc); },
         128,
         {"open 0 - ARC", "close", "open 1 cb ARC", "password 1234", "read 0", "process 1 null",
          "read 128", "close"}},
        {"listing",
         [&] { return static_cast<std::int32_t>(ace->RetrieveHeaderList(arc)->Count()); },
         1,
         {"open 0 - ARC", "close", "open 0 - ARC", "password 1234", "read 0", "process 0 null",
          "read 128", "close"}},
    };
    ace->SetPassword("1234");
    ace->SetShowProgressDlg(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Install(a);
        ModalAnswerer none({});
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(none.Answered(), 0);
    }
}

// A wrong Password without dialogs: the encrypted entry's CRC error is the
// wrong password, the run stops with 131 after its after-event; an entry
// that is not encrypted keeps its CRC message.
TEST_F(ScriptedHostTest, WrongPasswordOrDamageWithoutDialogs) {
    ace->SetInteractive(false);
    ace->SetPassword("4321");
    std::vector<std::pair<std::int32_t, std::string>> errors;
    ace->OnError = [&](vcl::TObject*, std::int32_t code, const std::string& m) {
        errors.emplace_back(code, Shown(m));
    };
    EventLog events;
    events.Attach(ace);
    Entry damaged;
    damaged.name = "plain.txt";
    damaged.codes = {ACE_ERR_CRC};
    const struct {
        const char* label;
        Entry entry;
        std::pair<std::int32_t, std::string> error;
    } cases[] = {
        {"encrypted", Secret("a.txt"), {131, "Wrong Password, aborting!"}},
        {"damaged", damaged, {9, "CRC Error!\nFile: plain.txt\nArchive: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::Reset();
        Archive a;
        a.entries = {c.entry, Secret("never.txt")};
        Install(a);
        errors.clear();
        events = {};
        events.Attach(ace);
        ModalAnswerer none({});
        EXPECT_EQ(ace->ExtractAllFiles(arc, dest), c.error.first);
        EXPECT_EQ(none.Answered(), 0);
        EXPECT_EQ(errors, (std::vector<std::pair<std::int32_t, std::string>>{c.error}));
        EXPECT_EQ(events.RunEvents(), (Strings{"BeforeExtract", "DuringExtract", "AfterExtract"}));
        EXPECT_EQ(FormVEKUnAPr, nullptr) << "no progress dialog without dialogs";
    }
}

// Callbacks during a run on the older of two live components reach the
// older one only, and the newer one's runs reach the newer one only.
TEST_F(ScriptedHostTest, CallbacksReachTheComponentWhoseRunItIs) {
    Archive a;
    Entry e;
    e.name = "a.txt";
    e.unpackedSize = 100;
    e.callbacks = {{Callback::ChangeVolume, "/scripted/v.c00", 1, 0, 0},
                   {Callback::ProcessData, "", 1, 7, 40},
                   {Callback::ProcessData, "", 1, 8, 2}};
    a.entries = {e};
    Install(a);
    TVEKUnACE* older = ace;
    auto* newer = new TVEKUnACE(nullptr);
    for (TVEKUnACE* running : {older, newer}) {
        SCOPED_TRACE(running == older ? "older" : "newer");
        TVEKUnACE* idle = running == older ? newer : older;
        for (TVEKUnACE* c : {older, newer}) {
            c->CurrentVolume.clear();
            c->DataBlock = 0;
            c->DataSize = 0;
        }
        EventLog mine, other;
        mine.Attach(running);
        other.Attach(idle);
        int position = -1;
        running->OnProcessData = [&, record = running->OnProcessData](vcl::TObject* s) {
            record(s);
            if (FormVEKUnAPr) position = FormVEKUnAPr->ProgressBarMain->Position();
        };
        scripted::Reset();
        Install(a);
        EXPECT_EQ(running->TestAllFiles(arc), 128);
        EXPECT_EQ(mine.Count("OnChangeVolume"), 1);
        EXPECT_EQ(mine.Count("OnProcessData"), 2);
        EXPECT_TRUE(other.names.empty());
        EXPECT_EQ(running->CurrentVolume, "/scripted/v.c00");
        EXPECT_EQ(running->DataBlock, 8u);
        EXPECT_EQ(running->DataSize, 2);
        EXPECT_EQ(idle->CurrentVolume, "");
        EXPECT_EQ(idle->DataSize, 0);
        EXPECT_EQ(position, 40) << "the running component's progress bar moved by the first block";
        EXPECT_EQ(RefVEKUnACE, newer);
    }
    delete newer;
}

}  // namespace
