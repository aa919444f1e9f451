// archive.h - one open archive: the walk over its entries and what is done
// with each of them.
//
// The walk goes block by block through the volumes and joins the pieces of an
// entry split across volumes. Failures come in two tiers:
//   - an entry fails (CRC, password, name, existing target, cancel, disk
//     full): the code is returned for that entry and the walk goes on;
//   - the archive is broken (bad header, inconsistent pieces, missing volume,
//     truncated volume): the code is returned and from then on every call
//     returns it again.
// In a solid archive opened for extraction every entry with data is decoded,
// skipped ones too, since later entries build on their bytes; an entry that
// fails breaks the chain for the entries after it (ACE_ERR_SOLID_CHAIN).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec.h"
#include "entrydata.h"
#include "extract.h"
#include "headers.h"
#include "unace.h"
#include "volume.h"

namespace unace {

// Unpacked bytes between two progress callbacks.
constexpr std::size_t kDefaultBlockSize = 256 * 1024;

struct Entry {
    FileHeader header;  // of the first piece; crc of the last piece
    std::vector<Piece> pieces;
    std::uint64_t packedTotal = 0;
    std::string name;         // UTF-8, '/' separated, otherwise as stored, cut at a zero byte
    std::string extractName;  // the path below the destination (names.h), when usable
    const char* nameProblem = nullptr;  // why extraction refuses the name, or null
    std::string comment;                // UTF-8, empty if none
    std::string volumePath;             // volume of the first piece
    bool truncated = false;             // a piece runs past the end of its volume

    bool hasData() const { return !header.isDirectory() && header.origSize > 0; }
    // A folder has no data; one that claims some is reported, never decoded
    // (folders do not take part in a solid chain).
    bool folderWithData() const {
        return header.isDirectory() && (header.origSize > 0 || packedTotal > 0);
    }
};

class Archive {
public:
    struct Settings {
        std::string path;
        std::uint32_t mode = ACE_OPEN_LIST;
        ACEChangeVolumeProc volumeCallback = nullptr;
        ACEProcessDataProc progressCallback = nullptr;
        // With a user pointer; set, they replace the two above.
        ACEChangeVolumeProcEx volumeCallbackEx = nullptr;
        ACEProcessDataProcEx progressCallbackEx = nullptr;
        void* user = nullptr;
        std::size_t blockSize = kDefaultBlockSize;
    };

    // ACE_OK and the archive, or the code why it cannot be opened; `reason`
    // gets the system's text when there is one.
    static int32_t open(const Settings& settings, std::unique_ptr<Archive>& out,
                        std::string* reason = nullptr);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Moves to the next entry: ACE_OK, ACE_END_ARCHIVE or an error.
    int32_t readHeader();
    // The entry of the last successful readHeader(), or null.
    const Entry* entry() const { return entry_.get(); }
    // ACE_OP_* on the current entry; dest is needed to extract. `flags`:
    // ACE_EXTRACT_*.
    int32_t process(int32_t operation, const char* dest, std::uint32_t flags = 0);
    // Decodes the current entry into `out`, under the rules of ACE_OP_TEST.
    int32_t decodeTo(ByteSink& out);
    // Where the next readHeader() looks for an entry, and a move to such a
    // place (one volume, not solid): ACE_OK or ACE_ERR_PARAM.
    std::uint64_t tell() const { return pos_; }
    int32_t seek(std::uint64_t offset);
    // The number of the volume that holds the current entry's first piece.
    std::uint32_t entryVolume() const;
    // An entry's DOS time as Unix seconds (local time), the start of each hour
    // remembered: listings convert every entry's time.
    std::int64_t unixTime(std::uint32_t dosTime) { return destination_.unixTime(dosTime); }
    bool solid() const { return first_->main.solid(); }
    // The system's text for the last failure to open, create or write, or "".
    const std::string& reason() const { return reason_; }
    // Directory times waiting for close(): one per distinct directory.
    std::size_t directoryTimeRecords() const { return destination_.directoryTimeRecords(); }
    // Null or empty clears the password.
    void setPassword(const char* password);

    const std::string& comment() const { return comment_; }

    // Finishes the extracted directories' times and wipes the password.
    void close();
    // The host closed the handle: closes now, or, when a call of this archive
    // is running (a callback closed it, or another thread), makes that call
    // end with ACE_STOP and closes when it returns, without waiting for it.
    // Nothing the running call uses is freed under it.
    void closeFromHost();
    // True once closeFromHost() was called.
    bool closing() const { return closing_.load(); }

private:
    Archive() = default;

    struct Found {
        FileHeader header;
        std::uint64_t dataPos = 0;
        bool truncated = false;
    };
    static constexpr int32_t kEndOfVolume = -1;

    int32_t nextFileHeader(Found& out);
    int32_t nextVolume(bool required);
    int32_t fail(int32_t code);
    int32_t readFailed(const Volume& vol);
    int32_t decodeCurrent(ByteSink* out);
    int32_t extract(bool replace, const char* dest, std::uint32_t flags);
    Decoder& decoder();
    bool solidDecoding() const { return first_->main.solid() && mode_ == ACE_OPEN_EXTRACT; }
    void wipePassword();

    std::shared_ptr<Volume> first_;
    std::unique_ptr<VolumeSet> volumes_;
    std::uint32_t mode_ = ACE_OPEN_LIST;
    Callbacks callbacks_;
    bool startReported_ = false;  // the first volume was reported to the callback
    std::size_t blockSize_ = kDefaultBlockSize;
    std::string comment_;

    std::uint64_t pos_ = 0;         // next block in the current volume
    bool volumeTruncated_ = false;  // the last block ran past the volume's end
    bool skipOrphans_ = false;      // opened at a later volume: skip its CONTPREV pieces
    int32_t sticky_ = ACE_OK;       // end or archive-level error, returned from then on

    std::unique_ptr<Entry> entry_;
    std::unique_ptr<Entry> spare_;  // the record of an earlier entry, to be filled again
    Found found_;                   // the header being read
    Block block_;                   // the block being read
    void retireEntry();
    bool consumed_ = false;     // the current entry went through the decoder
    bool chainBroken_ = false;  // solid: an earlier entry failed
    std::unique_ptr<Decoder> decoder_;
    std::uint32_t blockCounter_ = 0;

    std::array<char, 257> password_{};
    std::size_t passwordLength_ = 0;

    Destination destination_;
    std::vector<std::string> components_;  // of the entry being extracted
    std::string reason_;
    bool closed_ = false;

    // Set while readHeader(), process() or decodeTo() runs; the callbacks
    // they call may not re-enter them on the same archive. callLock_ is held
    // for the whole call (recursive: a callback on the same thread passes it
    // and finds busy_ set); a close requested meanwhile is done on the way
    // out.
    bool busy_ = false;
    std::recursive_mutex callLock_;
    std::atomic<bool> closing_{false};
    class Call {
    public:
        explicit Call(Archive& a) : a_(a), lock_(a.callLock_), entered_(!a.busy_) {
            if (entered_) a_.busy_ = true;
        }
        ~Call() {
            if (!entered_) return;
            a_.busy_ = false;
            if (a_.closing_.load()) a_.close();
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        // False when called from inside a callback of a running call.
        bool entered() const { return entered_; }

    private:
        Archive& a_;
        std::lock_guard<std::recursive_mutex> lock_;
        bool entered_;
    };
};

}  // namespace unace
