/*
 * rec_hash.h - the tables of the checker whose keys come from a file: the
 * keyed hash of their keys (REC_HashText for names, REC_HashWord for the
 * bits of a value), the process's key it is keyed with, and the one
 * open-addressing table (REC_OpenTable) that both the index of names
 * (REC_NameTable, rec_index.h) and the index of a table's x values
 * (rngp.cpp) are built on.
 */
#ifndef QV_REC_HASH_H
#define QV_REC_HASH_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <type_traits>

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

/* ---- the open-addressing table -------------------------------------------- */

/* What a table does when memory for more slots is refused:
 *  REC_FAIL_WHEN_FULL:   a table that the checks cannot do without takes its
 *                        memory as the standard containers do, so that a
 *                        refusal ends the entry point through the
 *                        allocation report (std::bad_alloc);
 *  REC_WALK_WHEN_FULL:   the user falls back on walking its rows and is
 *                        told so (Add gives null), nothing reported;
 *  REC_REPORT_WHEN_FULL: as REC_WALK_WHEN_FULL, the refusal reported as
 *                        every refused record is (CMN_malloc). */
enum REC_WHENFULL { REC_FAIL_WHEN_FULL, REC_WALK_WHEN_FULL, REC_REPORT_WHEN_FULL };

/* The one open-addressing table of keys that come from a file: a
 * power-of-two number of slots, at most half of them used, each key in the
 * first free slot on from its home slot (linear probing). Slots is a
 * description of the slots:
 *  Slot:  the slot, trivially copyable, free when all its bits are zero
 *         and holding a key otherwise, with a uint32_t uHash member that
 *         the table fills with the low bits of its key's hash (a table
 *         holds far fewer than 2^31 keys, so they are all its slots ever
 *         use: growing moves every key by them and hashes nothing again);
 *  Key:   what the slot is found by;
 *  Free(slot), Holds(slot, key, uHash): a free slot; a slot holding key;
 *  Hash(hash key, key): the keyed hash of key (REC_HashText,
 *         REC_HashWord).
 * An empty table takes the process's hash key (REC_HashKey) with its first
 * key and keeps it while it holds keys. Finding or adding a key probes the
 * run of used slots from its home slot to the key or to a free slot: a few
 * slots, whatever the number of keys and whatever keys a file chose, since
 * the file cannot know where its keys' homes are. The user fills a slot
 * that Add found free with its key. */
template <typename Slots>
class REC_OpenTable {
public:
    typedef typename Slots::Slot Slot;
    typedef typename Slots::Key Key;
    static_assert(std::is_trivially_copyable<Slot>::value, "slots are moved as bits");

    constexpr explicit REC_OpenTable(REC_WHENFULL eWhenFull) : m_eWhenFull(eWhenFull) {}
    ~REC_OpenTable() { Release(); }
    REC_OpenTable(const REC_OpenTable &) = delete;
    REC_OpenTable &operator=(const REC_OpenTable &) = delete;

    /* The low bits of key's hash, for Add and Find: an empty table takes
     * the process's key first. */
    uint32_t Hash(Key key)
    {
        if (m_nUsed == 0)
            m_key = REC_HashKey();
        return s_hash(key);
    }

    /* The slot holding key, whose hash is uHash (from Hash), or null. */
    Slot *Find(Key key, uint32_t uHash) const
    {
        if (m_nUsed == 0)
            return nullptr;
        Slot *pSlot = s_slot(key, uHash);
        return Slots::Free(*pSlot) ? nullptr : pSlot;
    }
    /* As above, hashing key with the table's own key. */
    Slot *Find(Key key) const { return m_nUsed == 0 ? nullptr : Find(key, s_hash(key)); }

    /* The slot holding key, whose hash is uHash (from Hash), or the free
     * slot it goes into, which the caller fills with key (its uHash set,
     * and counted as used). Null when the table could not grow (not
     * REC_FAIL_WHEN_FULL): key was not added. */
    Slot *Add(Key key, uint32_t uHash)
    {
        if ((m_nUsed + 1) * 2 > m_nSlots && !s_grow())
            return nullptr;
        Slot *pSlot = s_slot(key, uHash);
        if (Slots::Free(*pSlot)) {
            pSlot->uHash = uHash;
            ++m_nUsed;
        }
        return pSlot;
    }

