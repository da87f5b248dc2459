/*
 * Tests the scripting Renderer against the native MeshRenderer behind it: material slots, bounds,
 * the enabled flag, sorting, component queries and calls on a destroyed renderer. Tests build
 * native objects through the fixture, call the managed shell, then read the native slots back as
 * instance ids, so both sides are checked. The central rule is that material and materials replace
 * a slot's stored material with a copy owned by the renderer, while the shared getters hand out
 * what is stored. Those copies are collected at the end of a test along with the objects the test
 * made itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.bindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;
using MaterialArray = ve::Renderer::MaterialArray;

// The parameter a raised argument exception names; empty when the call raised
// none or another kind.
template <class F> std::string RaisedParameter(F&& call)
{
    // Only managed exceptions are caught; a native one passes through and fails the test. As gives
    // null for a managed exception that is no ArgumentException, which then falls through to the
    // final return.
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        if (auto* argument = managed::As<managed::ArgumentException>(e.GetException().Get()).Get())
            if (Ref<managed::String> name = argument->GetParamName())
                return managed::String::ToUTF8(name.Get()).c_str();
    }
    return "";
}

// Keeps renderers by instance id and not by pointer, because a test may destroy one before
// TearDown looks at it.
class RendererApiTest : public apitest::ScriptingApiTest
{
protected:
    // Ids are resolved again here, and a renderer that was destroyed is skipped. The walk has to
    // come before the base TearDown, which gets the copies through m_Made. Only materials named as
    // copies are added, since the ones from NewMaterial are in that list already.
    void TearDown() override
    {
        // Instances the renderers made for themselves go with the test too.
        for (InstanceID renderer : m_Renderers)
            if (auto* native = static_cast<Renderer*>(InstanceIDToObjectIfLoaded(renderer)))
                for (int32_t i = 0; i < native->GetMaterialCount(); ++i)
                    if (Material* material = PPtr<Material>::FromInstanceID(native->GetMaterial(i)).Get(); material != nullptr && IsOwnInstance(*material))
                        m_Made.push_back(material->GetInstanceID());
        m_Renderers.clear();
        ScriptingApiTest::TearDown();
    }

    // A mesh renderer on a new game object, with its shell.
    ::MeshRenderer& NewRenderer(const char* name = "Part")
    {
        GameObject& holder = MakeGameObject(name);
        // The static cast relies on the component type asked for being exactly MeshRenderer.
        auto* renderer = static_cast<::MeshRenderer*>(AddComponentInternal(holder, TypeOf<::MeshRenderer>(), nullptr));
        m_Renderers.push_back(renderer->GetInstanceID());
        return *renderer;
    }
    Ref<ve::Renderer> Shell(::Renderer& renderer) { return managed::As<ve::Renderer>(ShellOf(&renderer).Get()); }
    ::Material& NewMaterial(const char* name)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        material->SetName(name);
        m_Made.push_back(material->GetInstanceID());
        return *material;
    }
    Ref<ve::Material> ShellOfMaterial(::Material& material) { return managed::As<ve::Material>(ShellOf(&material).Get()); }
    // A null shell maps to a null material, so empty slots can be compared like filled ones.
    static ::Material* Native(ve::Material* shell) { return shell != nullptr ? static_cast<::Material*>(GetCachedNativePointer(shell)) : nullptr; }
    // Writes the native slots without going through the scripting side. The count is set first so
    // that each index exists when its material is stored, and a null entry becomes
    // kInstanceIDNone.
    static void SetSlots(::Renderer& renderer, std::vector<::Material*> materials)
    {
        renderer.SetMaterialCount(static_cast<int32_t>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterial(materials[i] != nullptr ? materials[i]->GetInstanceID() : kInstanceIDNone, static_cast<int32_t>(i));
    }
    // Reads ids straight from the native renderer, so looking at the slots cannot trigger the
    // copying that the material getters do.
    static std::vector<InstanceID> Slots(const ::Renderer& renderer)
    {
        std::vector<InstanceID> ids;
        for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
            ids.push_back(renderer.GetMaterial(i));
        return ids;
    }
    // A null array gives an empty list, the same as an array of length 0; null elements stay in
    // place as null pointers.
    static std::vector<::Material*> Natives(MaterialArray* array)
    {
        std::vector<::Material*> natives;
        for (int32_t i = 0; array != nullptr && i < array->GetLength(); ++i)
            natives.push_back(Native((*array)[i].Get()));
        return natives;
    }
    static std::string Name(const ::Material* material) { return material != nullptr ? material->GetName() : "<none>"; }
    // The suffix is 11 characters long with its leading space, and the name needs at least one
    // more in front. "Skin (Instance)" has 15, so the comparison starts at index 4 and matches.
    bool IsOwnInstance(const ::Material& material) const
    {
        const std::string name = material.GetName();
        return name.size() > 11 && name.compare(name.size() - 11, 11, " (Instance)") == 0;
    }

    std::vector<InstanceID> m_Renderers;
};

// Two renderers share one material, so a copy made for the first must show up in its slot alone.
TEST_F(RendererApiTest, MaterialIsTheRenderersOwnCopyMadeOnceAndSharedMaterialTheStoredOne)
{
    ::Material& skin = NewMaterial("Skin");
    ::MeshRenderer& first = NewRenderer("First");
    ::MeshRenderer& second = NewRenderer("Second");
    SetSlots(first, {&skin});
    SetSlots(second, {&skin});
    Ref<ve::Renderer> shell = Shell(first);
    ASSERT_NE(managed::As<ve::MeshRenderer>(shell.Get()).Get(), nullptr);

    // Has to be read before get_material, which replaces the stored material; from then on the
    // shared getter returns the copy as well.
    EXPECT_EQ(Native(shell->get_sharedMaterial().Get()), &skin);
    Ref<ve::Material> own = shell->get_material();
    ::Material* instance = Native(own.Get());
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, &skin);
    EXPECT_EQ(Name(instance), "Skin (Instance)");
    // A second read finds the renderer's own copy in the slot and returns it, and does not copy
    // the copy.
    EXPECT_EQ(shell->get_material().Get(), own.Get());
    EXPECT_EQ(shell->get_sharedMaterial().Get(), own.Get());
    EXPECT_EQ(Slots(first), (std::vector<InstanceID>{instance->GetInstanceID()}));
    // The other renderer and the source are untouched.
    EXPECT_EQ(Slots(second), (std::vector<InstanceID>{skin.GetInstanceID()}));
    EXPECT_EQ(Name(&skin), "Skin");
}

TEST_F(RendererApiTest, MaterialOfARendererWithoutSlotsMakesSlotZeroWithTheDefaultMaterialsCopy)
{
    ::MeshRenderer& renderer = NewRenderer();
    SetSlots(renderer, {});
    Ref<ve::Renderer> shell = Shell(renderer);
    // The shared getter only reads: with no slots it returns null and creates none.
    EXPECT_EQ(shell->get_sharedMaterial().Get(), nullptr);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);

    ::Material* instance = Native(shell->get_material().Get());
    // With nothing stored to copy, the default renderer material is the source, so the copy
    // carries its name plus the suffix.
    const ::Material* fallback = ::Material::GetDefaultRendererMaterial();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Name(instance), Name(fallback) + " (Instance)");
    EXPECT_EQ(Slots(renderer), (std::vector<InstanceID>{instance->GetInstanceID()}));
}

TEST_F(RendererApiTest, MaterialsInstanceEverySlotAndSharedMaterialsReadThemAsStored)
{
    ::Material& skin = NewMaterial("Skin");
    ::Material& cloth = NewMaterial("Cloth");
    ::MeshRenderer& renderer = NewRenderer();
    // The hole in the middle separates the two getters: the shared one reports null there, the
    // other fills it.
    SetSlots(renderer, {&skin, nullptr, &cloth});
    Ref<ve::Renderer> shell = Shell(renderer);

    Ref<MaterialArray> stored = shell->get_sharedMaterials();
    EXPECT_EQ(Natives(stored.Get()), (std::vector<::Material*>{&skin, nullptr, &cloth}));
    EXPECT_EQ(Slots(renderer), (std::vector<InstanceID>{skin.GetInstanceID(), kInstanceIDNone, cloth.GetInstanceID()}));

    // Each slot gets its own copy, the empty one a copy of the default renderer material, and the
    // copies are written back into the slots.
    Ref<MaterialArray> own = shell->get_materials();
    const std::vector<::Material*> instances = Natives(own.Get());
    ASSERT_EQ(instances.size(), 3u);
    const std::string fallback = Name(::Material::GetDefaultRendererMaterial()) + " (Instance)";
    EXPECT_EQ(Name(instances[0]), "Skin (Instance)");
    EXPECT_EQ(Name(instances[1]), fallback);
    EXPECT_EQ(Name(instances[2]), "Cloth (Instance)");
    std::vector<InstanceID> ids;
    for (::Material* instance : instances)
        ids.push_back(instance->GetInstanceID());
    // The ids in the slots must be those of the returned copies, in the same order.
    EXPECT_EQ(Slots(renderer), ids);
    // A second read hands out the same copies, a shared read now them too.
    EXPECT_EQ(Natives(shell->get_materials().Get()), instances);
    EXPECT_EQ(Natives(shell->get_sharedMaterials().Get()), instances);
    // The arrays are fresh each time: writing one changes no slot.
    (*own)[0] = nullptr;
    EXPECT_EQ(Slots(renderer), ids);
}

TEST_F(RendererApiTest, SetMaterialKeepsTwoOrMoreSlotsAndMakesOneOtherwise)
{
    // One row of the table: the slots filled with Cloth beforehand, whether null is assigned, and
    // the slot count expected afterwards.
    struct Case
    {
        size_t slotsBefore;
        bool nullMaterial;
        int32_t slotsAfter;
    };
    // The assignment touches slot 0 only. Three Cloth slots given Skin become Skin, Cloth, Cloth;
    // given null they become none, Cloth, Cloth. With no slot at all, one is made.
    const Case cases[] = {{0, false, 1}, {1, false, 1}, {2, false, 2}, {3, false, 3}, {3, true, 3}, {1, true, 1}};
    ::Material& skin = NewMaterial("Skin");
    ::Material& cloth = NewMaterial("Cloth");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slotsBefore << " slots, null " << c.nullMaterial);
        ::MeshRenderer& renderer = NewRenderer();
        // The round brackets matter: they ask for slotsBefore copies of the pointer, where braces
        // would list elements.
        SetSlots(renderer, std::vector<::Material*>(c.slotsBefore, &cloth));
        Shell(renderer)->set_material(c.nullMaterial ? nullptr : ShellOfMaterial(skin).Get());
        // Filled with Cloth first, then slot 0 is overwritten, so for one expected slot no Cloth
        // remains.
        std::vector<InstanceID> expected(static_cast<size_t>(c.slotsAfter), cloth.GetInstanceID());
        expected[0] = c.nullMaterial ? kInstanceIDNone : skin.GetInstanceID();
        EXPECT_EQ(Slots(renderer), expected);
    }
}

TEST_F(RendererApiTest, SetMaterialsStoresOneSlotPerElementAndRefusesNull)
{
    ::Material& skin = NewMaterial("Skin");
    ::Material* doomed = Material::CreateMaterial(nullptr, 0);
    // The shell is taken while the material still exists, which leaves a managed object whose
    // native side is gone after the destruction.
    Ref<ve::Material> doomedShell = ShellOfMaterial(*doomed);
    DestroyObjectImmediate(doomed);
    ::MeshRenderer& renderer = NewRenderer();
    SetSlots(renderer, {&skin});
    Ref<ve::Renderer> shell = Shell(renderer);

    // Element 1 is left at the null a new array starts with. Both it and the shell of the
    // destroyed material must end up as kInstanceIDNone, and neither may shorten the slot list.
    Ref<MaterialArray> three = managed::NewArray<Ref<ve::Material>>(3);
    (*three)[0] = ShellOfMaterial(skin);
    (*three)[2] = doomedShell;
    shell->set_materials(three.Get());
    EXPECT_EQ(Slots(renderer), (std::vector<InstanceID>{skin.GetInstanceID(), kInstanceIDNone, kInstanceIDNone}));

    EXPECT_EQ(CallAndCatch([&] { shell->set_materials(nullptr); }), "System.ArgumentNullException: Value cannot be null.");
    // The message text does not name the parameter, so the name is read from the exception itself.
    EXPECT_EQ(RaisedParameter([&] { shell->set_materials(nullptr); }), "m");
    // The refused calls left the three slots from before as they were.
    EXPECT_EQ(renderer.GetMaterialCount(), 3);

    // An empty array is valid, unlike null, and removes all slots.
    shell->set_materials(managed::NewArray<Ref<ve::Material>>(0).Get());
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
}

TEST_F(RendererApiTest, EnabledSortingAndBoundsReflectTheEngineRenderer)
{
    // A triangle whose box runs from (0, 0, 0) to (2, 4, 0), which gives center (1, 2, 0) and
    // extents (1, 2, 0) in the mesh's own space.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Made.push_back(mesh->GetInstanceID());
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 0)};
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0));
    mesh->RecalculateBounds();

    ::MeshRenderer& renderer = NewRenderer();
    GameObject& holder = renderer.GetGameObject();
    // Moves the object by 10 along x, so the center is expected at 11, 2, 0 with the extents
    // unchanged. That shows the shell returns world bounds and not those of the mesh.
    holder.GetTransform().SetPosition(Vector3f(10, 0, 0));
    auto* filter = static_cast<MeshFilter*>(AddComponentInternal(holder, TypeOf<MeshFilter>(), nullptr));
    Ref<ve::MeshFilter> filterShell = managed::As<ve::MeshFilter>(ShellOf(filter).Get());
    filterShell->set_mesh(managed::As<ve::Mesh>(ShellOf(mesh).Get()).Get());
    Ref<ve::Renderer> shell = Shell(renderer);

    const ve::Bounds bounds = shell->get_bounds();
    const ve::Vector3 center = bounds.get_center();
    const ve::Vector3 extents = bounds.get_extents();
    EXPECT_EQ((std::vector<float>{center.x, center.y, center.z}), (std::vector<float>{11.0f, 2.0f, 0.0f}));
    EXPECT_EQ((std::vector<float>{extents.x, extents.y, extents.z}), (std::vector<float>{1.0f, 2.0f, 0.0f}));

    EXPECT_TRUE(shell->get_enabled());
    // The enabled flag also decides whether the renderer is in the scene: switching it off takes
    // the renderer out, switching it on puts it back.
    EXPECT_TRUE(renderer.IsInScene());
    shell->set_enabled(false);
    EXPECT_FALSE(renderer.GetEnabled());
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_FALSE(shell->get_enabled());
    shell->set_enabled(true);
    EXPECT_TRUE(renderer.IsInScene());

    // Covers both ends of the 16-bit range, so a lost sign or a cut-off value on the way to the
    // shell would show.
    for (int16_t order : {int16_t(-32768), int16_t(-1), int16_t(0), int16_t(7), int16_t(32767)})
    {
        renderer.SetSortingOrder(order);
        EXPECT_EQ(shell->get_sortingOrder(), order);
    }
}

TEST_F(RendererApiTest, ComponentQueriesFindTheMeshRendererByEitherClass)
{
    ::MeshRenderer& renderer = NewRenderer();
    Ref<ve::GameObject> holder = managed::As<ve::GameObject>(ShellOf(&renderer.GetGameObject()).Get());
    // Asking for the base class has to find the derived component, and both queries return the
    // same shell object.
    Ref<ve::Renderer> byBase = holder->GetComponent<ve::Renderer>();
    ASSERT_NE(byBase.Get(), nullptr);
    EXPECT_EQ(GetCachedNativePointer(byBase.Get()), &renderer);
    EXPECT_EQ(holder->GetComponent<ve::MeshRenderer>().Get(), byBase.Get());
    GameObject& bare = MakeGameObject("Bare");
    EXPECT_EQ(managed::As<ve::GameObject>(ShellOf(&bare).Get())->GetComponent<ve::Renderer>().Get(), nullptr);
}

TEST_F(RendererApiTest, SortingLayersResolveThroughTheTagManager)
{
    // A manager may already exist. Only one created here is deleted at the end; an existing one
    // just gets its layer list emptied.
    TagManager* tags = GetTagManager();
    const bool made = tags == nullptr;
    if (made)
        tags = CreateObjectFromCode<TagManager>();
    // A layer's value is its distance from Default. Default sits at index 1 here, so Back is -1,
    // Front is 1 and Top is 2.
    dynamic_array<TagManager::SortingLayerEntry> layers(kMemTempAlloc);
    layers.push_back({"Back", 41u});
    layers.push_back({"Default", 0u});
    layers.push_back({"Front", 77u});
    layers.push_back({"Top", 90u});
    tags->SetSortingLayers(layers);

    struct Case
    {
        int32_t id;
        int32_t value;
    };
    // The ids 5 and -1 belong to no layer and give 0, the same value as Default.
    for (const Case& c : {Case{0, 0}, Case{41, -1}, Case{77, 1}, Case{90, 2}, Case{5, 0}, Case{-1, 0}})
        EXPECT_EQ(ve::SortingLayer::GetLayerValueFromID(c.id), c.value) << "id " << c.id;

    ::MeshRenderer& renderer = NewRenderer();
    Ref<ve::Renderer> shell = Shell(renderer);
    EXPECT_EQ(shell->get_sortingLayerID(), 0);
    // The native setter takes the value and the shell reports the id: 2 leads to Top and 90. Value
    // 5 lies past the last layer and reads as id 0.
    renderer.SetSortingLayer(2);
    EXPECT_EQ(shell->get_sortingLayerID(), 90);
    renderer.SetSortingLayer(-1);
    EXPECT_EQ(shell->get_sortingLayerID(), 41);
    renderer.SetSortingLayer(5);
    EXPECT_EQ(shell->get_sortingLayerID(), 0);

    tags->SetSortingLayers(dynamic_array<TagManager::SortingLayerEntry>(kMemTempAlloc));
    if (made)
        Object::DeleteInstance(tags);
}

TEST_F(RendererApiTest, EveryCallOnAMissingRendererRaisesAnEmptyNullReference)
{
    ::MeshRenderer& doomed = NewRenderer("Doomed");
    // The shell outlives the renderer, so each call below starts from a managed object without a
    // native one.
    Ref<ve::Renderer> gone = Shell(doomed);
    DestroyObjectImmediate(&doomed);
    ::Material& skin = NewMaterial("Skin");
    // The arguments are valid on purpose, so that the missing renderer is what makes these calls
    // raise.
    Ref<ve::Material> material = ShellOfMaterial(skin);
    Ref<MaterialArray> one = managed::NewArray<Ref<ve::Material>>(1);
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // The null array entry fixes the order of the checks: the missing renderer is noticed before
    // the null argument, so a null reference is raised and not an ArgumentNullException.
    const Case cases[] = {
        {"bounds", [&] { gone->get_bounds(); }},
        {"material", [&] { gone->get_material(); }},
        {"set material", [&] { gone->set_material(material.Get()); }},
        {"shared material", [&] { gone->get_sharedMaterial(); }},
        {"materials", [&] { gone->get_materials(); }},
        {"set materials", [&] { gone->set_materials(one.Get()); }},
        {"set null materials", [&] { gone->set_materials(nullptr); }},
        {"shared materials", [&] { gone->get_sharedMaterials(); }},
        {"enabled", [&] { gone->get_enabled(); }},
        {"set enabled", [&] { gone->set_enabled(true); }},
        {"sorting layer", [&] { gone->get_sortingLayerID(); }},
        {"sorting order", [&] { gone->get_sortingOrder(); }},
        {"null receiver", [&] { Renderer_get_enabled(nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallAndCatch(c.call), "System.NullReferenceException: ") << c.name;
    EXPECT_EQ(Name(&skin), "Skin");
}
} // namespace
