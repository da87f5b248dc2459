#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Serialize/Persistent/InsertionOrderedMap.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// The one place that turns objects stored in serialized files into live
// objects. An object of a file is known by (file index, path id): the file
// index numbers the file's path in the path table, the path id names the
// object inside its file. Each such pair gets a positive even instance id
// (2, 4, 6, ... in order of first use), so a PPtr can hold the id whether or
// not the object is in memory. A dereference that misses the object registry
// asks the manager, which opens the file on first use, creates the object
// through its registered type, reads its bytes and awakens everything read
// on its account in awake-rank order.
//
// Locks: the loading lock (path table, files, remapper, the object being
// read) and the integration lock (the activation queue), both recursive, taken
// in that order and before the object-registry lock. Every internal operation
// is told which of them its caller holds (LockFlags).

struct SerializedObjectIdentifier
{
    int32_t fileIndex = -1;
    int64_t pathID = 0;

    friend bool operator<(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.pathID < b.pathID;
    }
    friend bool operator==(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        return a.fileIndex == b.fileIndex && a.pathID == b.pathID;
    }
};

enum LockFlags : uint32_t
{
    kLockFlagNone = 0,
    kHaveLoadingLock = 0x1,
    kHaveIntegrationLock = 0x2,
};

// A batch load's progress, set up by its caller.
struct LoadProgress
{
    using ObjectCallback = void (*)(Object& object, void* userData);
    struct Callback
    {
        ObjectCallback function;
        void* userData;
    };

    float* output = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<Callback> callbacks{kMemSerialization};

    void Step();
    void ObjectLoaded(Object& object);
};

// Options of LoadFileCompletelyThreaded.
enum : uint32_t
{
    // A contiguous block of instance ids for the file; objects read as not
    // persistent and unknown to the remapper afterwards.
    kLoadFileReserveInstanceIDs = 0x1,
    // Objects the loaded ones refer to are created (and read) too.
    kLoadFileCreateReferencedObjects = 0x2,
};

class PersistentManager : public IPersistentObjectLoader
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- Paths ----
    int32_t InsertPathName(const char* path, bool create) { return InsertPathNameInternal(path, create); }
    virtual int32_t InsertPathNameInternal(const char* path, bool create) = 0;
    virtual core::string GetPathName(int32_t fileIndex) const = 0;
    core::string GetPathNameAsString(int32_t fileIndex) const { return GetPathName(fileIndex); }

    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t pathID);
    // An empty replacement removes the entry. Paths match ignoring ASCII case,
    // as every path of the manager does.
    void SetPathRemap(const char* path, const char* replacement);
    core::string RemapPath(const char* path) const;

    // ---- Identifiers ----
    InstanceID LocalIdentifierToInstanceID(int32_t fileIndex, const LocalSerializedObjectIdentifier& identifier, uint32_t lockFlags);
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        return LocalIdentifierToInstanceID(-1, identifier, kLockFlagNone);
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override;
    InstanceID SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    bool InstanceIDToSerializedObjectIdentifier(InstanceID instanceID, SerializedObjectIdentifier& identifier);
    const Type* GetSerializedType(InstanceID instanceID);
    // The same for a list, with each id's identifier ({-1, 0} when unknown).
    void GetSerializedTypes(const InstanceID* instanceIDs, size_t count, dynamic_array<const Type*>& types,
                            dynamic_array<SerializedObjectIdentifier>& identifiers);
    bool IsObjectAvailable(InstanceID instanceID);

    // ---- Loading ----
    Object* LoadObjectByInstanceID(InstanceID instanceID) override;
    Object* LoadObjectLocked(InstanceID instanceID, uint32_t lockFlags);
    Object* PreallocateObject(InstanceID instanceID, uint32_t lockFlags);
    void LoadObjects(const InstanceID* instanceIDs, size_t count, LoadProgress& progress, bool sort, uint32_t lockFlags);
    // True on failure.
    bool LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, InstanceID* instanceIDs, int32_t count, uint32_t options,
                                    LoadProgress& progress, uint32_t lockFlags);
    bool LoadFileCompletely(const char* path);
    void GetLoadableObjectsInFile(const char* path, dynamic_array<int64_t>& pathIDs, dynamic_array<const Type*>* types);
    bool ReloadFromDisk(Object& object);

    // ---- Activation queue ----
    void IntegrateAllQueuedObjects();
    void ExtractQueuedObjects(const InstanceID* instanceIDs, size_t count, AwakeQueue& queue, uint32_t lockFlags);
    bool TryLockIntegration() { return m_IntegrationLock.TryLock(); }
    void IntegrateQueuedObject(InstanceID instanceID);
    Object* FindQueuedObject(InstanceID instanceID) override;
    void FilterLoadedInstanceIDs(InstanceID* instanceIDs, size_t count, uint32_t lockFlags);
    // Every queued id, rank by rank (within a rank in queue order); the queue
    // is left as it is.
    void CollectQueuedInstanceIDs(dynamic_array<InstanceID>& sink, uint32_t lockFlags);
    size_t GetQueuedObjectCount();

    // ---- Files ----
    SerializedFile* GetSerializedFile(const char* path, uint32_t lockFlags);
    void UnloadStream(const char* path, bool freeDestroyedList);
    void UnloadUnusedStreams();
    int32_t GetOpenResult(int32_t fileIndex);
    // Whether a path is held in memory rather than read from disk. Nothing
    // marks a path resident yet, so callers fall back to the file on disk.
    bool IsMemoryResident(const char* path) const;

    void MakeObjectUnpersistent(InstanceID instanceID, int mode) override;

    // Held by a caller that runs several loading steps as one (a scene's
    // objects read and moved out of the activation queue with no dereference
    // in between); it then passes kHaveLoadingLock.
    Mutex& LoadingLock() const { return m_LoadingLock; }

