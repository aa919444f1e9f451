// DemoUnattended: one archive tested and extracted with no dialogs.
#include "DemoUnattended.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/VEKUnACE.h"
#include "archive/VEKUnACT.h"
#include "unace.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// Entries gives valid times (an impossible stored one clamped).
std::string EntryDate(std::uint32_t fileTime) {
    // In this format nn stands for minutes and mm for the month. The result is 16 characters long,
    // as in "2001-05-04 13:07", which fits the date column below.
    return vcl::FormatDateTime("yyyy-mm-dd hh:nn",
                               vcl::FileDateToDateTime(static_cast<std::int32_t>(fileTime)));
}

void PrintEntries(const std::vector<TVEKUnACEEntry>& entries) {
    // The widths here and in the row format must agree, or the headings drift away from their
    // columns.
    std::printf("%12s %12s  %-16s %-5s %-3s  %s\n", "Size", "Packed", "Date", "Flags", "Vol",
                "Name");
    for (const TVEKUnACEEntry& e : entries) {
        // Each flag has a fixed place: an encrypted file in a solid archive shows as "-ES", a
        // plain folder as "D--".
        std::string flags;
        flags += e.Directory ? 'D' : '-';
        flags += e.Encrypted ? 'E' : '-';
        flags += e.Solid ? 'S' : '-';
        std::printf("%12llu %12llu  %-16s %-5s %3u  %s\n",
                    static_cast<unsigned long long>(e.UnpackedSize),
                    static_cast<unsigned long long>(e.PackedSize), EntryDate(e.FileTime).c_str(),
                    flags.c_str(), e.Volume, e.FileName.c_str());
    }
    std::printf("%zu entries\n", entries.size());
}

}  // namespace

// Lists, tests and then extracts, but extracts only when the test succeeded. Returns 0 on success
// and 1 after the first failure, whose reason goes to stderr while everything else goes to stdout.
int RunUnattended(const std::string& archive, const std::string& password,
                  const std::string& destination) {
    // There is no owner, so the unique_ptr alone frees the component.
    std::unique_ptr<TVEKUnACE> ace(new TVEKUnACE(nullptr));
    // Set before the first call on an archive. The password is also given up front, since no
    // OnPassword handler is there to supply one.
    ace->SetInteractive(false);
    ace->SetPassword(password);
    std::vector<std::string> errors;
    ace->OnError = [&errors](vcl::TObject*, std::int32_t code, const std::string& message) {
        std::string line = message;
        for (char& c : line)
            if (c == '\r' || c == '\n') c = ' ';
        std::printf("  error %d: %s\n", code, line.c_str());
        errors.push_back(line);
    };

    std::string failure;
    // A run worked when it reached the end of the archive and reported
    // nothing on the way.
    auto judge = [&](const char* run, std::int32_t code) {
        std::printf("%s: %d (%s)\n", run, code, ACEErrorString(code));
        // The first failure is kept; later runs are still printed but do not overwrite it.
        // Reaching the end of the archive is not enough if an error was reported on the way.
        if (!failure.empty() || (code == ACE_END_ARCHIVE && errors.empty())) return;
        failure = std::string(run) + " returned " + std::to_string(code) + ": ";
        // The component gives every failure's reason through OnError.
        failure += errors.empty() ? std::string(ACEErrorString(code)) : errors.front();
    };

    std::printf("== %s\n", archive.c_str());
    PrintEntries(ace->Entries(archive));

    // Drops what the listing reported, so the test is judged by its own errors alone.
    errors.clear();
    judge("TestAllFiles", ace->TestAllFiles(archive));
    // The run's comment step put the archive comment into the (hidden)
    // comment window.
    const std::string comment = FormVEKUnACT ? FormVEKUnACT->MemoComment->Text() : std::string();
    if (comment.empty()) std::printf("(no archive comment)\n");
    else std::printf("Comment:\n%s\n", comment.c_str());

    if (failure.empty()) {
        std::error_code ec;
        // Whatever the destination held is deleted, so callers must pass a folder that may be
        // emptied. In return, the count below covers just the files of this extraction.
        fs::remove_all(destination, ec);
        fs::create_directories(destination, ec);
        errors.clear();
        judge("ExtractAllFiles", ace->ExtractAllFiles(archive, destination));
        std::size_t files = 0;
        // If the folder cannot be opened, the error code ends the loop at once and the count stays
        // 0. Folders are walked through but not counted.
        for (auto it = fs::recursive_directory_iterator(destination, ec);
             !ec && it != fs::recursive_directory_iterator(); ++it)
            files += it->is_regular_file();
        std::printf("%zu files in %s\n", files, destination.c_str());
    }

    if (!failure.empty()) {
        std::fprintf(stderr, "vekdemo: FAILED: %s\n", failure.c_str());
        return 1;
    }
    std::printf("vekdemo: done\n");
    return 0;
}
