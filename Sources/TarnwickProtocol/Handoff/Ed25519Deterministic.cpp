// Ed25519 from first principles: field elements and scalars are 16 limbs of 16 bits, least
// significant first; products are 32 limbs. Every step that depends on the private scalar
// (the scalar multiplication, the reductions mod L and mod p) runs the same instructions
// whatever the values, choosing results by mask instead of by branch.

#include "TarnwickProtocol/Handoff/Ed25519Deterministic.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>

namespace tarnwick {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

struct Fe {
    u32 v[16] = {};
};

struct Point {
    Fe X, Y, Z, T;
};

constexpr Fe kZero{};
constexpr Fe kOne{{1}};

// p = 2^255 - 19 and the exponents derived from it, written directly.
constexpr Fe kFieldPrime{{0xffed, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                          0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0x7fff}};
constexpr Fe kPrimeMinusTwo{{0xffeb, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                             0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0x7fff}};
constexpr Fe kPPlus3Over8{{0xfffe, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                           0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0x0fff}};
constexpr Fe kPMinus1Over4{{0xfffb, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                            0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0x1fff}};
// L = 2^252 + 27742317777372353535851937790883648493.
constexpr u32 kGroupOrder[16] = {0xd3ed, 0x5cf5, 0x631a, 0x5812, 0x9cd6, 0xa2f7, 0xf9de, 0x14de,
                                 0,      0,      0,      0,      0,      0,      0,      0x1000};

// Reduces a number given as up to 32 wide limbs (each below 2^44) to a field element below p.
Fe reduceModP(const u64 *in, std::size_t count) {
    u64 r[32] = {};
    for (std::size_t i = 0; i < count; ++i)
        r[i] = in[i];
    // 2^256 = 2 * 2^255 = 2 * 19 = 38 (mod p): fold the upper half onto the lower.
    for (int i = 0; i < 16; ++i)
        r[i] += 38 * r[i + 16];
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i) {
            r[i + 1] += r[i] >> 16;
            r[i] &= 0xffff;
        }
        const u64 carry = r[15] >> 16;
        r[15] &= 0xffff;
        r[0] += 38 * carry;
    }
    // Now below 2^256: split at bit 255 and replace by low + 19 * high, twice.
    for (int round = 0; round < 2; ++round) {
        const u64 high = r[15] >> 15;
        r[15] &= 0x7fff;
        r[0] += 19 * high;
        for (int i = 0; i < 15; ++i) {
            r[i + 1] += r[i] >> 16;
            r[i] &= 0xffff;
        }
    }
    // Below 2^255 now; subtract p once when the number is p or more.
    Fe out;
    u32 diff[16];
    std::int64_t borrow = 0;
    for (int i = 0; i < 16; ++i) {
        const std::int64_t d = static_cast<std::int64_t>(r[i]) - kFieldPrime.v[i] - borrow;
        diff[i] = static_cast<u32>(d) & 0xffff;
        borrow = (d >> 16) & 1;
    }
    const u32 keep = 0u - static_cast<u32>(borrow); // all ones when r < p
    for (int i = 0; i < 16; ++i)
        out.v[i] = (static_cast<u32>(r[i]) & keep) | (diff[i] & ~keep);
    return out;
}

Fe add(const Fe &a, const Fe &b) {
    u64 t[16];
    for (int i = 0; i < 16; ++i)
        t[i] = static_cast<u64>(a.v[i]) + b.v[i];
    return reduceModP(t, 16);
}

// a - b computed as a + 2p - b, which stays non-negative limb by limb for reduced inputs.
Fe sub(const Fe &a, const Fe &b) {
    u64 t[16];
    for (int i = 0; i < 16; ++i)
        t[i] = static_cast<u64>(a.v[i]) + 2 * static_cast<u64>(kFieldPrime.v[i]) - b.v[i];
    return reduceModP(t, 16);
}

Fe mul(const Fe &a, const Fe &b) {
    u64 t[32] = {};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            t[i + j] += static_cast<u64>(a.v[i]) * b.v[j];
    return reduceModP(t, 31);
}

int highestBit(const Fe &e) {
    for (int i = 255; i >= 0; --i)
        if ((e.v[i / 16] >> (i % 16)) & 1)
            return i;
    return -1;
}

// Square-and-multiply from the highest set bit; the exponents are public constants.
Fe power(const Fe &base, const Fe &exponent) {
    Fe result = kOne;
    for (int i = highestBit(exponent); i >= 0; --i) {
        result = mul(result, result);
        if ((exponent.v[i / 16] >> (i % 16)) & 1)
            result = mul(result, base);
    }
    return result;
}

