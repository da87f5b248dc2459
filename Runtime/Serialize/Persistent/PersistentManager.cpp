/*
 * Turns objects stored in serialized files into live ones and keeps the two-way mapping between an
 * instance id and its place, a file index with a path id. A load resolves the id, opens the file
 * on demand, produces an unregistered object into the activation queue, reads its bytes, and at
 * last integrates it: out of the queue, into the registry, then awakened. The loading lock guards
 * files, paths and mappings, the integration lock guards the queue, and a thread that needs both
 * takes the loading lock first. References met during a read may queue further objects, so loads
 * end by draining the queue until nothing is left unread.
 */
#include "Runtime/Serialize/Persistent/PersistentManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistryGeneration.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/File/DamagedFiles.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// An engine class read to another length than its file gives: the file is
// damaged (its reads are named once), while a script's layout may differ in
// an undamaged file and keeps its own message each time.
void ReportDamagedObjectLayout(SerializedFile& file, const Type* type, uint32_t expectedSize, uint64_t bytesRead, Object* object)
{
    if (type != nullptr && type->IsDerivedFrom(TypeOf<MonoBehaviour>()))
    {
        ReportLayoutMismatch(type, expectedSize, bytesRead, object);
        return;
    }
    if (NoteDamagedFile(file.GetPathName().c_str(), "holds an object whose bytes do not match its class"))
        ReportLayoutMismatch(type, expectedSize, bytesRead, object);
}
} // namespace

namespace
{
PersistentManager* g_PersistentManager = nullptr;

// Compares in lower case, so the spelling of the path does not matter. A match makes GetStream
// open the file with kFileHidesObjects, and ReadObjectFromFile then sets hide flags on each object
// it reads from it.
bool IsHiddenResourcesPath(const core::string& path)
{
    const core::string lowered = ToLower(path);
    return lowered == "library/velto default resources" || lowered == "library/velto editor resources";
}
} // namespace

// Takes the locks a caller does not hold, releases exactly those.
class PersistentManager::LockScope
{
public:
    // The lock flags say what the calling thread already holds. With held = loading and wanted =
    // loading and integration, wanted & ~held leaves integration alone to be taken. A flag passed
    // for a lock that is not held means the work below runs unguarded. Loading comes before
    // integration here; turning the order round could deadlock with a thread that takes them this
    // way.
    LockScope(PersistentManager& manager, uint32_t held, uint32_t wanted) : m_Manager(manager), m_Taken(wanted & ~held)
    {
        if ((m_Taken & kHaveLoadingLock) != 0)
            m_Manager.m_LoadingLock.Lock();
        if ((m_Taken & kHaveIntegrationLock) != 0)
            m_Manager.m_IntegrationLock.Lock();
    }
    ~LockScope() { Release(); }
    // Gives the locks back in the reverse order. Clearing m_Taken lets a caller release early, as
    // LoadFileObjects does, without the destructor unlocking a second time.
    void Release()
    {
        if ((m_Taken & kHaveIntegrationLock) != 0)
            m_Manager.m_IntegrationLock.Unlock();
        if ((m_Taken & kHaveLoadingLock) != 0)
            m_Manager.m_LoadingLock.Unlock();
        m_Taken = 0;
    }
    // A copy would carry the same m_Taken and unlock the same locks twice.
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    PersistentManager& m_Manager;
    uint32_t m_Taken;
};

// ---- Progress -----------------------------------------------------------------

void LoadProgress::Step()
{
    // The count is held at total, so extra steps cannot push the output past weight. With total 4
    // and weight 0.5 the second step gives 2 * 0.5 / 4 = 0.25. A total of 0 reports 1 whatever the
    // weight, which also avoids dividing by zero.
    done = std::min(done + 1.0f, total);
    if (output != nullptr)
        *output = total == 0.0f ? 1.0f : done * weight / total;
}

// The loaders call this while they hold the loading lock, and LoadFileObjects the integration lock
// as well, so a callback that waits for another thread needing either lock would hang.
void LoadProgress::ObjectLoaded(Object& object)
{
    for (const Callback& callback : callbacks)
        callback.function(object, callback.userData);
}

// ---- Creation -----------------------------------------------------------------

PersistentManager::PersistentManager() : m_Streams(kMemManager) {}

PersistentManager::~PersistentManager()
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    // Each entry owns its open file and its list of destroyed path ids, so both are given up here,
    // as CloseStream does for a single entry.
    for (StreamEntry& entry : m_Streams)
    {
        if (entry.file != nullptr)
            entry.file->Release();
        DeleteFileObject(entry.destroyed, kMemSerialization);
    }
}

// A file index addresses m_Streams and both reference maps alike, so the three grow together.
// InsertPathNameInternal calls this once for each new path, which keeps them as long as m_Paths.
void PersistentManager::AddStreamEntry()
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    m_Streams.push_back(StreamEntry{});
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

void InitPersistentManager()
{
    // A second call leaves the existing manager in place, so the ids already given out keep their
    // meaning.
    if (g_PersistentManager != nullptr)
        return;
    g_PersistentManager = NewFileObject<PathNamePersistentManager>(kMemManager);
    Seam<IPersistentObjectLoader>::Install(g_PersistentManager);
    InitializeObjectSerialization();
}

void CleanupPersistentManager()
{
    if (g_PersistentManager == nullptr)
        return;
    // The seam is cleared before the manager is deleted, so that no one reaches a dead object
    // through it.
    Seam<IPersistentObjectLoader>::Install(nullptr);
    DeleteFileObject(g_PersistentManager, kMemManager);
    g_PersistentManager = nullptr;
}

// Gives null before InitPersistentManager and after CleanupPersistentManager; GetPersistentManager
// asserts instead, for callers that cannot go on without it.
PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

PersistentManager& GetPersistentManager()
{
    DebugAssertMsg(g_PersistentManager != nullptr, "the persistent manager exists from start-up");
    return *g_PersistentManager;
}

// ---- Paths --------------------------------------------------------------------

int32_t PathNamePersistentManager::InsertPathNameInternal(const char* path, bool create)
{
    Mutex::AutoUnlock lock(LoadingLock());
    // Paths are indexed in lower case, so two spellings that differ in case share one file index,
    // while m_Paths keeps the spelling that came first. An unknown path gives -1 unless create is
    // set.
    const core::string key = ToLower(core::string(path));
    const auto found = m_PathIndex.find(key);
    if (found != m_PathIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The new index is the count before the insertion. Paths are not taken out again when a file
    // closes, so an index stays valid for the manager's lifetime and instance ids may rest on it.
    const int32_t index = static_cast<int32_t>(m_Paths.size());
    m_PathIndex.emplace(key, index);
    m_Paths.push_back(core::string(path));
    AddStreamEntry();
    return index;
}

core::string PathNamePersistentManager::GetPathName(int32_t fileIndex) const
{
    Mutex::AutoUnlock lock(LoadingLock());
    // An index out of range gives an empty path, which GetStream takes as nothing to open.
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Paths.size())
        return core::string();
    return m_Paths[fileIndex];
}

InstanceID PersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t pathID)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    // The path gets a file index and the object an instance id even if no such file or object
    // exists; nothing is opened here, and a missing file shows up when the object is loaded.
    const int32_t fileIndex = InsertPathName(path, true);
    return RemapperIdentifierToInstanceID(SerializedObjectIdentifier{fileIndex, pathID});
}

