// parallel.cpp - x, t and c with several threads.
//
// The main thread walks the headers once and cuts the entries into runs of
// neighbours of one folder and about the same work (bytes to decode, and a
// share for creating each file), each with the offset it begins at; a run
// of one large entry is a run of its own. Workers start as the first runs
// are cut, each on a handle and descriptor of its own: a worker takes the
// next run (one in a folder no other worker is in, where it can), moves its
// handle to the run's offset and reads only those headers and that data,
// and hands each outcome to the main thread. The main thread takes the
// outcomes in archive order while it walks, at most a window of entries
// behind the walk, so messages, questions and the exit status are those of
// a walk in order, and what is held for the entries in between stays
// bounded. An outcome that needs an answer (a password, an overwrite
// question) is retried by the main thread on a handle of its own, moved to
// the entry; the workers never wait for a person.
//
// For c the workers decode each entry into a spool of its own (memory,
// then an unnamed temporary file) and the main thread writes the spools into
// the output in archive order; workers wait before a new entry while the
// spools waiting hold more than a bound, unless the entry is the next one
// the output needs.
//
// Solid archives and multi-volume sets are walked in order instead: their
// entries cannot be decoded apart from the ones before them.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <string_view>
#include <thread>

#include <sys/stat.h>

#include "console.h"
#include "runner.h"
#include "signals.h"

namespace vekunace {

namespace {

struct Planned {
    EntryRecord entry;
    std::uint64_t offset = 0;  // where its header is found
    bool selected = false;
    bool decoded = false;  // a worker decodes it (selected, and for c with data to write)
    // c: the name in the output, or why it is refused; whether it has a comment.
    std::string extractName, nameProblem;
    bool commented = false;
};

// One entry's outcome, and the main thread's requests about it.
struct Slot {
    bool posted = false;
    int32_t code = 0;
    unsigned generation = 0;
    std::string reason;
    std::unique_ptr<Spool> spool;  // c: the decoded bytes
    bool finished = true;          // no worker uses it any more
};

// Neighbouring entries of one folder for one worker: the first one's index
// and the offset its header is found at, and which of them are wanted.
struct Run {
    std::size_t first = 0;
    std::uint64_t offset = 0;
    std::vector<bool> selected;
    std::vector<std::uint64_t> sizes;  // of the wanted ones, in order
    std::string folder;
};

std::string_view folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string_view()
                                      : std::string_view(name).substr(0, slash);
}

struct Shared {
    std::mutex mutex;
    std::condition_variable toMain, runReady;
    // The entries from `base` on, planned and not yet let go by the main
    // thread: the walk adds at the end, the main thread takes from the front.
    std::deque<Planned> plan;
    std::deque<Slot> slots;
    std::size_t base = 0;
    std::deque<Run> runs;                  // cut, not yet taken
    std::vector<std::string> busyFolders;  // of the runs being worked on
    bool walked = false;                   // every run is cut
    std::string password;
    std::atomic<unsigned> generation{0};  // changed under the mutex, read without
    int live = 0;
    std::size_t mainWaitsFor = ~std::size_t{0};  // the entry the main thread waits for
    bool abort = false;
    int32_t workerFailure = ACE_OK;
    bool runLost = false;  // a worker failed in the middle of a run
    // c: bytes held in spools' memory, waiting for the output, and the
    // entry the output needs next.
    std::uint64_t held = 0;
    std::size_t nextOut = 0;
    std::condition_variable room;
    int roomWaiters = 0;  // workers waiting for room
};

// Turns to decode: at most `n` holders at once, given in the order they
// were asked for. A holder that has decoded a quantum passes its turn on
// when another worker waits for one, so that more entries than turns all
// move on; without a waiter, a turn costs one uncontended lock.
class Turns {
public:
    explicit Turns(unsigned n) : free_(n) {}
    void take() {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t ticket = next_++;
        waiting_.store(next_ - served_, std::memory_order_relaxed);
        ready_.wait(lock, [&] { return free_ > 0 && ticket == served_; });
        --free_;
        ++served_;
        waiting_.store(next_ - served_, std::memory_order_relaxed);
        if (free_ > 0 && next_ != served_) ready_.notify_all();
    }
    void give() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++free_;
        if (next_ != served_) ready_.notify_all();
    }
    bool contended() const { return waiting_.load(std::memory_order_relaxed) != 0; }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    unsigned free_;
    std::uint64_t next_ = 0, served_ = 0;  // tickets handed out, and served
    std::atomic<std::uint64_t> waiting_{0};
};