protected:
    // Called by the derived class when it adds a path.
    void AddStreamEntry();

private:
    struct StreamEntry
    {
        SerializedFile* file = nullptr;
        dynamic_array<int64_t>* destroyed = nullptr;
        int32_t openResult = 0;
    };
    struct QueuedObject
    {
        InstanceID instanceID = kInstanceIDNone;
        const TypeTree* storedTree = nullptr;
        Object* object = nullptr;
        bool layoutChanged = false;
        bool readDone = false;
        bool readRequested = false;
    };
    struct IdentifierPair
    {
        InstanceID instanceID;
        SerializedObjectIdentifier identifier;
    };

    class LockScope;

    // Remapper.
    InstanceID RemapperIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    bool RemapperInstanceIDToIdentifier(InstanceID instanceID, SerializedObjectIdentifier& identifier) const;
    void RemapperRemove(InstanceID instanceID);
    void RaiseHighestInstanceID(int64_t amount);

    SerializedFile* GetStream(int32_t fileIndex);
    SerializedFile* GetLoadableFile(const SerializedObjectIdentifier& identifier);
    bool IsDestroyed(int32_t fileIndex, int64_t pathID) const;
    void CloseStream(int32_t fileIndex, bool freeDestroyedList);

    // No registry generation at which the caller found the id unregistered.
    static constexpr uint64_t kRegistryGenerationUnknown = ~uint64_t(0);
    // lockFlags: the locks the caller holds (a file's load holds both over
    // its objects), which are then not taken again per object.
    // queuedAbsent: the caller knows the id is not queued (FindOrProduceQueuedObject).
    Object* ReadAndQueueObject(InstanceID instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* file, bool persistent,
                               uint64_t unregisteredAtGeneration = kRegistryGenerationUnknown, uint32_t lockFlags = kLockFlagNone,
                               bool queuedAbsent = false);
    // The queued or registered object of the id, else a new one queued;
    // registered tells the object is live and must not be read again. A
    // caller that found the id unregistered under the integration lock, held
    // since, gives the registry generation of that look-up: while it stands
    // the registry is not asked again. queuedPlace, when given, receives the
    // queue place of a queued answer (for ActivationQueue::FindAt). A caller
    // holding the integration lock since it found the id absent from the
    // queue, with nothing added to the queue since, gives queuedAbsent: the
    // queue is not asked again.
    Object* FindOrProduceQueuedObject(SerializedFile& file, const SerializedObjectIdentifier& identifier, InstanceID instanceID, bool readRequested,
                                      bool& registered, uint64_t unregisteredAtGeneration = kRegistryGenerationUnknown,
                                      uint32_t lockFlags = kLockFlagNone, size_t* queuedPlace = nullptr, bool queuedAbsent = false);
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, InstanceID instanceID);
    const TypeTree* ReadObjectFromFile(SerializedFile& file, int64_t pathID, bool persistent, Object& object, bool& layoutChanged);
    bool LoadFileObjects(const char* path, const int64_t* pathIDs, InstanceID* instanceIDs, int32_t count, uint32_t options, LoadProgress& progress,
                         uint32_t held);
    void LoadRemainingPreallocated(uint32_t lockFlags);
    void LoadRemainingAndIntegrate(uint32_t lockFlags);
    void PairAndSort(dynamic_array<IdentifierPair>& pairs, bool sort);

    dynamic_array<StreamEntry> m_Streams;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;

    // One known file's instance ids by path id: a dense array for the small
    // non-negative path ids files number their objects with (the look-ups of
    // loading a file are then an index each), a map for the others.
    struct FileIdentifierTable
    {
        dynamic_array<InstanceID> dense{kMemSerialization};
        std::map<int64_t, InstanceID> sparse;
        size_t denseCount = 0;
    };
    FileIdentifierTable* FindFileIdentifierTable(int32_t fileIndex);

    // By file index for the files of the path table; identifiers of any other
    // file index in the map below.
    std::vector<FileIdentifierTable> m_FileIdentifiers;
    std::map<SerializedObjectIdentifier, InstanceID> m_OtherIdentifiers;
    HashMap32<SerializedObjectIdentifier> m_InstanceIDToIdentifier{kMemSerialization};
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_ReservedFirst = 0;
    InstanceID m_ReservedLast = 0;
    int32_t m_ReservedFileIndex = -1;

    std::map<core::string, core::string> m_PathRemaps;
    int32_t m_ActiveReadFileIndex = -1;
    std::thread::id m_ActiveReadThread;
    int32_t m_ActiveWriteFileIndex = -1;
    using ActivationQueue = InsertionOrderedMap32<QueuedObject>;
    ActivationQueue m_ActivationQueue{kMemSerialization};
    mutable Mutex m_LoadingLock;
    Mutex m_IntegrationLock;
    std::set<core::string> m_MemoryResidentPaths;
    mutable Mutex m_MemoryResidentLock;
    bool m_CreateReferencedObjects = false;
};

// The manager of paths as given: file indices by path, letter case ignored.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager() = default;
    int32_t InsertPathNameInternal(const char* path, bool create) override;
    core::string GetPathName(int32_t fileIndex) const override;

private:
    std::map<core::string, int32_t> m_PathIndex;
    dynamic_array<core::string> m_Paths;
};

// Called when an object whose record names a script is produced, with the
// script's instance id and the activation queue's object of that id (in any
// state; null when none is queued). Managed serialization installs it (the
// script references); until then no script is attached.
using ScriptReferenceHook = void (*)(Object& object, InstanceID scriptInstanceID, Object* queuedScript);

struct ScriptReferenceServices
{
    ScriptReferenceHook attachScript = nullptr;
};
VELTO_SEAM(ScriptReferenceServices, GetScriptReferenceServices, "")

// The engine's manager: made at start-up (which also installs it as the object
// model's loader and registers the type-converting reader's conversions),
// destroyed at shut-down.
void InitPersistentManager();
void CleanupPersistentManager();
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
