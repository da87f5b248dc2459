/*
 * Pins down what the build registers: classes, their modules and namespaces, internal calls, and
 * the module records with their lifecycle callbacks. Most tests call EnsureEngineClassesForTests
 * and then compare the type registry with what the module descriptors state. Two helpers gather
 * the data that several tests share: the classes found in the registry outside the engine list,
 * and all internal-call manifests. Many expected figures are literals, so a change to the set of
 * classes or modules has to be matched here. The test of the lifecycle callbacks clears that
 * shared state before and after its run.
 */
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Manager/AudioComponentRequirements.h"
#include "Modules/ScreenCapture/ScreenCapture.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/Animation/AnimationComponentRequirements.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"
#include "Runtime/Misc/Startup/RegisterModules.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"

namespace
{
// The classes the composed modules register from their descriptors: every
// numbered class but the root and the engine list's records.
std::vector<const Type*> ComposedModuleClasses()
{
    // The result is found by subtraction: every type with a runtime index, less the root and the
    // engine list's records. A class registered from somewhere else would therefore show up here
    // too, which is what makes the comparison with the descriptors meaningful.
    size_t count = 0;
    const EngineClassListEntry* list = GetEngineClassList(count);
    std::set<const Type*> listed;
    for (size_t i = 0; i < count; ++i)
        listed.insert(list[i].record);
    std::vector<const Type*> types;
    const TypeRegistry& registry = GetTypeRegistry();
    for (uint32_t i = 0; i < registry.GetRuntimeTypeCount(); ++i)
        if (const Type* type = registry.GetTypeByRuntimeIndex(i);
            type != nullptr && type != registry.GetRootType() && listed.count(type) == 0)
            types.push_back(type);
    return types;
}

TEST(ClassListTest, FindsClassesAndPseudoTypesByIDAndName)
{
    // The lookups below read the shared registry, so the classes have to be registered first.
    EnsureEngineClassesForTests();
    struct Case
    {
        int32_t id;
        const char* name;
    };
    const Case cases[] = {
        {1480428607, "LowerResBlitTexture"}, {129, "PlayerSettings"}, {300, "RuntimeInitializeOnLoadManager"},
        {98, "DelayedCallManager"},          {687078895, "SpriteAtlas"}, {100005, "Vector3f"},
        {100011, "void"},                    {100000, "int"},            {100006, "RootMotionData"},
    };
    for (const Case& c : cases)
    {
        // Both lookups must lead to the same type record, not merely to equal names. The null
        // check stops the test before the name is read through the pointer.
        const Type* byID = FindTypeByPersistentTypeID(c.id);
        ASSERT_NE(byID, nullptr) << c.id;
        EXPECT_STREQ(byID->GetName(), c.name);
        EXPECT_EQ(FindTypeByName(c.name), byID) << c.name;
    }
    EXPECT_TRUE(FindTypeByName("Vector3f")->isPseudoType);
    // EXPECT_STREQ tells an empty string from null, so a type without a namespace must still
    // return a valid string.
    EXPECT_STREQ(FindTypeByName("void")->GetNamespace(), "");
}

// Built classes register through their own entries; the list must agree with
// what they register, and every class must sit in its base's range.
TEST(ClassListTest, EveryEntryRegistersItsIDNameModuleNamespaceAndBase)
{
    EnsureEngineClassesForTests();
    size_t count = 0;
    const EngineClassListEntry* list = GetEngineClassList(count);
    // The engine's list (the classes not built: none now) and the classes the
    // composed modules register.
    ASSERT_EQ(count, 0u);
    // Each module names the record its entry registers: the records named
    // are the classes the registry holds beside the list's.
    std::set<const Type*> named;
    // A failed insert means that a record is named twice, by one module or by two; the message
    // gives the module at which the repeat was met.
    for (const ModuleRegistration& registration : GetComposedModuleRegistrations())
        for (const ModuleRegistration::ModuleClass& moduleClass : registration.GetClasses())
            EXPECT_TRUE(named.insert(moduleClass.record).second) << registration.GetModuleName();
    ASSERT_EQ(named.size(), 102u);
    // The two sets come from opposite ends: named from the module descriptors, composed from the
    // registry. Equal sizes alone would let one missing class and one extra class cancel out, so
    // the sets are compared as well.
    const std::vector<const Type*> composed = ComposedModuleClasses();
    ASSERT_EQ(composed.size(), 102u);
    EXPECT_EQ(named, std::set<const Type*>(composed.begin(), composed.end()));
    std::set<const Type*> seen;
    for (size_t i = 0; i < count; ++i)
    {
        const EngineClassListEntry& entry = list[i];
        const Type* type = FindTypeByPersistentTypeID(entry.persistentTypeID);
        ASSERT_NE(type, nullptr) << entry.name;
        EXPECT_EQ(type, entry.record) << entry.name;
        EXPECT_STREQ(type->GetName(), entry.name);
        EXPECT_STREQ(type->GetModule(), entry.moduleName) << entry.name;
        EXPECT_STREQ(type->GetNamespace(), entry.classNamespace) << entry.name;
        EXPECT_EQ(type->GetBaseClass(), entry.base) << entry.name;
        EXPECT_FALSE(type->isPseudoType) << entry.name;
        ASSERT_TRUE(type->HasValidRuntimeTypeIndex()) << entry.name;
        EXPECT_TRUE(type->IsDerivedFrom(type->GetBaseClass())) << entry.name;
        EXPECT_TRUE(seen.insert(type).second) << entry.name;
    }
    for (const Type* type : ComposedModuleClasses())
    {
        // A valid runtime index is asserted first because the derivation checks further down
        // depend on the types' places in the registry.
        ASSERT_TRUE(type->HasValidRuntimeTypeIndex()) << type->GetName();
        EXPECT_FALSE(type->isPseudoType) << type->GetName();
        EXPECT_TRUE(seen.insert(type).second) << type->GetName();
    }
    // For three text classes the ID, the name and the direct base are checked together, so an ID
    // given to the wrong class is caught even when the totals agree.
    EXPECT_EQ(FindTypeByPersistentTypeID(132), FindTypeByName("GUIText"));
    EXPECT_EQ(FindTypeByName("GUIText")->GetBaseClass(), FindTypeByName("GUIElement"));
    EXPECT_EQ(FindTypeByPersistentTypeID(102), FindTypeByName("TextMesh"));
    EXPECT_EQ(FindTypeByName("TextMesh")->GetBaseClass(), FindTypeByName("Component"));
    EXPECT_EQ(FindTypeByPersistentTypeID(128), FindTypeByName("Font"));
    EXPECT_EQ(FindTypeByName("Font")->GetBaseClass(), FindTypeByName("NamedObject"));
    // The root, the 102 classes; the pseudo types take no index.
    EXPECT_EQ(GetTypeRegistry().GetRuntimeTypeCount(), 103u);

    // Derivation must hold in one direction only: Cubemap is a Texture, but Texture is not a
    // Cubemap. FixedJoint reaches Component whatever number of bases lies between them.
    // RenderSettings is the counterexample to PlayerSettings: it is not a global manager.
    EXPECT_TRUE(FindTypeByName("Cubemap")->IsDerivedFrom(FindTypeByName("Texture")));
    EXPECT_TRUE(FindTypeByName("FixedJoint")->IsDerivedFrom(FindTypeByName("Component")));
    EXPECT_TRUE(FindTypeByName("PlayerSettings")->IsDerivedFrom(TypeOf<GlobalGameManager>()));
    EXPECT_FALSE(FindTypeByName("RenderSettings")->IsDerivedFrom(TypeOf<GlobalGameManager>()));
    EXPECT_FALSE(FindTypeByName("Texture")->IsDerivedFrom(FindTypeByName("Cubemap")));
}

TEST(ClassListTest, ModulesAndNamespacesAsListed)
{
    EnsureEngineClassesForTests();
    size_t count = 0;
    const EngineClassListEntry* list = GetEngineClassList(count);
    std::map<std::string, int> perModule;
    std::map<std::string, std::set<std::string>> perNamespace;
    std::vector<const Type*> types;
    for (size_t i = 0; i < count; ++i)
        types.push_back(list[i].record);
    for (const Type* type : ComposedModuleClasses())
        types.push_back(type);
    for (const Type* type : types)
    {
        // The map creates a missing module at 0, so a class with an unexpected module name adds a
        // new key and fails the comparison below.
        ++perModule[type->GetModule()];
        if (type->GetNamespace()[0] != '\0')
            perNamespace[type->GetNamespace()].insert(type->GetName());
    }
    // The counts add up to 102, the number of composed classes: 63 + 8 + 3 + 10 + 8 + 3 + 3 + 1 +
    // 3. Moving a class from one module to another changes two of these figures and leaves the sum
    // alone.
    const std::map<std::string, int> expectedModules = {
        {"Core", 63}, {"Audio", 8},          {"TextRendering", 3}, {"Physics", 10},  {"Animation", 8},
        {"UI", 3},    {"ParticleSystem", 3}, {"VeltoConnect", 1},  {"Physics2D", 3},
    };
    EXPECT_EQ(perModule, expectedModules);
    // Ten names are listed. Classes with an empty namespace are left out above, so a class that
    // gains a namespace appears here as an extra entry.
    const std::map<std::string, std::set<std::string>> expectedNamespaces = {
        {"Velto", {"Component", "Joint", "FixedJoint"}},
        {"UI", {"RectTransform", "Canvas", "CanvasGroup", "CanvasRenderer"}},
        {"TextRenderingPrivate", {"GUIText", "TextMesh"}},
        {"TextRendering", {"Font"}},
    };
    EXPECT_EQ(perNamespace, expectedNamespaces);
}

// The engine's manifest and the composed modules' own, each with its count.
std::vector<std::pair<const InternalCallManifestEntry*, size_t>> EveryInternalCallManifest()
{
    std::vector<std::pair<const InternalCallManifestEntry*, size_t>> manifests;
    size_t sharedCount = 0;
    // The count is passed by reference and read inside emplace_back, after the call in the first
    // argument has filled it in. Passing a copy made beforehand would store 0.
    manifests.emplace_back(GetInternalCallManifest(sharedCount), sharedCount);
    size_t moduleCount = 0;
    const ComposedModule* modules = GetComposedModules(moduleCount);
    // A module without internal calls has a null manifest function and is skipped, so the result
    // can hold fewer entries than there are modules.
    for (size_t m = 0; m < moduleCount; ++m)
        if (modules[m].internalCallManifest != nullptr)
        {
            size_t calls = 0;
            const InternalCallManifestEntry* entries = modules[m].internalCallManifest(calls);
            manifests.emplace_back(entries, calls);
        }
    return manifests;
}

// The state of the build: an owner that lands a class, or internal calls,
// raises these figures in the same change.
TEST(ClassListTest, FiguresOfThisBuild)
{
    EnsureEngineClassesForTests();
    size_t count = 0;
    const EngineClassListEntry* list = GetEngineClassList(count);
    int withFactory = 0;
    int built = 0;
    for (size_t i = 0; i < count; ++i)
        withFactory += list[i].record->factory != nullptr ? 1 : 0;
    // The composed modules' classes are built classes.
    for (const Type* type : ComposedModuleClasses())
    {
        // A class counts as having a factory when its record holds a factory function. With 102
        // classes built and 92 factories expected, ten classes must be without one.
        withFactory += type->factory != nullptr ? 1 : 0;
        ++built;
    }
    EXPECT_EQ(built, 102);
    EXPECT_EQ(withFactory, 92);

    size_t internalCallCount = 0;
    int realInternalCalls = 0;
    std::set<std::string> names;
    // One set of names spans all manifests, so a call listed by two modules fails here even if
    // each list is free of repeats.
    for (const auto& [entries, calls] : EveryInternalCallManifest())
        for (size_t i = 0; i < calls; ++i)
        {
            ++internalCallCount;
            realInternalCalls += entries[i].registerCall != nullptr ? 1 : 0;
            EXPECT_TRUE(names.insert(entries[i].name).second) << entries[i].name;
        }
    // The lists registered are the manifests the descriptors name, whole:
    // every name listed, every one with a function bound.
    const ComposedInternalCallCounts described = GetComposedInternalCallCounts();
    // The expected totals come from the descriptors rather than from literals, so the check is
    // that walking the manifests finds as many listed and bound calls as the descriptors report.
    EXPECT_EQ(internalCallCount, described.listed);
    EXPECT_EQ(static_cast<size_t>(realInternalCalls), described.bound);
    EXPECT_EQ(described.bound, described.listed) << "every listed call is bound";
}

TEST(ClassListTest, UnbuiltManagerLoadsAsAnEmptyManagerInItsSlot)
{
    EnsureEngineClassesForTests();
    const Type* connectSettings = FindTypeByPersistentTypeID(310);
    // The requested base is GlobalGameManager while the type to create is the one with ID 310. The
    // result must report that exact type, not the base.
    Object* manager = Object::CreateInstanceOfType(TypeOf<GlobalGameManager>(), connectSettings);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetType(), connectSettings);
    EXPECT_TRUE(manager->IsDerivedFrom(connectSettings));
    // Creating the manager is enough to fill its slot, with no separate registration call.
    // Deleting it must empty the slot again, which also leaves nothing behind for later tests.
    EXPECT_EQ(GetManagerFromSlot(kVeltoConnectSettingsSlot), manager);
    Object::DeleteInstance(manager);
    EXPECT_EQ(GetManagerFromSlot(kVeltoConnectSettingsSlot), nullptr);