void PersistentManager::SetPathRemap(const char* path, const char* replacement)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    // A null or empty replacement withdraws the remap. A file that is already open is not
    // affected, because GetStream asks for the remapped path when it opens a file and otherwise
    // returns the open one.
    if (replacement == nullptr || replacement[0] == '\0')
        m_PathRemaps.erase(ToLower(core::string(path)));
    else
        m_PathRemaps[ToLower(core::string(path))] = core::string(replacement);
}

core::string PersistentManager::RemapPath(const char* path) const
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    // A replacement is returned as it was given: it is neither looked up again as a remap nor
    // resolved through the file system.
    const auto found = m_PathRemaps.find(ToLower(core::string(path)));
    if (found != m_PathRemaps.end())
        return found->second;
    return ResolvePathThroughFileSystem(path);
}

// ---- Remapper -----------------------------------------------------------------

void PersistentManager::RaiseHighestInstanceID(int64_t amount)
{
    // Compared as a 64-bit difference, so the test itself cannot overflow. From 0x7FFFFFFD an
    // amount of 2 still fits and gives 0x7FFFFFFF, while 4 ends the process. Ids are not reused,
    // so there is no way to go on once the range is spent.
    if (int64_t(0x7FFFFFFF) - m_HighestInstanceID < amount)
    {
        EmitLog("The highest instance ID in the Remapper has overflown. The application will now exit.", kLogModeError | kLogModeFatal,
                __FILE__, __LINE__);
        std::abort();
    }
    m_HighestInstanceID = static_cast<InstanceID>(m_HighestInstanceID + amount);
}

namespace
{
// Path ids below this (and below four times the file's dense entries) take a
// place in the file's dense array; a file that numbers its objects from 1 up
// stays dense however many it holds.
constexpr int64_t kDensePathIDFloor = 1024;

// With no dense entries the limit is 1024, and it stays there up to 255 entries, since 4 * 256 =
// 1024; with 1000 entries it is 4004. This bounds the empty slots a stray large path id can cause.
// Negative path ids go to the sparse map.
bool FitsDense(int64_t pathID, size_t denseCount)
{
    return pathID >= 0 && pathID < std::max<int64_t>(kDensePathIDFloor, 4 * (static_cast<int64_t>(denseCount) + 1));
}
} // namespace

// Gives null for an index that names no stream, -1 included; such identifiers live in
// m_OtherIdentifiers. The array is brought up to the number of streams on demand, so a pointer
// from an earlier call may be stale after the next one.
PersistentManager::FileIdentifierTable* PersistentManager::FindFileIdentifierTable(int32_t fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    if (m_FileIdentifiers.size() <= static_cast<size_t>(fileIndex))
        m_FileIdentifiers.resize(m_Streams.size());
    return &m_FileIdentifiers[static_cast<size_t>(fileIndex)];
}

// Finds the id of an identifier or allots a new one, so a valid answer does not prove that the
// object exists. The caller holds the loading lock, since a miss changes the tables.
InstanceID PersistentManager::RemapperIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return kInstanceIDNone;
    // While a block is reserved, ids of its file are computed and no table is touched. With
    // m_ReservedFirst 1002, path id 3 gives 1002 + 2 * 3 = 1008.
    if (m_ReservedFileIndex != -1 && identifier.fileIndex == m_ReservedFileIndex)
        return static_cast<InstanceID>(m_ReservedFirst + 2 * identifier.pathID);
    FileIdentifierTable* table = FindFileIdentifierTable(identifier.fileIndex);
    const int64_t pathID = identifier.pathID;
    if (table != nullptr)
    {
        // kInstanceIDNone marks an empty dense slot, so a hit needs both a path id within the
        // array and a filled slot. The sparse map is still asked after a miss, because an id
        // stored there while the dense limit was low stays there when the limit grows.
        if (pathID >= 0 && static_cast<uint64_t>(pathID) < table->dense.size() && table->dense[static_cast<size_t>(pathID)] != kInstanceIDNone)
            return table->dense[static_cast<size_t>(pathID)];
        if (!table->sparse.empty())
        {
            const auto found = table->sparse.find(pathID);
            if (found != table->sparse.end())
                return found->second;
        }
    }
    else
    {
        const auto found = m_OtherIdentifiers.find(identifier);
        if (found != m_OtherIdentifiers.end())
            return found->second;
    }
    // Ids from files go up in steps of two: if the highest is 1000, the new one is 1002.
    RaiseHighestInstanceID(2);
    const InstanceID instanceID = m_HighestInstanceID;
    if (table == nullptr)
        m_OtherIdentifiers.emplace(identifier, instanceID);
    else if (FitsDense(pathID, table->denseCount))
    {
        if (table->dense.size() <= static_cast<uint64_t>(pathID))
        {
            // Grows to at least twice the old size, so path ids arriving in ascending order do not
            // cause a resize each. With 10 slots, path id 10 gives max(11, 20) = 20 slots; those
            // not yet used hold kInstanceIDNone.
            const size_t size = std::max<size_t>(static_cast<size_t>(pathID) + 1, 2 * table->dense.size());
            table->dense.resize_initialized(size, kInstanceIDNone);
        }
        table->dense[static_cast<size_t>(pathID)] = instanceID;
        ++table->denseCount;
    }
    else
        table->sparse.emplace(pathID, instanceID);
    // Both directions are recorded together, and RemapperRemove has to undo both. An entry in one
    // alone would give an id that cannot be resolved, or a second id for the same object.
    m_InstanceIDToIdentifier.Insert(instanceID, identifier);
    return instanceID;
}

// On failure the identifier is reset to its default rather than left as it came in, which
// GetSerializedTypes relies on when it stores the result without looking at the return value.
bool PersistentManager::RemapperInstanceIDToIdentifier(InstanceID instanceID, SerializedObjectIdentifier& identifier) const
{
    if (m_ReservedFileIndex != -1 && instanceID >= m_ReservedFirst && instanceID <= m_ReservedLast)
    {
        // Undoes the arithmetic of RemapperIdentifierToInstanceID: with a block from 1002, id 1008
        // gives path id (1008 - 1002) / 2 = 3.
        identifier = SerializedObjectIdentifier{m_ReservedFileIndex, (int64_t(instanceID) - m_ReservedFirst) / 2};
        return true;
    }
    const auto found = m_InstanceIDToIdentifier.Find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
    {
        identifier = SerializedObjectIdentifier{};
        return false;
    }
    identifier = found->value;
    return true;
}

// Forgets the id in both directions; a later request for the same file and path id is given a
// fresh one. Ids of a reserved block have no entry here, so they are left alone.
void PersistentManager::RemapperRemove(InstanceID instanceID)
{
    const auto found = m_InstanceIDToIdentifier.Find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
        return;
    // Copied before the erase, because found refers to the entry that is about to go and the
    // file's table is still to be cleaned by the identifier.
    const SerializedObjectIdentifier identifier = found->value;
    m_InstanceIDToIdentifier.Erase(found);
    FileIdentifierTable* table = FindFileIdentifierTable(identifier.fileIndex);
    if (table == nullptr)
    {
        m_OtherIdentifiers.erase(identifier);
        return;
    }
    const int64_t pathID = identifier.pathID;
    // The slot is cleared if it holds this very id; otherwise the mapping is in the sparse map.
    // denseCount goes down with it, since FitsDense derives its limit from that count.
    if (pathID >= 0 && static_cast<uint64_t>(pathID) < table->dense.size() && table->dense[static_cast<size_t>(pathID)] == instanceID)
    {
        table->dense[static_cast<size_t>(pathID)] = kInstanceIDNone;
        --table->denseCount;
        return;
    }
    table->sparse.erase(pathID);
}

