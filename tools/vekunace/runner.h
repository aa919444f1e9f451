// runner.h - the state of one run, shared by the walk in order (run.cpp)
// and the walk on several threads (parallel.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "openarchive.h"
#include "convert.h"
#include "messages.h"
#include "options.h"
#include "select.h"
#include "terminal.h"
#include "unace.h"

namespace vekunace {

// What the main thread keeps of one entry.
struct EntryRecord {
    std::size_t index = 0;
    std::string name;
    uint64_t size = 0, packed = 0;
    uint32_t flags = 0;
    int64_t mtime = 0;
    uint32_t attributes = 0;
    // Extraction's view of the name: the path below the destination, or
    // refused and why.
    bool nameRefused = false;
    std::string extractName;
    std::string nameProblem;
};

EntryRecord recordOf(const ACEEntryInfo& info, std::size_t index);

class Runner {
public:
    explicit Runner(Options& o);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    int run();

private:
    // Retries the entry: with `op`, after setting `password` when not null.
    using Again = std::function<int32_t(int32_t op, const std::string* password)>;
    static constexpr int32_t kKept = -1000;  // an existing file kept on purpose

    static int32_t onVolume(void* user, const char* name, int32_t state);
    static int32_t onData(void* user, uint32_t block, int32_t size);
    static int32_t sinkToFd(void* user, const void* data, size_t size);
    static int32_t sinkToOutput(void* user, const void* data, size_t size);
    int32_t volume(const char* name, int32_t state);

    bool openMain(OpenArchive& a, uint32_t mode);
    bool makeDestination();
    void printComment(const std::string& comment, bool toStderr);
    int list();
    void listJson(const ACEEntryInfo& info);
    int walk();
    int runParallel();  // < 0: not possible, walk in order
    // The walk on several threads, up to the outcome of its end;
    // kNotParallel when the archive is walked in order instead,
    // kNoDestination when x cannot make its destination (reported).
    static constexpr int32_t kNotParallel = -1, kNoDestination = -3;
    int32_t walkParallel();
    // c: the whole run, the walk in order, and the steps of one entry.
    int convert();
    int32_t convertInOrder(ACEHandle h);
    // Names the entry's comment; false when it is encrypted and may not be
    // written (reported and counted).
    bool convertAdmits(const EntryRecord& e, bool commented);
    // A refused name, the folder converted into, a folder: the outcome;
    // kHasData for an entry whose data is to be written.
    static constexpr int32_t kHasData = -2;
    int32_t convertWithoutData(const EntryRecord& e);
    int32_t convertSpooled(const EntryRecord& e, Spool& data);
    // After settle(): whether the walk ends here (failed data fails the output).
    bool convertStops(std::uint64_t failedBefore);
    // Tells the thread that counts the totals to stop, at once.
    class CountStop {
    public:
        void set() {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            wake_.notify_all();
        }
        explicit operator bool() const { return stop_.load(); }
        // True when told to stop within `d`.
        template <class Duration>
        bool waitFor(Duration d) {
            std::unique_lock<std::mutex> lock(mutex_);
            return wake_.wait_for(lock, d, [&] { return stop_.load(); });
        }

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        std::atomic<bool> stop_{false};
    };
    void countTotals(CountStop& stop);
    int finish(int32_t code, ACEHandle handle);

    int32_t opFor() const;
    int32_t attempt(ACEHandle h, int32_t op);
    uint32_t extractFlags() const;
    int32_t printEntry(ACEHandle h);
    int32_t convertEntry(ACEHandle h, const EntryRecord& e);
    void settle(const EntryRecord& e, int32_t code, unsigned generation, const Again& again);
    int32_t onExists(const std::string& name, const Again& again);
    // Counts a failed entry, and reports it when `report`.
    void countFailure(const EntryRecord& e, int32_t code, bool report);

    Options& o_;
    Selection selection_;
    Progress progress_;
    RunStatus status_;
    std::string dest_;
    std::atomic<Overwrite> overwrite_{Overwrite::Ask};

    // The password in use and how often it changed.
    std::string password_;
    unsigned passwordGeneration_ = 0;
    bool passwordEof_ = false;  // nothing more is asked
    // The generation of a typed password dropped as wrong (~0u: none).
    unsigned droppedGeneration_ = ~0u;

    uint64_t selected_ = 0, done_ = 0, failed_ = 0, kept_ = 0;
    int volumesSeen_ = 0;
    bool volumeMissing_ = false;
    std::vector<std::string> links_;  // made for volumes typed at the prompt

    ACEHandle currentHandle_ = 0;
    std::string reason_;  // the system's reason for the last failure
    int sinkFd_ = -1;
    int sinkErrno_ = 0;
    bool sinking_ = false;
    bool pipeClosed_ = false;
    bool writeFailed_ = false;  // the output of p or c cannot take more
    // c: the output, the entry streamed into it (null: held in the spool
    // until verified) and what went wrong writing it.
    Spool spool_{8u << 20};
    ConvertOutput output_;
    Format format_ = Format::None;
    std::string outName_;
    bool convertFailed_ = false;
    std::string entryName_, nameProblem_;  // the entry's name in the output, or why not
    const EntryRecord* stream_ = nullptr;
    std::string streamName_;
    bool streamStarted_ = false;
    std::string convertError_;
    int32_t lastConvert_ = ACE_OK;
};

}  // namespace vekunace
