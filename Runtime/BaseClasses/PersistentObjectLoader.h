#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// What the object model asks of the persistent manager: load an object that
// belongs to a file, convert between instance ids and file-local identifiers,
// and forget a destroyed object. The persistent manager installs itself; until
// it does (the null default), nothing loads and no id converts.

// A reference as a file stores it: a file id (0 the file itself, else an entry
// of its external references; -1 as a file index names the file being read)
// and the object's path id in that file.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

class IPersistentObjectLoader
{
public:
    virtual ~IPersistentObjectLoader() = default;

    // The object of a positive id, loaded from its file when it is not in
    // memory; null when it has no file entry or cannot be loaded (a load
    // asked for while the manager is reading an object is refused and logged).
    virtual Object* LoadObjectByInstanceID(InstanceID /*instanceID*/) { return nullptr; }
    // For the file being read: path id 0 gives 0, a file id the file does not
    // reference gives 0, else the id of (file, path id), made when new.
    virtual InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& /*identifier*/) { return kInstanceIDNone; }
    // For the file being written; {0, 0} for ids it does not know.
    virtual LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID /*instanceID*/) { return {}; }
    // Mode 1 when the object is destroyed, 0 when it is released at shut-down;
    // clears the object's persistent flag when it is registered.
    virtual void MakeObjectUnpersistent(InstanceID /*instanceID*/, int /*mode*/) {}
    // An object already read but not yet integrated (so not yet in the object
    // registry), or null; never loads.
    virtual Object* FindQueuedObject(InstanceID) { return nullptr; }
};
// Read on the loading threads too.
VELTO_SEAM_SHARED(IPersistentObjectLoader, GetPersistentObjectLoader, "")

// A reference read from the file being read, as an instance id (0 for a null
// reference or one that names nothing).
void PersistentIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, InstanceID& instanceID);

// Who answers the identifiers of references written into a file: a
// serialized-file writer installs its own mapping on its thread while it
// writes objects; otherwise the persistent manager answers.
class IWriteIdentifierMapping
{
public:
    virtual LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID /*instanceID*/) { return {}; }

protected:
    ~IWriteIdentifierMapping() = default;
};
// Not a seam: each writing thread installs its own mapping while it writes.
// Null removes this thread's mapping.
void SetThreadWriteIdentifierMapping(IWriteIdentifierMapping* mapping);
LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierForWriting(InstanceID instanceID);
