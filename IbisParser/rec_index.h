/*
 * rec_index.h - the index of names of the checker's record modules, built
 * on the keyed hash (rec_hash.h).
 *
 * Names that must be unique, and names looked up at TEST, go through one
 * REC_TableIndex per row list (added as each row gets its name: Append for
 * file-order lists, AddHead for newest-first ones; Forget when the list
 * goes); names that are not the rows of one list (labels, ports, positions
 * in an array) go through a REC_NameTable, and keys made of several names
 * through REC_JoinedKeys; no name is found by walking earlier rows. The one
 * search by the beginning of a name (the package search's model names,
 * pkgmdl.cpp) sorts its texts instead: a hash finds whole names only.
 *
 * A name given k times is reported k-1 times, never once per pair of rows:
 * a row read while its list grows is reported when the index counts rows
 * of its name before it (REC_TableIndex::Append, AddHead, or the count of a
 * REC_NameTable), once however many there are; a finished list reports
 * each row that is not the last of its name in the list (FindLast), which
 * in a newest-first list is every row but the one the file gave first.
 */
#ifndef QV_REC_INDEX_H
#define QV_REC_INDEX_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <deque>
#include <initializer_list>
#include <string>

#include "rec_hash.h"

/* ---- the index of names ------------------------------------------------------ */

/* One name of a REC_NameTable: how many times it was added, and the values
 * added with it first and last. A caller may change the values, and may
 * point szKey at another text equal to it (the text it borrows goes, an
 * equal one stays). */
template <typename V>
struct REC_NAMEENTRY {
    const char *szKey;
    int nCount;
    uint32_t uHash; /* the low bits of the name's hash, kept by the table */
    V first;
    V last;
};

/* The description of a REC_NameTable's slots for the open table. */
template <typename V>
struct REC_NAMESLOTS {
    typedef REC_NAMEENTRY<V> Slot;
    typedef const char *Key;
    static bool Free(const Slot &slot) { return slot.szKey == nullptr; }
    static bool Holds(const Slot &slot, const char *szKey, uint32_t uHash)
    {
        return slot.uHash == uHash && strcmp(slot.szKey, szKey) == 0;
    }
    static uint64_t Hash(const REC_HASHKEY &key, const char *szKey)
    {
        return REC_HashText(key, szKey);
    }
};

/* The one hash of names that every index of the checker is built on: names
 * (compared exactly, borrowed from the caller, who keeps them alive while
 * they are in the table) with a count and a first and last value each, in
 * the open table (REC_OpenTable): adding and finding a name probe a few
 * slots from its home slot, never the names added before it, whatever
 * their number and whatever names a file chose.
 *
 * What a full memory does depends on the user: an index that can fall back
 * on walking its rows (REC_TableIndex) builds the table REC_WALK_WHEN_FULL
 * and is told by a result of -1; a table that the checks cannot do without
 * is built REC_FAIL_WHEN_FULL and ends the entry point through the
 * allocation report (std::bad_alloc, as a standard container would). */
template <typename V>
class REC_NameTable {
public:
    typedef REC_NAMEENTRY<V> Entry;

    explicit REC_NameTable(REC_WHENFULL eWhenFull = REC_FAIL_WHEN_FULL) : m_slots(eWhenFull) {}
    REC_NameTable(const REC_NameTable &) = delete;
    REC_NameTable &operator=(const REC_NameTable &) = delete;

    /* Adds szKey with value: returns how many times the name was added
     * before. A new name takes value as its first and last; a known one
     * keeps its first value (or takes value as its first, bFront) and
     * takes value as its last (or keeps it, bFront). -1 when the table
     * could not grow (REC_WALK_WHEN_FULL): the name was not added. */
    int Add(const char *szKey, V value, bool bFront = false)
    {
        Entry *pSlot = m_slots.Add(szKey, m_slots.Hash(szKey));
        if (pSlot == nullptr)
            return -1;
        if (pSlot->szKey == nullptr) {
            pSlot->szKey = szKey;
            pSlot->nCount = 0;
            pSlot->first = value;
            pSlot->last = value;
        } else if (bFront) {
            pSlot->first = value;
        } else {
            pSlot->last = value;
        }
        return pSlot->nCount++;
    }

    /* The entry of szKey, or null when the name was never added. */
    Entry *Find(const char *szKey) { return m_slots.Find(szKey); }
    const Entry *Find(const char *szKey) const { return m_slots.Find(szKey); }

    /* Takes the entry (from Find) out of the table. */
    void Remove(Entry *pEntry) { m_slots.Remove(pEntry); }

    /* Forgets every name (a grown table gives its room back). */
    void Clear() { m_slots.Clear(); }

private:
    REC_OpenTable<REC_NAMESLOTS<V>> m_slots;
};

/* ---- keys of several names ------------------------------------------------- */

/* Keys of a REC_NameTable that are made of several names (the three ports
 * of a converter line): the names joined by a tab. No word of a split line
 * holds a tab, so two keys are equal exactly when their names are. Keep
 * makes a key that lives as long as the set, for a table to borrow; Probe
 * makes one for a single look-up, good until the next Probe. */
class REC_JoinedKeys {
public:
    const char *Keep(std::initializer_list<const char *> names)
    {
        m_kept.emplace_back();
        s_join(&m_kept.back(), names);
        return m_kept.back().c_str();
    }
    const char *Probe(std::initializer_list<const char *> names)
    {
        s_join(&m_probe, names);
        return m_probe.c_str();
    }

private:
    static void s_join(std::string *pKey, std::initializer_list<const char *> names)
    {
        pKey->clear();
        bool bFirst = true;
        for (const char *szName : names) {
            if (!bFirst)
                pKey->push_back('\t');
            pKey->append(szName);
            bFirst = false;
        }
    }

