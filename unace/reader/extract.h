// extract.h - writing entries below a destination folder, and nowhere else.
//
// Every path is resolved from a descriptor of the destination, one component
// at a time, without following symbolic links: an existing link on the way
// makes the name unsafe. A file is written to a temporary file beside its
// target and renamed over it only once its CRC matched, so a failed entry
// never leaves a partial file under its name and never damages an existing
// one. This is the only file of the library that touches the file system for
// writing; a port to another system replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec.h"

namespace unace {

// Seconds since 1970 of a DOS date and time in local time; an invalid value
// gives 1980-01-01 00:00:00.
std::int64_t dosTimeToUnix(std::uint32_t dosTime);

// Creates the directory `components` below `dest` (and its missing parents).
// ACE_OK, ACE_ERR_UNSAFE_NAME (a link on the way) or ACE_ERR_CREATE.
int32_t makeEntryDirectory(const std::string& dest, const std::vector<std::string>& components);

// Sets the modification time of an extracted directory, if it still is one.
void setDirectoryTime(const std::string& dest, const std::vector<std::string>& components,
                      std::uint32_t dosTime);

// A file being extracted. Until commit() succeeds only its temporary file
// exists; destroying the object without a commit removes that file.
class FileWriter final : public ByteSink {
public:
    // Prepares the parent folders and the temporary file. With `replace`
    // false an existing target gives ACE_ERR_EXISTS.
    static int32_t create(const std::string& dest, const std::vector<std::string>& components,
                          bool replace, std::unique_ptr<FileWriter>& out);
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    CodecStatus write(const std::uint8_t* data, std::size_t n) override;

    // Flushes, sets time and read-only attribute and moves the file into
    // place. ACE_OK, ACE_ERR_WRITE, ACE_ERR_EXISTS (a target appeared
    // meanwhile) or ACE_ERR_CREATE.
    int32_t commit(std::uint32_t dosTime, std::uint32_t attributes);

private:
    FileWriter() = default;
    void discard();

    int dirFd_ = -1;
    int fd_ = -1;
    std::string tempName_;
    std::string targetName_;
    bool replace_ = false;
    bool replacesFile_ = false;  // the target existed when the file was created
};

}  // namespace unace
