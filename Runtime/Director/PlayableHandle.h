#pragma once

#include <cstdint>

namespace managed
{
class Class;
}

// A node of a playable graph, as far as handles see it: its version, which
// changes (by steps of 2) when the node is destroyed, and the managed class
// that represents it.
class Playable
{
public:
    virtual ~Playable() = default;
    virtual const managed::Class* GetPlayableScriptingClass() const { return nullptr; }

    uint32_t m_Version = 0;
};

// A reference to a playable node that notices the node going: it is valid
// while its version matches the node's (the lowest bit aside).
struct PlayableHandle
{
    Playable* m_Node = nullptr;
    uint32_t m_Version = 0;

    bool operator==(const PlayableHandle& other) const { return m_Node == other.m_Node && m_Version == other.m_Version; }

    // The process-wide null handle.
    static const PlayableHandle& Null()
    {
        static const PlayableHandle s_Null;
        return s_Null;
    }
};