Fe invert(const Fe &a) {
    return power(a, kPrimeMinusTwo);
}

bool equal(const Fe &a, const Fe &b) {
    for (int i = 0; i < 16; ++i)
        if (a.v[i] != b.v[i])
            return false;
    return true;
}

Fe fromBytes(const std::uint8_t *b) {
    Fe out;
    for (int i = 0; i < 16; ++i)
        out.v[i] = b[2 * i] | static_cast<u32>(b[2 * i + 1]) << 8;
    return out;
}

struct Constants {
    Fe d, twoD, sqrtMinusOne;
    Point base;
    Constants() {
        Fe numerator{{121665}}, denominator{{121666}};
        d = mul(sub(kZero, numerator), invert(denominator));
        twoD = add(d, d);
        sqrtMinusOne = power(Fe{{2}}, kPMinus1Over4);
        // y = 4/5, read from the standard encoding of B; x recovered as in point decoding.
        std::uint8_t encoded[32];
        encoded[0] = 0x58;
        for (int i = 1; i < 32; ++i)
            encoded[i] = 0x66;
        const Fe y = fromBytes(encoded);
        const Fe yy = mul(y, y);
        const Fe u = sub(yy, kOne);
        const Fe v = add(mul(d, yy), kOne);
        const Fe xx = mul(u, invert(v));
        Fe x = power(xx, kPPlus3Over8);
        if (!equal(mul(x, x), xx))
            x = mul(x, sqrtMinusOne);
        if (x.v[0] & 1)
            x = sub(kZero, x);
        base = {x, y, kOne, mul(x, y)};
    }
};

const Constants &constants() {
    static const Constants c;
    return c;
}

