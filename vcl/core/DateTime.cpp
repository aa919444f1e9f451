// Dates and times: encoding, DOS file dates, the locale's separators and
// FormatDateTime.
#include <chrono>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

using namespace std::chrono;

// Day 0 of TDateTime; the calendar is the proleptic Gregorian one.
constexpr sys_days kEpoch = 1899y / December / 30;
// The first and last day numbers DecodeDate accepts, counted from kEpoch; 1 January of year 1 is
// -693593. Beyond them the chrono year could not hold the result.
constexpr long long kFirstDay = (sys_days(1y / January / 1) - kEpoch).count();
constexpr long long kLastDay = (sys_days(year::max() / December / 31) - kEpoch).count();
constexpr long double kMSecsPerDay = 86400000.0L;

// These names are fixed English text; only the separators and the order of the short date follow
// the locale.
const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
// Sunday comes first to match DayOfWeek, whose result less 1 is the index.
const char* const kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// Built once, on first use, from the environment's settings, so later changes to the environment
// have no effect. If that locale is not available, the "C" locale takes its place. The object is
// kept for the life of the process.
locale_t TimeLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (!l) l = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

// The first character between two conversions of a strftime format.
char SeparatorOf(const char* fmt, char fallback) {
    if (!fmt) return fallback;
    for (const char* p = fmt; *p; ++p) {
        // A percent sign and the character after it are skipped as a pair, and spaces are passed
        // over: "%d.%m.%Y" gives a dot, while "%T" holds no literal and gives the fallback.
        if (*p == '%') {
            if (p[1]) ++p;
            continue;
        }
        if (*p != ' ') return *p;
    }
    return fallback;
}

// The locale's short date format in FormatDateTime letters.
std::string ShortDateFormat() {
    const char* f = nl_langinfo_l(D_FMT, TimeLocale());
    std::string out;
    for (const char* p = f ? f : "%m/%d/%y"; *p; ++p) {
        if (*p != '%' || !p[1]) {
            // The locale's separator becomes '/', which FormatInto turns back into
            // DateSeparator(): "%d.%m.%Y" is returned as "dd/mm/yyyy" and still prints with dots.
            out += (*p == DateSeparator()) ? '/' : *p;
            continue;
        }
        ++p;
        switch (*p) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        // Other conversions are dropped. A format made of nothing else leaves out empty and gets
        // the month-first default below.
        default: break;
        }
    }
    return out.empty() ? "mm/dd/yy" : out;
}

// Pads to two digits, 7 to "07"; expects a value of 0 or more.
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Returns whole days from kEpoch: 1 January 1900 is 2, and 29 December 1899 is -1.
TDateTime EncodeDate(int year, int month, int day) {
    year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    // date.ok() turns down days the month lacks, such as 30 February. The year limits are needed
    // as well, because chrono accepts a much wider range.
    if (year < 1 || year > 9999 || month < 1 || day < 1 || !date.ok())
        throw EConvertError("Invalid argument to date encode");
    return static_cast<TDateTime>((sys_days(date) - kEpoch).count());
}

// Returns the fraction of a day: 18:00 is 64800000 ms of 86400000, so 0.75. Neither 24:00 nor a
// leap second is accepted.
TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        throw EConvertError("Invalid argument to time encode");
    return static_cast<TDateTime>((hour * 3600000LL + min * 60000LL + sec * 1000LL + msec) /
                                  kMSecsPerDay);
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    // The date is the part before the point, cut towards zero, so -1.25 belongs to day -1, 29
    // December 1899.
    long double t = std::trunc(static_cast<long double>(dt));
    // Written as a negated range test so that NaN, which fails both comparisons, also ends here.
    // The caller sees zeros instead of an exception.
    if (!(t >= kFirstDay && t <= kLastDay)) {
        year = month = day = 0;
        return;
    }
    year_month_day date{kEpoch + days(static_cast<long long>(t))};
    year = static_cast<int>(date.year());
    month = static_cast<int>(static_cast<unsigned>(date.month()));
    day = static_cast<int>(static_cast<unsigned>(date.day()));
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    // The time is the size of the fraction whatever the sign of the date: -1.25 is 06:00 on day
    // -1, not 18:00 on the day before.
    long double frac =
        std::fabs(static_cast<long double>(dt) - std::trunc(static_cast<long double>(dt)));
    // Rounding absorbs the error of the binary fraction. The cap stops a value just short of
    // midnight from rounding up to 24:00, since the date has already been cut to the earlier day.
    long long ms = std::min(std::llround(frac * kMSecsPerDay), 86399999LL);
    hh_mm_ss time{milliseconds(ms)};
    hour = static_cast<int>(time.hours().count());
    min = static_cast<int>(time.minutes().count());
    sec = static_cast<int>(time.seconds().count());
    msec = static_cast<int>(time.subseconds().count());
}

