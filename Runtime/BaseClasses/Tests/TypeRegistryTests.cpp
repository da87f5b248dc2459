/*
 * Checks the type registry on small trees in local registries, then on the engine's own registry,
 * along with the attribute sets and interface queries that rest on type records. A tree test makes
 * its records on the stack, registers them through descriptors, calls Initialize to number the
 * tree, and compares indices and lookups with values worked out by hand. Local records are
 * declared before the registry that points to them, so they outlive it. Tests of the engine's
 * registry call EnsureObjectModelForTests first, because they read records shared by the whole
 * process.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The trees need only a non-null factory pointer to mark a class as concrete, so this one makes no
// object.
Object* ProduceNothingForTypeTests(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

// Filled by the hooks below in the order they run; they take no arguments, so they need a shared
// place to record to. It outlives a test, so the test that reads it clears it first.
std::vector<std::string> s_TypeHookCalls;

// The number in each text is the persistent ID the hook's class registers with: 12 for A, 11 for
// B.
void RecordInitHookA()
{
    s_TypeHookCalls.push_back("init 12");
}
void RecordInitHookB()
{
    s_TypeHookCalls.push_back("init 11");
}
void RecordGraphicsHookB()
{
    s_TypeHookCalls.push_back("graphics 11");
}
void RecordCleanupHookA()
{
    s_TypeHookCalls.push_back("cleanup 12");
}
void RecordCleanupHookB()
{
    s_TypeHookCalls.push_back("cleanup 11");
}

// A small hand-made class tree in a registry of its own:
//   Root
//     Zeta, Alpha (Beta, Aardvark (Deep)), Mid
// Aardvark is abstract (no factory).
struct HandMadeTree
{
    Type root, zeta, alpha, beta, aardvark, deep, mid;

    // Registers the six classes below the root, forwards or backwards, then numbers the tree. The
    // root is not in the table because the registry got it in its constructor. With reversed set,
    // i = 0 takes entry 5 (Mid) and i = 5 takes entry 0 (Zeta), so Deep is registered before its
    // base Aardvark, and Aardvark before Alpha.
    void Register(TypeRegistry& registry, bool reversed)
    {
        struct Entry
        {
            Type* type;
            const Type* base;
            const char* name;
            int32_t id;
            bool concrete;
        };
        const Entry entries[] = {
            {&zeta, &root, "Zeta", 10, true},           {&alpha, &root, "Alpha", 11, true},   {&beta, &alpha, "Beta", 12, true},
            {&aardvark, &alpha, "Aardvark", 13, false}, {&deep, &aardvark, "Deep", 14, true}, {&mid, &root, "Mid", 15, true},
        };
        const int count = static_cast<int>(sizeof(entries) / sizeof(entries[0]));
        for (int i = 0; i < count; ++i)
        {
            const Entry& entry = entries[reversed ? count - 1 - i : i];
            TypeRegistrationDesc desc;
            desc.type = entry.type;
            desc.init.base = entry.base;
            desc.init.className = entry.name;
            desc.init.persistentTypeID = entry.id;
            desc.init.factory = entry.concrete ? &ProduceNothingForTypeTests : nullptr;
            registry.RegisterType(desc);
        }
        registry.Initialize();
    }

    // Derivation by walking the base chain, to hold the range test against.
    static bool WalksTo(const Type* type, const Type* ancestor)
    {
        // The walk starts at the type itself, so a type counts as derived from itself; a null base
        // ends it with false.
        for (; type != nullptr; type = type->base)
            if (type == ancestor)
                return true;
        return false;
    }
};

TEST(TypeRegistry, DescendantsFormOneRangeWithSiblingsOrderedByName)
{
    HandMadeTree tree;
    TypeRegistry registry(&tree.root);
    tree.Register(registry, false);

    struct Expected
    {
        const Type* type;
        uint32_t index;
        uint32_t count;
    };
    // Indices follow a depth-first walk with siblings in name order, and a count includes the type
    // itself. Alpha takes 1, Aardvark 2, Deep 3 and Beta 4, so Alpha's range is [1, 5) and Mid
    // starts at 5.
    const Expected expected[] = {
        {&tree.root, 0, 7}, {&tree.alpha, 1, 4}, {&tree.aardvark, 2, 2}, {&tree.deep, 3, 1},
        {&tree.beta, 4, 1}, {&tree.mid, 5, 1},   {&tree.zeta, 6, 1},
    };
    for (const Expected& e : expected)
    {
        EXPECT_EQ(e.type->runtimeTypeIndex, e.index) << e.type->GetName();
        EXPECT_EQ(e.type->descendantCount, e.count) << e.type->GetName();
        EXPECT_EQ(registry.GetTypeByRuntimeIndex(e.index), e.type);
    }
    EXPECT_EQ(registry.GetRuntimeTypeCount(), 7u);

    // All 49 ordered pairs are compared, each type with itself included. Deep against Alpha gives
    // 3 - 1 = 2, below 4, so it derives; Root against Alpha gives 0 - 1, which wraps to 4294967295
    // and fails.
    for (const Expected& a : expected)
        for (const Expected& b : expected)
            EXPECT_EQ(a.type->IsDerivedFrom(b.type), HandMadeTree::WalksTo(a.type, b.type))
                << a.type->GetName() << " / " << b.type->GetName();

    // An unregistered record has index 0x80000000 and count 0. Against the root, 0x80000000 - 0 is
    // not below 7; on the other side, a count of 0 admits no index.
    Type unassigned;
    EXPECT_FALSE(unassigned.IsDerivedFrom(&tree.root));
    EXPECT_FALSE(tree.alpha.IsDerivedFrom(&unassigned));
}

TEST(TypeRegistry, NumberingDoesNotDependOnRegistrationOrder)
{
    // Each registry needs records of its own, since the index and the count are stored in the
    // record.
    HandMadeTree first, second;
    TypeRegistry a(&first.root), b(&second.root);
    first.Register(a, false);
    second.Register(b, true);
    EXPECT_EQ(first.deep.runtimeTypeIndex, second.deep.runtimeTypeIndex);
    EXPECT_EQ(first.zeta.runtimeTypeIndex, second.zeta.runtimeTypeIndex);
    EXPECT_EQ(first.alpha.descendantCount, second.alpha.descendantCount);
}

TEST(TypeRegistry, FindsTypesByNameExactlyOrIgnoringCase)
{
    HandMadeTree tree;
    TypeRegistry registry(&tree.root);
    tree.Register(registry, false);

    EXPECT_EQ(registry.FindTypeByName("Beta"), &tree.beta);
    // The tree sets no name or ID on its root; the registry files it as "Object" with ID 0.
    EXPECT_EQ(registry.FindTypeByName("Object"), &tree.root);
    EXPECT_EQ(registry.FindTypeByName("beta"), nullptr);
    EXPECT_EQ(registry.FindTypeByName("BETA", true), &tree.beta);
    EXPECT_EQ(registry.FindTypeByName("aardVARK", true), &tree.aardvark);
    EXPECT_EQ(registry.FindTypeByName("Gamma", true), nullptr);
    EXPECT_EQ(registry.FindTypeByName(nullptr), nullptr);

    EXPECT_EQ(registry.FindTypeByPersistentTypeID(14), &tree.deep);
    EXPECT_EQ(registry.FindTypeByPersistentTypeID(0), &tree.root);
    EXPECT_EQ(registry.FindTypeByPersistentTypeID(99), nullptr);
}

TEST(TypeRegistry, StrippedClassesAreNotFiledByName)
{
    Type root, stripped;
    TypeRegistry registry(&root);
    TypeRegistrationDesc desc;
    desc.type = &stripped;
    desc.init.base = &root;
    desc.init.className = "Stripped";
    desc.init.persistentTypeID = 40;
    // The ID must still find the record, which tells a stripped class apart from one that was
    // never registered.
    desc.init.isStripped = true;
    registry.RegisterType(desc);
    registry.Initialize();
    EXPECT_EQ(registry.FindTypeByName("Stripped"), nullptr);
    EXPECT_EQ(registry.FindTypeByPersistentTypeID(40), &stripped);
}

TEST(TypeRegistry, PlaceholderIsMadeOncePerUnknownID)
{
    HandMadeTree tree;
    TypeRegistry registry(&tree.root);
    tree.Register(registry, false);

    const Type* placeholder = registry.LookupOrPlaceholderTypeByID(777);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->GetName(), "[UNREGISTERED]");
    EXPECT_STREQ(placeholder->GetNamespace(), "undefined");
    EXPECT_EQ(placeholder->GetPersistentTypeID(), 777);
    EXPECT_EQ(placeholder->base, nullptr);
    EXPECT_EQ(placeholder->factory, nullptr);
    EXPECT_FALSE(placeholder->HasValidRuntimeTypeIndex());
    // A second request for 777 must give the same record, so callers can compare pointers; 778
    // gets one of its own.
    EXPECT_EQ(registry.LookupOrPlaceholderTypeByID(777), placeholder);
    EXPECT_NE(registry.LookupOrPlaceholderTypeByID(778), placeholder);
    // Making a placeholder does not register the ID: a plain lookup of 777 still finds nothing. A
    // registered ID such as 12 gives its real record.
    EXPECT_EQ(registry.FindTypeByPersistentTypeID(777), nullptr);
    EXPECT_EQ(registry.LookupOrPlaceholderTypeByID(12), &tree.beta);
}

TEST(TypeRegistry, FindAllDerivedTypesListsTheRangeInIndexOrder)
{
    HandMadeTree tree;
    TypeRegistry registry(&tree.root);
    tree.Register(registry, false);

    dynamic_array<const Type*> all(kMemTempAlloc);
    registry.FindAllDerivedTypes(&tree.alpha, all, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], &tree.alpha);
    EXPECT_EQ(all[1], &tree.aardvark);
    EXPECT_EQ(all[2], &tree.deep);
    EXPECT_EQ(all[3], &tree.beta);

    dynamic_array<const Type*> concrete(kMemTempAlloc);
    // The last argument drops abstract types: Aardvark has no factory, so Deep moves up from place
    // 2 to place 1.
    registry.FindAllDerivedTypes(&tree.alpha, concrete, true);
    ASSERT_EQ(concrete.size(), 3u);
    EXPECT_EQ(concrete[1], &tree.deep);
}

// The orphan names a base that is never registered, so no chain links it to the root. Initialize
// reports it and leaves its index unassigned, which makes every derivation test on it fail.
TEST(TypeRegistry, ClassWithoutRegisteredBaseGetsNoIndex)
{
    Type root, orphanBase, orphan;
    TypeRegistry registry(&root);
    TypeRegistrationDesc desc;
    desc.type = &orphan;
    desc.init.base = &orphanBase;
    desc.init.className = "Orphan";
    desc.init.persistentTypeID = 50;
    registry.RegisterType(desc);
    LogCapture log;
    registry.Initialize();
    EXPECT_FALSE(orphan.HasValidRuntimeTypeIndex());
    EXPECT_FALSE(orphan.IsDerivedFrom(&root));
    EXPECT_TRUE(log.Contains("Orphan (50) does not derive from a registered class"));
}

TEST(TypeRegistry, ClassHooksRunByPersistentID)
{
    Type root, a, b;
    TypeRegistry registry(&root);
    TypeRegistrationDesc descA;
    descA.type = &a;
    descA.init.base = &root;
    descA.init.className = "HookA";
    descA.init.persistentTypeID = 12;
    descA.initCallback = &RecordInitHookA;
    descA.cleanupCallback = &RecordCleanupHookA;
    // The copy carries over A's base and hooks, so each value that differs has to be replaced.
    // Only B sets a graphics hook, hence the single graphics call expected below.
    TypeRegistrationDesc descB = descA;
    descB.type = &b;
    descB.init.className = "HookB";
    descB.init.persistentTypeID = 11;
    descB.initCallback = &RecordInitHookB;
    descB.graphicsInitCallback = &RecordGraphicsHookB;
    descB.cleanupCallback = &RecordCleanupHookB;
    registry.RegisterType(descA);
    registry.RegisterType(descB);

    s_TypeHookCalls.clear();
    // The hooks run without a prior Initialize, so they do not depend on the numbering of the
    // tree.
    registry.CallInitializeClassHooks();
    registry.CallInitializeClassGraphicsHooks();
    registry.CallCleanupClassHooks();
    // A is registered first but has the higher ID, which shows that IDs decide: init runs 11
    // before 12, and cleanup runs in reverse, 12 before 11.
    const std::vector<std::string> expected = {"init 11", "init 12", "graphics 11", "cleanup 12", "cleanup 11"};
    EXPECT_EQ(s_TypeHookCalls, expected);
}

namespace
{
// Three shapes for the compile-time checks below: a class that declares both hooks, one that only
// inherits them, and one that redeclares just the init hook.
struct HookBase
{
    static void InitializeClass() {}
    static void CleanupClass() {}
};
struct HookInherits : HookBase
{
    using Super = HookBase;
};
struct HookOwn : HookBase
{
    using Super = HookBase;
    static void InitializeClass() {}
};
} // namespace

TEST(TypeRegistry, ClassRegistrationTakesOnlyTheHooksAClassDeclaresItself)
{
    // A hook a class only inherits is its base's: registering it again would run it once per derived class.
    static_assert(DeclaresOwnInitializeClass<HookBase>() && DeclaresOwnCleanupClass<HookBase>());
    // HookBase has no graphics hook at all, so the check must still compile and give false when
    // the member is missing.
    static_assert(!DeclaresOwnInitializeClassGraphics<HookBase>());
    // HookInherits::InitializeClass is a valid name through the base, so a test for mere presence
    // would give true here.
    static_assert(!DeclaresOwnInitializeClass<HookInherits>() && !DeclaresOwnCleanupClass<HookInherits>());
    static_assert(DeclaresOwnInitializeClass<HookOwn>() && !DeclaresOwnCleanupClass<HookOwn>());
    // A wrong result above stops the build, so nothing is left to check at run time.
    SUCCEED();
}

TEST(TypeRegistry, EngineRegistryHasTheObjectRootAndTheMessageParameterTypes)
{
    EnsureObjectModelForTests();
    const Type* object = FindTypeByName("Object");
    ASSERT_EQ(object, TypeOf<Object>());
    // The root holds index 0 and its range spans all runtime indices, so any type with a valid
    // index derives from Object.
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    EXPECT_EQ(object->descendantCount, GetTypeRegistry().GetRuntimeTypeCount());

    struct PseudoType
    {
        const char* name;
        int32_t id;
    };
    // Pins twelve names to the consecutive IDs 100000 to 100011, so an entry that is renamed or
    // renumbered fails here.
    const PseudoType pseudo[] = {{"int", 100000},
                                 {"bool", 100001},
                                 {"float", 100002},
                                 {"MonoObject", 100003},
                                 {"Collision", 100004},
                                 {"Vector3f", 100005},
                                 {"RootMotionData", 100006},
                                 {"Collision2D", 100007},
                                 {"AudioMixerLiveUpdateFloat", 100008},
                                 {"AudioMixerLiveUpdateBool", 100009},
                                 {"Polygon2D", 100010},
                                 {"void", 100011}};
    for (const PseudoType& p : pseudo)
    {
        const Type* type = FindTypeByName(p.name);
        // ASSERT leaves the test at once, because the lines after it dereference the type.
        ASSERT_NE(type, nullptr) << p.name;
        EXPECT_EQ(type->GetPersistentTypeID(), p.id);
        EXPECT_EQ(FindTypeByPersistentTypeID(p.id), type);
        EXPECT_FALSE(type->HasValidRuntimeTypeIndex()) << "pseudo types are not classes";
    }
    EXPECT_EQ(FindTypeByName("int"), TypeOf<int>());

    const Type* namedObject = FindTypeByPersistentTypeID(130);
    ASSERT_EQ(namedObject, TypeOf<NamedObject>());
    EXPECT_STREQ(namedObject->GetModule(), "Core");
    EXPECT_EQ(namedObject->base, TypeOf<EditorExtension>());
    EXPECT_TRUE(TypeOf<TestDerivedAsset>()->IsDerivedFrom(TypeOf<NamedObject>()));
    EXPECT_FALSE(TypeOf<TestComponentLike>()->IsDerivedFrom(TypeOf<NamedObject>()));
}

TEST(TypeRegistry, ScriptComponentSetIsEmptyWithoutTheScriptComponent)
{
    EnsureObjectModelForTests();
    for (uint32_t index = 0; index < GetTypeRegistry().GetRuntimeTypeCount(); ++index)
    {
        EXPECT_FALSE(IsScriptComponentTypeIndex(index));
        EXPECT_FALSE(g_ManagedObjectHostTypes.Contains(index));
    }
    // Both queries take a raw index, so they must also answer false for the undefined one, which
    // the loop does not reach.
    EXPECT_FALSE(IsScriptComponentTypeIndex(kUndefinedRuntimeTypeIndex));
    EXPECT_FALSE(g_ManagedObjectHostTypes.Contains(kUndefinedRuntimeTypeIndex));
}

// Built during static initialisation, before any test prepares the object model. Naming the
// attribute that early works because its record is constant-initialised; the contents are read
// only after EnsureObjectModelForTests.
AttributeTypeSet s_TestInterfaceTypes(TypeOf<TestInterfaceAttribute>());

TEST(AttributeTypeSet, HoldsTheTypesThatDeclareTheAttributeThemselves)
{
    EnsureObjectModelForTests();
    EXPECT_TRUE(s_TestInterfaceTypes.Contains(TypeOf<TestAsset>()));
    EXPECT_FALSE(s_TestInterfaceTypes.Contains(TypeOf<TestDerivedAsset>())) << "attributes are not inherited";
    EXPECT_FALSE(s_TestInterfaceTypes.Contains(TypeOf<NamedObject>()));
    EXPECT_TRUE(g_NotFollowedByUnusedAssetCollectorTypes.Contains(TypeOf<TestAsset>()));
    EXPECT_FALSE(g_NotFollowedByUnusedAssetCollectorTypes.Contains(TypeOf<TestComponentLike>()));
}

TEST(QueryTypeInterface, GivesTheDeclaredInterfaceOfTheObjectsOwnType)
{
    EnsureObjectModelForTests();
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    TestDerivedAsset* derived = CreateObjectFromCode<TestDerivedAsset>();
    // The result points at a member of the asset, so it is valid only as long as the asset lives.
    EXPECT_EQ(QueryTypeInterface(asset, TypeOf<TestInterfaceAttribute>()), &asset->interfacePart);
    EXPECT_EQ(QueryTypeInterface(derived, TypeOf<TestInterfaceAttribute>()), nullptr);
    EXPECT_EQ(QueryTypeInterface(asset, TypeOf<IManagedObjectHost>()), nullptr);
    // The type does declare this attribute, but without a function, so a null answer does not
    // prove that an attribute is absent.
    EXPECT_EQ(QueryTypeInterface(asset, TypeOf<NotFollowedByUnusedAssetCollector>()), nullptr) << "an entry without a function";
    EXPECT_EQ(QueryTypeInterface(nullptr, TypeOf<TestInterfaceAttribute>()), nullptr);
    Object::DeleteInstance(asset);
    Object::DeleteInstance(derived);
}
} // namespace