    // Every class's owner has landed: the engine's list holds no record, and
    // the last classes it held are made by their modules.
    size_t count = 0;
    GetEngineClassList(count);
    EXPECT_EQ(count, 0u);
    // These classes must be registered and not abstract. The null check comes first because the
    // next line reads through the pointer.
    for (const char* name : {"GUILayer", "GUITexture", "FlareLayer", "Halo"})
    {
        ASSERT_NE(FindTypeByName(name), nullptr) << name;
        EXPECT_FALSE(FindTypeByName(name)->IsAbstract()) << name;
    }
}

TEST(ModuleListTest, RegistersTwentyTwoRecordsWithTheirPairCountsAndCallbacks)
{
    size_t count = 0;
    const EngineModuleRecord* modules = GetEngineModuleList(count);
    ASSERT_EQ(count, 22u);
    // The positions match the module list: Core has 18 pairs, Animation 6, Audio 9, ParticleSystem
    // 6, Physics 14, Physics2D 32, TextRendering 3 and UI 1. The fourteen records after them have
    // none, and their names are not checked.
    const size_t expectedPairs[22] = {18, 6, 9, 6, 14, 32, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const char* const expectedFirstNames[8] = {"Core", "Animation", "Audio", "ParticleSystem", "Physics", "Physics2D", "TextRendering", "UI"};
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(modules[i].requiredComponents.count, expectedPairs[i]) << i;
        if (i < 8)
        {
            EXPECT_STREQ(modules[i].name, expectedFirstNames[i]);
        }
    }

    // Starts from empty callbacks, so that the counts of 22 below come from this registration
    // alone.
    DestroyEngineLifecycleCallbacks();
    RegisterAllModules();
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    ASSERT_EQ(callbacks.typeTables.size(), 22u);
    // The addresses are compared, not the contents: the callbacks refer to the tables inside the
    // module records, so those records must live as long as the callbacks do.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(callbacks.typeTables[i], &modules[i].requiredComponents);
    EXPECT_EQ(callbacks.initialize.GetCount(), 22u);
    EXPECT_EQ(callbacks.cleanup.GetCount(), 22u);
    EXPECT_EQ(callbacks.afterRegistration.GetCount(), 0u);

    // Registration alone loads nothing; the module is marked only when the initialize callbacks
    // run.
    EXPECT_FALSE(IsEngineModuleLoaded(0));
    // Initialize runs twice but cleanup below runs once, and after it every module must be
    // unloaded. Loading therefore acts as a flag and not as a count, and a repeated initialize
    // must do no harm.
    callbacks.initialize.Invoke();
    callbacks.initialize.Invoke();
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(IsEngineModuleLoaded(i)) << i;
    // A built module does its own work inside the mark: the asset-bundle module installs its interface.
    EXPECT_NE(GetAssetBundleInterface(), nullptr);
    // The work a module's descriptor states for its record runs inside the
    // record's mark as well.
    EXPECT_NE(TextRendering::GetTextRenderingModule(), nullptr);
    EXPECT_NE(GetScreenshotInterface(), nullptr);
    EXPECT_TRUE(IsJsonModuleInitialized());
    callbacks.cleanup.Invoke();
    for (size_t i = 0; i < count; ++i)
        EXPECT_FALSE(IsEngineModuleLoaded(i)) << i;
    // Cleanup must undo each piece of module work checked above, not only the loaded marks.
    EXPECT_EQ(GetAssetBundleInterface(), nullptr);
    EXPECT_EQ(TextRendering::GetTextRenderingModule(), nullptr);
    EXPECT_EQ(GetScreenshotInterface(), nullptr);
    EXPECT_FALSE(IsJsonModuleInitialized());
    // Drops the callbacks registered here, so that the next user of this shared state does not
    // find them.
    DestroyEngineLifecycleCallbacks();
}

