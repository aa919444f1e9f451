// The component core and the routines, without any window.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// --- ownership ---------------------------------------------------------------

std::vector<std::string> gDestroyed;

// Tests the windowless part of the library: component ownership and notification, string lists,
// text and number routines, dates, paths, the palette and fonts. Many tests run a table of inputs
// against exact results. The ownership tests use two small components instead: Logged adds its
// name to the global gDestroyed when it is destroyed, and Watcher records the removals it is told
// of. The palette is shared by the whole process, so its test clears it before and after use.
class Logged : public TComponent {
public:
    Logged(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
    // Runs before the TComponent destructor, so the name can still be read, and an owner logs
    // before the components it frees.
    ~Logged() override { gDestroyed.push_back(Name()); }
};

// Keeps a reference to another component and forgets it when it goes.
class Watcher : public TComponent {
public:
    explicit Watcher(TComponent* owner) : TComponent(owner) {}
    // FreeNotification makes c tell this watcher when it is destroyed, although neither owns the
    // other.
    void Watch(TComponent* c) {
        watched = c;
        c->FreeNotification(this);
    }
    TComponent* watched = nullptr;
    std::vector<TComponent*> removed;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove) {
            // The component is already being destroyed, so its pointer is stored and compared here
            // but not followed.
            removed.push_back(c);
            if (c == watched) watched = nullptr;
        }
    }
};

TEST(Ownership, OwnerFreesItsComponentsLastFirst) {
    // Logged components of other tests add their names too, so the list is emptied first.
    gDestroyed.clear();
    auto* owner = new Logged(nullptr, "Owner");
    new Logged(owner, "A");
    auto* b = new Logged(owner, "B");
    new Logged(b, "B1");
    new Logged(owner, "C");
    // B1 belongs to B and does not count for the outer owner.
    EXPECT_EQ(owner->ComponentCount(), 3);
    owner->Free();
    // Each logs as its destruction starts: the owner, then C, B (with B1), A.
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"Owner", "C", "B", "B1", "A"}));
}

TEST(Ownership, ComponentFreedOnItsOwnLeavesItsOwnerWhoIsTold) {
    // An owner hears of the removal of its components without a call to Watch.
    Watcher owner(nullptr);
    auto* a = new Logged(&owner, "A");
    auto* b = new Logged(&owner, "B");
    a->Free();
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    EXPECT_EQ(owner.FindComponent("a"), nullptr);
    EXPECT_EQ(owner.FindComponent("b"), b);  // names compare without case
    EXPECT_EQ(owner.removed, (std::vector<TComponent*>{a}));
}

TEST(Ownership, FreeNotificationClearsAReferenceTheMomentItGoes) {
    Watcher watcher(nullptr);
    auto* other = new Logged(nullptr, "Other");
    watcher.Watch(other);
    other->Free();
    EXPECT_EQ(watcher.watched, nullptr);
    // And the other way round: a watcher that goes first leaves nothing behind.
    auto* w2 = new Watcher(nullptr);
    Logged target(nullptr, "Target");
    w2->Watch(&target);
    // target lives until the end of the scope. A registration left in it would then call into the
    // freed w2.
    w2->Free();
}

TEST(Ownership, NamesAreUniqueIdentifiersWithinTheOwner) {
    TComponent owner(nullptr);
    new Logged(&owner, "Same");
    // The name clashes without regard to case. SetName throws inside the constructor, so ~Logged
    // does not run, but the language destroys the TComponent base and releases the memory.
    EXPECT_THROW(new Logged(&owner, "SAME"), EComponentError);
    TComponent loose(nullptr);
    // A name starts with a letter or an underscore and holds no blank.
    EXPECT_THROW(loose.SetName("1abc"), EComponentError);
    EXPECT_THROW(loose.SetName("a b"), EComponentError);
    loose.SetName("_ok9");
    EXPECT_EQ(loose.Name(), "_ok9");
}

