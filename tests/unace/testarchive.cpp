// testarchive.cpp - stored-entry archives and temp-folder helpers.
#include "testarchive.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <stdexcept>
#include <cstdlib>

#include "codec.h"

namespace testace {

namespace {

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
std::string frame(const std::string& body) {
    std::string out;
    put16(out, unace::aceCrc16(body.data(), body.size()));
    put16(out, static_cast<unsigned>(body.size()));
    return out + body;
}

}  // namespace

std::string buildArchive(const std::vector<StoredEntry>& entries, std::uint16_t mainFlags,
                         const std::string& packedComment) {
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
        const std::uint64_t orig = e.claimedSize ? e.claimedSize : e.data.size();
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

std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "unace-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void removeTree(const std::string& path) {
    std::error_code ec;
    // Read-only files inside are no obstacle for the owner on POSIX.
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        out.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testace
