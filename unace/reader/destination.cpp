// destination.cpp - what the destination keeps on every system: local times
// of DOS dates, the records of folder times and the names of temporary files
// (the file work itself is in extract.cpp and platform_win32.cpp).
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "extract.h"

namespace unace {

std::string joinComponents(const std::vector<std::string>& components, std::size_t count) {
    std::string key;
    joinComponents(components, count, key);
    return key;
}

void joinComponents(const std::vector<std::string>& components, std::size_t count,
                    std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '/';
        out += components[i];
    }
}

Destination::Held& Destination::hold(std::string key, NativeHandle fd, bool made) {
    // The folder just held has the latest use: never the one dropped. The
    // place of the dropped one is filled again.
    Held* slot = nullptr;
    if (held_.size() >= kHeld) {
        slot = &held_.front();
        for (Held& h : held_)
            if (h.used < slot->used) slot = &h;
        closeHandle(slot->fd);
        slot->names.clear();
    }
    Held& h = slot ? *slot : held_.emplace_back();
    h.key = std::move(key);
    h.fd = fd;
    h.used = ++clock_;
    h.made = made;
    return h;
}

// A hidden name nobody else picks: the file is created only if it is free.
std::string Destination::tempName() {
    if (!random_) random_ = std::make_unique<std::mt19937_64>(std::random_device{}());
    char buf[40];
    std::snprintf(buf, sizeof buf, ".unace-%016llx.tmp",
                  static_cast<unsigned long long>((*random_)()));
    return buf;
}

std::int64_t dosTimeToUnix(std::uint32_t t) {
    std::tm tm{};
    tm.tm_sec = static_cast<int>((t & 0x1F) * 2);
    tm.tm_min = static_cast<int>((t >> 5) & 0x3F);
    tm.tm_hour = static_cast<int>((t >> 11) & 0x1F);
    tm.tm_mday = static_cast<int>((t >> 16) & 0x1F);
    tm.tm_mon = static_cast<int>((t >> 21) & 0x0F) - 1;
    tm.tm_year = static_cast<int>((t >> 25) & 0x7F) + 80;
    tm.tm_isdst = -1;
    if (tm.tm_mday < 1 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59) {
        tm = std::tm{};
        tm.tm_mday = 1;
        tm.tm_year = 80;
        tm.tm_isdst = -1;
    }
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t Destination::unixTime(std::uint32_t dosTime) {
    // mktime reads the time zone file's status on every call. Within a
    // local hour that is an hour long, as are the hours on either side, the
    // offset does not change: the result is the hour's start plus minutes
    // and seconds. Hours next to a change of offset (the repeated and the
    // skipped hour) are converted one value at a time.
    const std::uint32_t minutes = (dosTime >> 5) & 0x3F;
    const std::uint32_t seconds = (dosTime & 0x1F) * 2;
    if (minutes > 59) return dosTimeToUnix(dosTime);
    const std::uint32_t hour = dosTime >> 11;
    HourStart& slot = hours_[hour % hours_.size()];
    if (!slot.known || slot.hour != hour) {
        std::tm tm{};
        tm.tm_mday = static_cast<int>(hour >> 5 & 0x1F);
        tm.tm_mon = static_cast<int>(hour >> 10 & 0x0F) - 1;
        tm.tm_year = static_cast<int>(hour >> 14 & 0x7F) + 80;
        const int h = static_cast<int>(hour & 0x1F);
        const bool valid = tm.tm_mday >= 1 && tm.tm_mon >= 0 && tm.tm_mon <= 11 && h <= 23;
        std::int64_t starts[3] = {0, 0, 0};
        for (int i = 0; valid && i < 3; ++i) {
            std::tm at = tm;
            at.tm_hour = h - 1 + i;  // mktime carries -1 and 24 into the next field
            at.tm_isdst = -1;
            starts[i] = static_cast<std::int64_t>(std::mktime(&at));
        }
        const bool uniform =
            valid && starts[1] - starts[0] == 3600 && starts[2] - starts[1] == 3600;
        slot = {hour, starts[1], uniform, true};
    }
    if (!slot.uniform) return dosTimeToUnix(dosTime);
    return slot.base + minutes * 60 + seconds;
}

void Destination::rememberDirectoryTime(const std::string& dest,
                                        const std::vector<std::string>& components,
                                        std::uint32_t dosTime) {
    // Destinations are few: looked up from the most recent one.
    auto known = std::find(timeDests_.rbegin(), timeDests_.rend(), dest);
    if (known == timeDests_.rend()) {
        timeDests_.push_back(dest);
        known = timeDests_.rbegin();
    }
    const auto index = static_cast<std::uint32_t>(timeDests_.rend() - known - 1);
    std::string path = joinComponents(components, components.size());
    std::string key(reinterpret_cast<const char*>(&index), sizeof index);
    key += '\0';
    key += path;
    if (!timeKeys_.insert(std::move(key)).second) return;
    times_.push_back({index, std::move(path), dosTime});
}

void Destination::forgetDirectoryTimes() {
    times_.clear();
    timeDests_.clear();
    timeKeys_.clear();
}

}  // namespace unace
