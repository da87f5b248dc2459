#pragma once

#include <cstdint>

// Initialise and clean-up callback pairs registered from static initialisers.
// The initialise pass runs the pending initialise callbacks in ascending order
// (equal orders by the record's address, lower first); the clean-up pass runs
// the clean-up callbacks of the initialised records in exactly the reverse order.
//
// Threads: static initialisation and the two passes run on the main thread;
// nothing here takes a lock.

using InitCleanupCallback = void (*)(void* userData);

// Lives in static storage, so that it is zero before any static initialiser
// runs; registration does not depend on any other global being constructed.
struct InitCleanupRegistration
{
    int32_t order;
    void* userData;
    InitCleanupCallback init;
    InitCleanupCallback cleanup;
    bool done;
    InitCleanupRegistration* next;
    InitCleanupRegistration* previous;
};

// A list of registrations, newest first. The process has one (the functions
// below); tests make their own.
class InitCleanupList
{
public:
    constexpr InitCleanupList() = default;
    InitCleanupList(const InitCleanupList&) = delete;
    InitCleanupList& operator=(const InitCleanupList&) = delete;

    // Fills the record, clears its done flag and links it at the head. A record
    // that is already linked is moved to the head. Calls nothing.
    void Register(InitCleanupRegistration& record, InitCleanupCallback init, InitCleanupCallback cleanup, int32_t order, void* userData);
    // Unlinks the record; a record that is not linked is left alone.
    void Unregister(InitCleanupRegistration& record);
    bool Contains(const InitCleanupRegistration& record) const;
    // Exchanges the records of the two lists (tests set the process's list aside).
    void Swap(InitCleanupList& other);

    // Calls the initialise callback of every record not yet done and marks all
    // records done. Records registered by a callback are run in the same pass.
    void RunInitialize();
    // Calls the clean-up callback of every done record, last first, and clears
    // the flags, so that a later initialise pass runs them again.
    void RunCleanup();

private:
    void SortByOrderAndAddress();

    InitCleanupRegistration* m_Head = nullptr;
    uint64_t m_Changes = 0;
};

InitCleanupList& GetInitCleanupList();

void RegisterInitCleanupCallbacks(InitCleanupRegistration& record, InitCleanupCallback init, InitCleanupCallback cleanup, int32_t order,
                                  void* userData = nullptr);
void UnregisterInitCleanupCallbacks(InitCleanupRegistration& record);

// Runtime set-up runs the initialise pass once, engine initialisation again
// (only the records registered since then are called); runtime tear-down runs
// the clean-up pass.
void RunInitializeCallbacks();
void RunCleanupCallbacks();

// Registers a record when constructed (from a static initialiser) and unlinks
// it when destroyed at process exit.
class InitCleanupAutoRegistration
{
public:
    InitCleanupAutoRegistration(InitCleanupRegistration& record, InitCleanupCallback init, InitCleanupCallback cleanup, int32_t order,
                                void* userData = nullptr);
    ~InitCleanupAutoRegistration();
    InitCleanupAutoRegistration(const InitCleanupAutoRegistration&) = delete;
    InitCleanupAutoRegistration& operator=(const InitCleanupAutoRegistration&) = delete;

private:
    InitCleanupRegistration& m_Record;
};

#define VELTO_INIT_CLEANUP_CONCAT_INNER(a, b) a##b
#define VELTO_INIT_CLEANUP_CONCAT(a, b) VELTO_INIT_CLEANUP_CONCAT_INNER(a, b)

// At namespace scope: REGISTER_INIT_CLEANUP(InitMyModule, CleanupMyModule, 0);
// either callback may be nullptr.
#define REGISTER_INIT_CLEANUP(init, cleanup, order)                                                                                        \
    static InitCleanupRegistration VELTO_INIT_CLEANUP_CONCAT(s_InitCleanupRecord, __LINE__);                                               \
    static InitCleanupAutoRegistration VELTO_INIT_CLEANUP_CONCAT(s_InitCleanupAuto, __LINE__)(                                             \
        VELTO_INIT_CLEANUP_CONCAT(s_InitCleanupRecord, __LINE__), (init), (cleanup), (order))
