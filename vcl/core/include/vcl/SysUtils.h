// SysUtils: exceptions and the routines for text, numbers, dates, files and
// paths.
//
// Path handling of the whole platform layer is declared here and implemented
// in Paths.cpp alone: the separator, the drive root, what ExtractFileName
// splits on. On Linux the separator is '/', the one drive root is '/' and the
// drives are the mounted file systems; a Windows build changes Paths.cpp only.
//
//   vcl::ExtractFileName("/data/disk1.ace")              // "disk1.ace"
//   vcl::Format("%4d%%", {88})                           // "  88%"
//   vcl::FormatDateTime("mm/dd/yyyy", vcl::FileDateToDateTime(dosTime))
//   try { vcl::MkDir(path); } catch (const vcl::EInOutError& e) { e.ErrorCode; }
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "vcl/System.h"
#include "vcl/vcl_core_export.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Exceptions. Exception carries the message the user is shown; the
// application-wide handler (TApplication::HandleException) reports it.

class VCL_CORE_API Exception : public std::exception {
public:
    explicit Exception(std::string message, int helpContext = 0);
    ~Exception() override;
    const char* what() const noexcept override;
    const std::string& Message() const { return message_; }
    void SetMessage(const std::string& m) { message_ = m; }
    int HelpContext() const { return helpContext_; }

private:
    std::string message_;
    int helpContext_;
};

// A silent exception: unwinds without any report.
class VCL_CORE_API EAbort : public Exception {
public:
    using Exception::Exception;
};

// A conversion failed (bad date or time, bad number, bad format string).
class VCL_CORE_API EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An input/output operation failed; ErrorCode is the system's error code
// (errno here, GetLastError on Windows).
class VCL_CORE_API EInOutError : public Exception {
public:
    EInOutError(std::string message, int errorCode);
    int ErrorCode;
};

// Floating-point operation out of range (Round, Trunc).
class VCL_CORE_API EInvalidOp : public Exception {
public:
    using Exception::Exception;
};

// An operation that is not valid in the object's state (e.g. ShowModal on a
// visible form).
class VCL_CORE_API EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// Index out of range or a refused change of a list.
class VCL_CORE_API EListError : public Exception {
public:
    using Exception::Exception;
};
class VCL_CORE_API EStringListError : public EListError {
public:
    using EListError::EListError;
};

