// replay_main - runs a fuzz target over files without the fuzzer: the seed
// corpus, the shared fixtures and every saved case, so CTest keeps them
// passing with the normal compiler.
//
//   <target>_replay PATH...   files, or folders read recursively
//
// A first volume NAME.ace with NAME.c00, NAME.c01 ... beside it is replayed
// as one input of joined volumes as well. Exit status 0 when every input ran
// (a failure aborts), 1 when a path could not be read or nothing ran.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool readAll(const fs::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The later volumes of a set beside `first`, in order; empty if there are none.
std::vector<fs::path> laterVolumes(const fs::path& first) {
    std::vector<fs::path> out;
    if (lower(first.extension().string()) != ".ace") return out;
    for (unsigned i = 0; i < 100; ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".c%02u", i);
        fs::path next = first;
        next.replace_extension(ext);
        if (!fs::exists(next)) {
            std::string up = ext;
            for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            next.replace_extension(up);
            if (!fs::exists(next)) break;
        }
        out.push_back(next);
    }
    return out;
}

int runs = 0;

bool replay(const fs::path& p) {
    std::string bytes;
    if (!readAll(p, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        return false;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++runs;
    const auto later = laterVolumes(p);
    if (!later.empty()) {
        std::vector<std::string> volumes{bytes};
        for (const auto& v : later) {
            if (!readAll(v, bytes)) return false;
            volumes.push_back(bytes);
        }
        const std::string joined = vekfuzz::joinVolumes(volumes);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size());
        ++runs;
    }
    return true;
}

bool isNote(const fs::path& p) {
    const std::string ext = lower(p.extension().string());
    return ext == ".md5" || ext == ".dirs" || ext == ".md" || ext == ".txt";
}

}  // namespace

int main(int argc, char** argv) {
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && !isNote(e.path())) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) ok = replay(f) && ok;
        } else {
            ok = replay(p) && ok;
        }
    }
    std::printf("%d inputs replayed\n", runs);
    return ok && runs > 0 ? 0 : 1;
}