// --- string lists --------------------------------------------------------------

struct CommaWriteCase {
    std::vector<std::string> items;
    std::string text;
};

TEST(StringList, CommaTextQuotesExactlyWhatTheVclQuotes) {
    // An item is quoted if it holds a blank, a control character, a comma or a quote, and inner
    // quotes are doubled. Empty items stand bare as long as a comma shows them; a lone one needs
    // quotes because empty text already means an empty list.
    const CommaWriteCase cases[] = {
        {{"a", "b"}, "a,b"},
        {{}, ""},
        {{""}, "\"\""},  // a single empty item is written in quotes
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
        {{"a b"}, "\"a b\""},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\tx"}, "\"tab\tx\""},
        {{std::string("\x01"
                      "x")},
         "\"\x01x\""},
        {{"  88%", "100%"}, "\"  88%\",100%"},
        {{"caf\xc3\xa9"}, "caf\xc3\xa9"},  // bytes above 127 stand bare
        {{"a;b", "a=b", "x'y"}, "a;b,a=b,x'y"},
    };
    for (const auto& c : cases) {
        TStringList list;
        for (const auto& s : c.items) list.Add(s);
        EXPECT_EQ(list.CommaText(), c.text);
    }
}

struct CommaReadCase {
    std::string text;
    std::vector<std::string> items;
};

TEST(StringList, SetCommaTextSplitsAsTheVclDoes) {
    // Reading is not the exact inverse of writing: the items a and empty are written as "a," but
    // that text reads back as the single item a. A closing quote ends an item even when no comma
    // follows, so "ab"cd gives two.
    const CommaReadCase cases[] = {
        {"a,b", {"a", "b"}},
        {"", {}},
        {"\"\"", {""}},
        {"a b", {"a", "b"}},  // a blank outside quotes also separates
        {"  a  ,  b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},  // a trailing comma adds nothing
        {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"abc", {"ab"}},  // unterminated: the run-time drops the last character
        {"\"a,b\",\"  88%\",100%", {"a,b", "  88%", "100%"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        // The earlier line must be gone afterwards, since SetCommaText replaces the contents.
        list.Add("old");
        list.SetCommaText(c.text);
        EXPECT_EQ(list.ToVector(), c.items) << "text: " << c.text;
    }
}

TEST(StringList, CommaTextRoundTripsAListingLine) {
    TStringList fields;
    for (const char* f :
         {"dir/my file,v2.txt", "4294967295", "0", "07/15/1998", "  88%", "disk \"1\".ace"})
        fields.Add(f);
    TStringList back;
    back.SetCommaText(fields.CommaText());
    EXPECT_TRUE(back.Equals(&fields));
}

TEST(StringList, SortedOrdersWithoutCaseByWholeLines) {
    TStringList list;
    for (const char* s : {"banana,1", "Apple,2", "cherry,3", "\"a b\",4", "apple2,5"}) list.Add(s);
    // Lines compare character by character: the quote sorts before the letters, and Apple,2 comes
    // before apple2,5 because the comma (0x2C) is lower than the digit 2 (0x32).
    list.SetSorted(true);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"\"a b\",4", "Apple,2", "apple2,5",
                                                         "banana,1", "cherry,3"}));
    // Sorted Add: at its place; a duplicate (without case) is ignored by default.
    EXPECT_EQ(list.Add("BANANA,1"), 3);
    EXPECT_EQ(list.Count(), 5);
    list.SetDuplicates(dupAccept);
    list.Add("BANANA,1");
    EXPECT_EQ(list.Count(), 6);
    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add("cherry,3"), EStringListError);
    // A sorted list sets the positions itself, so Insert at a given index is refused.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
}

