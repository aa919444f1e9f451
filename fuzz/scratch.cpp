// scratch.cpp - the fuzzing process's private folder.
#include "scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace vekfuzz {

namespace {

// Turns one fuzz input into archive volumes on disk and polices what a run leaves behind.
// writeInput splits the bytes at kVolumeSeparator, writes each part under its volume name and
// remembers those names in volumes_. checkAndClear later compares the folder tree with that list,
// aborts the process on a stray path, and empties both folders for the next input. The two calls
// belong in pairs, in that order. Aborting rather than returning an error lets the fuzzer record
// the input as a crash.
[[noreturn]] void violation(const std::string& what) {
    std::fprintf(stderr, "vekfuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The first volume has its own suffix, so the numbers lag the index by one: index 0 gives a.ace, 1
// gives a.c00, 100 gives a.c99.
std::string volumeName(unsigned index) {
    if (index == 0) return "a.ace";
    char buf[16];
    std::snprintf(buf, sizeof buf, "a.c%02u", index - 1);
    return buf;
}

std::string baseFolder() {
    // tmpfs when there is one: thousands of small files a second.
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path().string();
}

}  // namespace

// The views point into data and copy nothing, so they hold only while the caller's buffer does.
std::vector<std::string_view> splitVolumes(const std::uint8_t* data, std::size_t n) {
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), n);
    for (;;) {
        const std::size_t at = rest.find(kVolumeSeparator);
        // At most 100 separators are consumed, giving 101 parts and a last name of a.c99. Later
        // separators stay in the final part as plain bytes.
        if (at == std::string_view::npos || parts.size() >= 100) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kVolumeSeparator.size());
    }
    // The remainder is added even when empty, so the result has at least one part and writeInput
    // can use front().
    parts.push_back(rest);
    return parts;
}

// Undoes splitVolumes as long as no volume contains the separator and there are at most 101 of
// them.
std::string joinVolumes(const std::vector<std::string>& volumes) {
    std::string out;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        if (i) out += kVolumeSeparator;
        out += volumes[i];
    }
    return out;
}

Scratch& Scratch::get() {
    static Scratch s;
    return s;
}

Scratch::Scratch() {
    root_ = baseFolder() + "/vekfuzz-" + std::to_string(::getpid());
    box_ = root_ + "/box";
    in_ = box_ + "/in";
    dest_ = box_ + "/x/y/out";
    std::error_code ec;
    // A killed process leaves its folder behind, and its pid can come round again; stale files
    // would then fail the first check.
    fs::remove_all(root_, ec);
    fs::create_directories(in_);
    fs::create_directories(dest_);
}

// The folder goes when the process ends normally (replay, -runs=N).
Scratch::~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string Scratch::writeInput(const std::uint8_t* data, std::size_t n) {
    const auto parts = splitVolumes(data, n);
    volumes_.clear();
    for (unsigned i = 0; i < parts.size(); ++i) {
        volumes_.push_back(volumeName(i));
        std::ofstream f(in_ + "/" + volumes_.back(), std::ios::binary | std::ios::trunc);
        f.write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));
        if (!f) violation("cannot write the input");
    }
    return in_ + "/" + volumes_.front();
}

// Clears nothing itself: the folder is empty because the constructor or the last checkAndClear
// left it so.
std::string Scratch::freshDestination() { return dest_; }

void Scratch::checkAndClear() {
    std::error_code ec;
    // Above the box: only the box itself.
    for (const auto& e : fs::directory_iterator(root_)) {
        if (e.path().filename() != "box")
            violation("written outside the destination: " + e.path().string());
    }
    // In the box: in/ and x/y/out/ and nothing else.
    for (auto it = fs::recursive_directory_iterator(box_); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path rel = fs::relative(it->path(), box_);
        const std::string r = rel.generic_string();
        if (r == "in" || r == "x" || r == "x/y" || r == "x/y/out") continue;
        // Only names are compared, not contents. A file in a subfolder fails too: in/sub/f becomes
        // sub/f, which is no volume name.
        if (r.rfind("in/", 0) == 0) {
            const std::string name = r.substr(3);
            if (std::find(volumes_.begin(), volumes_.end(), name) == volumes_.end())
                violation("file appeared beside the archive: " + r);
            continue;
        }
        if (r.rfind("x/y/out/", 0) != 0) violation("written outside the destination: " + r);
        if (it->is_symlink()) violation("symbolic link in the destination: " + r);
        const std::string leaf = it->path().filename().string();
        if (leaf.rfind(".unace-", 0) == 0) violation("temporary file left behind: " + r);
        // Read-only files and folders must not stop the clean-up.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dest_, ec);
    fs::create_directories(dest_);
    // Leftover volumes would trip the next check if the next input had fewer parts. The names are
    // forgotten last because the check and this loop both need them.
    for (const auto& v : volumes_) fs::remove(in_ + "/" + v, ec);
    volumes_.clear();
}

}  // namespace vekfuzz
