// The questions vekunace asks on a terminal, answered through `script`
// (a pseudo-terminal fed from a pipe): end of input at the password prompt
// stops the asking, a typed password is used for the rest of the run, an
// answer to the overwrite question that is not offered asks again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "acewriter/acewriter.h"
#include "process.h"
#include "testarchive.h"

namespace {

const std::string kTool = VEKUNACE_BIN;

struct PromptCase {
    const char* name;
    std::string command;  // after the tool; {A} the archive, {D} a folder holding an old a.txt
    std::string typed;
    int status;
    std::vector<std::string> shown;
    int passwordPrompts;  // how often the password was asked for; -1: not checked
    std::string aTxt;     // a.txt in {D} afterwards; "" = not checked
    std::vector<std::string> notShown = {};
};

std::ostream& operator<<(std::ostream& os, const PromptCase& c) { return os << c.name; }

const PromptCase kPrompts[] = {
    {"EndOfInputAtPassword", "t {A}", "", 3, {"no password given"}, 1, ""},
    {"PasswordTypedOnce", "t -v {A}", "pw\n", 0, {"tested   c.txt", "3 entries, 0 failed"}, 1, ""},
    {"WrongPasswordThreeTries", "t {A}", "a\nb\nc\n", 1, {"wrong password"}, 3, ""},
    {"WrongThenRight",
     "t -v {A}",
     "nope\npw\n",
     0,
     {"a.txt: wrong password", "tested   c.txt", "3 entries, 0 failed"},
     2,
     ""},
    // The wrong answer before the end of input is not tried on the later
    // entries: they are left out, as with no answer at all.
    {"WrongThenEndOfInput",
     "x {A} {D}/new/",
     "nope\n",
     3,
     {"a.txt: wrong password", "no password given", "3 entries, 3 failed"},
     2,
     "old",
     {"CRC error"}},
    // A solid archive decodes each entry once: a wrong answer cannot be
    // retried, so it is not asked for again, and the run says why.
    {"SolidWrongThenRight",
     "t {L}",
     "nope\npw\n",
     1,
     {"a.txt: wrong password", "a solid archive cannot try another password",
      "b.txt: an earlier entry of this solid archive failed"},
     1,
     "",
     {"bad parameter", "call order"}},
    {"SolidRightPassword", "t -v {L}", "pw\n", 0, {"tested   c.txt", "3 entries, 0 failed"}, 1, ""},
    {"OverwriteAsksAgain",
     "x -v -ppw {A} {D}/ a.txt",
     "maybe\ny\n",
     0,
     {"Please answer y, n, A or N.", "extracted a.txt"},
     0,
     "a"},
    {"OverwriteNo", "x -ppw {A} {D}/ a.txt", "n\n", 0, {"kept     a.txt (exists)"}, 0, "old"},
    {"OverwriteEndOfInput", "x -ppw {A} {D}/ a.txt", "", 0, {"kept     a.txt (exists)"}, 0, "old"},
    // A set whose second volume lies elsewhere: its folder typed at the prompt.
    {"VolumeFolderTyped", "t -v {S}", "{M}\n", 0, {"is missing", "tested   spans.bin"}, 0, ""},
    {"VolumeRefused", "t {S}", "q\n", 6, {"is missing"}, 0, ""},
};

class Prompts : public ::testing::TestWithParam<PromptCase> {};

TEST_P(Prompts, AreAnswered) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const PromptCase& c = GetParam();
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions enc;
    enc.password = "pw";
    a.addFile("a.txt", "a", enc);
    a.addFile("b.txt", "b", enc);
    a.addFile("c.txt", "c", enc);
    a.write(dir + "/enc.ace");
    {
        acewriter::ArchiveOptions so;
        so.solid = true;
        acewriter::Archive solid(so);
        solid.addFile("a.txt", "a", enc);
        solid.addFile("b.txt", "b", enc);
        solid.addFile("c.txt", "c", enc);
        solid.write(dir + "/solid.ace");
    }
    {
        acewriter::ArchiveOptions ao;
        ao.volumeSize = 4096;
        acewriter::Archive set(ao);
        acewriter::EntryOptions stored;
        stored.method = acewriter::Method::Stored;
        std::string bytes(6000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
        set.addFile("spans.bin", bytes, stored);
        const std::vector<std::string> volumes = set.write(dir + "/set.ace");
        std::filesystem::create_directories(dir + "/moved");
        std::filesystem::rename(
            volumes.at(1),
            dir + "/moved/" + std::filesystem::path(volumes.at(1)).filename().string());
    }
    std::filesystem::create_directories(dir + "/d");
    testace::writeFile(dir + "/d/a.txt", "old");
    std::string cmd = c.command;
    auto replace = [&](const std::string& key, const std::string& value) {
        for (std::size_t at; (at = cmd.find(key)) != std::string::npos;)
            cmd.replace(at, key.size(), value);
    };
    replace("{A}", dir + "/enc.ace");
    replace("{D}", dir + "/d");
    replace("{S}", dir + "/set.ace");
    replace("{L}", dir + "/solid.ace");
    std::string typed = c.typed;
    for (std::size_t at; (at = typed.find("{M}")) != std::string::npos;)
        typed.replace(at, 3, dir + "/moved");
    clitest::Launch l;
    l.args = {"-qec", kTool + " " + cmd + "; echo status=$?", "/dev/null"};
    l.stdinText = typed;
    l.stdinPipe = true;
    const clitest::Outcome o = clitest::runProcess("/usr/bin/script", l);
    EXPECT_NE(o.out.find("status=" + std::to_string(c.status)), std::string::npos) << o.out;
    for (const std::string& s : c.shown)
        EXPECT_NE(o.out.find(s), std::string::npos) << s << "\n" << o.out;
    for (const std::string& s : c.notShown)
        EXPECT_EQ(o.out.find(s), std::string::npos) << s << "\n" << o.out;
    if (c.passwordPrompts >= 0) {
        int prompts = 0;
        for (std::size_t at = 0; (at = o.out.find("Password for", at)) != std::string::npos; ++at)
            ++prompts;
        EXPECT_EQ(prompts, c.passwordPrompts) << o.out;
    }
    // A link made for a typed volume goes with the run.
    for (const std::string& p : testace::listTree(dir))
        EXPECT_FALSE(std::filesystem::is_symlink(dir + "/" + p)) << p;
    if (!c.aTxt.empty()) {
        EXPECT_EQ(testace::readFile(dir + "/d/a.txt"), c.aTxt);
    }
    testace::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Cli, Prompts, ::testing::ValuesIn(kPrompts),
                         [](const ::testing::TestParamInfo<PromptCase>& i) {
                             return i.param.name;
                         });

}  // namespace