TEST(ModuleListTest, RequiredComponentPairsNameListedClassesOrNone)
{
    EnsureEngineClassesForTests();
    size_t count = 0;
    const EngineModuleRecord* modules = GetEngineModuleList(count);
    int named = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const EngineModuleTypeTable& table = modules[i].requiredComponents;
        for (size_t p = 0; p < table.count; ++p)
        {
            const EngineModuleTypePair& pair = table.pairs[p];
            // A pair is either fully set or fully null. Null pairs keep their place in the table
            // and are skipped, so the table's count can be larger than the number of usable pairs.
            EXPECT_EQ(pair.first == nullptr, pair.second == nullptr);
            if (pair.first == nullptr)
                continue;
            ++named;
            EXPECT_TRUE(pair.first->HasValidRuntimeTypeIndex()) << modules[i].name << " " << p;
            EXPECT_TRUE(pair.second->HasValidRuntimeTypeIndex()) << modules[i].name << " " << p;
        }
    }
    // The sum is 31, while the pair counts in the test above add up to 89, so 58 pairs are null.
    // Animation adds nothing to the sum, as all its pairs are null.
    EXPECT_EQ(named, 13 + 8 + 2 + 2 + 2 + 3 + 1);
    // Index 7 is the UI module, and this is its only pair: Canvas requires RectTransform.
    EXPECT_EQ(modules[7].requiredComponents.pairs[0].first, FindTypeByName("Canvas"));
    EXPECT_EQ(modules[7].requiredComponents.pairs[0].second, FindTypeByName("RectTransform"));
}