    /* Takes the slot (from Find or Add) out of the table. */
    void Remove(Slot *pSlot)
    {
        /* Later slots of the same run move back into the gap, so that every
         * key stays reachable from its home slot without markers. */
        const size_t uMask = m_nSlots - 1;
        size_t iGap = static_cast<size_t>(pSlot - m_pSlots);
        s_free(&m_pSlots[iGap]);
        --m_nUsed;
        for (size_t i = (iGap + 1) & uMask; !Slots::Free(m_pSlots[i]); i = (i + 1) & uMask) {
            const size_t iHome = m_pSlots[i].uHash & uMask;
            /* the slot may move to the gap when its home is not after the
             * gap on the way round to it */
            if (((i - iHome) & uMask) >= ((i - iGap) & uMask)) {
                m_pSlots[iGap] = m_pSlots[i];
                s_free(&m_pSlots[i]);
                iGap = i;
            }
        }
    }

    /* Forgets every key. A table grown beyond its first size gives its room
     * back, so that forgetting costs what the keys added since the last
     * time did, however large the table once grew. */
    void Clear()
    {
        if (m_nSlots > kFirstSlots)
            Release();
        else if (m_nUsed != 0)
            memset(static_cast<void *>(m_pSlots), 0, m_nSlots * sizeof(Slot));
        m_nUsed = 0;
    }

    /* Forgets every key and gives all the room back. */
    void Release()
    {
        if (m_pSlots != nullptr) {
            if (m_eWhenFull == REC_FAIL_WHEN_FULL)
                ::operator delete(m_pSlots);
            else if (m_eWhenFull == REC_WALK_WHEN_FULL)
                free(m_pSlots);
            else
                CMN_free(m_pSlots);
        }
        m_pSlots = nullptr;
        m_nSlots = 0;
        m_nUsed = 0;
    }

private:
    enum : size_t { kFirstSlots = 64 };

    uint32_t s_hash(Key key) const { return static_cast<uint32_t>(Slots::Hash(m_key, key)); }

    static void s_free(Slot *pSlot) { memset(static_cast<void *>(pSlot), 0, sizeof(Slot)); }

    /* The slot of key, whose hash is uHash: the one holding it, or the free
     * one where it goes. */
    Slot *s_slot(Key key, uint32_t uHash) const
    {
        const size_t uMask = m_nSlots - 1;
        size_t i = uHash & uMask;
        while (!Slots::Free(m_pSlots[i]) && !Slots::Holds(m_pSlots[i], key, uHash))
            i = (i + 1) & uMask;
        return &m_pSlots[i];
    }

    /* Doubles the slots; false when memory is refused (not
     * REC_FAIL_WHEN_FULL). */
    bool s_grow()
    {
        const size_t nNew = m_nSlots ? m_nSlots * 2 : kFirstSlots;
        Slot *pNew = nullptr;
        if (m_eWhenFull == REC_FAIL_WHEN_FULL) {
            pNew = static_cast<Slot *>(::operator new(nNew * sizeof(Slot)));
            memset(static_cast<void *>(pNew), 0, nNew * sizeof(Slot));
        } else if (m_eWhenFull == REC_WALK_WHEN_FULL) {
            pNew = static_cast<Slot *>(calloc(nNew, sizeof(Slot)));
        } else {
            CMN_malloc(&pNew, nNew * sizeof(Slot)); /* zeroed; a refusal reported */
        }
        if (pNew == nullptr)
            return false;
        /* Every key is new to the grown slots: the first free slot from its
         * home takes it. */
        for (size_t i = 0; i < m_nSlots; ++i) {
            if (Slots::Free(m_pSlots[i]))
                continue;
            size_t j = m_pSlots[i].uHash & (nNew - 1);
            while (!Slots::Free(pNew[j]))
                j = (j + 1) & (nNew - 1);
            pNew[j] = m_pSlots[i];
        }
        const size_t nUsed = m_nUsed;
        Release();
        m_pSlots = pNew;
        m_nSlots = nNew;
        m_nUsed = nUsed;
        return true;
    }

    REC_WHENFULL m_eWhenFull;
    REC_HASHKEY m_key = {0, 0}; /* taken when the first key comes */
    Slot *m_pSlots = nullptr;
    size_t m_nSlots = 0; /* a power of two, or 0 */
    size_t m_nUsed = 0;
};

#endif /* QV_REC_HASH_H */
