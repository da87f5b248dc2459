#include "Runtime/Misc/Startup/RegisterClasses.h"

#include <array>
#include <cstring>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Graphics/GUIElement/GUIElement.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"


namespace
{
// Used by the empty managers' stand-in, while the list below holds one.
[[maybe_unused]] int ManagerSlotOfClassName(const char* className)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (std::strcmp(GetManagerSlotClassName(slot), className) == 0)
            return slot;
    return -1;
}

// The stand-in of a project-wide manager whose class is not built: an object
// of the manager's own type, in the manager's slot, with no fields.
template <Type* Record> class EmptyGlobalGameManager final : public GlobalGameManager
{
public:
    using Super = GlobalGameManager;

    EmptyGlobalGameManager(MemLabelId label, ObjectCreationMode mode)
        : GlobalGameManager(label, mode, ManagerSlotOfClassName(Record->GetName()))
    {
    }
    const Type* GetType() const override { return Record; }
};

// The same for a manager of the scene, which the scene manager installs.
template <Type* Record> class EmptyLevelGameManager final : public LevelGameManager
{
public:
    using Super = LevelGameManager;

    EmptyLevelGameManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    const Type* GetType() const override { return Record; }
};

#define VELTO_CLASS_NO_FACTORY(Class, id, module, Base, classNamespace)                                                                    \
    {#Class, id, module, classNamespace, &TypeContainer<Class>::rtti, TypeOf<Base>(), EngineClassKind::kNoFactory, nullptr}
#define VELTO_CLASS_EMPTY_GLOBAL_MANAGER(Class, id, module)                                                                                \
    {#Class,                                                                                                                               \
     id,                                                                                                                                   \
     module,                                                                                                                               \
     "",                                                                                                                                   \
     &TypeContainer<Class>::rtti,                                                                                                          \
     TypeOf<GlobalGameManager>(),                                                                                                          \
     EngineClassKind::kEmptyGlobalManager,                                                                                                 \
     &ProduceObject<EmptyGlobalGameManager<&TypeContainer<Class>::rtti>>}
#define VELTO_CLASS_EMPTY_LEVEL_MANAGER(Class, id, module)                                                                                 \
    {#Class,                                                                                                                               \
     id,                                                                                                                                   \
     module,                                                                                                                               \
     "",                                                                                                                                   \
     &TypeContainer<Class>::rtti,                                                                                                          \
     TypeOf<LevelGameManager>(),                                                                                                           \
     EngineClassKind::kEmptyLevelManager,                                                                                                  \
     &ProduceObject<EmptyLevelGameManager<&TypeContainer<Class>::rtti>>}

// One line a class whose code is not built, in registration order. When a
// class's code lands, its line goes and the class's module registers it from
// its descriptor (ModuleRegistration::AddClass, under the engine module its
// SetEngineModule names); the order does not change the numbering (the type
// registry numbers classes by name).
// (Every class's code is built now: the list is empty.)
const std::array<EngineClassListEntry, 0> kEngineClassList{};

#undef VELTO_CLASS_NO_FACTORY
#undef VELTO_CLASS_EMPTY_GLOBAL_MANAGER
#undef VELTO_CLASS_EMPTY_LEVEL_MANAGER
} // namespace

void RegisterEngineClassListEntry(const EngineClassListEntry& entry)
{
    TypeRegistrationDesc desc;
    desc.type = entry.record;
    desc.init.base = entry.base;
    desc.init.factory = entry.emptyManagerFactory;
    desc.init.className = entry.name;
    desc.init.classNamespace = entry.classNamespace;
    desc.init.moduleName = entry.moduleName;
    desc.init.persistentTypeID = entry.persistentTypeID;
    RegisterEngineType(desc);
}

const EngineClassListEntry* GetEngineClassList(size_t& count)
{
    count = kEngineClassList.size();
    return kEngineClassList.data();
}

// The shader module registers its start-up and clean-up callbacks from static
// initialisers; naming its registry entry keeps that unit in every player.
// (A volatile read, which no optimiser drops.)
static void (*volatile s_LinkShaderNameRegistries)() = &InitShaderNameRegistries;

void RegisterAllClasses()
{
    (void)s_LinkShaderNameRegistries;
    RegisterMessageParameterTypes();
    for (const EngineClassListEntry& entry : kEngineClassList)
        RegisterEngineClassListEntry(entry);
}
