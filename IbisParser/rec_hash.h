/*
 * rec_hash.h - the keyed hash of every table of the checker whose keys come
 * from a file (REC_HashText for names, REC_HashWord for the bits of a
 * value), and the process's key it is keyed with.
 */
#ifndef QV_REC_HASH_H
#define QV_REC_HASH_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "cmn.h"

/* ---- the keyed hash of keys that come from a file ---------------------------- */

/* Every table whose keys a file chooses (names, the x values of a table)
 * finds them by a hash keyed with a secret the file cannot know, drawn per
 * process: a file could otherwise pick keys whose home slots sit together
 * and make each key walk all the others. The hash is SipHash-1-3, whose
 * output cannot be steered without the key. Nothing printed depends on
 * the key: the tables are only asked for a key's entry, never walked in
 * slot order. */
struct REC_HASHKEY {
    uint64_t k0;
    uint64_t k1;
};

/* The process's key, drawn at its first use (CMN_DrawSecret). */
inline REC_HASHKEY &REC_ProcessKey()
{
    static REC_HASHKEY key = [] {
        REC_HASHKEY drawn;
        CMN_DrawSecret(&drawn.k0, &drawn.k1);
        return drawn;
    }();
    return key;
}

/* The key that tables starting from now on take. */
inline const REC_HASHKEY &REC_HashKey()
{
    return REC_ProcessKey();
}

/* Gives the tables that start from now on this key (tests run the checker
 * under chosen keys); a table that holds keys keeps the one it has. */
inline void REC_SetHashKey(const REC_HASHKEY &key)
{
    REC_ProcessKey() = key;
}

/* SipHash of nBytes bytes at pData, with cRounds compression and dRounds
 * finalisation rounds. */
template <int cRounds, int dRounds>
uint64_t REC_SipHash(const REC_HASHKEY &key, const void *pData, size_t nBytes)
{
    uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
    uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
    uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
    uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
    auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    auto round = [&]() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    auto compress = [&](uint64_t m) {
        v3 ^= m;
        for (int i = 0; i < cRounds; ++i)
            round();
        v0 ^= m;
    };
    const unsigned char *p = static_cast<const unsigned char *>(pData);
    size_t nLeft = nBytes;
    for (; nLeft >= 8; nLeft -= 8, p += 8) {
        uint64_t m = 0;
        for (int i = 0; i < 8; ++i) /* little-endian on every platform */
            m |= static_cast<uint64_t>(p[i]) << (8 * i);
        compress(m);
    }
    uint64_t b = static_cast<uint64_t>(nBytes) << 56;
    switch (nLeft) {
    case 7:
        b |= static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        b |= static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        b |= static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        b |= static_cast<uint64_t>(p[3]) << 24;
        [[fallthrough]];
    case 3:
        b |= static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        b |= static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        b |= static_cast<uint64_t>(p[0]);
        break;
    default:
        break;
    }
    compress(b);
    v2 ^= 0xff;
    for (int i = 0; i < dRounds; ++i)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}

/* The hash of a text (its characters, without the terminator). */
inline uint64_t REC_HashText(const REC_HASHKEY &key, const char *sz)
{
    return REC_SipHash<1, 3>(key, sz, strlen(sz));
}

/* The hash of a 64-bit word (the bits of a value). */
inline uint64_t REC_HashWord(const REC_HASHKEY &key, uint64_t u)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(u >> (8 * i));
    return REC_SipHash<1, 3>(key, bytes, sizeof bytes);
}

#endif /* QV_REC_HASH_H */