Point pointAdd(const Point &p, const Point &q) {
    const auto &k = constants();
    const Fe a = mul(sub(p.Y, p.X), sub(q.Y, q.X));
    const Fe b = mul(add(p.Y, p.X), add(q.Y, q.X));
    const Fe c = mul(mul(p.T, k.twoD), q.T);
    const Fe d = mul(add(p.Z, p.Z), q.Z);
    const Fe e = sub(b, a), f = sub(d, c), g = add(d, c), h = add(b, a);
    return {mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

void select(Point &into, const Point &candidate, u32 mask) {
    Fe *dst[4] = {&into.X, &into.Y, &into.Z, &into.T};
    const Fe *src[4] = {&candidate.X, &candidate.Y, &candidate.Z, &candidate.T};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 16; ++i)
            dst[c]->v[i] ^= mask & (dst[c]->v[i] ^ src[c]->v[i]);
}

// Double-and-add from the lowest bit, every bit processed; the sum is always computed and
// kept by mask.
Point pointMul(const Point &point, const u32 (&scalar)[16]) {
    Point result{kZero, kOne, kOne, kZero};
    Point addend = point;
    for (int limb = 0; limb < 16; ++limb)
        for (int bit = 0; bit < 16; ++bit) {
            const u32 set = (scalar[limb] >> bit) & 1;
            select(result, pointAdd(result, addend), 0u - set);
            addend = pointAdd(addend, addend);
        }
    return result;
}

std::array<std::uint8_t, 32> encodePoint(const Point &p) {
    const Fe zi = invert(p.Z);
    const Fe x = mul(p.X, zi), y = mul(p.Y, zi);
    std::array<std::uint8_t, 32> out{};
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(y.v[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(y.v[i] >> 8);
    }
    out[31] |= static_cast<std::uint8_t>((x.v[0] & 1) << 7);
    return out;
}

// Bit-serial remainder mod L of a number of `count` 16-bit limbs.
void modL(const u32 *number, std::size_t count, u32 (&out)[16]) {
    u32 rem[17] = {};
    for (std::size_t limb = count; limb-- > 0;)
        for (int bit = 15; bit >= 0; --bit) {
            // Shift left by one and bring the bit in.
            u32 carry = (number[limb] >> bit) & 1;
            for (int i = 0; i < 17; ++i) {
                const u32 shifted = (rem[i] << 1) | carry;
                carry = rem[i] >> 15;
                rem[i] = shifted & 0xffff;
            }
            // Subtract L when the remainder is L or more.
            u32 diff[17];
            std::int64_t borrow = 0;
            for (int i = 0; i < 17; ++i) {
                const std::int64_t d =
                    static_cast<std::int64_t>(rem[i]) - (i < 16 ? kGroupOrder[i] : 0) - borrow;
                diff[i] = static_cast<u32>(d) & 0xffff;
                borrow = (d >> 16) & 1;
            }
            const u32 take = static_cast<u32>(borrow) - 1u; // all ones when no borrow
            for (int i = 0; i < 17; ++i)
                rem[i] = (diff[i] & take) | (rem[i] & ~take);
        }
    for (int i = 0; i < 16; ++i)
        out[i] = rem[i];
}

void limbsFromBytes(const std::uint8_t *bytes, std::size_t byteCount, u32 *limbs) {
    for (std::size_t i = 0; i < byteCount / 2; ++i)
        limbs[i] = bytes[2 * i] | static_cast<u32>(bytes[2 * i + 1]) << 8;
}

struct Hash {
    crypto_hash_sha512_state state;
    Hash() {
        static const int ready = sodium_init();
        (void)ready;
        crypto_hash_sha512_init(&state);
    }
    Hash &update(const std::uint8_t *data, std::size_t size) {
        crypto_hash_sha512_update(&state, data, size);
        return *this;
    }
    Hash &update(std::string_view s) {
        return update(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
    }
    std::array<std::uint8_t, 64> final() {
        std::array<std::uint8_t, 64> out{};
        crypto_hash_sha512_final(&state, out.data());
        return out;
    }
};

struct Expanded {
    u32 scalar[16];
    std::array<std::uint8_t, 32> prefix;
    std::array<std::uint8_t, 32> publicKey;
};

Expanded expand(std::string_view seed) {
    if (seed.size() > 32)
        seed = seed.substr(0, 32);
    auto h = Hash().update(seed).final();
    h[0] &= 0xf8;
    h[31] &= 0x3f;
    h[31] |= 0x40;
    Expanded e{};
    limbsFromBytes(h.data(), 32, e.scalar);
    for (int i = 0; i < 32; ++i)
        e.prefix[i] = h[32 + i];
    e.publicKey = encodePoint(pointMul(constants().base, e.scalar));
    sodium_memzero(h.data(), h.size());
    return e;
}

} // namespace

DeterministicEd25519::PublicKey DeterministicEd25519::publicKey(std::string_view seed) {
    auto e = expand(seed);
    const auto key = e.publicKey;
    sodium_memzero(&e, sizeof e);
    return key;
}

DeterministicEd25519::Signature DeterministicEd25519::signature(std::string_view seed,
                                                                std::string_view message) {
    auto e = expand(seed);

    auto rHash = Hash().update(e.prefix.data(), e.prefix.size()).update(message).final();
    u32 rWide[32];
    limbsFromBytes(rHash.data(), 64, rWide);
    u32 r[16];
    modL(rWide, 32, r);
    const auto R = encodePoint(pointMul(constants().base, r));

    const auto kHash = Hash()
                           .update(R.data(), R.size())
                           .update(e.publicKey.data(), e.publicKey.size())
                           .update(message)
                           .final();
    u32 kWide[32];
    limbsFromBytes(kHash.data(), 64, kWide);
    u32 k[16];
    modL(kWide, 32, k);

    // S = (r + k * s mod L) mod L, the product in 32 limbs, the sum in 16.
    u64 product[32] = {};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            product[i + j] += static_cast<u64>(k[i]) * e.scalar[j];
    u32 productLimbs[32];
    u64 carry = 0;
    for (int i = 0; i < 32; ++i) {
        const u64 v = product[i] + carry;
        productLimbs[i] = static_cast<u32>(v & 0xffff);
        carry = v >> 16;
    }
    u32 ks[16];
    modL(productLimbs, 32, ks);
    u32 sum[16];
    u32 c = 0;
    for (int i = 0; i < 16; ++i) {
        const u32 v = r[i] + ks[i] + c;
        sum[i] = v & 0xffff;
        c = v >> 16;
    }
    u32 S[16];
    modL(sum, 16, S);

    Signature out{};
    for (int i = 0; i < 32; ++i)
        out[i] = R[i];
    for (int i = 0; i < 16; ++i) {
        out[32 + 2 * i] = static_cast<std::uint8_t>(S[i]);
        out[33 + 2 * i] = static_cast<std::uint8_t>(S[i] >> 8);
    }
    sodium_memzero(&e, sizeof e);
    sodium_memzero(rHash.data(), rHash.size());
    sodium_memzero(r, sizeof r);
    sodium_memzero(rWide, sizeof rWide);
    return out;
}

} // namespace tarnwick
