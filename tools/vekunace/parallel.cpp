// parallel.cpp - x and t with several threads.
//
// Each worker opens the archive on a handle of its own and walks all
// headers; entries are decoded by the worker that claims them (runs of
// neighbouring entries, claimed in archive order through one shared
// counter), the other workers go past them. A worker hands each outcome to the main thread and goes on;
// when the outcome needs an answer (a password, an overwrite question) it
// waits, and the main thread retries the entry through it. The main thread
// takes the outcomes in archive order, so messages, questions and the exit
// status are those of a walk in order.
//
// Solid archives and multi-volume sets are walked in order instead: their
// entries cannot be decoded apart from the ones before them.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runner.h"
#include "signals.h"

namespace vekunace {

namespace {

struct Planned {
    EntryRecord entry;
    bool selected = false;
};

// One entry's outcome, and the main thread's requests about it.
struct Slot {
    bool posted = false;
    bool waiting = false;  // the worker waits for requests until `released`
    bool released = false;
    int32_t code = 0;
    unsigned generation = 0;
    std::string reason;
    bool requested = false;
    int32_t requestOp = 0;
    bool requestPassword = false;
};

struct Shared {
    std::mutex mutex;
    std::condition_variable toMain, toWorkers;
    std::atomic<std::size_t> next{0};
    std::vector<Slot> slots;
    std::string password;
    unsigned generation = 0;
    int live = 0;
    std::size_t mainWaitsFor = ~std::size_t{0};  // the entry the main thread waits for
    bool abort = false;
    int32_t workerFailure = ACE_OK;
};

int32_t refuseVolumes(void* user, const char*, int32_t state) {
    // Probing: any volume after the first means a set.
    auto* seen = static_cast<int*>(user);
    if (state == ACE_VOLUME_ASK) {
        *seen = 99;
        return 0;
    }
    return ++*seen > 1 ? 0 : 1;
}

int32_t workerVolume(void*, const char*, int32_t state) {
    return state == ACE_VOLUME_ASK || stopSignal() ? 0 : 1;
}

int32_t workerData(void* user, uint32_t, int32_t size) {
    if (size > 0) static_cast<Progress*>(user)->addBytes(static_cast<uint64_t>(size));
    return stopSignal() ? 0 : 1;
}

constexpr off_t kSmallArchive = 4 << 20;
constexpr std::size_t kSampleEntries = 512;
constexpr uint64_t kSmallEntry = 2048;

// What one worker may hold open at once: the archive, the destination, the
// library's cache of folders below it (16), the file being written, and a
// spare for the folder opened on the way to a new one.
constexpr unsigned kDescriptorsPerWorker = 24;
// Kept free for the main thread (the probe, the progress line's counting).
constexpr unsigned kDescriptorsForMain = 8;

// The workers the descriptor limit leaves room for beside those open now.
unsigned workersWithinDescriptorLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return ~0u;
    // The lowest free descriptor: about as many are in use below it.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) return 0;
    ::close(probe);
    const rlim_t used = static_cast<rlim_t>(probe) + kDescriptorsForMain;
    if (lim.rlim_cur <= used) return 0;
    const rlim_t n = (lim.rlim_cur - used) / kDescriptorsPerWorker;
    return n > 1024 ? 1024u : static_cast<unsigned>(n);
}

bool needsAnswer(int32_t code, uint32_t flags) {
    return code == ACE_ERR_PASSWORD_NEEDED || code == ACE_ERR_EXISTS ||
           (code == ACE_ERR_CRC && (flags & ACE_ENTRY_ENCRYPTED));
}

}  // namespace