    std::deque<std::string> m_kept; /* a deque moves none of its keys as it grows */
    std::string m_probe;
};

/* ---- row lists with a count of rows per name ------------------------------ */

/* The one index of a row list by name, for duplicate detection and look-up
 * by name. Follows one row list while it is built: its last row and how
 * many rows carry each name, so that adding a row and counting the earlier
 * rows of the same name ("Duplicate Pin") walk none of the list's rows,
 * whatever the size of the table, and finding the first (or last) row of a name at TEST does
 * not walk the list either. File-order lists add through Append;
 * newest-first lists link the row with REC_Prepend and add it through
 * AddHead once its name is set. The list is recognised by its head: a call
 * for another list (a new one, or one this index did not build) starts over
 * from that list's rows. Names are borrowed from the rows: call Forget
 * before the list it follows is released (or Reset, when any row of it
 * may go). T has a pNext member; keyOf gives a row's name. */
template <typename T>
class REC_TableIndex {
public:
    typedef const char *(*KeyFn)(const T *);

    explicit REC_TableIndex(KeyFn keyOf) : m_keyOf(keyOf), m_names(REC_WALK_WHEN_FULL) {}
    REC_TableIndex(const REC_TableIndex &) = delete;
    REC_TableIndex &operator=(const REC_TableIndex &) = delete;

    /* Appends pRow at the end of *ppHead; returns the number of rows that
     * were in the list already with the same name. */
    int Append(T **ppHead, T *pRow)
    {
        if (*ppHead == nullptr || *ppHead != m_pHead || m_pTail == nullptr ||
            m_pTail->pNext != nullptr)
            s_follow(*ppHead);
        pRow->pNext = nullptr;
        if (*ppHead == nullptr)
            *ppHead = pRow;
        else
            m_pTail->pNext = pRow;
        m_pHead = *ppHead;
        m_pTail = pRow;
        return s_count(pRow);
    }

    /* pHead was just linked in front of the list that follows it (a
     * newest-first list) and its name is set: adds it and returns the number
     * of rows already in the list with the same name. Find gives the newest
     * row of a name. */
    int AddHead(T *pHead)
    {
        if (pHead->pNext != m_pHead || (m_pHead != nullptr && m_pTail == nullptr) ||
            (m_pTail != nullptr && m_pTail->pNext != nullptr))
            s_follow(pHead->pNext);
        m_pHead = pHead;
        if (m_pTail == nullptr)
            m_pTail = pHead;
        return s_count(pHead, true);
    }

    /* The first row of the list at pHead whose name is szKey, or null. The
     * index follows that list from here on; should it lack room for every
     * name, the list is walked instead. */
    T *Find(T *pHead, const char *szKey)
    {
        if (pHead == nullptr)
            return nullptr;
        if (pHead != m_pHead || m_pTail == nullptr || m_pTail->pNext != nullptr)
            s_follow(pHead);
        if (!m_bComplete) {
            for (T *p = pHead; p != nullptr; p = p->pNext)
                if (strcmp(m_keyOf(p), szKey) == 0)
                    return p;
            return nullptr;
        }
        const typename REC_NameTable<T *>::Entry *pEntry = m_names.Find(szKey);
        return pEntry != nullptr ? pEntry->first : nullptr;
    }

    /* The last row of the list at pHead whose name is szKey, or null: in a
     * newest-first list, the row of that name given first in the file. */
    T *FindLast(T *pHead, const char *szKey)
    {
        if (pHead == nullptr)
            return nullptr;
        if (pHead != m_pHead || m_pTail == nullptr || m_pTail->pNext != nullptr)
            s_follow(pHead);
        if (!m_bComplete) {
            T *pLast = nullptr;
            for (T *p = pHead; p != nullptr; p = p->pNext)
                if (strcmp(m_keyOf(p), szKey) == 0)
                    pLast = p;
            return pLast;
        }
        const typename REC_NameTable<T *>::Entry *pEntry = m_names.Find(szKey);
        return pEntry != nullptr ? pEntry->last : nullptr;
    }

    /* The list that starts at pHead is about to be released. */
    void Forget(const T *pHead)
    {
        if (pHead != nullptr && pHead == m_pHead)
            Reset();
    }

    /* Follows no list any more (a row of the list it follows may go). */
    void Reset()
    {
        m_pHead = m_pTail = nullptr;
        m_names.Clear();
        m_bComplete = true;
    }

private:
    void s_follow(T *pHead)
    {
        Reset();
        for (T *p = pHead; p != nullptr; p = p->pNext) {
            s_count(p);
            m_pTail = p;
        }
        m_pHead = pHead;
    }

    /* Adds one row; returns the rows of its name before it. A row added at
     * the front (bFront) becomes the first of its name. When the table
     * cannot grow, counting stops (0) rather than failing, and Find walks. */
    int s_count(T *pRow, bool bFront = false)
    {
        if (!m_bComplete)
            return 0;
        const int n = m_names.Add(m_keyOf(pRow), pRow, bFront);
        if (n < 0) {
            m_bComplete = false;
            return 0;
        }
        return n;
    }

    KeyFn m_keyOf;
    T *m_pHead = nullptr;
    T *m_pTail = nullptr;
    REC_NameTable<T *> m_names;
    bool m_bComplete = true; /* every row of the list is in the table */
};

#endif /* QV_REC_INDEX_H */