InstanceID PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    return RemapperIdentifierToInstanceID(identifier);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(InstanceID instanceID, SerializedObjectIdentifier& identifier)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    return RemapperInstanceIDToIdentifier(instanceID, identifier);
}

InstanceID PersistentManager::LocalIdentifierToInstanceID(int32_t fileIndex, const LocalSerializedObjectIdentifier& identifier, uint32_t lockFlags)
{
    // A local identifier of 0 is the null reference. A fileIndex of -1 stands for the file being
    // read at the moment, which is how references met during a transfer find their file.
    if (identifier.localIdentifierInFile == 0)
        return kInstanceIDNone;
    LockScope lock(*this, lockFlags, kHaveLoadingLock);
    if (fileIndex == -1)
        fileIndex = m_ActiveReadFileIndex;
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return kInstanceIDNone;
    int32_t globalIndex = fileIndex;
    // Local file index 0 means the file itself; others are looked up in the map GetStream fills on
    // opening. Once the file is closed that map is empty, and references to other files resolve to
    // none.
    if (identifier.localSerializedFileIndex != 0)
    {
        const std::map<int32_t, int32_t>& localToGlobal = m_LocalToGlobal[fileIndex];
        const auto found = localToGlobal.find(identifier.localSerializedFileIndex);
        if (found == localToGlobal.end())
            return kInstanceIDNone;
        globalIndex = found->second;
    }
    const InstanceID instanceID = RemapperIdentifierToInstanceID(SerializedObjectIdentifier{globalIndex, identifier.localIdentifierInFile});
    // In this mode each resolved reference also puts its object into the queue, produced but not
    // read. The lock taken here is given back first, because PreallocateObject is told just the
    // caller's flags and takes the locks it needs itself.
    if (instanceID != kInstanceIDNone && m_CreateReferencedObjects)
    {
        lock.Release();
        PreallocateObject(instanceID, lockFlags);
    }
    return instanceID;
}

// No file is being written by the manager: the identifiers it knows are
// answered as the file of their object names them.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToLocalIdentifier(InstanceID instanceID)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (instanceID == kInstanceIDNone || m_ActiveWriteFileIndex == -1 || !RemapperInstanceIDToIdentifier(instanceID, identifier))
        return {};
    // The answer is numbered from the point of view of the file being written. An object in a file
    // that is not among its known references gives an empty identifier; no reference is added
    // here.
    std::map<int32_t, int32_t>& globalToLocal = m_GlobalToLocal[m_ActiveWriteFileIndex];
    const auto found = globalToLocal.find(identifier.fileIndex);
    if (found == globalToLocal.end())
        return {};
    return LocalSerializedObjectIdentifier{found->second, identifier.pathID};
}

const Type* PersistentManager::GetSerializedType(InstanceID instanceID)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!RemapperInstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    // May open the file as a side effect. The list of destroyed objects is not consulted, so a
    // destroyed path id still gives its type as long as its id is mapped.
    SerializedFile* file = GetStream(identifier.fileIndex);
    if (file == nullptr)
        return nullptr;
    const SerializedObjectEntry* entry = file->FindObject(identifier.pathID);
    return entry != nullptr ? file->GetTypes()[entry->typeIndex].type : nullptr;
}

void PersistentManager::GetSerializedTypes(const InstanceID* instanceIDs, size_t count, dynamic_array<const Type*>& types,
                                           dynamic_array<SerializedObjectIdentifier>& identifiers)
{
    // GetSerializedType takes the same lock again inside the loop, so this code depends on a mutex
    // that its owner may re-enter. Holding it here keeps the whole batch consistent.
    Mutex::AutoUnlock lock(m_LoadingLock);
    for (size_t i = 0; i < count; ++i)
    {
        // One element goes to each array per id, known or not, so that both stay parallel to the
        // input. An unknown id gives a default identifier and a null type. Results are appended to
        // what the arrays already hold.
        SerializedObjectIdentifier identifier;
        RemapperInstanceIDToIdentifier(instanceIDs[i], identifier);
        identifiers.push_back(identifier);
        types.push_back(GetSerializedType(instanceIDs[i]));
    }
}

// Tells whether a load could succeed, not whether the object is loaded now. The file may be opened
// to find out.
bool PersistentManager::IsObjectAvailable(InstanceID instanceID)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!RemapperInstanceIDToIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetLoadableFile(identifier);
    if (file == nullptr)
        return false;
    // FindObject cannot give null here, as GetLoadableFile has already found the entry under the
    // same lock. An abstract type counts as unavailable because no instance of it can be produced.
    const Type* type = file->GetTypes()[file->FindObject(identifier.pathID)->typeIndex].type;
    return type != nullptr && !type->IsAbstract();
}

// ---- Files --------------------------------------------------------------------

SerializedFile* PersistentManager::GetStream(int32_t fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    // An open file is returned at once. A failed open is not remembered as such: file stays null,
    // so the next call tries again and reports again, while openResult keeps the last result.
    if (m_Streams[fileIndex].file != nullptr)
        return m_Streams[fileIndex].file;
    const core::string path = GetPathName(fileIndex);
    if (path.empty())
        return nullptr;
    const core::string pathToOpen = RemapPath(path.c_str());
    if (!IsFile(pathToOpen.c_str()))
        return nullptr;
    // Judged by the path as it was registered, not by the one it is remapped to, so a built-in
    // resource file keeps hiding its objects wherever it is really read from.
    const TransferFlags options = IsHiddenResourcesPath(path) ? kFileHidesObjects : kNoTransferFlags;
    ResourceImageGroup images;
    // Looks for two companion image files beside the one really opened, slot 0 for resG and slot 1
    // for res. One that is absent leaves its slot as it was.
    const char* const extensions[] = {"resG", "res"};
    for (int slot = 0; slot < 2; ++slot)
    {
        const core::string imagePath = AppendPathNameExtension(pathToOpen.c_str(), extensions[slot]);
        if (IsFile(imagePath.c_str()))
            images.resourceImages[slot] = NewFileObject<ResourceImage>(kMemSerialization, imagePath.c_str());
    }
    SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization, kMemSerialization);
    const int32_t result = file->Open(pathToOpen.c_str(), FileCacherRead::kSerializedFileBlockSize, false, 0, -1, options, images);
    m_Streams[fileIndex].openResult = result;
    if (result != kSerializedFileOpenSucceeded)
    {
        // The length serves the error report alone, and the cache can be missing if the open
        // failed early.
        const uint64_t size = file->GetCache() != nullptr ? file->GetCache()->GetFileLength() : 0;
        ReportSerializedFileOpenResult(result, pathToOpen.c_str(), size);
        file->Release();
        return nullptr;
    }
    m_Streams[fileIndex].file = file;
    const dynamic_array<ExternalFileReference>& externals = file->GetExternals();
    // Local numbers of external files start at 1, because 0 is the file itself. If the externals
    // have global indices 7 and 9, local 1 maps to 7 and 2 to 9. InsertPathName can grow the
    // arrays, so entries are reached by index each time and not through a kept reference.
    for (size_t n = 1; n <= externals.size(); ++n)
    {
        const int32_t global = InsertPathName(externals[n - 1].path.c_str(), true);
        m_GlobalToLocal[fileIndex][global] = static_cast<int32_t>(n);
        m_LocalToGlobal[fileIndex][static_cast<int32_t>(n)] = global;
    }
    // Set after the loop, so a file that lists itself among its externals is still written as
    // local index 0.
    m_GlobalToLocal[fileIndex][fileIndex] = 0;
    m_LocalToGlobal[fileIndex][0] = fileIndex;
    return file;
}