int Runner::runParallel() {
    // A look at the whole archive first: whether it can be taken apart,
    // which entries are wanted, and the totals for the progress line.
    // Small archives are done before threads would pay for themselves.
    struct stat st {};
    if (::stat(o_.archive.c_str(), &st) != 0 || st.st_size < kSmallArchive) return -1;
    OpenArchive probe;
    int volumes = 0;
    std::string reason;
    if (probe.open(o_.archive, ACE_OPEN_LIST, refuseVolumes, nullptr, &volumes, reason) != ACE_OK)
        return -1;
    std::vector<Planned> plan;
    ACEEntryInfo info{};
    int32_t code;
    uint64_t wanted = 0, bytes = 0;
    constexpr uint32_t kInOrder =
        ACE_ENTRY_SOLID | ACE_ENTRY_CONTINUED_FROM | ACE_ENTRY_CONTINUED_TO;
    while ((code = ACEReadEntryEx(probe.handle(), &info)) == ACE_OK) {
        if ((info.Flags & kInOrder) || info.Volume != 0) return -1;
        Planned p;
        p.entry = recordOf(info, plan.size());
        p.selected = selection_.selectsAll() || selection_.take(p.entry.name);
        if (p.selected) {
            ++wanted;
            bytes += p.entry.size;
        }
        plan.push_back(std::move(p));
        ACEProcessFile(probe.handle(), ACE_OP_SKIP, nullptr);
        // Every worker reads every header: for entries of a few bytes that
        // costs more than decoding them.
        if (plan.size() == kSampleEntries && wanted > 0 && bytes / wanted < kSmallEntry) return -1;
    }
    if (code != ACE_END_ARCHIVE || volumes > 1) return -1;
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    unsigned jobs = o_.jobs ? o_.jobs : static_cast<unsigned>(online > 0 ? online : 1);
    if (jobs > wanted) jobs = static_cast<unsigned>(wanted);
    jobs = std::min(jobs, workersWithinDescriptorLimit());
    if (jobs < 2) return -1;

    if (o_.command == 'x' && !makeDestination()) return status_.value();
    printComment(probe.comment(), false);
    probe.close();
    progress_.begin(o_.verbosity != Verbosity::Quiet);
    progress_.setTotals(wanted, bytes);

    // Entries are taken in runs: neighbours usually share a folder, and
    // files made side by side in one folder wait for each other in the
    // kernel. Runs stay short enough to share the work out evenly.
    const std::size_t run =
        std::clamp<std::size_t>(static_cast<std::size_t>(wanted) / (jobs * 8u), 1, 256);
    Shared shared;
    shared.slots.resize(plan.size());
    shared.password = password_;
    shared.generation = passwordGeneration_;
    shared.live = static_cast<int>(jobs);

    auto worker = [&] {
        OpenArchive a;
        std::string why;
        int32_t failure =
            a.open(o_.archive, ACE_OPEN_EXTRACT, workerVolume, workerData, &progress_, why);
        const ACEHandle h = a.handle();
        unsigned generation = ~0u;
        auto syncPassword = [&] {  // called with the mutex held
            if (generation == shared.generation) return;
            generation = shared.generation;
            ACESetPassword(h, shared.password.c_str());
        };
        auto process = [&](int32_t op) {
            return o_.command == 't' ? ACEProcessFile(h, ACE_OP_TEST, nullptr)
                                     : ACEProcessFile(h, op, dest_.c_str());
        };
        auto reasonOf = [&](int32_t c) {
            return c == ACE_ERR_WRITE || c == ACE_ERR_CREATE ? lastErrorText(h) : std::string();
        };
        // The plain header record is enough here, and cheaper to fill than
        // the full one (no local-time conversion).
        EntryHeaderRecord wh{};
        std::size_t index = 0, ownedUntil = 0;
        while (failure == ACE_OK && !stopSignal()) {
            const int32_t r = ACEReadHeader(h, &wh);
            if (r != ACE_OK) {
                if (r != ACE_END_ARCHIVE) failure = r;
                break;
            }
            const std::size_t i = index++;
            if (i >= ownedUntil) {
                // Not ours yet: the next run of entries, unless another
                // worker has taken it.
                std::size_t expected = i;
                if (shared.next.compare_exchange_strong(expected, i + run)) ownedUntil = i + run;
            }
            // Another worker's entry: the next header read goes past it
            // (the archive is not solid, nothing needs decoding on the way).
            if (i >= ownedUntil || i >= plan.size() || !plan[i].selected) continue;
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                syncPassword();
            }
            const int32_t c = process(opFor());
            std::unique_lock<std::mutex> lock(shared.mutex);
            Slot& s = shared.slots[i];
            s.code = c;
            s.reason = reasonOf(c);
            s.generation = generation;
            s.waiting = needsAnswer(c, plan[i].entry.flags);
            s.posted = true;
            if (shared.mainWaitsFor == i || s.waiting) shared.toMain.notify_all();
            while (s.waiting && !s.released && !shared.abort) {
                shared.toWorkers.wait(lock,
                                      [&] { return s.requested || s.released || shared.abort; });
                if (!s.requested) continue;
                if (s.requestPassword) syncPassword();
                const int32_t op = s.requestOp;
                lock.unlock();
                const int32_t again = process(op);
                lock.lock();
                s.code = again;
                s.reason = reasonOf(again);
                s.requested = false;
                shared.toMain.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (failure != ACE_OK && shared.workerFailure == ACE_OK) shared.workerFailure = failure;
        --shared.live;
        shared.toMain.notify_all();
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < jobs; ++k) threads.emplace_back(worker);

    int32_t end = ACE_END_ARCHIVE;
    std::size_t settled = 0;  // the entries before it went through settle()
    for (const Planned& p : plan) {
        settled = p.entry.index;
        if (!p.selected) continue;
        Slot& s = shared.slots[p.entry.index];
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (!s.posted && shared.live > 0 && !stopSignal()) {
            shared.mainWaitsFor = p.entry.index;
            shared.toMain.wait_for(lock, std::chrono::milliseconds(100));
            shared.mainWaitsFor = ~std::size_t{0};
            lock.unlock();
            progress_.tick();
            lock.lock();
        }
        if (stopSignal()) break;
        if (!s.posted) {  // every worker has ended before this entry
            end = shared.workerFailure != ACE_OK ? shared.workerFailure : ACE_ERR_BROKEN;
            break;
        }
        ++selected_;
        int32_t first = s.code;
        unsigned generation = s.generation;
        reason_ = s.reason;
        lock.unlock();
        currentHandle_ = 0;
        auto again = [&](int32_t op, const std::string* password) {
            std::unique_lock<std::mutex> l(shared.mutex);
            if (!s.waiting) return s.code;
            if (password) {
                shared.password = *password;
                shared.generation = passwordGeneration_;
            }
            s.requestOp = op;
            s.requestPassword = password != nullptr;
            s.requested = true;
            shared.toWorkers.notify_all();
            shared.toMain.wait(l, [&] { return !s.requested; });
            reason_ = s.reason;
            return s.code;
        };
        // Decoded with a password that has been replaced since (one typed
        // while this entry was under way): tried again with the current one,
        // as a walk in order would have done.
        if (first == ACE_ERR_CRC && (p.entry.flags & ACE_ENTRY_ENCRYPTED) &&
            generation != passwordGeneration_ && !password_.empty()) {
            generation = passwordGeneration_;
            first = again(opFor(), &password_);
        }
        settle(p.entry, first, generation, again);
        settled = p.entry.index + 1;
        lock.lock();
        s.released = true;
        shared.toWorkers.notify_all();
        lock.unlock();
        progress_.entryDone();
        progress_.tick();
    }
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.abort = true;
        shared.toWorkers.notify_all();
    }
    for (std::thread& t : threads) t.join();
    // Stopped by a signal: what the workers completed ahead of the main
    // thread is on disk and counts as done.
    if (stopSignal())
        for (std::size_t i = settled; i < plan.size(); ++i)
            if (plan[i].selected && shared.slots[i].posted && shared.slots[i].code == ACE_OK) {
                ++selected_;
                ++done_;
            }
    return finish(end, 0);
}

}  // namespace vekunace
