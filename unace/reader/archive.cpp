// archive.cpp - the walk over an archive's entries, joining split entries,
// the solid chain, and skip / test / extract of one entry.
#include "archive.h"

#include <cstring>

#include "charset.h"
#include "extract.h"
#include "names.h"

namespace unace {

namespace {

// Walks the blocks of a volume set, joins the pieces of split entries and decodes the current
// entry to nothing, to a sink or to a file. readHeader() has to produce entry_ before process() or
// decodeTo() can work on it, and both reach the data through decodeCurrent(), which checks length
// and CRC. Four flags carry state between calls: sticky_ ends the walk for good, chainBroken_
// rules out further decoding in a solid archive, consumed_ marks an entry already put through the
// decoder, and busy_ turns away calls made from inside a callback.
int32_t codeOf(CodecStatus st) {
    switch (st) {
    case CodecStatus::Ok: return ACE_OK;
    case CodecStatus::Corrupt:
    case CodecStatus::Truncated: return ACE_ERR_CRC;
    case CodecStatus::Unsupported: return ACE_ERR_UNSUPPORTED;
    case CodecStatus::NoMemory: return ACE_ERR_MEMORY;
    case CodecStatus::Stopped: return ACE_STOP;
    case CodecStatus::ReadError: return ACE_ERR_READ;
    case CodecStatus::WriteError: return ACE_ERR_WRITE;
    }
    return ACE_ERR_CRC;
}

int32_t codeOf(VolumeSet::Next next) {
    switch (next) {
    case VolumeSet::Next::Opened: return ACE_OK;
    // The normal end is a code like the others: readHeader() passes it to fail(), so asking again
    // after the last entry keeps giving ACE_END_ARCHIVE.
    case VolumeSet::Next::NoMore: return ACE_END_ARCHIVE;
    case VolumeSet::Next::Stopped: return ACE_STOP;
    case VolumeSet::Next::Missing: return ACE_ERR_VOLUME;
    case VolumeSet::Next::Broken: return ACE_ERR_BROKEN;
    case VolumeSet::Next::OpenFailed: return ACE_ERR_OPEN;
    }
    return ACE_ERR_BROKEN;
}

std::string decodeText(const std::vector<std::uint8_t>& packed, std::uint8_t host) {
    if (packed.empty()) return {};
    std::vector<std::uint8_t> padded(packed);
    // Pads with zeros to a multiple of 4 before decoding: 5 bytes become 8, while 8 stay 8.
    padded.resize((padded.size() + 3) & ~std::size_t{3}, 0);
    const std::optional<std::string> text = decodeComment(padded.data(), padded.size());
    // A comment that does not decode becomes an empty text, so a damaged comment does not make the
    // entry or the archive unreadable.
    return text ? hostTextToUtf8(*text, host) : std::string();
}

}  // namespace

int32_t Archive::open(const Settings& s, std::unique_ptr<Archive>& out, std::string* reason) {
    if (s.mode != ACE_OPEN_LIST && s.mode != ACE_OPEN_EXTRACT) return ACE_ERR_PARAM;
    std::shared_ptr<Volume> first;
    const int32_t code = openVolume(s.path, first, reason);
    if (code != ACE_OK) return code;
    if (first->main.versionExtract > kMaxVersionExtract) return ACE_ERR_UNSUPPORTED;

    std::unique_ptr<Archive> a(new Archive);
    a->first_ = first;
    a->callbacks_.volume = s.volumeCallback;
    a->callbacks_.progress = s.progressCallback;
    a->callbacks_.volumeEx = s.volumeCallbackEx;
    a->callbacks_.progressEx = s.progressCallbackEx;
    a->callbacks_.user = s.user;
    a->callbacks_.closing = &a->closing_;
    if (s.volumeCallbackEx) a->callbacks_.volume = nullptr;
    if (s.progressCallbackEx) a->callbacks_.progress = nullptr;
    a->volumes_ = std::make_unique<VolumeSet>(first, &a->callbacks_);
    a->mode_ = s.mode;
    a->blockSize_ = s.blockSize ? s.blockSize : kDefaultBlockSize;
    a->pos_ = first->firstBlock;
    a->skipOrphans_ = first->main.volumeNumber > 0;
    // A solid set opened at a later volume lacks the history of the volumes
    // before: nothing in it can be decoded.
    a->chainBroken_ = first->main.solid() && first->main.volumeNumber > 0;
    a->comment_ = decodeText(first->main.comment, first->main.host);
    out = std::move(a);
    return ACE_OK;
}

Archive::~Archive() { close(); }

void Archive::closeFromHost() {
    closing_.store(true);
    // Never waits: a call running on another thread may be inside a
    // callback that waits for this one. That call stops at its next callback
    // and closes on its way out; should it be past that point, the last
    // reference to the archive closes it.
    const std::unique_lock<std::recursive_mutex> lock(callLock_, std::try_to_lock);
    if (lock.owns_lock() && !busy_) close();
}

// Runs from ACECloseArchive() and again from the destructor; closed_ makes the second run do
// nothing.
void Archive::close() {
    if (closed_) return;
    closed_ = true;
    // Directory times last: creating files inside changed them.
    destination_.finish();
    wipePassword();
}

void Archive::wipePassword() {
    wipeMemory(password_.data(), password_.size());
    passwordLength_ = 0;
}

void Archive::setPassword(const char* password) {
    const std::lock_guard<std::recursive_mutex> lock(callLock_);
    wipePassword();
    if (!password) return;
    passwordLength_ = 0;
    while (passwordLength_ < password_.size() - 1 && password[passwordLength_]) ++passwordLength_;
    std::memcpy(password_.data(), password, passwordLength_);
}

int32_t Archive::fail(int32_t code) {
    sticky_ = code;
    retireEntry();
    return code;
}

void Archive::retireEntry() {
    if (!entry_) return;
    entry_->pieces.clear();  // lets go of the volumes
    if (!spare_) spare_ = std::move(entry_);
    entry_.reset();
}

// The next file header of the current volume; recovery and unknown blocks
// are stepped over. kEndOfVolume when the volume ends cleanly.
int32_t Archive::nextFileHeader(Found& out) {
    Volume& vol = *volumes_->current();
    const std::uint64_t size = vol.file.size();
    Block& b = block_;
    for (;;) {
        if (volumeTruncated_) return ACE_ERR_BROKEN;
        switch (readBlock(vol.file, pos_, b)) {
        case BlockStatus::Ok: break;
        case BlockStatus::EndOfVolume: return kEndOfVolume;
        case BlockStatus::ReadError: return readFailed(vol);
        case BlockStatus::Truncated:
        case BlockStatus::Corrupt: return ACE_ERR_BROKEN;
        }
        const std::uint64_t dataPos = b.dataPos();
        const bool fits = b.addSize <= size - dataPos;
        if (b.type == kBlockMain) return ACE_ERR_BROKEN;
        if (b.type == kBlockFile32 || b.type == kBlockFile64) {
            if (!parseFileHeader(b, out.header)) return ACE_ERR_BROKEN;
            out.dataPos = dataPos;
            out.truncated = !fits;
            if (fits) {
                pos_ = dataPos + b.addSize;
            } else {
                volumeTruncated_ = true;
            }
            return ACE_OK;
        }
        if (!fits) return ACE_ERR_BROKEN;
        pos_ = dataPos + b.addSize;
    }
}

// A read of `vol` failed: ACE_ERR_OPEN when the file could not be opened
// again (out of descriptors, removed), else ACE_ERR_READ; reason_ says why.
int32_t Archive::readFailed(const Volume& vol) {
    reason_ = vol.file.failureText();
    return vol.file.failure() == InputFile::Failure::Open ? ACE_ERR_OPEN : ACE_ERR_READ;
}

// Moves to the first block of the next volume (see VolumeSet::advance):
// ACE_OK, or the code for why there is none.
int32_t Archive::nextVolume(bool required) {
    // required is false at an ordinary end of volume, where having no next volume may simply end
    // the archive, and true in the middle of a split entry.
    const VolumeSet::Next next = volumes_->advance(required);
    if (next == VolumeSet::Next::OpenFailed) reason_ = volumes_->reason();
    if (next != VolumeSet::Next::Opened) return codeOf(next);
    pos_ = volumes_->current()->firstBlock;
    return ACE_OK;
}

int32_t Archive::readHeader() {
    const Call call(*this);
    if (!call.entered()) return ACE_ERR_PARAM;  // from inside a callback
    if (sticky_ != ACE_OK) return sticky_;
    reason_.clear();

    // A solid chain cannot have gaps: decode what the host went past.
    if (entry_ && solidDecoding() && entry_->hasData() && !consumed_ && !chainBroken_ &&
        decodeCurrent(nullptr) != ACE_OK)
        chainBroken_ = true;
    retireEntry();
    consumed_ = false;

    if (!startReported_) {
        startReported_ = true;
        if (callbacks_.hasVolume() &&
            callbacks_.changeVolume(first_->path.c_str(), ACE_VOLUME_CONTINUE) == 0)
            return fail(ACE_STOP);
    }

    Found& f = found_;
    for (;;) {
        const int32_t r = nextFileHeader(f);
        if (r == kEndOfVolume) {
            if (const int32_t code = nextVolume(false); code != ACE_OK) return fail(code);
            continue;
        }
        if (r != ACE_OK) return fail(r);
        if (f.header.continuesPrevious()) {
            // Only the first pieces of a volume opened on its own may belong
            // to an entry this walk has not seen.
            if (!skipOrphans_) return fail(ACE_ERR_BROKEN);
            skipOrphans_ = f.header.continuesNext();
            continue;
        }
        skipOrphans_ = false;
        break;
    }

    // The record of the entry before is used again: a walk allocates
    // nothing per entry once its strings have grown.
    std::unique_ptr<Entry> e = spare_ ? std::move(spare_) : std::make_unique<Entry>();
    e->header = f.header;
    e->volumePath = volumes_->current()->path;
    e->truncated = f.truncated;
    e->pieces.push_back({volumes_->current(), f.dataPos, f.header.packSize});
    e->packedTotal = f.header.packSize;

    for (FileHeader last = f.header; last.continuesNext();) {
        Found n;
        int32_t r = nextFileHeader(n);
        if (r == ACE_OK) return fail(ACE_ERR_BROKEN);  // an entry after a split piece
        if (r != kEndOfVolume) return fail(r);
        if (const int32_t code = nextVolume(true); code != ACE_OK) return fail(code);
        r = nextFileHeader(n);
        if (r == kEndOfVolume) return fail(ACE_ERR_BROKEN);
        if (r != ACE_OK) return fail(r);
        if (!n.header.continuesPrevious() || n.header.name != last.name)
            return fail(ACE_ERR_BROKEN);
        e->pieces.push_back({volumes_->current(), n.dataPos, n.header.packSize});
        if (n.header.packSize > UINT64_MAX - e->packedTotal) return fail(ACE_ERR_BROKEN);
        e->packedTotal += n.header.packSize;
        e->truncated = e->truncated || n.truncated;
        e->header.crc = n.header.crc;
        last = n.header;
    }
    e->header.flags = static_cast<std::uint16_t>(e->header.flags & ~kFileContNext);

    const std::uint8_t host = first_->main.host;
    const std::string_view raw = e->header.name;
    const std::string_view shown = raw.substr(0, raw.find('\0'));
    const bool directory = e->header.isDirectory();
    if (isAscii(raw)) {
        // The same text in every code page, and on disk.
        e->name.assign(shown);
        for (char& c : e->name)
            if (c == '\\') c = '/';
        e->nameProblem = extractPath(raw, directory, kNativeNames, e->extractName);
    } else {
        e->name = displayName(hostTextToUtf8(shown, host));
        // On disk: an OEM host's name as UTF-8, any other host's bytes as stored.
        if (hostUsesOemCodePage(host))
            e->nameProblem = extractPath(oemToUtf8(raw), directory, kNativeNames, e->extractName);
        else e->nameProblem = extractPath(raw, directory, kNativeNames, e->extractName);
    }
    if (e->header.comment.empty()) e->comment.clear();
    else e->comment = decodeText(e->header.comment, host);
    entry_ = std::move(e);
    return ACE_OK;
}

// Created at the first decode, so a plain listing does not pay for it. One decoder serves all
// entries, which is how the history of a solid archive carries over from entry to entry.
Decoder& Archive::decoder() {
    if (!decoder_) {
        decoder_ = std::make_unique<Decoder>();
        decoder_->setFlushSize(blockSize_);
    }
    return *decoder_;
}

std::uint32_t Archive::entryVolume() const {
    return entry_ && !entry_->pieces.empty() ? entry_->pieces.front().volume->main.volumeNumber : 0;
}

int32_t Archive::decodeCurrent(ByteSink* out) {
    const Entry& e = *entry_;
    const FileHeader& h = e.header;
    if (!e.hasData()) {
        // A directory, or an empty file: nothing may be stored for it, and
        // its CRC must be that of no bytes.
        if (e.folderWithData()) return ACE_ERR_FOLDER_DATA;
        if (h.isDirectory() || (e.packedTotal == 0 && h.crc == 0xFFFFFFFFu)) return ACE_OK;
        return e.truncated ? ACE_ERR_BROKEN : ACE_ERR_CRC;
    }

    const bool solid = first_->main.solid();
    if (solid && chainBroken_) return ACE_ERR_SOLID_CHAIN;
    if (h.encrypted() && passwordLength_ == 0) return ACE_ERR_PASSWORD_NEEDED;

    int32_t code = ACE_OK;
    if (e.truncated) code = ACE_ERR_BROKEN;
    else if (h.compType > 2) code = ACE_ERR_UNSUPPORTED;
    else if (h.encrypted() && e.packedTotal % 8 != 0) code = ACE_ERR_CRC;
    if (code != ACE_OK) {
        if (solid) chainBroken_ = true;
        return code;
    }

    std::optional<Cipher> cipher;
    if (h.encrypted()) cipher.emplace(std::string_view(password_.data(), passwordLength_));
    PieceSource source(e.pieces, cipher ? &*cipher : nullptr);
    EntrySink sink(out, &callbacks_, blockCounter_);

    consumed_ = true;
    CodecStatus st;
    if (h.compType == 0) {
        Decoder* history = nullptr;
        if (solid) history = &decoder();
        st = copyStored(h.origSize, blockSize_, source, sink, history);
    } else {
        if (!solid) decoder().resetHistory();
        st = decoder().decodeEntry(h.compType, h.dictionaryBits(), h.origSize, source, sink);
    }
    if (code == ACE_OK) code = codeOf(st);
    if (code == ACE_ERR_READ)
        for (const Piece& p : e.pieces)
            if (p.volume->file.failure() != InputFile::Failure::None) code = readFailed(*p.volume);
    if (code == ACE_ERR_WRITE && reason_.empty()) reason_ = destination_.reason();
    if (code == ACE_OK && (sink.count() != h.origSize || sink.crc() != h.crc)) code = ACE_ERR_CRC;
    if (code != ACE_OK && solid) chainBroken_ = true;
    return code;
}

int32_t Archive::extract(bool replace, const char* dest, std::uint32_t flags) {
    if (!dest || !*dest) return ACE_ERR_PARAM;
    const Entry& e = *entry_;
    if (e.nameProblem) return ACE_ERR_UNSAFE_NAME;
    // A folder that is the destination itself, or any folder when flat.
    const int32_t folderCode = e.folderWithData() ? ACE_ERR_FOLDER_DATA : ACE_OK;
    if (e.header.isDirectory() && (e.extractName.empty() || (flags & ACE_EXTRACT_FLAT)))
        return folderCode;
    std::vector<std::string>& components = components_;
    pathComponents(e.extractName, components);
    if (flags & ACE_EXTRACT_FLAT) components.erase(components.begin(), components.end() - 1);
    destination_.setPlainCalls((flags & ACE_EXTRACT_PLAIN_CALLS) != 0);

    destination_.clearReason();
    if (e.header.isDirectory()) {
        const int32_t code = destination_.makeDirectory(dest, components);
        if (code == ACE_OK) destination_.rememberDirectoryTime(dest, components, e.header.time);
        reason_ = destination_.reason();
        return code == ACE_OK ? folderCode : code;
    }
    std::unique_ptr<FileWriter> writer;
    int32_t code = destination_.createFile(dest, components, replace, writer);
    if (code == ACE_OK) code = decodeCurrent(writer.get());
    // On failure the writer removes its temporary file.
    if (code == ACE_OK) code = writer->commit(e.header.time, e.header.attributes);
    if (code != ACE_OK && reason_.empty()) reason_ = destination_.reason();
    return code;
}

int32_t Archive::process(int32_t operation, const char* dest, std::uint32_t flags) {
    const Call call(*this);
    if (!call.entered()) return ACE_ERR_PARAM;  // from inside a callback
    reason_.clear();
    if (flags & ~(ACE_EXTRACT_FLAT | ACE_EXTRACT_PLAIN_CALLS)) return ACE_ERR_PARAM;
    if (sticky_ != ACE_OK && !entry_) return sticky_;
    if (!entry_) return ACE_ERR_PARAM;
    if (operation < ACE_OP_SKIP || operation > ACE_OP_EXTRACT_REPLACE) return ACE_ERR_PARAM;
    if (mode_ == ACE_OPEN_LIST && operation != ACE_OP_SKIP) return ACE_ERR_PARAM;
    // A solid entry's bytes are in the history once decoded; it cannot be
    // decoded a second time.
    if (solidDecoding() && consumed_) return ACE_ERR_PARAM;

    switch (operation) {
    case ACE_OP_SKIP:
        if (!solidDecoding() || !entry_->hasData()) return ACE_OK;
        return decodeCurrent(nullptr);
    case ACE_OP_TEST: return decodeCurrent(nullptr);
    default: return extract(operation == ACE_OP_EXTRACT_REPLACE, dest, flags);
    }
}

int32_t Archive::decodeTo(ByteSink& out) {
    const Call call(*this);
    if (!call.entered()) return ACE_ERR_PARAM;  // from inside a callback
    reason_.clear();
    if (sticky_ != ACE_OK && !entry_) return sticky_;
    if (!entry_ || mode_ == ACE_OPEN_LIST) return ACE_ERR_PARAM;
    if (solidDecoding() && consumed_) return ACE_ERR_PARAM;
    return decodeCurrent(&out);
}

int32_t Archive::seek(std::uint64_t offset) {
    const Call call(*this);
    if (!call.entered()) return ACE_ERR_PARAM;  // from inside a callback
    const Volume& v = *first_;
    if (v.main.solid() || v.main.multiVolume() || volumes_->current() != first_ ||
        offset < v.firstBlock || offset > v.file.size())
        return ACE_ERR_PARAM;
    if (sticky_ != ACE_OK && sticky_ != ACE_END_ARCHIVE) return sticky_;
    sticky_ = ACE_OK;
    retireEntry();
    consumed_ = false;
    volumeTruncated_ = false;
    pos_ = offset;
    return ACE_OK;
}

}  // namespace unace