bool PersistentManager::IsDestroyed(int32_t fileIndex, int64_t pathID) const
{
    // The caller has to pass a valid file index, as m_Streams is used unchecked. The search is
    // linear over the path ids that MakeObjectUnpersistent added.
    const dynamic_array<int64_t>* destroyed = m_Streams[fileIndex].destroyed;
    return destroyed != nullptr && std::find(destroyed->begin(), destroyed->end(), pathID) != destroyed->end();
}

// Opens the file if need be and gives it back when it holds the object and the object was not
// destroyed. Callers may therefore use the entry without looking for those cases again.
SerializedFile* PersistentManager::GetLoadableFile(const SerializedObjectIdentifier& identifier)
{
    SerializedFile* file = GetStream(identifier.fileIndex);
    if (file == nullptr || file->FindObject(identifier.pathID) == nullptr || IsDestroyed(identifier.fileIndex, identifier.pathID))
        return nullptr;
    return file;
}

int32_t PersistentManager::GetOpenResult(int32_t fileIndex)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    // The result of the last open attempt, which survives the closing of the file. It stays at its
    // initial value when no file was found at the path, and an index out of range gives 0.
    return fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_Streams.size() ? m_Streams[fileIndex].openResult : 0;
}

SerializedFile* PersistentManager::GetSerializedFile(const char* path, uint32_t lockFlags)
{
    LockScope lock(*this, lockFlags, kHaveLoadingLock);
    // The path is registered even if there is no such file. The returned file still belongs to the
    // manager and goes when its stream is closed.
    return GetStream(InsertPathName(path, true));
}

// Expects a valid index and the loading lock held. Path index and instance ids survive, so objects
// keep their ids when the file is opened again. If the destroyed list is kept, the reopened file
// still withholds those objects.
void PersistentManager::CloseStream(int32_t fileIndex, bool freeDestroyedList)
{
    StreamEntry& entry = m_Streams[fileIndex];
    if (entry.file != nullptr)
        entry.file->Release();
    entry.file = nullptr;
    if (freeDestroyedList)
    {
        DeleteFileObject(entry.destroyed, kMemSerialization);
        entry.destroyed = nullptr;
    }
    // The maps describe the externals of the file just closed; GetStream fills them anew on the
    // next open.
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    {
        // The block ends before the loading lock is taken, so the two locks are not nested here
        // and need no order between them.
        Mutex::AutoUnlock resident(m_MemoryResidentLock);
        m_MemoryResidentPaths.erase(core::string(path));
    }
    Mutex::AutoUnlock lock(m_LoadingLock);
    // Asked without create, so that unloading an unknown path does not register it. If the file is
    // not open, its destroyed list stays even when freeDestroyedList is set.
    const int32_t fileIndex = InsertPathName(path, false);
    if (fileIndex == -1 || m_Streams[fileIndex].file == nullptr)
        return;
    CloseStream(fileIndex, freeDestroyedList);
}

bool PersistentManager::IsMemoryResident(const char* path) const
{
    Mutex::AutoUnlock resident(m_MemoryResidentLock);
    return m_MemoryResidentPaths.count(core::string(path)) != 0;
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    int closed = 0;
    int stillLoaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamEntry& entry = m_Streams[i];
        if (entry.file == nullptr)
            continue;
        // A file with destroyed objects stays open and keeps its list, since dropping the list
        // would bring those objects back. Whether objects from the file are loaded plays no part:
        // their ids stay mapped and the file is reopened when needed.
        if (entry.destroyed == nullptr || entry.destroyed->empty())
        {
            CloseStream(static_cast<int32_t>(i), true);
            ++closed;
        }
        else
            ++stillLoaded;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, stillLoaded);
}

// Cuts the tie between an object and its file. With mode 1 the path id is also marked destroyed,
// so the file no longer offers it; with other modes it can be loaded again under a new id.
void PersistentManager::MakeObjectUnpersistent(InstanceID instanceID, int mode)
{
    Mutex::AutoUnlock lock(m_LoadingLock);
    Object* registered = InstanceIDToObjectIfLoaded(instanceID);
    // An object that is loaded and already not persistent needs nothing. An id whose object is not
    // loaded goes on, as its mapping still has to be removed.
    if (registered != nullptr && !registered->IsPersistent())
        return;
    SerializedObjectIdentifier identifier;
    if (mode == 1 && RemapperInstanceIDToIdentifier(instanceID, identifier) && GetStream(identifier.fileIndex) != nullptr)
    {
        StreamEntry& entry = m_Streams[identifier.fileIndex];
        if (entry.destroyed == nullptr)
            entry.destroyed = NewFileObject<dynamic_array<int64_t>>(kMemSerialization, kMemSerialization);
        entry.destroyed->push_back(identifier.pathID);
    }
    // Comes after the branch above, which still needs the mapping to find out file and path id.
    RemapperRemove(instanceID);
    if (registered != nullptr)
        registered->SetIsPersistent(false);
}

// ---- Producing and reading objects ------------------------------------------