// Runs from 1 for Sunday to 7 for Saturday; day 0 was a Saturday and gives 7.
int DayOfWeek(TDateTime dt) {
    auto d = static_cast<long long>(std::trunc(dt));
    return static_cast<int>(weekday(kEpoch + days(d)).c_encoding()) + 1;
}

// The high word holds the date (7 bits of years since 1980, 4 of month, 5 of day), the low word
// the time (5 bits of hours, 6 of minutes, 5 of seconds halved). 0x58215000 is 1 January 2024,
// 10:00:00. A field out of range, such as month 0, makes the encoders throw.
TDateTime FileDateToDateTime(std::int32_t fileDate) {
    // Unsigned, so that the shift does not drag in the sign bit, which is set for years from 2044
    // on.
    std::uint32_t v = static_cast<std::uint32_t>(fileDate);
    std::uint32_t date = v >> 16, time = v & 0xFFFF;
    return EncodeDate(static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 15),
                      static_cast<int>(date & 31)) +
           EncodeTime(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63),
                      static_cast<int>((time & 31) << 1), 0);
}

std::int32_t DateTimeToFileDate(TDateTime dt) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    // Seven bits of year reach from 1980 to 2107. The zeros DecodeDate gives for an unusable date
    // fail this test too, so they also return 0.
    if (y < 1980 || y > 2107) return 0;
    DecodeTime(dt, h, mi, s, ms);
    std::uint32_t date = static_cast<std::uint32_t>(((y - 1980) << 9) | (mo << 5) | d);
    // Seconds are stored in steps of two, so an odd one is lost: 59 is kept as 29 and reads back
    // as 58.
    std::uint32_t time = static_cast<std::uint32_t>((h << 11) | (mi << 5) | (s >> 1));
    return static_cast<std::int32_t>((date << 16) | time);
}

char DateSeparator() { return SeparatorOf(nl_langinfo_l(D_FMT, TimeLocale()), '/'); }
char TimeSeparator() { return SeparatorOf(nl_langinfo_l(T_FMT, TimeLocale()), ':'); }

