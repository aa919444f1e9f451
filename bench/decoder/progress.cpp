// bench_progress - what a GUI's progress callback costs, and whether
// decoding stalls anywhere (at a volume change, say).
//
//   bench_progress ARCHIVE [ROUNDS]
//
// Tests every entry through the C interface, in turn without a
// ProcessDataCallback and with one that pumps a Qt event loop
// (QCoreApplication::processEvents, with a 10 ms timer running as a GUI's
// would). Prints, as medians over the rounds: MB/s of unpacked data both
// ways, the overhead, the callbacks per pass, and the median and longest
// gap between two callbacks (the longest gap is where a GUI would freeze).
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "unace.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Gaps {
    Clock::time_point last;
    std::vector<double> ms;
    long volumes = 0;
};
Gaps g_gaps;

void noteGap() {
    const auto now = Clock::now();
    g_gaps.ms.push_back(std::chrono::duration<double, std::milli>(now - g_gaps.last).count());
    g_gaps.last = now;
}

int32_t onDataPump(uint32_t, int32_t) {
    noteGap();
    QCoreApplication::processEvents();
    return 1;
}

// Every volume the walk moves to is reported, the first one included.
int32_t onVolume(const char*, int32_t state) {
    if (state == ACE_VOLUME_CONTINUE) ++g_gaps.volumes;
    return state == ACE_VOLUME_CONTINUE ? 1 : 0;
}

// One test pass; the unpacked bytes, or -1 when an entry failed.
long long testPass(const char* path, ACEProcessDataProc progress) {
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    open.ArchiveName = path;
    open.OpenMode = ACE_OPEN_EXTRACT;
    open.ProcessDataCallback = progress;
    open.ChangeVolumeCallback = onVolume;
    const ACEHandle h = ACEOpenArchive(&open);
    if (open.OpenResult != ACE_OK) return -1;
    EntryHeaderRecord e;
    std::memset(&e, 0, sizeof e);
    long long bytes = 0;
    int32_t code;
    while ((code = ACEReadHeader(h, &e)) == ACE_OK) {
        if (ACEProcessFile(h, ACE_OP_TEST, nullptr) != ACE_OK) bytes = -1;
        if (bytes >= 0) bytes += e.UnpackedSize;
    }
    ACECloseArchive(h);
    return code == ACE_END_ARCHIVE ? bytes : -1;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_progress ARCHIVE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    long ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);

    std::vector<double> plain, pumped, longest, typical;
    std::vector<double> calls;
    long long bytes = 0;
    long volumes = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        bytes = testPass(argv[1], nullptr);
        plain.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        g_gaps = Gaps{};
        g_gaps.last = t0 = Clock::now();
        if (testPass(argv[1], onDataPump) != bytes || bytes < 0) {
            std::fprintf(stderr, "bench_progress: %s does not test cleanly\n", argv[1]);
            return 1;
        }
        noteGap();  // up to the end of the pass
        pumped.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        // The first gap includes opening; the last one the end of the walk.
        calls.push_back(static_cast<double>(g_gaps.ms.size() - 1));
        longest.push_back(*std::max_element(g_gaps.ms.begin(), g_gaps.ms.end()));
        typical.push_back(median(g_gaps.ms));
        volumes = g_gaps.volumes;
    }
    const double mbPlain = bytes / median(plain) / 1e6;
    const double mbPumped = bytes / median(pumped) / 1e6;
    std::printf("bytes %lld volumes %ld\n", bytes, volumes);
    std::printf("MB/s without callback %.1f\n", mbPlain);
    std::printf("MB/s with processEvents %.1f\n", mbPumped);
    std::printf("overhead %.1f %%\n", (median(pumped) / median(plain) - 1) * 100);
    std::printf("callbacks %.0f timer ticks %ld\n", median(calls), ticks);
    std::printf("gap median ms %.3f longest ms %.3f\n", median(typical), median(longest));
    return 0;
}