namespace
{

// Byte sizes, versions, names, type names and the alignment flag, node by
// node in depth-first order (so children pairwise, ending together).
bool CompareTypeTreeLayouts(const TypeTree& stored, const TypeTree& current)
{
    if (stored.GetNodeCount() != current.GetNodeCount())
        return false;
    for (size_t i = 0; i < stored.GetNodeCount(); ++i)
    {
        const TypeTreeNode& a = stored.GetNode(i);
        const TypeTreeNode& b = current.GetNode(i);
        // Equal levels at each position of the depth-first order mean equal tree shape. The
        // exclusive-or leaves the bits in which the flags differ, and the mask keeps the alignment
        // bit: it changes where following bytes lie, while other flag differences are ignored.
        if (a.m_Level != b.m_Level || a.m_ByteSize != b.m_ByteSize || a.m_Version != b.m_Version ||
            ((a.m_MetaFlag ^ b.m_MetaFlag) & kAlignBytesFlag) != 0)
            return false;
        const TypeTreeIterator x(&stored, i);
        const TypeTreeIterator y(&current, i);
        if (std::strcmp(x.Name(), y.Name()) != 0 || std::strcmp(x.Type(), y.Type()) != 0)
            return false;
    }
    return true;
}
} // namespace

Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, InstanceID instanceID)
{
    // Creates the object without reading its data. The loading and integration locks are held by
    // the caller, and the object is still in neither queue nor registry on return.
    const SerializedObjectEntry* entry = file.FindObject(pathID);
    if (entry == nullptr)
        return nullptr;
    const SerializedTypeRecord& record = file.GetTypes()[entry->typeIndex];
    LocalSerializedObjectIdentifier script{-1, 0};
    // A script index that is negative or out of range leaves script at its default, whose local
    // identifier 0 means that no script is attached.
    if (record.scriptTypeIndex >= 0 && static_cast<size_t>(record.scriptTypeIndex) < file.GetScriptTypes().size())
    {
        const SerializedScriptType& scriptType = file.GetScriptTypes()[record.scriptTypeIndex];
        script = LocalSerializedObjectIdentifier{scriptType.fileIndex, scriptType.localID};
    }
    // Created unregistered, so that other threads cannot find it in the registry before it is read
    // and integrated.
    Object* object = Object::CreateInstanceOfType(TypeOf<Object>(), record.type, instanceID, file.GetMemoryLabel(), kCreateObjectUnregistered);
    if (object == nullptr)
    {
        if (record.type != nullptr)
            ErrorString(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it "
                               "is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                               record.type->GetPersistentTypeID())
                            .c_str());
        else
            ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    if (script.localIdentifierInFile != 0 && GetScriptReferenceServices().attachScript != nullptr)
    {
        const InstanceID scriptID = LocalIdentifierToInstanceID(fileIndex, script, kHaveLoadingLock);
        // Produced under the integration lock (FindOrProduceQueuedObject).
        auto queued = m_ActivationQueue.Find(scriptID);
        // A script that is itself still queued cannot be found through the registry, so its
        // pointer is handed over along with the id; null means it is not in the queue.
        GetScriptReferenceServices().attachScript(*object, scriptID, queued != nullptr ? queued->value.object : nullptr);
    }
    return object;
}

// Fills an existing object from its entry and returns the tree stored for its type, or null if
// there is none. The tree belongs to the file's type record. layoutChanged tells whether the
// tolerant reader was used.
const TypeTree* PersistentManager::ReadObjectFromFile(SerializedFile& file, int64_t pathID, bool persistent, Object& object, bool& layoutChanged)
{
    layoutChanged = false;
    const SerializedObjectEntry* entry = file.FindObject(pathID);
    if (entry == nullptr)
        return nullptr;
    SerializedTypeRecord& record = file.GetTypes()[entry->typeIndex];
    // layoutState is -1 while undecided, 0 when the stored layout equals the present one and 1
    // when it differs. The first object of a type decides for the record, so building and
    // comparing a tree is not repeated for each object.
    if (file.HasTypeTrees() && record.comparable != 0 && record.layoutState == -1)
    {
        record.layoutState = 1;
        if (record.tree != nullptr)
        {
            TypeTree current(kMemTypeTree);
            GenerateTypeTree(object, current, file.GetOptions() | kBuildTypeTreeForComparison);
            record.layoutState = CompareTypeTreeLayouts(*record.tree, current) ? 0 : 1;
        }
    }
    TransferFlags flags = file.GetOptions() | kReadWriteFromSerializedFile | kLoadThroughPersistentManagerLock;
    if (file.IsBigEndian())
        flags |= kSwapEndianess;
    object.SetIsPersistent(persistent);
    // Entry offsets count from the start of the stream within the file: with a stream start of
    // 4096 and byteStart 32, the object is read from 4128.
    const uint64_t start = file.GetStreamStart() + entry->byteStart;
    const MemLabelId label = object.GetMemoryLabel();
    // The stored tree guides the read when the layout differs, was not compared (-1 also counts as
    // not 0), or the file is big-endian. An equal layout in a little-endian file takes the direct
    // route below, which reads without consulting the tree.
    if (record.tree != nullptr && (record.layoutState != 0 || file.IsBigEndian()))
    {
        SafeReader reader(flags, label, record.tree->Root(), start, entry->byteSize);
        reader.GetCachedReader().InitRead(*file.GetCache(), start, entry->byteSize);
        reader.GetCachedReader().GetResourceImageGroup() = file.GetResourceImageGroup();
        object.DispatchTransferSafeRead(reader);
        const uint64_t consumed = reader.GetCachedReader().End() - start;
        // Stored fields the class no longer has may go unread, so a shorter read is normal here.
        // For an entry of 48 bytes 44 are accepted, but 52 would mean reading into the next object
        // and is reported.
        if (consumed > entry->byteSize)
            ReportDamagedObjectLayout(file, record.type, entry->byteSize, consumed, &object);
        layoutChanged = true;
    }
    else if (!file.IsBigEndian())
    {
        StreamBinaryReader reader(flags, label);
        reader.GetCachedReader().InitRead(*file.GetCache(), start, entry->byteSize);
        reader.GetCachedReader().GetResourceImageGroup() = file.GetResourceImageGroup();
        object.DispatchTransferRead(reader);
        const uint64_t consumed = reader.GetCachedReader().End() - start;
        // The direct reader takes the layout as identical, so any difference counts: 44 of 48
        // bytes is reported just as 52 is.
        if (consumed != entry->byteSize)
            ReportDamagedObjectLayout(file, record.type, entry->byteSize, consumed, &object);
    }
    if ((file.GetOptions() & kFileHidesObjects) != 0)
        object.SetHideFlags(0x3F);
    return record.tree;
}

// An object leaves the activation queue and enters the registry under the
// integration lock, so asking both under that lock tells whether the object
// of the id already exists: a check made before taking it (by the caller, or
// by a dereference on another thread) can be outdated by an integration in
// between, and a second object would be produced for the id.
Object* PersistentManager::FindOrProduceQueuedObject(SerializedFile& file, const SerializedObjectIdentifier& identifier, InstanceID instanceID,
                                                     bool readRequested, bool& registered, uint64_t unregisteredAtGeneration,
                                                     uint32_t lockFlags, size_t* queuedPlace, bool queuedAbsent)
{
    LockScope lock(*this, lockFlags, kHaveIntegrationLock);
    registered = false;
    // With queuedAbsent the caller vouches that the id is not queued and the look-up is saved. If
    // that were wrong, a second object would be produced for an id that already has one.
    auto found = queuedAbsent ? nullptr : m_ActivationQueue.Find(instanceID);
    if (found != nullptr)
    {
        // Raised but not lowered: a caller that wants no read must not cancel one already asked
        // for. LoadRemainingPreallocated passes over entries with this flag.
        if (readRequested)
            found->value.readRequested = true;
        if (queuedPlace != nullptr)
            *queuedPlace = m_ActivationQueue.PlaceOf(*found);
        return found->value.object;
    }
    // Registered since the caller's look-up only if the registry has gained
    // an object since.
    Object* existing = unregisteredAtGeneration != kRegistryGenerationUnknown && unregisteredAtGeneration == GetObjectRegistryGeneration()
                           ? nullptr
                           : InstanceIDToObjectIfLoaded(instanceID);
    if (existing != nullptr)
    {
        // Tells ReadAndQueueObject that the object is already live, so its data must not be read
        // over it.
        registered = true;
        return existing;
    }
    Object* object = ProduceObject(file, identifier.fileIndex, identifier.pathID, instanceID);
    if (object == nullptr)
        return nullptr;
    QueuedObject queued;
    queued.instanceID = instanceID;
    queued.object = object;
    queued.readRequested = readRequested;
    // Inserted after production, because attaching a script may itself put the script object into
    // the queue first.
    ActivationQueue::Entry& entry = m_ActivationQueue.Insert(instanceID, queued);
    if (queuedPlace != nullptr)
        *queuedPlace = m_ActivationQueue.PlaceOf(entry);
    return object;
}

Object* PersistentManager::ReadAndQueueObject(InstanceID instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* file, bool persistent,
                                              uint64_t unregisteredAtGeneration, uint32_t lockFlags, bool queuedAbsent)
{
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    // Passing a file saves the look-up, but then the caller answers for the entry being present
    // and not destroyed. LoadFileObjects does so for the file it has just opened.
    if (file == nullptr)
        file = GetLoadableFile(identifier);
    if (file == nullptr)
        return nullptr;
    bool registered = false;
    size_t queuedPlace = 0;
    Object* object = FindOrProduceQueuedObject(*file, identifier, instanceID, true, registered, unregisteredAtGeneration,
                                               lockFlags | kHaveLoadingLock, &queuedPlace, queuedAbsent);
    if (object == nullptr || registered)
        return object;
    // The marks of an outer read are kept and put back, so that read goes on resolving its
    // references against its own file. They also let LoadObjectByInstanceID recognise a
    // dereference made in the middle of a read.
    const int32_t previousFile = m_ActiveReadFileIndex;
    const std::thread::id previousThread = m_ActiveReadThread;
    m_ActiveReadFileIndex = identifier.fileIndex;
    m_ActiveReadThread = std::this_thread::get_id();
    bool layoutChanged = false;
    const TypeTree* storedTree = ReadObjectFromFile(*file, identifier.pathID, persistent, *object, layoutChanged);
    m_ActiveReadFileIndex = previousFile;
    m_ActiveReadThread = previousThread;

    // The read itself runs before this lock is asked for, so unless the caller holds it, other
    // threads can use the queue during the slow part.
    LockScope integration(*this, lockFlags | kHaveLoadingLock, kHaveIntegrationLock);
    object->AwakeFromLoadThreaded();
    // The read may have queued or integrated other objects: the kept place
    // is checked before it is used.
    auto found = m_ActivationQueue.FindAt(queuedPlace, instanceID);
    if (found != nullptr)
    {
        found->value.storedTree = storedTree;
        found->value.layoutChanged = layoutChanged;
        // Set last, after the threaded awake. LoadObjectByInstanceID, IntegrateQueuedObject and
        // FindQueuedObject hand out an entry on the strength of this flag, so setting it earlier
        // would expose a half-loaded object.
        found->value.readDone = true;
    }
    return object;
}

// ---- Dereference and batches ---------------------------------------------------

Object* PersistentManager::LoadObjectByInstanceID(InstanceID instanceID)
{
    // Just positive ids are looked for here; none and negative ids give null without taking a
    // lock.
    if (instanceID <= 0)
        return nullptr;
    Object* integrated = nullptr;
    {
        // An object already read, perhaps by another thread, is integrated without waiting for the
        // loading lock, which a long file load may hold. Leaving the queue and entering the
        // registry happen under one hold of the lock, so no other thread finds the id in neither
        // place.
        Mutex::AutoUnlock integration(m_IntegrationLock);
        auto found = m_ActivationQueue.Find(instanceID);
        if (found != nullptr && found->value.readDone)
        {
            integrated = found->value.object;
            m_ActivationQueue.Erase(found);
            Object::RegisterInstanceID(integrated);
        }
    }
    if (integrated != nullptr)
    {
        // Awakened after the lock is left, since awake code may load further objects or take a
        // while.
        integrated->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
        return integrated;
    }

    Mutex::AutoUnlock loading(m_LoadingLock);
    // Holding the loading lock, an active read can only be this thread's own.
    if (m_ActiveReadFileIndex != -1 && m_ActiveReadThread == std::this_thread::get_id())
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not "
                    "load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectLocked(instanceID, kHaveLoadingLock);
    // Finishes the referenced objects as well, then registers and awakens the entire queue, so the
    // object is in the registry when it is returned.
    if (object != nullptr)
        LoadRemainingAndIntegrate(kHaveLoadingLock);
    return object;
}

Object* PersistentManager::LoadObjectLocked(InstanceID instanceID, uint32_t lockFlags)
{
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    {
        LockScope integration(*this, lockFlags, kHaveIntegrationLock);
        auto found = m_ActivationQueue.Find(instanceID);
        // A read already asked for is not started again; the queued object is returned even if
        // that read has not finished. An entry merely preallocated goes on to be read.
        if (found != nullptr && found->value.readRequested)
            return found->value.object;
    }
    SerializedObjectIdentifier identifier;
    if (!RemapperInstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    return ReadAndQueueObject(instanceID, identifier, nullptr, true);
}

// Gives a reference something to point to without reading it. If A refers to B and B back to A, B
// is produced while A is read, and B's read later finds A in the queue, so the cycle ends. The
// first look into the registry is a shortcut; FindOrProduceQueuedObject can ask again under the
// lock.
Object* PersistentManager::PreallocateObject(InstanceID instanceID, uint32_t lockFlags)
{
    if (Object* registered = InstanceIDToObjectIfLoaded(instanceID))
        return registered;
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    {
        LockScope integration(*this, lockFlags, kHaveIntegrationLock);
        auto found = m_ActivationQueue.Find(instanceID);
        if (found != nullptr)
            return found->value.object;
    }
    SerializedObjectIdentifier identifier;
    if (!RemapperInstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetLoadableFile(identifier);
    if (file == nullptr)
        return nullptr;
    bool registered = false;
    return FindOrProduceQueuedObject(*file, identifier, instanceID, false, registered);
}

void PersistentManager::PairAndSort(dynamic_array<IdentifierPair>& pairs, bool sort)
{
    for (IdentifierPair& pair : pairs)
    {
        // An id without a mapping becomes none but keeps its place, so the pairs still match the
        // count of steps expected for progress.
        if (pair.instanceID != kInstanceIDNone && !RemapperInstanceIDToIdentifier(pair.instanceID, pair.identifier))
            pair.instanceID = kInstanceIDNone;
    }
    // Sorted by identifier, the objects are read in the order of their places on file; otherwise
    // the caller's order stands.
    if (sort)
        std::stable_sort(pairs.begin(), pairs.end(), [](const IdentifierPair& a, const IdentifierPair& b) { return a.identifier < b.identifier; });
}

// Reads queued objects until a pass finds none unread. If A has queued B and B refers to C, the
// first pass reads B, which may queue C, the second reads C and the third finds nothing.
void PersistentManager::LoadRemainingPreallocated(uint32_t lockFlags)
{
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    for (;;)
    {
        dynamic_array<IdentifierPair> pairs(kMemTempAlloc);
        pairs.reserve(100);
        {
            Mutex::AutoUnlock integration(m_IntegrationLock);
            // The ids are copied out first and read after the walk, because a read may insert into
            // the queue that is being walked.
            m_ActivationQueue.ForEach(
                [&pairs](ActivationQueue::Entry& entry)
                {
                    if (entry.value.readRequested)
                        return;
                    // Marked now, so an object whose file is gone meanwhile
                    // is not asked for again and again.
                    entry.value.readRequested = true;
                    pairs.push_back(IdentifierPair{entry.key, SerializedObjectIdentifier{}});
                });
        }
        if (pairs.empty())
            return;
        PairAndSort(pairs, true);
        for (const IdentifierPair& pair : pairs)
        {
            if (pair.instanceID != kInstanceIDNone)
                ReadAndQueueObject(pair.instanceID, pair.identifier, nullptr, true);
        }
    }
}

void PersistentManager::LoadRemainingAndIntegrate(uint32_t lockFlags)
{
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    // Awakening can queue further objects, so reading and integrating repeat until the queue is
    // empty. The loading lock is kept throughout, and awake code runs under it.
    while (GetQueuedObjectCount() != 0)
    {
        LoadRemainingPreallocated(lockFlags | kHaveLoadingLock);
        IntegrateAllQueuedObjects();
    }
}

void PersistentManager::LoadObjects(const InstanceID* instanceIDs, size_t count, LoadProgress& progress, bool sort, uint32_t lockFlags)
{
    if (count == 0)
        return;
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    const uint32_t held = lockFlags | kHaveLoadingLock;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    // Worked on as a copy, because the filter overwrites ids of loaded objects with none and the
    // caller's array must stay as it is.
    ids.assign(instanceIDs, instanceIDs + count);
    FilterLoadedInstanceIDs(ids.data(), ids.size(), held);
    dynamic_array<IdentifierPair> pairs(kMemTempAlloc);
    for (InstanceID id : ids)
        pairs.push_back(IdentifierPair{id, SerializedObjectIdentifier{}});
    PairAndSort(pairs, sort);
    for (const IdentifierPair& pair : pairs)
    {
        // Counted before the check, so ids that are skipped still move the progress on. The caller
        // has to set total beforehand.
        progress.Step();
        if (pair.instanceID == kInstanceIDNone)
            continue;
        if (Object* object = ReadAndQueueObject(pair.instanceID, pair.identifier, nullptr, true))
            progress.ObjectLoaded(*object);
    }
    // The objects stay queued and unregistered; integrating them is left to a separate call.
    LoadRemainingPreallocated(held);
}

void PersistentManager::GetLoadableObjectsInFile(const char* path, dynamic_array<int64_t>& pathIDs, dynamic_array<const Type*>* types)
{
    Mutex::AutoUnlock loading(m_LoadingLock);
    const int32_t fileIndex = InsertPathName(path, true);
    SerializedFile* file = GetStream(fileIndex);
    if (file == nullptr)
        return;
    for (const SerializedObjectEntry& entry : file->GetObjects())
    {
        const Type* type = file->GetTypes()[entry.typeIndex].type;
        // Types that cannot be instantiated and destroyed objects are left out. Results are
        // appended, with types parallel to pathIDs; if the file cannot be opened, both stay
        // untouched.
        if (type == nullptr || type->factory == nullptr || IsDestroyed(fileIndex, entry.pathID))
            continue;
        pathIDs.push_back(entry.pathID);
        if (types != nullptr)
            types->push_back(type);
    }
}

// Returns true on failure, as LoadFileObjects does. The option can turn the creation of referenced
// objects on but not off, and the old setting is put back here because LoadFileObjects has several
// ways out.
bool PersistentManager::LoadFileCompletelyThreaded(const char* path, const int64_t* pathIDs, InstanceID* instanceIDs, int32_t count,
                                                   uint32_t options, LoadProgress& progress, uint32_t lockFlags)
{
    LockScope loading(*this, lockFlags, kHaveLoadingLock);
    const uint32_t held = lockFlags | kHaveLoadingLock;
    const bool savedCreateReferenced = m_CreateReferencedObjects;
    if ((options & kLoadFileCreateReferencedObjects) != 0)
        m_CreateReferencedObjects = true;
    const bool failed = LoadFileObjects(path, pathIDs, instanceIDs, count, options, progress, held);
    m_CreateReferencedObjects = savedCreateReferenced;
    return failed;
}

bool PersistentManager::LoadFileObjects(const char* path, const int64_t* pathIDs, InstanceID* instanceIDs, int32_t count, uint32_t options,
                                        LoadProgress& progress, uint32_t held)
{
    const int32_t fileIndex = InsertPathName(path, true);
    SerializedFile* file = GetStream(fileIndex);
    if (file == nullptr)
        return true;
    SerializedFile::TemporaryReadCache bulkCache(*file);

    dynamic_array<int64_t> ids(kMemTempAlloc);
    // A negative count asks for all loadable objects of the file and ignores pathIDs; total then
    // grows by their number. With a positive count the caller sets the total, and with 0 no object
    // of the file is asked for.
    if (count < 0)
    {
        GetLoadableObjectsInFile(path, ids, nullptr);
        progress.total += static_cast<float>(ids.size());
    }
    else if (count > 0)
        ids.assign(pathIDs, pathIDs + count);
    dynamic_array<InstanceID> instances(ids.size(), kMemTempAlloc);

    // The file's objects are filtered, produced and read under the
    // integration lock held once: each object's own steps then take it again
    // as its holder (no contended lock per object), and no other thread can
    // integrate an object meanwhile, so an id the filter found unregistered
    // stays so while the registry's generation stands (this thread's own
    // dereferences bump it). Other threads' integration and queue look-ups
    // wait for the file's objects, as their loads wait for the loading lock.
    LockScope integration(*this, held, kHaveIntegrationLock);
    // Taken before the filter runs. While the registry still has this generation,
    // FindOrProduceQueuedObject can skip its registry look-up for each object.
    const uint64_t filteredAt = GetObjectRegistryGeneration();
    const bool reserve = (options & kLoadFileReserveInstanceIDs) != 0;
    if (reserve)
    {
        // Computed in 64 bits: a range that does not fit fails this load, not the process.
        int64_t largest = 0;
        int64_t smallest = 0;
        for (int64_t id : ids)
        {
            largest = std::max(largest, id);
            smallest = std::min(smallest, id);
        }
        // With the highest id at 1000 and path ids 1 to 5, first is 1002 and the block ends at
        // 1002 + 2 * 5 = 1012. Checking the end here keeps RaiseHighestInstanceID below from
        // ending the process.
        const int64_t first = int64_t(m_HighestInstanceID) + 2;
        if (smallest < 0 || first + 2 * largest > 0x7FFFFFFF)
        {
            ErrorString(Format("Could not load '%s' with one block of instance ids: its path ids do not fit in the instance-id range.", path).c_str());
            return true;
        }
        RaiseHighestInstanceID(2);
        m_ReservedFirst = m_HighestInstanceID;
        RaiseHighestInstanceID(2 * largest);
        m_ReservedLast = m_HighestInstanceID;
        // Setting the file index switches on the computed mapping in both directions, so
        // references inside the file resolve into the block without table entries.
        m_ReservedFileIndex = fileIndex;
        for (size_t i = 0; i < ids.size(); ++i)
            instances[i] = static_cast<InstanceID>(m_ReservedFirst + 2 * ids[i]);
    }
    else
    {
        // Ids already known keep their value and new ones are allotted. The filter then turns
        // those queued or registered into none, and the loop below passes over them.
        for (size_t i = 0; i < ids.size(); ++i)
            instances[i] = RemapperIdentifierToInstanceID(SerializedObjectIdentifier{fileIndex, ids[i]});
        FilterLoadedInstanceIDs(instances.data(), instances.size(), held | kHaveIntegrationLock);
    }
    m_ActivationQueue.Reserve(m_ActivationQueue.size() + ids.size());
    // The filter found none of the ids queued (or cleared them). The file's
    // ids differ from one another, so while nothing but this loop's own
    // objects entered the queue since, the next id is still not queued: only
    // an object's read (its references, a dereference) can add others, and
    // then the queue is asked again.
    uint64_t addedByThisLoad = m_ActivationQueue.AddedCount();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        progress.Step();
        if (instances[i] == kInstanceIDNone)
            continue;
        // If the count is 10 and an object adds just itself, both go to 11 and the next look-up is
        // saved. If its read queues another one, the count is 12 against 11 and later objects are
        // looked up. Reserved loads skip the filter, so they cannot claim absence.
        const bool queuedAbsent = !reserve && m_ActivationQueue.AddedCount() == addedByThisLoad;
        const uint64_t addedBefore = m_ActivationQueue.AddedCount();
        // Objects of a reserved load are marked as not persistent, because their ids lose the link
        // to the file when the block is given up below.
        Object* object = ReadAndQueueObject(instances[i], SerializedObjectIdentifier{fileIndex, ids[i]}, file, !reserve, filteredAt,
                                            held | kHaveIntegrationLock, queuedAbsent);
        // This object's own entry, when it made one, is the first added.
        if (queuedAbsent && object != nullptr && m_ActivationQueue.AddedCount() != addedBefore)
            ++addedByThisLoad;
        if (object != nullptr)
            progress.ObjectLoaded(*object);
    }
    // Left before the referenced objects are read, so that other threads may integrate meanwhile.
    integration.Release();
    LoadRemainingPreallocated(held);
    // The block is given up after the remaining reads, as these may still resolve references into
    // this file. From here on its ids no longer lead back to the file.
    if (reserve)
    {
        m_ReservedFirst = 0;
        m_ReservedLast = 0;
        m_ReservedFileIndex = -1;
    }
    // The ids match pathIDs by position. Those of objects already loaded or queued come back as
    // none, and a load that failed earlier leaves the array untouched.
    if (instanceIDs != nullptr && count > 0)
        std::copy(instances.begin(), instances.end(), instanceIDs);
    return false;
}

bool PersistentManager::LoadFileCompletely(const char* path)
{
    Mutex::AutoUnlock loading(m_LoadingLock);
    LoadProgress progress;
    const bool failed = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, 0, progress, kHaveLoadingLock);
    // Runs after a failure too, so objects left in the queue by other loads are integrated here as
    // well. The result is true when the load failed.
    IntegrateAllQueuedObjects();
    return failed;
}

// Reads the stored data into the existing object, which keeps its id and address and does not pass
// through the queue. Gives false when the id has no mapping or the file no longer offers the
// object.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoUnlock loading(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!RemapperInstanceIDToIdentifier(object.GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* file = GetLoadableFile(identifier);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    // Marks the read as active, so references resolve against this file and a dereference during
    // the transfer is refused.
    m_ActiveReadFileIndex = identifier.fileIndex;
    m_ActiveReadThread = std::this_thread::get_id();
    bool layoutChanged = false;
    ReadObjectFromFile(*file, identifier.pathID, true, object, layoutChanged);
    object.AwakeFromLoadThreaded();
    // Cleared before the calls that follow, since these may dereference other objects and
    // LoadObjectByInstanceID would take that for a recursive read.
    m_ActiveReadFileIndex = -1;
    object.AfterReload();
    object.AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    // The reload may have queued newly referenced objects, which are read and integrated before
    // returning.
    LoadRemainingAndIntegrate(kHaveLoadingLock);
    return true;
}