namespace {

// word must be in lower case, as only the characters of s are folded. Text that ends before the
// word does is no match.
bool StartsWithNoCase(const std::string& s, std::size_t i, const char* word) {
    for (std::size_t k = 0; word[k]; ++k) {
        if (i + k >= s.size()) return false;
        char c = s[i + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

// Appends to out in two passes: the first only looks for an am/pm mark, the second turns each run
// of letters into text. Composite tokens call this again with depth + 1 and print nothing from
// depth 2 on, which bounds the recursion. A nested call looks for am/pm in its own pattern only,
// so "t" stays on the 24-hour clock even beside an am/pm mark.
void FormatInto(std::string& out, const std::string& fmt, TDateTime dt, int depth) {
    int year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    // am/pm anywhere outside quotes switches h to the 12-hour clock.
    bool twelve = false;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '"' || fmt[i] == '\'') {
            std::size_t e = fmt.find(fmt[i], i + 1);
            // An unclosed quote makes the rest of the pattern literal text, so no mark can follow.
            if (e == std::string::npos) break;
            i = e;
        } else if (StartsWithNoCase(fmt, i, "am/pm") || StartsWithNoCase(fmt, i, "a/p") ||
                   StartsWithNoCase(fmt, i, "ampm")) {
            twelve = true;
        }
    }
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        std::size_t n = 1;
        // Counts a run in either letter case, so "Yyyy" is one token of four. For characters that
        // are not letters the cases below set n to 1 or move i themselves.
        while (i + n < fmt.size() &&
               (fmt[i + n] == c || fmt[i + n] == (lc == c ? c - 'a' + 'A' : lc)))
            ++n;
        bool hourToken = false;
        switch (lc) {
        case '"':
        case '\'': {
            std::size_t e = fmt.find(c, i + 1);
            if (e == std::string::npos) e = fmt.size();
            // Without a closing quote, e is the end of the pattern and everything left is copied.
            // The continue skips the lastWasHour update, so quoted text between h and m does not
            // break the pair.
            out += fmt.substr(i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        case 'd':
            if (n == 1) out += std::to_string(day);
            else if (n == 2) out += Two(day);
            else if (n == 3) out += kShortDayNames[DayOfWeek(dt) - 1];
            else if (n == 4) out += kLongDayNames[DayOfWeek(dt) - 1];
            else if (depth < 2 && n == 5) FormatInto(out, ShortDateFormat(), dt, depth + 1);
            else if (depth < 2) FormatInto(out, "dddd, mmmm d, yyyy", dt, depth + 1);
            // Letters beyond the longest form start a new token; the other cases limit n in the
            // same way.
            n = std::min<std::size_t>(n, 6);
            break;
        case 'm':
            // One or two m directly after an hour token mean minutes: "hh:mm" prints 09:05 for
            // five past nine, while "mm" elsewhere is the month. Three or more are a month name
            // even after an hour.
            if (n <= 2 && lastWasHour) out += n == 1 ? std::to_string(min) : Two(min);
            else if (n == 1) out += std::to_string(month);
            else if (n == 2) out += Two(month);
            else if (n == 3) out += kShortMonthNames[month - 1];
            else out += kLongMonthNames[month - 1];
            n = std::min<std::size_t>(n, 4);
            break;
        case 'y':
            // Up to two letters give the last two digits, 2005 as "05"; a longer run prints the
            // full year once.
            if (n <= 2) out += Two(year % 100);
            else out += std::to_string(year);
            break;
        case 'h': {
            int h = hour;
            if (twelve) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            n = std::min<std::size_t>(n, 2);
            out += n == 1 ? std::to_string(h) : Two(h);
            hourToken = true;
            break;
        }
        case 'n':
            n = std::min<std::size_t>(n, 2);
            out += n == 1 ? std::to_string(min) : Two(min);
            break;
        case 's':
            n = std::min<std::size_t>(n, 2);
            out += n == 1 ? std::to_string(sec) : Two(sec);
            break;
        case 'z':
            // Three letters pad with zeros, 7 to "007"; a shorter run prints the number unpadded.
            if (n >= 3) {
                out += (msec < 100 ? (msec < 10 ? "00" : "0") : "") + std::to_string(msec);
                n = 3;
            } else {
                out += std::to_string(msec);
                n = 1;
            }
            break;
        case 't':
            if (depth < 2) FormatInto(out, n == 1 ? "hh:nn" : "hh:nn:ss", dt, depth + 1);
            n = std::min<std::size_t>(n, 2);
            break;
        case 'c':
            if (depth < 2) {
                FormatInto(out, ShortDateFormat(), dt, depth + 1);
                // A time of exactly midnight is left out, so a plain date prints without 00:00:00.
                if (hour || min || sec || msec) {
                    out += ' ';
                    FormatInto(out, "hh:nn:ss", dt, depth + 1);
                }
            }
            n = 1;
            break;
        case 'a':
            if (StartsWithNoCase(fmt, i, "am/pm")) {
                // The first letter of the mark sets the case of the output: "AM/PM" gives PM,
                // "am/pm" gives pm. The "ampm" form below prints capitals in either case.
                bool up = fmt[i] == 'A';
                out += hour < 12 ? (up ? "AM" : "am") : (up ? "PM" : "pm");
                n = 5;
            } else if (StartsWithNoCase(fmt, i, "a/p")) {
                bool up = fmt[i] == 'A';
                out += hour < 12 ? (up ? "A" : "a") : (up ? "P" : "p");
                n = 3;
            } else if (StartsWithNoCase(fmt, i, "ampm")) {
                out += hour < 12 ? "AM" : "PM";
                n = 4;
            } else {
                out += c;
                n = 1;
            }
            break;
        case '/':
            out += DateSeparator();
            n = 1;
            break;
        case ':':
            out += TimeSeparator();
            n = 1;
            break;
        default:
            out += c;
            n = 1;
            break;
        }
        // Only letters change the flag, so the ':' in "hh:mm" leaves it set for the m that
        // follows.
        if (lc >= 'a' && lc <= 'z') lastWasHour = hourToken;
        i += n;
    }
}

}  // namespace

// An empty pattern acts as "c": the short date, with the time added unless it is midnight.
std::string FormatDateTime(const std::string& fmt, TDateTime dt) {
    std::string out;
    FormatInto(out, fmt.empty() ? "c" : fmt, dt, 0);
    return out;
}

}  // namespace vcl
