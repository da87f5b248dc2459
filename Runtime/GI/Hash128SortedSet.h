#pragma once

#include <cstddef>

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// A set of data hashes kept as an array that is sorted (and freed of
// duplicates) when it is next searched, with a cached hash of its contents.
// Threads: one thread at a time.
class Hash128SortedSet
{
public:
    size_t size() const { return m_Elements.size(); }
    bool empty() const { return m_Elements.empty(); }
    // The elements; sorted only after Sort (or Find, ContentHash, Diff).
    const dynamic_array<Hash128>& Elements() const { return m_Elements; }

    // Ascending by first then second word, adjacent duplicates dropped.
    void Sort();
    // The element equal to the hash, or null.
    const Hash128* Find(const Hash128& hash);
    // A zeroed element at the end, to be filled; or the given hash.
    Hash128& Append();
    void Append(const Hash128& hash) { Append() = hash; }
    // Removes the hash when present (the last element takes its place).
    void Remove(const Hash128& hash);
    // The hash of the sorted contents (cached until the next change).
    const Hash128& ContentHash();

    // Appends what only `wanted` holds to `added` and what only `current`
    // holds to `removed`; returns their total. Sets with equal contents
    // answer 0 and leave the outputs untouched.
    static size_t Diff(Hash128SortedSet& current, Hash128SortedSet& wanted, dynamic_array<Hash128>& added,
                       dynamic_array<Hash128>& removed);

private:
    void Changed() { m_NeedsSorting = m_ContentsChanged = true; }

    dynamic_array<Hash128> m_Elements;
    bool m_NeedsSorting = false;
    Hash128 m_ContentHash;
    bool m_ContentsChanged = true;
};