// ---- Activation queue ----------------------------------------------------------

size_t PersistentManager::GetQueuedObjectCount()
{
    Mutex::AutoUnlock integration(m_IntegrationLock);
    return m_ActivationQueue.size();
}

// Takes every queued object without asking for readDone, so pending reads have to be finished with
// LoadRemainingPreallocated first; otherwise objects would be awakened without their data.
void PersistentManager::IntegrateAllQueuedObjects()
{
    AwakeQueue queue(kMemTempAlloc);
    {
        Mutex::AutoUnlock integration(m_IntegrationLock);
        queue.Reserve(m_ActivationQueue.size());
        // Registered before the lock is left: an object out of the queue and
        // not yet registered would be produced again by the next reference.
        // The queue walks in insertion order, so a file's objects reach the
        // awake lists in ascending instance ids, which they are awakened in.
        dynamic_array<Object*> objects(kMemTempAlloc);
        objects.reserve(m_ActivationQueue.size());
        m_ActivationQueue.ForEach(
            [&queue, &objects](ActivationQueue::Entry& entry)
            {
                if (entry.value.object == nullptr)
                    return;
                queue.Add(*entry.value.object);
                objects.push_back(entry.value.object);
            });
        {
            // The registry is locked once for the whole batch, which is why the registering call
            // is the one that takes no lock itself.
            ObjectRegistryLock registry;
            if (Object::RegisterInstanceIDsNoLock(objects.data(), objects.size()))
                queue.NoteRegisteredAtGeneration(GetObjectRegistryGeneration());
        }
        m_ActivationQueue.Clear();
    }
    // The integration lock is free by now, so awake code may load, queue or integrate other
    // objects. The local queue keeps this batch apart from whatever they add.
    queue.LinkLoadedHierarchies();
    queue.AwakeAll();
}

