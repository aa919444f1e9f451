// cipher.cpp - ACE encryption: a key from one SHA-0 compression of the
// password, Blowfish with ACE's initial table, CBC over little-endian
// halves with the chaining value starting at zero for each entry.
#include "codec.h"

#include "cipher.h"

#include <cstring>

namespace unace {
namespace {

// At 50 bytes the password and its 0x80 marker end at byte 50 of the 64-byte block, well short of
// word 15 (bytes 60 to 63), which holds the length.
constexpr std::size_t kMaxPassword = 50;

// n must be 1..31, since n = 0 would shift by 32, which is undefined.
inline std::uint32_t rotl(std::uint32_t v, unsigned n) { return (v << n) | (v >> (32 - n)); }

inline std::uint32_t load32(const std::uint8_t* p) {
    // The top byte is widened before its shift because 0x80 or more shifted by 24 does not fit in
    // a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

void wipe(void* p, std::size_t n) {
    // Writes through volatile must be kept, even when the memory is never read again.
    volatile auto* v = static_cast<volatile std::uint8_t*>(p);
    while (n--) *v++ = 0;
}

// One SHA-0 compression (no rotation in the message expansion) over a
// single block: the password, 0x80, zeros, its bit length in word 15; the
// block's words are read little-endian.
}  // namespace

void deriveCipherKey(std::string_view password, std::uint32_t key[5]) {
    const std::size_t len = password.size() < kMaxPassword ? password.size() : kMaxPassword;
    std::uint8_t blk[64] = {};
    std::memcpy(blk, password.data(), len);
    blk[len] = 0x80;
    std::uint32_t w[80];
    // For "abc", w[0] becomes 0x80636261 and w[15] is then set to 24.
    for (int t = 0; t < 16; ++t) w[t] = load32(blk + 4 * t);
    w[15] = static_cast<std::uint32_t>(len * 8);
    for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];

    static constexpr std::uint32_t kInit[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                               0xC3D2E1F0u};
    std::uint32_t a = kInit[0], b = kInit[1], c = kInit[2], d = kInit[3], e = kInit[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t tmp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = tmp;
    }
    key[0] = kInit[0] + a;
    key[1] = kInit[1] + b;
    key[2] = kInit[2] + c;
    key[3] = kInit[3] + d;
    key[4] = kInit[4] + e;
    wipe(blk, sizeof blk);
    wipe(w, sizeof w);
}

struct Cipher::State {
    std::uint32_t p[18];
    std::uint32_t s[4][256];
    std::uint32_t chainL = 0;
    std::uint32_t chainR = 0;

    std::uint32_t f(std::uint32_t x) const {
        return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
    }
    // Each pass does two rounds with the halves in exchanged roles, so no swap is needed between
    // rounds; the one at the end puts the halves in Blowfish's output order.
    void encryptBlock(std::uint32_t& l, std::uint32_t& r) const {
        for (int i = 0; i < 16; i += 2) {
            l ^= p[i];
            r ^= f(l);
            r ^= p[i + 1];
            l ^= f(r);
        }
        l ^= p[16];
        r ^= p[17];
        const std::uint32_t t = l;
        l = r;
        r = t;
    }
    // Same network with p taken from 17 down to 0. It expects the halves as encryptBlock leaves
    // them, swapped, so p[17] meets the half it was last applied to.
    void decryptBlock(std::uint32_t& l, std::uint32_t& r) const {
        for (int i = 17; i > 1; i -= 2) {
            l ^= p[i];
            r ^= f(l);
            r ^= p[i - 1];
            l ^= f(r);
        }
        l ^= p[1];
        r ^= p[0];
        const std::uint32_t t = l;
        l = r;
        r = t;
    }
};

Cipher::Cipher(std::string_view password) : state_(std::make_unique<State>()) {
    State& st = *state_;
    std::uint32_t key[5];
    deriveCipherKey(password, key);
    std::memcpy(st.p, kCipherInit, sizeof st.p);
    std::memcpy(st.s, kCipherInit + 18, sizeof st.s);
    // The five key words repeat over the 18 entries: p[5] takes key[0] again and p[17] takes
    // key[2].
    for (int i = 0; i < 18; ++i) st.p[i] ^= key[i % 5];
    // l and r run on through both loops, and each encryption already uses the entries replaced
    // before it, so the order, p first and then the four boxes, determines the final tables.
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        st.encryptBlock(l, r);
        st.p[i] = l;
        st.p[i + 1] = r;
    }
    for (auto& box : st.s) {
        for (int j = 0; j < 256; j += 2) {
            st.encryptBlock(l, r);
            box[j] = l;
            box[j + 1] = r;
        }
    }
    wipe(key, sizeof key);
}

// The body runs before state_ is destroyed, so the tables are cleared while the memory is still
// owned.
Cipher::~Cipher() { wipe(state_.get(), sizeof(State)); }

// Only the chaining value is cleared; the key tables stay, so a new entry needs no new key setup.
void Cipher::reset() {
    state_->chainL = 0;
    state_->chainR = 0;
}

void Cipher::decrypt(std::uint8_t* data, std::size_t n) {
    State& st = *state_;
    for (; n >= 8; n -= 8, data += 8) {
        // The packed block is kept aside because the stores below overwrite it and it is the next
        // chaining value.
        const std::uint32_t cl = load32(data);
        const std::uint32_t cr = load32(data + 4);
        std::uint32_t l = cl, r = cr;
        st.decryptBlock(l, r);
        store32(data, l ^ st.chainL);
        store32(data + 4, r ^ st.chainR);
        st.chainL = cl;
        st.chainR = cr;
    }
}

void Cipher::encrypt(std::uint8_t* data, std::size_t n) {
    State& st = *state_;
    for (; n >= 8; n -= 8, data += 8) {
        std::uint32_t l = load32(data) ^ st.chainL;
        std::uint32_t r = load32(data + 4) ^ st.chainR;
        st.encryptBlock(l, r);
        store32(data, l);
        store32(data + 4, r);
        // The chaining value is the encrypted block, the same one decrypt saves from its input, so
        // both directions stay in step.
        st.chainL = l;
        st.chainR = r;
    }
}

}  // namespace unace
