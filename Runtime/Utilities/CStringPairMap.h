#pragma once

#include <cstring>
#include <map>
#include <utility>

#include "Runtime/Utilities/stl_allocator.h"

// Ordered maps keyed by a pair of texts: ordered by strcmp of the first text,
// then of the second. The map keeps the pointers, not copies of the texts.
using CStringPair = std::pair<const char*, const char*>;

struct CStringPairLess
{
    bool operator()(const CStringPair& a, const CStringPair& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        if (first != 0)
            return first < 0;
        return std::strcmp(a.second, b.second) < 0;
    }
};

template <class Value, MemLabelIdentifier LabelId = kMemDefaultId>
using CStringPairMap = std::map<CStringPair, Value, CStringPairLess, stl_allocator<std::pair<const CStringPair, Value>, LabelId>>;