// The animation and audio modules hold their own lists.
TEST(ModuleListTest, TheAnimationAndAudioListsAreTheirModulesTables)
{
    EnsureEngineClassesForTests();
    size_t count = 0;
    const EngineModuleRecord* modules = GetEngineModuleList(count);
    // The names are asserted first because everything below relies on positions 1 and 2. If the
    // list were reordered, the test would stop here instead of comparing the wrong tables.
    ASSERT_STREQ(modules[1].name, "Animation");
    ASSERT_STREQ(modules[2].name, "Audio");
    const EngineModuleTypeTable& animation = GetAnimationModuleRequiredComponents();
    const EngineModuleTypeTable& audio = GetAudioModuleRequiredComponents();
    // Equal addresses show that the record uses the module's own array and not a copy that could
    // drift away from it.
    EXPECT_EQ(modules[1].requiredComponents.pairs, animation.pairs);
    EXPECT_EQ(modules[2].requiredComponents.pairs, audio.pairs);
    ASSERT_EQ(animation.count, 6u);
    ASSERT_EQ(audio.count, 9u);
    EXPECT_EQ(modules[1].requiredComponents.count, 6u);
    EXPECT_EQ(modules[2].requiredComponents.count, 9u);
    EXPECT_EQ(audio.pairs[0].first, FindTypeByName("AudioListener"));
    EXPECT_EQ(audio.pairs[1].first, FindTypeByName("AudioSource"));
    // The two audio classes above both require Transform. The seven remaining audio pairs, 2 to 8,
    // and all six animation pairs are null.
    for (size_t p = 0; p < 2; ++p)
        EXPECT_EQ(audio.pairs[p].second, FindTypeByName("Transform"));
    for (size_t p = 2; p < audio.count; ++p)
        EXPECT_EQ(audio.pairs[p].first, nullptr) << p;
    for (size_t p = 0; p < animation.count; ++p)
        EXPECT_EQ(animation.pairs[p].first, nullptr) << p;
}
} // namespace