// Moves the named objects into the caller's own queue. They are neither registered nor awakened
// here, so both fall to the caller; ids that are not queued are passed over.
void PersistentManager::ExtractQueuedObjects(const InstanceID* instanceIDs, size_t count, AwakeQueue& queue, uint32_t lockFlags)
{
    LockScope integration(*this, lockFlags, kHaveIntegrationLock);
    for (size_t i = 0; i < count; ++i)
    {
        auto found = m_ActivationQueue.Find(instanceIDs[i]);
        if (found == nullptr)
            continue;
        if (found->value.object != nullptr)
            queue.Add(*found->value.object);
        m_ActivationQueue.Erase(found);
    }
}

// Has to be entered with the integration lock held and gives it back itself, so that the awake
// runs outside the lock. An entry that is missing or not fully read is left as it is, but the lock
// is released all the same.
void PersistentManager::IntegrateQueuedObject(InstanceID instanceID)
{
    Object* object = nullptr;
    auto found = m_ActivationQueue.Find(instanceID);
    if (found != nullptr && found->value.readDone)
    {
        object = found->value.object;
        m_ActivationQueue.Erase(found);
        Object::RegisterInstanceID(object);
    }
    m_IntegrationLock.Unlock();
    if (object != nullptr)
        object->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
}

Object* PersistentManager::FindQueuedObject(InstanceID instanceID)
{
    Mutex::AutoUnlock integration(m_IntegrationLock);
    auto found = m_ActivationQueue.Find(instanceID);
    // An object still waiting for its data is treated as not found, so callers do not see it half
    // read.
    return found != nullptr && found->value.readDone ? found->value.object : nullptr;
}

