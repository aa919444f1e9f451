/*
 * Pins the password cipher to known answers at three levels: the key derived from a password, the
 * initial table words, and whole blocks encrypted or decrypted in place. A Cipher keeps a chaining
 * state that moves on with each call, so the tests start from a new object or call reset()
 * wherever a message begins.
 */
#include "cipher.h"
#include "codec.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using codectest::hex;

TEST(CipherKey, KnownPasswords) {
    struct Case {
        std::string password;
        std::array<std::uint32_t, 5> key;
    };
    // The runs of 50 and 80 letters share one key, so characters beyond some limit of at most 50
    // do not change it.
    const Case cases[] = {
        {"1234", {0x42E17F0F, 0x0416C052, 0xBD187D39, 0xA7AF418F, 0x0B6311FD}},
        {"123456789", {0xB70ECB9C, 0xC63C99E5, 0xF1E50085, 0x4E0246FE, 0x3571369E}},
        {std::string(50, 'a'), {0x90962C2C, 0x19893C45, 0x19311104, 0xE60889FC, 0x1C3B79D4}},
        {std::string(80, 'a'), {0x90962C2C, 0x19893C45, 0x19311104, 0xE60889FC, 0x1C3B79D4}},
    };
    for (const auto& c : cases) {
        std::array<std::uint32_t, 5> key{};
        unace::deriveCipherKey(c.password, key.data());
        EXPECT_EQ(key, c.key) << c.password;
    }
}

TEST(CipherTable, ChecksumsOfTheInitialWords) {
    // Standard CRC-32 (the bitwise NOT of ACE's) over little-endian words.
    auto crc = [](std::size_t first, std::size_t count) {
        std::vector<std::uint8_t> b;
        // Bytes go in lowest first, whatever the byte order of the host, so the checksums hold on
        // any platform.
        for (std::size_t i = first; i < first + count; ++i)
            for (int k = 0; k < 4; ++k)
                b.push_back(static_cast<std::uint8_t>(unace::kCipherInit[i] >> (8 * k)));
        return ~unace::aceCrc32(b.data(), b.size());
    };
    EXPECT_EQ(crc(0, 1042), 0x141A38B4u);
    // The sections join without a gap: 18 words, then four runs of 256 starting at 18, 274, 530
    // and 786, which end at 1042.
    EXPECT_EQ(crc(0, 18), 0x47871572u);
    EXPECT_EQ(crc(18, 256), 0x62A0C79Au);
    EXPECT_EQ(crc(274, 256), 0x5D34F6C1u);
    EXPECT_EQ(crc(530, 256), 0x21DB5B58u);
    EXPECT_EQ(crc(786, 256), 0xF3A409A9u);
}

TEST(Cipher, KnownBlocks) {
    struct Case {
        std::string password;
        bool encrypt;
        std::vector<std::uint8_t> in, out;
    };
    const Case cases[] = {
        {"1234", true, hex("0000000000000000"), hex("061D035B6CA6BF32")},
        {"1234", false, hex("000102030405060708090A0B0C0D0E0F"),
         hex("742BC16AE859678CF773D416F45FC413")},
        {"123456789", false, hex("FFFFFFFFFFFFFFFF"), hex("B7774640352E6572")},
    };
    for (const auto& c : cases) {
        // A new Cipher for each case starts the chain afresh, so no case depends on the one before
        // it.
        unace::Cipher cipher(c.password);
        auto data = c.in;
        if (c.encrypt) cipher.encrypt(data.data(), data.size());
        else cipher.decrypt(data.data(), data.size());
        EXPECT_EQ(data, c.out) << c.password;
    }
}

TEST(Cipher, ChainCarriesAcrossCallsAndResetStartsAnEntry) {
    const auto cipherText = hex("000102030405060708090A0B0C0D0E0F");
    unace::Cipher cipher("1234");
    auto split = cipherText;
    cipher.decrypt(split.data(), 8);
    // The second block needs the state left by the first call. The result equals the 16-byte
    // answer in KnownBlocks, so cutting the data at a block boundary makes no difference.
    cipher.decrypt(split.data() + 8, 8);
    EXPECT_EQ(split, hex("742BC16AE859678CF773D416F45FC413"));

    cipher.reset();
    auto again = cipherText;
    cipher.decrypt(again.data(), again.size());
    EXPECT_EQ(again, split);

    cipher.reset();
    auto round = codectest::bytes("sixteen bytes!!!");
    const auto plain = round;
    cipher.encrypt(round.data(), round.size());
    EXPECT_NE(round, plain);
    // Encrypting has moved the chain on, so decryption must go back to the start to undo it.
    cipher.reset();
    cipher.decrypt(round.data(), round.size());
    EXPECT_EQ(round, plain);
}

}  // namespace
