/*
 * Keeps hashes in an array and puts off sorting until an ordered view is needed. A change only
 * marks the order and the cached hash as stale; Find, ContentHash and Diff go through Sort, which
 * also drops duplicates.
 */
#include "Runtime/GI/Hash128SortedSet.h"

#include <algorithm>

#include "Runtime/Utilities/SpookyHash.h"

void Hash128SortedSet::Sort()
{
    if (!m_NeedsSorting)
        return;
    if (m_Elements.size() >= 2)
    {
        std::sort(m_Elements.begin(), m_Elements.end());
        m_Elements.erase(std::unique(m_Elements.begin(), m_Elements.end()), m_Elements.end());
    }
    m_NeedsSorting = false;
}

// The pointer leads into the array, so a later Append or Remove can invalidate it.
const Hash128* Hash128SortedSet::Find(const Hash128& hash)
{
    Sort();
    auto found = std::lower_bound(m_Elements.begin(), m_Elements.end(), hash);
    return found != m_Elements.end() && *found == hash ? &*found : nullptr;
}

Hash128& Hash128SortedSet::Append()
{
    Changed();
    return m_Elements.emplace_back();
}

void Hash128SortedSet::Remove(const Hash128& hash)
{
    const Hash128* found = Find(hash);
    if (found == nullptr)
        return;
    const size_t index = static_cast<size_t>(found - m_Elements.data());
    // Filling the gap from the back avoids shifting but breaks the order: {1, 2, 3, 4} without 2
    // is {1, 4, 3} until the next Sort.
    if (m_Elements.size() >= 2)
        m_Elements[index] = m_Elements.back();
    m_Elements.pop_back();
    Changed();
}

const Hash128& Hash128SortedSet::ContentHash()
{
    if (m_ContentsChanged)
    {
        // Sorting first makes the hash independent of the order in which elements were added.
        Sort();
        Hash128 hash;
        if (!m_Elements.empty())
            SpookyHash::Hash128(m_Elements.data(), m_Elements.size() * sizeof(Hash128), &hash.u64[0], &hash.u64[1]);
        m_ContentHash = hash;
        m_ContentsChanged = false;
    }
    return m_ContentHash;
}

size_t Hash128SortedSet::Diff(Hash128SortedSet& current, Hash128SortedSet& wanted, dynamic_array<Hash128>& added,
                              dynamic_array<Hash128>& removed)
{
    if (current.ContentHash() == wanted.ContentHash())
        return 0;
    current.Sort();
    wanted.Sort();
    const size_t addedBefore = added.size(), removedBefore = removed.size();
    size_t c = 0, w = 0;
    const dynamic_array<Hash128>& have = current.m_Elements;
    const dynamic_array<Hash128>& want = wanted.m_Elements;
    while (c < have.size() || w < want.size())
    {
        // Both arrays are walked in step, smaller element first. Current {1, 3} and wanted {2, 3}
        // remove 1, add 2, skip the shared 3 and return 2.
        if (w == want.size() || (c < have.size() && have[c] < want[w]))
            removed.push_back(have[c++]);
        else if (c == have.size() || want[w] < have[c])
            added.push_back(want[w++]);
        else
        {
            ++c;
            ++w;
        }
    }
    return (added.size() - addedBefore) + (removed.size() - removedBefore);
}