TEST(StringList, ListOperations) {
    TStringList a, b;
    a.Add("one");
    a.Add("two");
    b.Add("zero");
    b.AddStrings(&a);
    EXPECT_EQ(b.ToVector(), (std::vector<std::string>{"zero", "one", "two"}));
    EXPECT_EQ(b.Strings(2), "two");
    EXPECT_THROW(b.Strings(3), EStringListError);
    EXPECT_THROW(b.Strings(-1), EStringListError);
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    // CR LF, LF and CR each end a line, and the last one adds no empty line. Text puts sLineBreak
    // after every line, the last included.
    b.SetText("x\r\ny\nz\r");
    EXPECT_EQ(b.ToVector(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(b.Text(), std::string("x") + sLineBreak + "y" + sLineBreak + "z" + sLineBreak);
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    // The two changes between BeginUpdate and EndUpdate are reported as one.
    a.BeginUpdate();
    a.Add("three");
    a.Delete(0);
    a.EndUpdate();
    EXPECT_EQ(changes, 1);
}

// --- text, numbers -------------------------------------------------------------

TEST(Text, UpperCaseFoldsAToZAlone) {
    EXPECT_EQ(UpperCase("abc xyz ABC 019 _-"), "ABC XYZ ABC 019 _-");
    // The two bytes of the accented letter stay as they are, so UTF-8 text is not damaged.
    EXPECT_EQ(UpperCase("caf\xc3\xa9"), "CAF\xc3\xa9");
    EXPECT_EQ(LowerCase("ABC\xc3\x89"), "abc\xc3\x89");
    EXPECT_EQ(CompareText("readme.TXT", "README.txt"), 0);
    // By byte value a (0x61) would come after B (0x42); the comparison folds case first.
    EXPECT_LT(CompareText("a", "B"), 0);
}

struct FormatCase {
    std::string fmt;
    std::vector<TVarRec> args;
    std::string out;
};

TEST(Format, FormatsWhatTheCallersUse) {
    // The width counts the sign, so -50 in four places gets one blank and -100 none. A precision
    // pads integers with zeros and cuts strings. A number with a colon picks the argument by
    // index, and a star takes the width from the arguments, here 5 before the value 42. Hex digits
    // come out in upper case, and %u shows -1 as 4294967295.
    const FormatCase cases[] = {
        {"%4d%%", {88}, "  88%"},
        {"%4d%%", {100}, " 100%"},
        {"%4d%%", {-50}, " -50%"},
        {"%4d%%", {-100}, "-100%"},
        {"%d", {-2147483647 - 1}, "-2147483648"},
        {"%.3d", {7}, "007"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%*d", {5, 42}, "   42"},
        {"%.2f", {3.14159}, "3.14"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"100%% sure", {}, "100% sure"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.out) << c.fmt;
    // A wrong argument type, a missing argument and an unknown letter all raise the same error.
    EXPECT_THROW(Format("%d", {"x"}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
}

TEST(Numbers, IntToStrAndStrToInt) {
    EXPECT_EQ(IntToStr(-131), "-131");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    // Blanks around the number are ignored and $ marks hex: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(StrToInt(" $1F "), 31);
    EXPECT_EQ(StrToInt("-12"), -12);
    EXPECT_THROW(StrToInt("12x"), EConvertError);
    // One above the largest 32-bit integer.
    EXPECT_THROW(StrToInt("2147483648"), EConvertError);
    EXPECT_EQ(StrToIntDef("", 5), 5);
}

struct RoundCase {
    long double value;
    std::int64_t rounded;
};

TEST(Round, NearestWithHalvesToEven) {
    // A half goes to the even neighbour: 87.5 to 88 but 62.5 to 62. Near 1e18 a double holds only
    // multiples of 128, so those two rows need a long double with a 64-bit mantissa all the way
    // through Round.
    const RoundCase cases[] = {
        {87.5L, 88},
        {62.5L, 62},
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {2.4999L, 2},
        {2.5000001L, 3},
        {-50.0L, -50},
        {1e18L + 0.5L, 1000000000000000000LL},
        {1e18L + 1.5L, 1000000000000000002LL},
        // The listing's ratio: 100 - packed / unpacked * 100, in extended precision.
        {100.0L - 1.0L / 8.0L * 100.0L, 88},
        {100.0L - 3.0L / 8.0L * 100.0L, 62},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.value), c.rounded) << static_cast<double>(c.value);
    // A 64-bit integer ends near 9.22e18, so these values have no result and must raise.
    EXPECT_THROW(Round(1e19L), EInvalidOp);
    EXPECT_THROW(Round(-1e19L), EInvalidOp);
    EXPECT_EQ(Trunc(-2.7L), -2);
}

// --- dates ---------------------------------------------------------------------

constexpr std::int32_t Dos(int y, int mo, int d, int h, int mi, int s2) {
    // Packs the date into the high word, with the year counted from 1980, and the time into the
    // low word, with seconds in steps of two. The shift is unsigned because years from 2044 on
    // reach the top bit: 64 << 9 is 0x8000. Ranges are not checked, which lets a later test build
    // month 13 or hour 24.
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(((y - 1980) << 9) | (mo << 5) | d) << 16) |
        static_cast<std::uint32_t>((h << 11) | (mi << 5) | s2));
}

// The expected texts are written with / and :, while FormatDateTime uses the separators in force
// on the machine.
std::string WithSeparators(std::string s) {
    for (char& c : s) {
        if (c == '/') c = DateSeparator();
        else if (c == ':') c = TimeSeparator();
    }
    return s;
}

TEST(Dates, FileDateToDateTimeAndFormatDateTime) {
    // The last argument counts steps of two seconds, so 15 comes out as 30 in the table.
    TDateTime dt = FileDateToDateTime(Dos(1998, 7, 15, 13, 45, 15));
    // Quoted text is copied as it is. Two quoted pieces side by side simply join, so 'o''clock'
    // gives oclock without an apostrophe.
    struct Case {
        const char* fmt;
        const char* out;
    } const cases[] = {
        {"mm/dd/yyyy", "07/15/1998"},
        {"d/m/yy", "15/7/98"},
        {"yyyy-mm-dd hh:nn:ss", "1998-07-15 13:45:30"},
        {"hh:mm", "13:45"},  // m after h is minutes
        {"h:nn am/pm", "1:45 pm"},
        {"ddd dddd mmm mmmm", "Wed Wednesday Jul July"},
        {"\"at\" hh 'o''clock'", "at 13 oclock"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.fmt, dt), WithSeparators(c.out)) << c.fmt;
    EXPECT_EQ(FormatDateTime("mm/dd/yyyy", FileDateToDateTime(Dos(2000, 2, 29, 0, 0, 0))),
              WithSeparators("02/29/2000"));
    // 2107 is the last year that fits: seven bits hold up to 127, and 1980 + 127 = 2107. The top
    // bit is set, so the value is negative as a signed integer and must still decode.
    EXPECT_EQ(FormatDateTime("yyyy", FileDateToDateTime(Dos(2107, 12, 31, 23, 59, 29))), "2107");
    EXPECT_EQ(DateTimeToFileDate(dt), Dos(1998, 7, 15, 13, 45, 15));
}

TEST(Dates, InvalidDosDatesRaiseTheConversionError) {
    // The bad values fit their bit fields, such as 13 in four bits and 30 in five, so unpacking
    // succeeds and the range check has to catch them.
    const std::int32_t bad[] = {
        0,                           // month 0, day 0
        Dos(1998, 0, 15, 0, 0, 0),   // month 0
        Dos(1998, 13, 15, 0, 0, 0),  // month 13
        Dos(1998, 7, 0, 0, 0, 0),    // day 0
        Dos(1999, 2, 29, 0, 0, 0),   // not a leap year
        Dos(2100, 2, 29, 0, 0, 0),   // nor is 2100
        Dos(1998, 4, 31, 0, 0, 0),
        Dos(1998, 7, 15, 24, 0, 0),  // hour 24
        Dos(1998, 7, 15, 12, 60, 0),
        Dos(1998, 7, 15, 12, 0, 30),  // 60 seconds
    };
    for (std::int32_t v : bad) EXPECT_THROW(FileDateToDateTime(v), EConvertError) << std::hex << v;
}

TEST(Dates, SerialDaysAndWeekdaysAreTheVcls) {
    struct Case {
        int y, m, d;
        // Days are counted from 1899-12-30, which is 0; earlier days are negative.
        TDateTime serial;
        // Serial 1 is a Sunday and the count repeats every seven days: for 61, 60 mod 7 is 4, plus
        // 1 gives 5, a Thursday. Negative serials follow the same cycle.
        int weekday;  // 1 = Sunday
    } const cases[] = {
        {1899, 12, 30, 0, 7},  {1899, 12, 31, 1, 1},       {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},   {2000, 2, 29, 36585, 3},    {1980, 1, 1, 29221, 3},
        {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        // The variables start at -1, a value no row expects, so an output left unwritten is
        // noticed.
        int y = -1, m = -1, d = -1;
        // The time of day does not count; it lies on the far side of zero for
        // a day before 1899-12-30.
        DecodeDate(c.serial + (c.serial < 0 ? -0.75 : 0.75), y, m, d);
        EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.y, c.m, c.d}));
        EXPECT_EQ(DayOfWeek(c.serial), c.weekday);
    }
    int y = -1, m = -1, d = -1;
    // Below the first supported day DecodeDate gives zeros and does not throw.
    DecodeDate(-693594, y, m, d);  // the day before 0001-01-01
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({0, 0, 0}));
    // Years run from 1 to 9999. 1900 divides by 100 but not by 400, so it has no February 29,
    // unlike 2000 in the table above.
    const int invalid[][3] = {{0, 1, 1},     {10000, 1, 1}, {2001, 2, 29}, {1900, 2, 29},
                              {2000, 13, 1}, {2000, 0, 1},  {2000, 4, 31}, {2000, 1, 0}};
    for (const auto& v : invalid)
        EXPECT_THROW(EncodeDate(v[0], v[1], v[2]), EConvertError) << v[0] << "-" << v[1];
    int h, n, s, ms;
    DecodeTime(-1.75, h, n, s, ms);  // the fraction counts from midnight either side
    EXPECT_EQ(std::vector<int>({h, n, s, ms}), std::vector<int>({18, 0, 0, 0}));
    // The last millisecond has no exact binary fraction of a day; it must come back as 999 and not
    // slip to 998 or into the next day.
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ(std::vector<int>({h, n, s, ms}), std::vector<int>({23, 59, 59, 999}));
}

