// scratch.h - the private folder of one fuzzing process: the input written
// out as archive volumes, a destination for extraction, and the check that
// nothing was written anywhere else.
//
// An input holds one volume, or several joined by kVolumeSeparator; they
// are written as in/a.ace, in/a.c00, in/a.c01 ...
//
//     <tmp>/vekfuzz-<pid>/            the process's folder
//         box/in/a.ace, a.c00 ...     the volumes
//         box/x/y/out/                the destination (three levels deep, so
//                                     an escape by '..' lands in box/ or
//                                     above and is seen)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vekfuzz {

inline constexpr std::string_view kVolumeSeparator{"\0VEK-NEXT-VOLUME\0", 18};

// Splits an input into its volumes.
std::vector<std::string_view> splitVolumes(const std::uint8_t* data, std::size_t n);
// Joins volumes into one input (seed making, replay of fixture sets).
std::string joinVolumes(const std::vector<std::string>& volumes);

class Scratch {
public:
    // The folder of this process, created on first use.
    static Scratch& get();

    // Writes the volumes of an input; returns the path of the first one.
    std::string writeInput(const std::uint8_t* data, std::size_t n);
    // An empty destination folder.
    std::string freshDestination();
    // Aborts when anything exists outside the destination and the input
    // folder, when the input folder changed, or when a temporary file or a
    // symbolic link was left in the destination; then empties both.
    void checkAndClear();

    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    Scratch();
    std::string root_;
    std::string box_;
    std::string in_;
    std::string dest_;
    std::vector<std::string> volumes_;
};

}  // namespace vekfuzz
