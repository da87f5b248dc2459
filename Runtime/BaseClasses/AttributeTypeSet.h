#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Type.h"

// Sets of types, tested by runtime type index.
//
// An AttributeTypeSet holds the types that declare one attribute in their own
// attribute table (a type does not take over its base's attributes). Sets are
// static objects that link themselves into one list when the program loads;
// the engine's type registry fills every listed set when it initialises.

constexpr uint32_t kAttributeTypeSetCapacity = 1024;

class AttributeTypeSet
{
public:
    explicit AttributeTypeSet(const Type* attribute);
    ~AttributeTypeSet();
    AttributeTypeSet(const AttributeTypeSet&) = delete;
    AttributeTypeSet& operator=(const AttributeTypeSet&) = delete;

    const Type* GetAttribute() const { return m_Attribute; }
    // False for an unassigned index.
    bool Contains(uint32_t runtimeTypeIndex) const
    {
        if (runtimeTypeIndex >= kAttributeTypeSetCapacity)
            return false;
        return (m_Bits[runtimeTypeIndex >> 6] >> (runtimeTypeIndex & 63)) & 1u;
    }
    bool Contains(const Type* type) const { return Contains(type->runtimeTypeIndex); }

    void Clear();
    void Add(uint32_t runtimeTypeIndex);

    static AttributeTypeSet* GetFirst();
    AttributeTypeSet* GetNext() const { return m_Next; }

private:
    uint64_t m_Bits[kAttributeTypeSetCapacity / 64];
    const Type* m_Attribute;
    AttributeTypeSet* m_Next;
};

// The attribute of the script component: its objects host a managed script
// instance, reached through QueryTypeInterface with this key.
class IManagedObjectHost;
// The attribute of classes whose objects' references the unused-asset
// collector does not follow.
struct NotFollowedByUnusedAssetCollector;

// Types declaring IManagedObjectHost (the script component).
extern AttributeTypeSet g_ManagedObjectHostTypes;
extern AttributeTypeSet g_NotFollowedByUnusedAssetCollectorTypes;

// The script component class and every class derived from it.
class MonoBehaviour;
inline bool IsScriptComponentTypeIndex(uint32_t runtimeTypeIndex)
{
    return Type::IsDerivedFromRuntimeTypeIndex(runtimeTypeIndex, TypeOf<MonoBehaviour>());
}