namespace
{
// The sprite and atlas calls go in under their full names, each with its
// native function.
TEST(InternalCallListTest, EverySpriteAndAtlasCallIsRegisteredByItsFullName)
{
    // Full names are the namespace, the class, two colons and the method. The _Injected suffix is
    // part of the name, so leaving it out would find nothing.
    const char* const names[] = {
        "VeltoEngine.Sprite::GetPackingMode", "VeltoEngine.Sprite::GetPacked", "VeltoEngine.Sprite::GetTextureRect_Injected",
        "VeltoEngine.Sprite::GetInnerUVs_Injected", "VeltoEngine.Sprite::GetOuterUVs_Injected", "VeltoEngine.Sprite::GetPadding_Injected",
        "VeltoEngine.Sprite::CreateSprite_Injected", "VeltoEngine.Sprite::get_bounds_Injected", "VeltoEngine.Sprite::get_rect_Injected",
        "VeltoEngine.Sprite::get_border_Injected", "VeltoEngine.Sprite::get_texture", "VeltoEngine.Sprite::get_pixelsPerUnit",
        "VeltoEngine.Sprite::get_associatedAlphaSplitTexture", "VeltoEngine.Sprite::get_pivot_Injected", "VeltoEngine.Sprite::get_vertices",
        "VeltoEngine.Sprite::get_triangles", "VeltoEngine.Sprite::get_uv", "VeltoEngine.U2D.SpriteAtlas::CanBindTo",
        "VeltoEngine.U2D.SpriteAtlasManager::Register",
    };
    for (const char* name : names)
    {
        const InternalCallManifestEntry* found = nullptr;
        // All manifests are searched, so a call may move from one module's list to another without
        // breaking this test.
        for (const auto& [manifest, count] : EveryInternalCallManifest())
            for (size_t i = 0; i < count; ++i)
                if (std::strcmp(manifest[i].name, name) == 0)
                    found = &manifest[i];
        // Stops at the first name that is not found, since the next line reads through the
        // pointer. A listed call without a function fails there instead, and the loop goes on to
        // the next name.
        ASSERT_NE(nullptr, found) << name;
        EXPECT_NE(nullptr, found->registerCall) << name;
    }
}
} // namespace
