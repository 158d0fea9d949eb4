/*
 * Checks the digests, hex, base64 and random bytes of the crypto helpers. Fixed texts are held
 * against known answers, and the hash built on processor instructions is held against libsodium
 * over many lengths. Malformed input must come back as an empty optional.
 */
#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Core/Sha256Extensions.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace crypto = tarnwick::crypto;

TEST(Crypto, KnownDigests) {
    EXPECT_EQ(crypto::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(crypto::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const auto h = crypto::sha512("abc");
    EXPECT_EQ(crypto::hexLower(h.data(), 4), "ddaf35a1");
}

// The processor's SHA instructions give libsodium's digest at every length, the block and
// padding edges (55, 56, 63, 64 bytes) included.
TEST(Crypto, ProcessorInstructionsHashAsLibsodiumDoes) {
    if (!crypto::haveSha256Extensions())
        GTEST_SKIP() << "this processor has no SHA instructions";
    ASSERT_GE(sodium_init(), 0);
    std::string text;
    // Takes each size from 0 to 300, then steps of 97 up to 4180, so block edges are covered
    // densely and long inputs cheaply.
    for (std::size_t size = 0; size <= 4200; size += size < 300 ? 1 : 97) {
        // The text only grows, so each size hashes a prefix of the same bytes: 7, 138, 18 and so
        // on.
        while (text.size() < size)
            text.push_back(static_cast<char>((text.size() * 131 + 7) % 251));
        std::array<std::uint8_t, 32> expected{};
        crypto_hash_sha256(expected.data(), reinterpret_cast<const unsigned char *>(text.data()),
                           size);
        ASSERT_EQ(crypto::sha256WithExtensions(std::string_view(text).substr(0, size)), expected)
            << size << " bytes";
    }
}

TEST(Crypto, Base64IsStrict) {
    EXPECT_EQ(crypto::base64Encode(std::string_view("hello")), "aGVsbG8=");
    const auto back = crypto::base64Decode("aGVsbG8=");
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), "hello");
    // Refused in turn: missing padding, a space inside, and the underscore of the URL-safe
    // alphabet.
    EXPECT_FALSE(crypto::base64Decode("aGVsbG8"));
    EXPECT_FALSE(crypto::base64Decode("aGVs bG8="));
    EXPECT_FALSE(crypto::base64Decode("aGVs_G8="));
    EXPECT_EQ(crypto::fromHex("0aFf"), (crypto::Bytes{0x0a, 0xff}));
    EXPECT_FALSE(crypto::fromHex("0g"));
}

TEST(Crypto, RandomBytesOfAnyLength) {
    EXPECT_TRUE(crypto::randomBytes(0).empty());
    EXPECT_EQ(crypto::randomBytes(33).size(), 33u);
    EXPECT_EQ(crypto::base64Encode(crypto::Bytes{}), "");
}