// Appends the queued ids in awake order and leaves the queue unchanged. A scratch AwakeQueue does
// the ranking, and its lists are then read rank by rank.
void PersistentManager::CollectQueuedInstanceIDs(dynamic_array<InstanceID>& sink, uint32_t lockFlags)
{
    LockScope integration(*this, lockFlags, kHaveIntegrationLock);
    AwakeQueue ranked(kMemTempAlloc);
    m_ActivationQueue.ForEach(
        [&ranked](ActivationQueue::Entry& entry)
        {
            if (entry.value.object != nullptr)
                ranked.Add(*entry.value.object);
        });
    for (int rank = 0; rank < kAwakeQueueRankCount; ++rank)
    {
        for (const AwakeQueueItem& item : ranked.GetList(rank))
            sink.push_back(item.instanceID);
    }
}

// Replaces ids of objects that are queued or registered with none, in place, so positions are
// kept. The queue is asked before the registry: an object integrated by another thread between the
// two checks is then found by the second, whereas the other order could miss it in both.
void PersistentManager::FilterLoadedInstanceIDs(InstanceID* instanceIDs, size_t count, uint32_t lockFlags)
{
    {
        LockScope integration(*this, lockFlags, kHaveIntegrationLock);
        for (size_t i = 0; i < count && !m_ActivationQueue.empty(); ++i)
        {
            if (m_ActivationQueue.Find(instanceIDs[i]) != nullptr)
                instanceIDs[i] = kInstanceIDNone;
        }
    }
    ObjectRegistryLock registry;
    Object::ZeroRegisteredInstanceIDs(instanceIDs, count);
}
