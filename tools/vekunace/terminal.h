// terminal.h - everything vekunace says to or asks of a person: questions,
// the no-echo password prompt, the progress line, and text from the archive
// made harmless for a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vekunace {

// True when a person can answer: standard input is a terminal.
bool interactive();

// Prints `prompt` on stderr and reads one line from standard input; false
// on end of input (or when a signal interrupted the read).
bool askLine(const std::string& prompt, std::string& line);

// The same without echo; the caller wipes the result.
bool askPassword(const std::string& prompt, std::string& line);

// Archive text (comments) for a terminal: control characters and escape
// sequences become visible caret notation (^[), CR LF becomes LF.
std::string safeText(const std::string& text);

// The width of the terminal on stderr: TIOCGWINSZ, then COLUMNS, then 80.
int terminalWidth();

// One line on stderr for the whole run, drawn only when stderr is a
// terminal: entries and bytes done of the total, and for runs longer than a
// second the rate and the time left. Redrawn at most ten times a second,
// never wider than the terminal. The counters may be advanced from any
// thread; drawing happens on the thread that calls tick() and clear().
class Progress {
public:
    // `enabled`: draw at all (stderr a terminal and not -q).
    void begin(bool enabled);
    // Totals, once known (0 entries: not known yet).
    void setTotals(std::uint64_t entries, std::uint64_t bytes);
    void addBytes(std::uint64_t bytes) { bytes_.fetch_add(bytes, std::memory_order_relaxed); }
    void entryDone() { entries_.fetch_add(1, std::memory_order_relaxed); }
    bool enabled() const { return enabled_; }

    // Redraws when a tenth of a second has passed since the last drawing.
    void tick() {
        if (enabled_) tickSlow();
    }
    // Removes the line, so a message can be printed; the next tick draws it
    // again.
    void clear();
    void end() { clear(); }

private:
    void tickSlow();
    void draw(std::chrono::steady_clock::time_point now);

    bool enabled_ = false;
    bool shown_ = false;
    std::atomic<std::uint64_t> entries_{0}, bytes_{0};
    std::atomic<std::uint64_t> totalEntries_{0}, totalBytes_{0};
    std::chrono::steady_clock::time_point start_{}, last_{};
};

}  // namespace vekunace