// Output a worker decodes before it passes its turn on to one waiting.
constexpr std::uint64_t kQuantum = 4 << 20;

// What a worker's data callbacks see: the progress line, and its turn (none
// for the main thread's retries).
struct WorkerTurn {
    Progress* progress;
    Turns* turns = nullptr;
    // c: the bytes are counted as they reach the spool (the data callback
    // reports the same bytes again).
    bool sinking = false;
    std::uint64_t since = 0;  // bytes decoded since the turn was taken

    void take() {
        if (turns) turns->take();
        since = 0;
    }
    void give() {
        if (turns) turns->give();
    }
    void decoded(std::uint64_t n) {
        progress->addBytes(n);
        since += n;
        if (since >= kQuantum && turns && turns->contended()) {
            turns->give();
            take();
        }
    }
};

// c: a worker's spool and the reason a write into it failed.
struct SpoolSink {
    Spool* spool;
    WorkerTurn* turn;
    int error = 0;
};

int32_t toSpool(void* user, const void* data, size_t size) {
    auto* s = static_cast<SpoolSink*>(user);
    s->turn->decoded(size);
    if (stopSignal()) return 0;
    if (s->spool->append(data, size)) return 1;
    s->error = errno ? errno : ENOSPC;
    return 0;
}

int32_t refuseVolumes(void* user, const char*, int32_t state) {
    // Any volume after the first means a set.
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
    auto* turn = static_cast<WorkerTurn*>(user);
    if (size > 0 && !turn->sinking) turn->decoded(static_cast<uint64_t>(size));
    return stopSignal() ? 0 : 1;
}

constexpr off_t kSmallArchive = 4 << 20;
// c: what one spool holds in memory before it goes on in a temporary file,
// and the memory the spools waiting may hold together, per worker.
constexpr std::size_t kSpoolMemory = 8 << 20;
constexpr std::uint64_t kHeldPerWorker = 4 << 20;
// The work of a run: bytes to decode, and for each entry the equivalent of
// creating its file. A run is cut once it holds this much, and where the
// folder changes: files created side by side in one folder wait for each
// other in the kernel, so workers take runs of different folders where they
// can.
constexpr uint64_t kEntryCost = 32 << 10;
constexpr uint64_t kRunCost = 4 << 20;
// A run ends where the folder changes once it holds this much: shorter runs
// of many small folders would each cost a seek and a read of the buffer.
constexpr uint64_t kFolderRunCost = 512 << 10;
// How far down the queue a worker looks for a run in a folder no other
// worker is in.
constexpr std::size_t kLookAhead = 32;
// How far the walk may go ahead of the outcomes taken, in entries: what is
// held for the entries in between stays bounded, whatever their number.
constexpr std::size_t kWindow = 8192;

// What one worker may hold open at once: the archive, the destination, the
// library's cache of folders below it (16), the file being written, and a
// spare for the folder opened on the way to a new one.
constexpr unsigned kDescriptorsPerWorker = 24;
// Kept free for the main thread (its walk, the progress line's counting).
constexpr unsigned kDescriptorsForMain = 8;

// The workers the descriptor limit leaves room for beside those open now.
unsigned workersWithinDescriptorLimit() {
    return workersWithinDescriptors(kDescriptorsForMain, kDescriptorsPerWorker);
}

}  // namespace

int Runner::runParallel() {
    const int32_t end = walkParallel();
    if (end == kNoDestination) return status_.value();
    return end == kNotParallel ? -1 : finish(end, 0);
}

