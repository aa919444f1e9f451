// testarchive.cpp - stored-entry archives and temp-folder helpers.
#include "testarchive.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <algorithm>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>

#include "codec.h"

namespace testace {

namespace {

// Low byte first: 0x3C4D is stored as 4D 3C. Bits above the low 16 are dropped, so lengths passed
// here must stay at or below 65535.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// Puts four bytes in front of a header body: its CRC16, then its length, neither covering itself.
// Any change to a body therefore means framing it again, and code that wants the bare body skips 4
// bytes.
std::string frame(const std::string& body) {
    std::string out;
    put16(out, unace::aceCrc16(body.data(), body.size()));
    put16(out, static_cast<unsigned>(body.size()));
    return out + body;
}

}  // namespace

std::string buildArchive(const std::vector<StoredEntry>& entries, std::uint16_t mainFlags,
                         const std::string& packedComment) {
    // The flag and the length-prefixed bytes after the AV size go together; an empty comment
    // leaves out both, which keeps the main body at 27 bytes.
    if (!packedComment.empty()) mainFlags |= 0x0002;
    std::string main;
    main += '\0';  // type
    put16(main, mainFlags);
    main += "**ACE**";
    main += static_cast<char>(20);  // version to extract
    main += static_cast<char>(20);  // version created
    main += static_cast<char>(2);   // host
    main += '\0';                   // volume
    put32(main, 0x5A2B3C4D);
    main.append(8, '\0');
    main += '\0';  // AV size
    if (!packedComment.empty()) {
        put16(main, static_cast<unsigned>(packedComment.size()));
        main += packedComment;
    }
    std::string out = frame(main);

    for (const StoredEntry& e : entries) {
        // claimEmpty wins over claimedSize, and a claimedSize of 0 means the real size. Only this
        // field lies: the packed size and the CRC below still describe e.data.
        const std::uint64_t orig = e.claimEmpty ? 0 : e.claimedSize ? e.claimedSize : e.data.size();
        // 0xFFFFFFFF still fits the narrow form. One more gives type 3, the extra flag 0x0004 and
        // two 4-byte halves for each size, low half first: 0x100000000 is stored as 0, then 1.
        const bool wide = orig > 0xFFFFFFFFu;
        std::string h;
        h += static_cast<char>(wide ? 3 : 1);
        put16(h, wide ? 0x0005 : 0x0001);
        put32(h, static_cast<std::uint32_t>(e.data.size()));
        if (wide) put32(h, 0);
        put32(h, static_cast<std::uint32_t>(orig));
        if (wide) put32(h, static_cast<std::uint32_t>(orig >> 32));
        put32(h, e.time);
        put32(h, e.attributes);
        std::uint32_t crc = unace::aceCrc32(e.data.data(), e.data.size());
        // Flipping one bit is certain to differ from the real CRC, even for empty data.
        if (e.badCrc) crc ^= 0x1;
        put32(h, crc);
        h += '\0';  // stored
        h += '\0';
        put16(h, 0x000A);
        put16(h, 0);
        put16(h, static_cast<unsigned>(e.name.size()));
        h += e.name;
        out += frame(h) + e.data;
    }
    return out;
}

std::vector<std::string> writeSplitStored(const std::string& first, const std::string& name,
                                          const std::string& data, unsigned volumes,
                                          const StoredEntry& after) {
    // Cuts at the last dot anywhere in the path, so the file name needs an extension of its own.
    const std::string base = first.substr(0, first.rfind('.'));
    const std::uint32_t crcAll = unace::aceCrc32(data.data(), data.size());
    std::vector<std::string> paths;
    std::size_t at = 0;
    for (unsigned v = 0; v < volumes; ++v) {
        // The main header of buildArchive, with MULTIVOLUME and the number.
        std::string vol = buildArchive({}, 0x0800);
        // Byte 13 of the bare body is the volume number: type 1, flags 2, signature 7, two
        // versions and host 3 come before it. The patched body is framed again because its CRC has
        // changed.
        std::string mainBody = vol.substr(4);
        mainBody[13] = static_cast<char>(v & 0xFF);
        vol = frame(mainBody);

        // The last volume takes the remainder: 10 bytes in 3 volumes are split 3, 3, 4.
        const std::size_t size = v + 1 == volumes ? data.size() - at : data.size() / volumes;
        const std::string piece = data.substr(at, size);
        // Must advance before the header is built, since the CRC below covers everything up to the
        // end of this piece.
        at += size;
        std::string h;
        h += static_cast<char>(1);
        unsigned flags = 0x0001;
        // With several volumes, the first carries only 0x2000, the last only 0x1000 and those
        // between both; a single volume carries neither.
        if (v > 0) flags |= 0x1000;
        if (v + 1 < volumes) flags |= 0x2000;
        put16(h, flags);
        put32(h, static_cast<std::uint32_t>(piece.size()));
        // Each volume repeats the size of the whole entry; only the packed size is that of the
        // piece.
        put32(h, static_cast<std::uint32_t>(data.size()));
        put32(h, 0x5A2B3C4D);
        put32(h, 0x20);
        // The CRC is cumulative, not per piece: with pieces of 3, 3 and 4 bytes, the second volume
        // stores the CRC of bytes 0 to 5.
        put32(h, v + 1 == volumes ? crcAll : unace::aceCrc32(data.data(), at));
        h += '\0';
        h += '\0';
        put16(h, 0x000A);
        put16(h, 0);
        put16(h, static_cast<unsigned>(name.size()));
        h += name;
        vol += frame(h) + piece;
        // Takes only the entry from a complete archive by skipping its main header, 4 framing
        // bytes plus a body as long as this volume's.
        if (v + 1 == volumes) vol += buildArchive({after}).substr(4 + mainBody.size());

        char ext[16];
        if (v == 0) {
            paths.push_back(first);
        } else {
            // Volume 1 is .c00, volume 100 is .c99 and volume 101 is .100.
            if (v - 1 < 100) std::snprintf(ext, sizeof ext, ".c%02u", v - 1);
            else std::snprintf(ext, sizeof ext, ".%03u", v - 1);
            paths.push_back(base + ext);
        }
        writeFile(paths.back(), vol);
    }
    return paths;
}

// Generates the data twice, first for the CRC that the header in front needs, then for writing, so
// one 1 MiB chunk is enough memory.
void writeLargeStoredArchive(const std::string& path, const std::string& name, std::uint64_t size) {
    std::string chunk(1 << 20, '\0');
    auto fill = [&](std::uint64_t at, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) chunk[i] = largeStoredByte(at + i);
    };
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint64_t at = 0; at < size; at += chunk.size()) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
        fill(at, n);
        // The result is fed back in as the next seed, which makes the chunks count as one run of
        // bytes.
        crc = unace::aceCrc32(chunk.data(), n, crc);
    }
    // The frame of a one-entry archive, data left out, then the data.
    StoredEntry e{name, ""};
    std::string head = buildArchive({e});
    // Patch PACK_SIZE, ORIG_SIZE and CRC32 of the file header, then its CRC.
    const std::size_t fileBlock = head.size() - (4 + 31 + name.size());
    std::string body = head.substr(fileBlock + 4);
    auto set32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) body[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    if (size > 0xFFFFFFFFu) throw std::runtime_error("writeLargeStoredArchive: 32-bit sizes only");
    // Offsets count from the type byte: packed size after type and flags at 3, original size at 7,
    // then time and attributes, CRC at 19.
    set32(3, static_cast<std::uint32_t>(size));
    set32(7, static_cast<std::uint32_t>(size));
    set32(19, crc);
    const std::uint16_t hcrc = unace::aceCrc16(body.data(), body.size());
    // Drops the old file block with its outdated header CRC and keeps the main header.
    head.resize(fileBlock);
    head += static_cast<char>(hcrc & 0xFF);
    head += static_cast<char>(hcrc >> 8);
    head += static_cast<char>(body.size() & 0xFF);
    head += static_cast<char>(body.size() >> 8);
    head += body;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(head.data(), static_cast<std::streamsize>(head.size()));
    for (std::uint64_t at = 0; at < size; at += chunk.size()) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
        fill(at, n);
        f.write(chunk.data(), static_cast<std::streamsize>(n));
    }
    if (!f) throw std::runtime_error("writeLargeStoredArchive: cannot write " + path);
}

std::string makeTempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "unace-test-%08x", static_cast<unsigned>(random()));
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
        // False means the name is already taken, so another is tried; other errors throw.
        if (std::filesystem::create_directory(dir)) return dir.string();
    }
    throw std::runtime_error("makeTempDir: no free name");
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void removeTree(const std::string& path) {
    // The error code overload keeps a failed removal from throwing during a test's teardown.
    std::error_code ec;
    // Read-only files inside are no obstacle for the owner on POSIX.
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        out.push_back(it->path().lexically_relative(root).generic_string());
    // Directory iteration has no fixed order; sorting lets tests compare the whole list, with
    // expected names in byte order too.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testace
