// bench_library - costs of the library itself, through its C interface.
//
//   bench_library listing [ENTRIES] [ROUNDS]
//       an archive of ENTRIES (default 100,000) small stored files in a few
//       folders, listed with ACEReadEntryEx (ExtractName included) and
//       ACEReadHeader: the median seconds of a pass, microseconds an entry
//   bench_library folders [FOLDERS] [DEPTH]
//       an archive of FOLDERS (default 5,000) distinct folders DEPTH (default
//       400) deep, each a folder entry and a file in it, extracted into an
//       empty folder: seconds and the peak memory of the extracting process
//
// Archives and output go to a scratch folder under $TMPDIR (run.sh uses
// /dev/shm: deep trees on a disk measure the disk), removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acewriter/acewriter.h"
#include "unace.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

ACEHandle openArchive(const std::string& path, uint32_t mode) {
    ArchiveOpenRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ArchiveName = path.c_str();
    rec.OpenMode = mode;
    const ACEHandle h = ACEOpenArchive(&rec);
    if (rec.OpenResult != ACE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), ACEErrorString(rec.OpenResult));
        std::exit(1);
    }
    return h;
}

int listing(const std::string& scratch, long count, int rounds) {
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    for (long i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "folder%02ld/sub/file-%06ld.txt", i % 37, i);
        a.addFile(name, "x", stored);
    }
    const std::string path = a.write(scratch + "/listing.ace").front();

    for (const bool extended : {true, false}) {
        std::vector<double> times;
        long entries = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            const ACEHandle h = openArchive(path, ACE_OPEN_LIST);
            int32_t code;
            entries = 0;
            if (extended) {
                ACEEntryInfo e;
                while ((code = ACEReadEntryEx(h, &e)) == ACE_OK)
                    if (e.ExtractName) ++entries;
            } else {
                EntryHeaderRecord e;
                std::memset(&e, 0, sizeof e);
                while ((code = ACEReadHeader(h, &e)) == ACE_OK) ++entries;
            }
            ACECloseArchive(h);
            if (code != ACE_END_ARCHIVE || entries != count) return 1;
            times.push_back(seconds(t0));
        }
        std::sort(times.begin(), times.end());
        const double t = times[times.size() / 2];
        std::printf("listing %-14s entries %ld  seconds %.4f  us/entry %.3f\n",
                    extended ? "ACEReadEntryEx" : "ACEReadHeader", entries, t, t / entries * 1e6);
    }
    return 0;
}

int extractAll(const char* archive, const char* dest) {
    const ACEHandle h = openArchive(archive, ACE_OPEN_EXTRACT);
    EntryHeaderRecord e;
    std::memset(&e, 0, sizeof e);
    int32_t code;
    long failed = 0;
    while ((code = ACEReadHeader(h, &e)) == ACE_OK)
        if (ACEProcessFile(h, ACE_OP_EXTRACT, dest) != ACE_OK) ++failed;
    ACECloseArchive(h);
    if (failed || code != ACE_END_ARCHIVE) {
        std::fprintf(stderr, "%ld entries failed, walk ended with %d\n", failed, code);
        return 1;
    }
    return 0;
}

int folders(const std::string& self, const std::string& scratch, long count, int depth) {
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    for (long i = 0; i < count; ++i) {
        std::string dir = "top" + std::to_string(i);
        for (int d = 1; d < depth; ++d) dir += "/d";
        a.addDirectory(dir);
        a.addFile(dir + "/f.txt", "f", stored);
    }
    const std::string path = a.write(scratch + "/folders.ace").front();
    const std::string dest = scratch + "/out";
    std::filesystem::create_directory(dest);

    // A process of its own, so that its peak memory is the extraction's.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.c_str(), self.c_str(), "extract", path.c_str(), dest.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage use;
    wait4(pid, &status, 0, &use);
    const double t = seconds(t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::printf(
        "folders %ld x %d deep (a folder entry and a file each)  seconds %.2f  "
        "peak MiB %.1f  user %.2f sys %.2f\n",
        count, depth, t, use.ru_maxrss / 1024.0, use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6,
        use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "extract" && argc == 4) return extractAll(argv[2], argv[3]);
    if (mode != "listing" && mode != "folders") {
        std::fprintf(stderr,
                     "usage: bench_library listing [ENTRIES] [ROUNDS]\n"
                     "       bench_library folders [FOLDERS] [DEPTH]\n");
        return 2;
    }
    std::string scratch = (std::filesystem::temp_directory_path() / "vek-libbench-XXXXXX").string();
    if (!mkdtemp(scratch.data())) return 1;
    int rc;
    if (mode == "listing")
        rc = listing(scratch, argc > 2 ? std::atol(argv[2]) : 100000,
                     argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    else
        rc = folders(std::filesystem::canonical("/proc/self/exe").string(), scratch,
                     argc > 2 ? std::atol(argv[2]) : 5000, argc > 3 ? std::atoi(argv[3]) : 400);
    // rm walks deep trees by descriptor; remove_all builds every path whole.
    const std::string rm = "rm -rf '" + scratch + "'";
    if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", scratch.c_str());
    return rc;
}