int32_t Runner::walkParallel() {
    // Small archives are done before threads would pay for themselves.
    struct stat st {};
    if (::stat(o_.archive.c_str(), &st) != 0 || st.st_size < kSmallArchive ||
        isMultiVolume(o_.archive))
        return kNotParallel;
    unsigned jobs = o_.jobs ? o_.jobs : processorCount();
    // Workers beyond the turns take the runs left at the walk's end.
    unsigned maxWorkers = std::min(2 * jobs, workersWithinDescriptorLimit());
    jobs = std::min(jobs, maxWorkers);
    if (jobs < 2) return kNotParallel;
    OpenArchive walk;
    int volumes = 0;
    std::string reason;
    if (walk.open(o_.archive, ACE_OPEN_LIST, refuseVolumes, nullptr, &volumes, reason) != ACE_OK)
        return kNotParallel;
    const ACEHandle wh = walk.handle();
    // Entries that decode on their own can be reached by offset; the first
    // entry tells whether the archive is of that kind.
    uint64_t at = ACETellEntry(wh);
    ACEEntryInfo info{};
    int32_t code = ACEReadEntryEx(wh, &info);
    constexpr uint32_t kInOrder =
        ACE_ENTRY_SOLID | ACE_ENTRY_CONTINUED_FROM | ACE_ENTRY_CONTINUED_TO;
    if (code != ACE_OK || (info.Flags & kInOrder) || info.Volume != 0 || volumes > 1)
        return kNotParallel;
    {
        // The walk's own handle, moved back to where it stands, tells
        // whether moving is possible at all.
        OpenArchive check;
        if (check.open(o_.archive, ACE_OPEN_LIST, nullptr, nullptr, nullptr, reason) != ACE_OK ||
            ACESeekEntry(check.handle(), at) != ACE_OK)
            return kNotParallel;
    }
    // The system may refuse threads (a limit, a system-call filter): then
    // the archive goes in order.
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        return kNotParallel;
    }
    const bool converts = o_.command == 'c';
    if (o_.command == 'x' && !makeDestination()) return kNoDestination;
    if (!converts) {  // c has shown it already
        printComment(walk.comment(), false);
        progress_.begin(o_.verbosity != Verbosity::Quiet);
    }

    Shared shared;
    shared.password = password_;
    shared.generation = passwordGeneration_;
    Turns turns(jobs);

    auto worker = [&] {
        WorkerTurn turn{&progress_, &turns, converts};
        OpenArchive a;
        std::string why;
        int32_t failure =
            a.open(o_.archive, ACE_OPEN_EXTRACT, workerVolume, workerData, &turn, why);
        const ACEHandle h = a.handle();
        unsigned generation = ~0u;
        auto syncPassword = [&] {  // called with the mutex held
            if (generation == shared.generation) return;
            generation = shared.generation;
            ACESetPassword(h, shared.password.c_str());
        };
        Slot* current = nullptr;  // c: the entry's slot, for its spool
        uint64_t size = 0;        // and the entry's size
        int spoolError = 0;
        auto process = [&](int32_t op) {
            if (o_.command == 't') return ACEProcessFile(h, ACE_OP_TEST, nullptr);
            if (!converts) return ACEProcessFile(h, op, dest_.c_str());
            if (!current->spool) current->spool = std::make_unique<Spool>(kSpoolMemory);
            current->spool->reset();
            current->spool->reserve(size);
            SpoolSink sink{current->spool.get(), &turn};
            int32_t c = ACEExtractToSink(h, toSpool, &sink);
            spoolError = sink.error;
            if (c != ACE_OK && sink.error) c = ACE_ERR_WRITE;
            return c;
        };
        auto reasonOf = [&](int32_t c) {
            if (converts && c == ACE_ERR_WRITE && spoolError)
                return std::string(std::strerror(spoolError));
            return c == ACE_ERR_WRITE || c == ACE_ERR_CREATE ? lastErrorText(h) : std::string();
        };
        // Outcomes not yet handed to the main thread.
        struct Outcome {
            std::size_t index;
            int32_t code;
            std::string reason;
            unsigned generation;
        };
        std::vector<Outcome> outcomes;
        auto post = [&] {
            if (outcomes.empty()) return;
            std::lock_guard<std::mutex> lock(shared.mutex);
            for (Outcome& o : outcomes) {
                Slot& s = shared.slots[o.index - shared.base];
                s.code = o.code;
                s.reason = std::move(o.reason);
                if (converts && s.spool)
                    shared.held += std::min<std::uint64_t>(s.spool->size(), kSpoolMemory);
                s.generation = o.generation;
                s.posted = true;
                s.finished = true;
                if (shared.mainWaitsFor == o.index) shared.toMain.notify_all();
            }
            outcomes.clear();
        };
        // The plain header record is enough here, and cheaper to fill than
        // the full one (no local-time conversion).
        EntryHeaderRecord header{};
        while (failure == ACE_OK && !stopSignal()) {
            Run run;
            {
                std::unique_lock<std::mutex> lock(shared.mutex);
                shared.runReady.wait(
                    lock, [&] { return !shared.runs.empty() || shared.walked || shared.abort; });
                if (shared.runs.empty() || shared.abort) break;
                auto& busy = shared.busyFolders;
                std::size_t pick = 0;
                for (std::size_t k = 0; k < shared.runs.size() && k < kLookAhead; ++k)
                    if (std::find(busy.begin(), busy.end(), shared.runs[k].folder) == busy.end()) {
                        pick = k;
                        break;
                    }
                run = std::move(shared.runs[pick]);
                shared.runs.erase(shared.runs.begin() + static_cast<std::ptrdiff_t>(pick));
                busy.push_back(run.folder);
            }
            turn.take();
            failure = ACESeekEntry(h, run.offset);
            std::size_t wantedInRun = 0;
            for (std::size_t k = 0; failure == ACE_OK && k < run.selected.size(); ++k) {
                if (stopSignal()) break;
                const int32_t r = ACEReadHeader(h, &header);
                if (r != ACE_OK) {
                    failure = r == ACE_END_ARCHIVE ? ACE_ERR_BROKEN : r;
                    break;
                }
                // Not wanted: the next header read goes past it.
                if (!run.selected[k]) continue;
                const std::size_t i = run.first + k;
                size = run.sizes[wantedInRun++];
                if (converts) {
                    // No further ahead of the output than the bound allows,
                    // unless the output waits for this entry.
                    std::unique_lock<std::mutex> lock(shared.mutex);
                    const auto roomFor = [&] {
                        return shared.held < kHeldPerWorker * jobs || shared.nextOut == i ||
                               shared.abort;
                    };
                    if (!roomFor()) {
                        // Not waiting with a turn another could use.
                        lock.unlock();
                        turn.give();
                        lock.lock();
                        ++shared.roomWaiters;
                        shared.room.wait(lock, roomFor);
                        --shared.roomWaiters;
                        lock.unlock();
                        turn.take();
                        lock.lock();
                    }
                    current = &shared.slots[i - shared.base];
                }
                if (generation != shared.generation.load()) {
                    std::lock_guard<std::mutex> lock(shared.mutex);
                    syncPassword();
                }
                const int32_t c = process(opFor());
                outcomes.push_back({i, c, reasonOf(c), generation});
                // c posts each spool at once (the output waits for it); the
                // others in handfuls, which keeps the lock quiet.
                if (converts || outcomes.size() >= 32) post();
            }
            turn.give();
            post();
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (failure != ACE_OK) {
                shared.runLost = true;
                shared.toMain.notify_all();
            }
            auto& busy = shared.busyFolders;
            busy.erase(std::find(busy.begin(), busy.end(), run.folder));
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (failure != ACE_OK && shared.workerFailure == ACE_OK) shared.workerFailure = failure;
        --shared.live;
        shared.toMain.notify_all();
    };
    std::vector<std::thread> threads;

    WorkerTurn retryTurn{&progress_, nullptr, converts};
    OpenArchive retry;
    std::size_t retryAt = ~std::size_t{0};  // the entry the retry handle stands at
    std::size_t nextSettle = 0;             // the first entry whose outcome is not taken
    bool stop = false;                      // the run ends (a signal, failed output, lost workers)
    int32_t end = ACE_END_ARCHIVE;
    // One entry's outcome through settle().
    auto settleEntry = [&](const Planned& p, Slot& s) {
        const std::uint64_t failedBefore = failed_;
        if (converts) {
            entryName_ = p.extractName;
            nameProblem_ = p.nameProblem;
            if (!convertAdmits(p.entry, p.commented)) {
                ++selected_;
                return;
            }
            if (!p.decoded) {
                ++selected_;
                settle(p.entry, convertWithoutData(p.entry), passwordGeneration_,
                       [](int32_t, const std::string*) { return ACE_ERR_PARAM; });
                if (convertStops(failedBefore)) stop = true;
                return;
            }
        }
        std::unique_lock<std::mutex> lock(shared.mutex);
        ++selected_;
        int32_t first = s.code;
        unsigned generation = s.generation;
        reason_ = s.reason;
        std::uint64_t heldMemory =
            s.spool ? std::min<std::uint64_t>(s.spool->size(), kSpoolMemory) : 0;
        lock.unlock();
        currentHandle_ = 0;
        // c: the spool, once its entry decoded, into the output. The worker
        // is done with the slot.
        auto written = [&](int32_t c) {
            if (!converts) return c;
            if (c == ACE_OK) c = s.spool ? convertSpooled(p.entry, *s.spool) : ACE_ERR_PARAM;
            else lastConvert_ = c;
            s.spool.reset();
            std::lock_guard<std::mutex> l(shared.mutex);
            shared.held -= std::min(shared.held, heldMemory);
            heldMemory = 0;
            // Woken in a batch, once half the bound is free.
            if (shared.roomWaiters > 0 && shared.held < kHeldPerWorker * jobs / 2)
                shared.room.notify_all();
            return c;
        };
        // A retry (a password typed, an overwrite answered) on the main
        // thread's own handle, moved to the entry.
        auto again = [&](int32_t op, const std::string* password) -> int32_t {
            if (password) {  // for the entries the workers decode from now on
                std::lock_guard<std::mutex> l(shared.mutex);
                shared.password = *password;
                shared.generation = passwordGeneration_;
            }
            std::string why;
            if (!retry.handle() && retry.open(o_.archive, ACE_OPEN_EXTRACT, workerVolume,
                                              workerData, &retryTurn, why) != ACE_OK) {
                reason_ = why;
                return written(ACE_ERR_OPEN);
            }
            const ACEHandle h = retry.handle();
            if (retryAt != p.entry.index) {
                EntryHeaderRecord header{};
                if (ACESeekEntry(h, p.offset) != ACE_OK || ACEReadHeader(h, &header) != ACE_OK)
                    return written(ACE_ERR_BROKEN);
                retryAt = p.entry.index;
            }
            ACESetPassword(h, password_.c_str());
            currentHandle_ = h;
            reason_.clear();
            int32_t c;
            if (o_.command == 't') {
                c = ACEProcessFile(h, ACE_OP_TEST, nullptr);
            } else if (!converts) {
                c = ACEProcessFile(h, op, dest_.c_str());
            } else {
                s.spool = std::make_unique<Spool>(kSpoolMemory);
                s.spool->reserve(p.entry.size);
                SpoolSink sink{s.spool.get(), &retryTurn};
                c = ACEExtractToSink(h, toSpool, &sink);
                if (c != ACE_OK && sink.error) {
                    c = ACE_ERR_WRITE;
                    reason_ = std::strerror(sink.error);
                }
            }
            return written(c);
        };
        // Decoded with a password that has been replaced since (one typed
        // while this entry was under way): tried again with the current one,
        // as a walk in order would have done.
        if (first == ACE_ERR_CRC && (p.entry.flags & ACE_ENTRY_ENCRYPTED) &&
            generation != passwordGeneration_ && !password_.empty()) {
            generation = passwordGeneration_;
            first = again(opFor(), &password_);
        } else {
            first = written(first);
        }
        settle(p.entry, first, generation, again);
        progress_.entryDone();
        progress_.tick();
        if (converts && convertStops(failedBefore)) stop = true;
    };

    // The outcomes in archive order: settleNext() takes the one of entry
    // nextSettle, waiting for it with `wait`; false when it is not in yet,
    // when there is none, or when the run stops (`stop`).
    auto settleNext = [&](bool wait) -> bool {
        std::unique_lock<std::mutex> lock(shared.mutex);
        if (nextSettle - shared.base >= shared.plan.size()) return false;
        const Planned& p = shared.plan[nextSettle - shared.base];
        Slot& s = shared.slots[nextSettle - shared.base];
        if (!p.selected) {
            ++nextSettle;
            return true;
        }
        if (converts) {
            // The worker of an entry not decoded yet may wait for room.
            shared.nextOut = p.entry.index;
            if (p.decoded && !s.posted && shared.roomWaiters > 0) shared.room.notify_all();
        }
        if (p.decoded && !s.posted) {
            if (!wait) return false;
            while (!s.posted && shared.live > 0 && !shared.runLost && !stopSignal()) {
                shared.mainWaitsFor = p.entry.index;
                shared.toMain.wait_for(lock, std::chrono::milliseconds(100));
                shared.mainWaitsFor = ~std::size_t{0};
                lock.unlock();
                progress_.tick();
                lock.lock();
            }
            if (stopSignal()) {
                stop = true;
                return false;
            }
            if (!s.posted) {  // the workers have ended before this entry
                end = shared.workerFailure != ACE_OK ? shared.workerFailure : ACE_ERR_BROKEN;
                stop = true;
                return false;
            }
        }
        lock.unlock();
        settleEntry(p, s);
        lock.lock();
        ++nextSettle;
        // Let go of what neither side needs any more.
        while (shared.base < nextSettle && shared.slots.front().finished) {
            shared.plan.pop_front();
            shared.slots.pop_front();
            ++shared.base;
        }
        return !stop;
    };

    // The walk: entries planned, runs cut, workers started as runs appear.
    uint64_t wanted = 0, bytes = 0;
    Run run;
    uint64_t runCost = 0;
    auto startWorker = [&] {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            ++shared.live;
        }
        try {
            threads.emplace_back(worker);
            return true;
        } catch (const std::system_error&) {
            // Refused now though one was allowed before: those that run
            // share the work.
            std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.live;
            maxWorkers = static_cast<unsigned>(threads.size());
            jobs = std::max(1u, std::min(jobs, maxWorkers));
            return false;
        }
    };
    auto cut = [&] {
        if (run.selected.empty()) return;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.runs.push_back(std::move(run));
        }
        shared.runReady.notify_one();
        if (threads.size() < jobs) startWorker();
        run = Run{};
        runCost = 0;
    };
    for (std::size_t index = 0; code == ACE_OK; ++index) {
        if (stopSignal()) {
            stop = true;
            break;
        }
        Planned p;
        p.entry = recordOf(info, index);
        p.offset = at;
        p.selected = selection_.selectsAll() || selection_.take(p.entry.name);
        p.decoded = p.selected;
        if (converts) {
            p.extractName = info.ExtractName ? info.ExtractName : "";
            p.nameProblem = info.ExtractName ? "" : info.NameProblem ? info.NameProblem : "refused";
            p.commented = info.Comment && info.Comment[0];
            p.decoded = p.selected && p.nameProblem.empty() && !p.extractName.empty() &&
                        !(p.entry.flags & ACE_ENTRY_DIRECTORY) &&
                        (!(p.entry.flags & ACE_ENTRY_ENCRYPTED) || o_.decrypt || o_.encrypt);
        }
        if (p.selected) {
            ++wanted;
            bytes += p.entry.size;
        }
        if (runCost >= kFolderRunCost && folderOf(p.entry.name) != run.folder) cut();
        if (run.selected.empty()) {
            run.first = index;
            run.offset = at;
            run.folder = folderOf(p.entry.name);
        }
        run.selected.push_back(p.decoded);
        if (p.decoded) {
            run.sizes.push_back(p.entry.size);
            runCost += p.entry.size + kEntryCost;
        }
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.slots.emplace_back().finished = !p.decoded;
            shared.plan.push_back(std::move(p));
        }
        if (runCost >= kRunCost) cut();
        // The outcomes that are in, and the wait for more when the walk is
        // too far ahead.
        while (!stop && settleNext(false)) {}
        while (!stop && index + 1 - nextSettle > kWindow) {
            cut();
            settleNext(true);
        }
        if (stop) break;
        ACEProcessFile(wh, ACE_OP_SKIP, nullptr);
        at = ACETellEntry(wh);
        code = ACEReadEntryEx(wh, &info);
    }
    cut();
    std::size_t unserved = 0;  // runs left that no idle worker will take
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.walked = true;
        const std::size_t idle = static_cast<std::size_t>(shared.live) - shared.busyFolders.size();
        unserved = shared.runs.size() - std::min(shared.runs.size(), idle);
        // With a few runs more than turns left, the last of them would be
        // decoded after the others, with most processors idle: then each
        // gets a worker of its own (within the limit), and they end about
        // together, decoded side by side in turns. With more runs left the
        // last round is no shorter that way, and the windows of twice as
        // many entries in turn cost more than the tail (measured: 7 % more
        // CPU for 16 entries at -j8).
        const std::size_t left = shared.busyFolders.size() + shared.runs.size();
        if (left <= jobs || 2 * left > 3 * std::size_t{jobs}) unserved = 0;
    }
    shared.runReady.notify_all();
    for (; !stop && unserved > 0 && threads.size() < maxWorkers; --unserved)
        if (!startWorker()) break;
    if (!stop) end = code == ACE_OK ? ACE_END_ARCHIVE : code;  // ACE_OK: stopped by a signal
    walk.close();
    progress_.setTotals(wanted, bytes);
    while (!stop && settleNext(true)) {}

    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.abort = true;
        shared.runReady.notify_all();
        shared.room.notify_all();
    }
    for (std::thread& t : threads) t.join();
    // Stopped by a signal: what the workers completed ahead of the main
    // thread is on disk and counts as done (for c nothing is kept).
    if (stopSignal() && !converts)
        for (std::size_t i = nextSettle - shared.base; i < shared.plan.size(); ++i)
            if (shared.plan[i].selected && shared.slots[i].posted &&
                shared.slots[i].code == ACE_OK) {
                ++selected_;
                ++done_;
            }
    return end;
}

}  // namespace vekunace
