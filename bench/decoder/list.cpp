// bench_list - listing speed: opening an archive and reading every header
// through the C interface, as a host's list view would.
//
//   bench_list ARCHIVE [ROUNDS]
//
// Prints the entry count, the median seconds of a pass and microseconds
// per entry.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "unace.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_list ARCHIVE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> times;
    long entries = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        ArchiveOpenRecord open;
        std::memset(&open, 0, sizeof open);
        open.ArchiveName = argv[1];
        open.OpenMode = ACE_OPEN_LIST;
        const ACEHandle h = ACEOpenArchive(&open);
        if (open.OpenResult != ACE_OK) return 1;
        EntryHeaderRecord e;
        std::memset(&e, 0, sizeof e);
        entries = 0;
        int32_t code;
        while ((code = ACEReadHeader(h, &e)) == ACE_OK) {
            ++entries;
            ACEProcessFile(h, ACE_OP_SKIP, nullptr);
        }
        ACECloseArchive(h);
        if (code != ACE_END_ARCHIVE) return 1;
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double t = times[times.size() / 2];
    std::printf("entries %ld seconds %.6f us/entry %.3f\n", entries, t,
                entries ? t / entries * 1e6 : 0.0);
    return 0;
}