// A component cannot take a name, an owner, or a class is not registered.
class VCL_CORE_API EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A stored form layout cannot be read (missing resource, unknown class,
// unknown handler name).
class VCL_CORE_API EReadError : public Exception {
public:
    using Exception::Exception;
};

// Aborts the current operation silently (raises EAbort).
[[noreturn]] VCL_CORE_API void Abort();

// ---------------------------------------------------------------------------
// Text. All of these work on bytes; UpperCase and LowerCase fold a..z / A..Z
// alone and leave every other byte as it is.

VCL_CORE_API std::string UpperCase(const std::string& s);
VCL_CORE_API std::string LowerCase(const std::string& s);
// Byte comparison after folding a..z, negative / 0 / positive.
VCL_CORE_API int CompareText(const std::string& a, const std::string& b);
VCL_CORE_API bool SameText(const std::string& a, const std::string& b);
// Comparison by the system locale, without regard to case (the order of a
// sorted TStringList).
VCL_CORE_API int AnsiCompareText(const std::string& a, const std::string& b);
// Comparison by the system locale, with regard to case.
VCL_CORE_API int AnsiCompareStr(const std::string& a, const std::string& b);
VCL_CORE_API std::string Trim(const std::string& s);  // drops bytes <= ' ' at both ends
VCL_CORE_API std::string TrimLeft(const std::string& s);
VCL_CORE_API std::string TrimRight(const std::string& s);
// s in quotes, each quote inside doubled.
VCL_CORE_API std::string AnsiQuotedStr(const std::string& s, char quote);
VCL_CORE_API std::string QuotedStr(const std::string& s);  // AnsiQuotedStr(s, '\'')
// Reads a quoted string at text[pos] (which must be the quote), undoubling
// inner quotes; pos is left behind the closing quote. An unterminated string
// runs to the end of the text and loses its last character, as the run-time's
// routine does. Returns "" and leaves pos when text[pos] is not the quote.
VCL_CORE_API std::string AnsiExtractQuotedStr(const std::string& text, std::size_t& pos,
                                              char quote);

// ---------------------------------------------------------------------------
// Numbers.

VCL_CORE_API std::string IntToStr(std::int64_t value);              // signed decimal
VCL_CORE_API std::string UIntToStr(std::uint64_t value);            // unsigned decimal
VCL_CORE_API std::string IntToHex(std::int64_t value, int digits);  // upper-case hex
// Decimal or $hex with optional sign and surrounding blanks; EConvertError
// "'<s>' is not a valid integer value" otherwise.
VCL_CORE_API int StrToInt(const std::string& s);
VCL_CORE_API std::int64_t StrToInt64(const std::string& s);
VCL_CORE_API int StrToIntDef(const std::string& s, int fallback);

// One argument of Format: an integer, an unsigned integer, a floating-point
// value, a string or a pointer.
class VCL_CORE_API TVarRec {
public:
    enum class Kind { Int, UInt, Float, String, Pointer };
    TVarRec(int v) : kind_(Kind::Int), i_(v) {}
    TVarRec(long v) : kind_(Kind::Int), i_(v) {}
    TVarRec(long long v) : kind_(Kind::Int), i_(v) {}
    TVarRec(unsigned v) : kind_(Kind::UInt), u_(v) {}
    TVarRec(unsigned long v) : kind_(Kind::UInt), u_(v) {}
    TVarRec(unsigned long long v) : kind_(Kind::UInt), u_(v) {}
    TVarRec(double v) : kind_(Kind::Float), f_(v) {}
    TVarRec(long double v) : kind_(Kind::Float), f_(v) {}
    TVarRec(const char* s) : kind_(Kind::String), s_(s ? s : "") {}
    TVarRec(std::string s) : kind_(Kind::String), s_(std::move(s)) {}
    TVarRec(const void* p) : kind_(Kind::Pointer), p_(p) {}

    Kind kind_;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    long double f_ = 0;
    std::string s_;
    const void* p_ = nullptr;
};

// The run-time's Format: "%" [index ":"] ["-"] [width] ["." prec] type, with
// width and precision also as "*"; types d (signed; precision = minimum
// digits), u, x (upper-case hex), e, f, g, n (thousands separated), m, p, s;
// "%%" is a percent sign. A mismatch raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument".
VCL_CORE_API std::string Format(const std::string& fmt, std::initializer_list<TVarRec> args);
VCL_CORE_API std::string Format(const std::string& fmt, const std::vector<TVarRec>& args);

// ---------------------------------------------------------------------------
// Dates and times.

// Raise EConvertError "Invalid argument to date encode" / "... time encode".
VCL_CORE_API TDateTime EncodeDate(int year, int month, int day);
VCL_CORE_API TDateTime EncodeTime(int hour, int min, int sec, int msec);
VCL_CORE_API void DecodeDate(TDateTime dt, int& year, int& month, int& day);
VCL_CORE_API void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
VCL_CORE_API bool IsLeapYear(int year);
VCL_CORE_API int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday

// A DOS date and time (date in the high 16 bits: year-1980 in bits 9-15, month
// 5-8, day 0-4; time in the low 16 bits: hour 11-15, minute 5-10, seconds/2
// 0-4). An invalid one raises EConvertError.
VCL_CORE_API TDateTime FileDateToDateTime(std::int32_t fileDate);
// The reverse; dates outside 1980..2107 give 0.
VCL_CORE_API std::int32_t DateTimeToFileDate(TDateTime dt);

// The system locale's date separator ('/' when the locale names none).
VCL_CORE_API char DateSeparator();
// The system locale's time separator (':').
VCL_CORE_API char TimeSeparator();

// The run-time's FormatDateTime: d dd ddd dddd ddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p ampm, "/" = DateSeparator(),
// ":" = TimeSeparator(), text in "..." or '...' copied; an m right after an
// h or hh is minutes. Day and month names are English.
VCL_CORE_API std::string FormatDateTime(const std::string& fmt, TDateTime dt);

// ---------------------------------------------------------------------------
// Files and paths (implemented in Paths.cpp).

// The path separator ('/'), the drive separator (none on Linux: '\0') and
// the characters ExtractFileName splits on.
VCL_CORE_API char PathDelim();
VCL_CORE_API char DriveDelim();
VCL_CORE_API const std::string& PathDelimiters();
VCL_CORE_API bool IsPathDelimiter(const std::string& s, std::size_t index);

// The part of a path after its last separator (all of it when there is none;
// empty when it ends with one).
VCL_CORE_API std::string ExtractFileName(const std::string& path);
// The part up to and including the last separator.
VCL_CORE_API std::string ExtractFilePath(const std::string& path);
// ExtractFilePath without the trailing separator, unless that is a root.
VCL_CORE_API std::string ExtractFileDir(const std::string& path);
// ".ext" of the file-name part, or "".
VCL_CORE_API std::string ExtractFileExt(const std::string& path);
// The drive part: "/" for an absolute path here ("C:" on Windows), else "".
VCL_CORE_API std::string ExtractFileDrive(const std::string& path);
VCL_CORE_API std::string IncludeTrailingPathDelimiter(const std::string& path);
VCL_CORE_API std::string ExcludeTrailingPathDelimiter(const std::string& path);  // a root stays
// True for a drive root ("/" here, "C:\" on Windows).
VCL_CORE_API bool IsDriveRoot(const std::string& path);
// The drives: here the mount points of the mounted file systems ("/" first),
// pseudo file systems (proc, sysfs, cgroup, ...) left out.
VCL_CORE_API std::vector<std::string> DriveRoots();
// The absolute form of a path (relative to the current directory), with "."
// and ".." resolved; no link is followed.
VCL_CORE_API std::string ExpandFileName(const std::string& path);

// True when path names an existing file that is not a directory.
VCL_CORE_API bool FileExists(const std::string& path);
// True when path names an existing directory.
VCL_CORE_API bool DirectoryExists(const std::string& path);
// Creates one directory; a failure raises EInOutError with the system's error
// code (its parent missing, the name taken, access denied, an empty name).
VCL_CORE_API void MkDir(const std::string& path);
VCL_CORE_API void RmDir(const std::string& path);  // EInOutError as MkDir
VCL_CORE_API std::string GetCurrentDir();
VCL_CORE_API bool SetCurrentDir(const std::string& path);
// The subfolders of a folder, names only, "." and ".." left out, in the
// order of AnsiCompareText; empty when it cannot be read.
VCL_CORE_API std::vector<std::string> ListSubdirectories(const std::string& path);

}  // namespace vcl
