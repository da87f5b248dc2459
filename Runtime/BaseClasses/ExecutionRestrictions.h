#pragma once

#include <cstdint>

// Engine-wide flags that forbid some operations while certain callbacks run.
enum ExecutionRestrictions : uint32_t
{
    kExecutionRestrictionsNone = 0,
    // Set around physics trigger and contact callbacks, animation events,
    // state-machine behaviours, OnValidate and text layout: immediate
    // destruction of components is refused.
    kDisallowImmediateDestruction = 0x1,
    // Set while Awake, CheckConsistency and OnValidate run: SendMessage is
    // refused.
    kDisallowSendMessage = 0x4,
};

// Replaces the flags; answers the previous ones.
uint32_t SetMessageGuardFlags(uint32_t flags);
uint32_t GetMessageGuardFlags();

// Adds flags for the lifetime of the scope, then restores what was there.
class ExecutionRestrictionsScope
{
public:
    explicit ExecutionRestrictionsScope(uint32_t addedFlags) : m_Previous(SetMessageGuardFlags(GetMessageGuardFlags() | addedFlags)) {}
    ~ExecutionRestrictionsScope() { SetMessageGuardFlags(m_Previous); }
    ExecutionRestrictionsScope(const ExecutionRestrictionsScope&) = delete;
    ExecutionRestrictionsScope& operator=(const ExecutionRestrictionsScope&) = delete;

private:
    uint32_t m_Previous;
};