// --- paths and folders ---------------------------------------------------------

TEST(Paths, ExtractFileNameSplitsAtTheLastSeparator) {
    // In each row dir and name put together give the path again, since the separator stays with
    // the folder part.
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
    } const cases[] = {
        {"/data/disk1.ace", "disk1.ace", "/data/"},
        {"disk1.ace", "disk1.ace", ""},
        {"/data/sub/", "", "/data/sub/"},
        {"/", "", "/"},
        {"", "", ""},
        {"a\\b.txt", "a\\b.txt", ""},  // a backslash is a file-name character here
        {"c:x", "c:x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
    }
    EXPECT_TRUE(IsDriveRoot("/"));
    EXPECT_FALSE(IsDriveRoot("/data"));
    EXPECT_EQ(IncludeTrailingPathDelimiter("/data"), "/data/");
    // The root is neither doubled nor stripped; without its slash nothing would be left of it.
    EXPECT_EQ(IncludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    // The dot in the folder a.b does not count, and the extension keeps its own dot.
    EXPECT_EQ(ExtractFileExt("/a.b/c.ace"), ".ace");
    EXPECT_EQ(DriveRoots().front(), "/");
}

TEST(Paths, MkDirRaisesTheSystemErrorCode) {
    namespace fs = std::filesystem;
    // The process id keeps test runs side by side apart, and remove_all clears what an earlier run
    // with the same id may have left.
    fs::path base = fs::path(testing::TempDir()) / ("vcl_mkdir_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    // The stream is a temporary, so the file is written and closed when the statement ends.
    std::ofstream(base / "file") << "x";
    std::string b = base.string();

    MkDir(b + "/new");
    EXPECT_TRUE(DirectoryExists(b + "/new"));
    EXPECT_FALSE(FileExists(b + "/new"));
    EXPECT_TRUE(FileExists(b + "/file"));
    EXPECT_FALSE(DirectoryExists(b + "/file"));

    // Missing parents are not created, an existing folder is an error, and a file in the place of
    // the parent has a code of its own.
    struct Case {
        std::string path;
        int code;
    } const cases[] = {
        {b + "/missing/child", ENOENT},
        {b + "/new", EEXIST},
        {b + "/file/child", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        // The try block is used instead of EXPECT_THROW because the error code and the message of
        // the caught exception are checked as well.
        try {
            MkDir(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.path;
            EXPECT_FALSE(e.Message().empty());
        }
    }
    fs::remove_all(base);
}

// --- palette and fonts -----------------------------------------------------------

class TPaletteThing : public TComponent {
public:
    explicit TPaletteThing(TComponent* owner) : TComponent(owner) {}
};

TEST(Palette, RegisterComponentsKeepsPagesAndClasses) {
    ClearPalette();
    RegisterComponents("VEK 4", {ComponentClass<TPaletteThing>("TPaletteThing")});
    // Registering the same class again on the same page must leave one entry, as the size check
    // below shows.
    RegisterComponents("VEK 4", {ComponentClass<TPaletteThing>("TPaletteThing")});
    RegisterComponents("Other", {ComponentClass<TComponent>("TComponent", "PLAIN")});
    EXPECT_EQ(PalettePages(), (std::vector<std::string>{"VEK 4", "Other"}));
    auto classes = PaletteClasses("VEK 4");
    ASSERT_EQ(classes.size(), 1u);
    // No bitmap was named, so it is the class name in upper case.
    EXPECT_EQ(classes[0].BitmapResource, "TPALETTETHING");
    TComponent owner(nullptr);
    // The new component belongs to owner, which frees it at the end of the test.
    TComponent* made = classes[0].Create(&owner);
    EXPECT_NE(dynamic_cast<TPaletteThing*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(FindComponentClass("tpalettething")->ClassName, "TPaletteThing");
    ClearPalette();
}

TEST(Font, DefaultsAndAssign) {
    TFont f;
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    // The values fit 96 dots per inch and 72 points: size 8 gives 8 * 96 / 72 = 10.67, rounded to
    // 11, and size 10 gives 13.33, rounded to 13. The height is stored as a negative number.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_TRUE(f.Style().Empty());
    EXPECT_EQ(f.Color(), clWindowText);
    TFont g;
    g.SetName("Arial");
    g.SetSize(10);
    g.SetStyle({fsBold, fsItalic});
    g.SetColor(clWhite);
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    // Name, size, style and color all differ, yet Assign reports a single change.
    f.Assign(&g);
    EXPECT_TRUE(f == g);
    EXPECT_EQ(f.Height(), -13);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(StringToColor("clBtnFace"), clBtnFace);
    // clBtnFace names a system color, which ColorToRGB resolves to the actual one.
    EXPECT_EQ(ColorToRGB(clBtnFace), clSilver);
    EXPECT_EQ(StringToFontStyles("[fsBold, fsUnderline]"), (TFontStyles{fsBold, fsUnderline}));
}

}  // namespace
