/*
 * Tests two components that copy a source hierarchy's pose onto an own one, and a GUI that shows
 * one object out of several. The named follower pairs bones that share a name, while the indexed
 * one pairs them by their place in hierarchy order and needs both sides to be equally large. Both
 * do their copying when a frame runs, and BuildMapping can also be called directly to look at the
 * pairs. The fixture's two hierarchies differ in size and names on purpose, so one set-up serves
 * the mapping and the mismatch cases.
 */
#include <string>
#include <vector>

#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "App/Posing/Tools/PoseFollowers.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace pose_follower_tests
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// Gives "null" for an empty reference, so a root without a parent shows up as text in a failed
// comparison. The std::string is built from c_str() before the temporary that owns the characters
// goes away.
std::string NameOf(const Ref<Transform>& transform)
{
    return transform ? managed::String::ToUTF8(transform->get_name().Get()).c_str() : "null";
}

// An own hand (Hand > Index > Tip, Thumb, OwnOnly) and a source with an
// extra bone and two bones named Index, the first deeper in hierarchy
// order than its namesake is not: the first met wins.
class PoseFollowerTest : public ComponentTest
{
protected:
    // Counted with their roots, the own hierarchy has five transforms and the source has six. The
    // indexed follower's mismatch test depends on this difference.
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Own = &MakeGameObject("Hand");
        GameObject& index = MakeGameObject("Index", m_Own);
        MakeGameObject("Tip", &index);
        MakeGameObject("Thumb", m_Own);
        MakeGameObject("OwnOnly", m_Own);
        m_Source = &MakeGameObject("Grip");
        GameObject& first = MakeGameObject("Index", m_Source);
        m_SourceTip = &MakeGameObject("Tip", &first);
        MakeGameObject("Extra", m_Source);
        MakeGameObject("Index", m_Source);
        m_SourceThumb = &MakeGameObject("Thumb", m_Source);
        // Only these three source bones are turned, by 40 degrees, so a copied rotation stands out
        // from the own bones, which start unrotated.
        for (GameObject* bone : {&first, m_SourceTip, m_SourceThumb})
            TransformShell(*bone)->set_localRotation(Quaternion::AngleAxis(40.0f, Vector3(0.0f, 0.0f, 1.0f)));
    }
    // Takes a path below the own root, so a nested bone needs its parents: "Index/Tip", not "Tip".
    Ref<Transform> Own(const char* path) { return TransformShell(*m_Own)->Find(managed::String::Create(path).Get()); }

    GameObject* m_Own = nullptr;
    GameObject* m_Source = nullptr;
    GameObject* m_SourceTip = nullptr;
    GameObject* m_SourceThumb = nullptr;
};

TEST_F(PoseFollowerTest, TheNamedFollowerMapsOnlyCommonNamesToTheFirstSourceBoneOfEachName)
{
    Ref<Posing::NamedPoseFollower> follower = AddKitComponent<Posing::NamedPoseFollower>(*m_Own);
    follower->sourceRoot = TransformShell(*m_Source);
    // Called by hand so that the pairs can be read before a frame copies anything.
    follower->BuildMapping();
    std::vector<std::string> pairs;
    for (int32_t i = 0; i < follower->boneMaps->GetLength(); ++i)
    {
        const Ref<Posing::NamedPoseFollower::BoneMap>& map = (*follower->boneMaps)[i];
        pairs.push_back(NameOf(map->targetBone) + ">" + NameOf(map->sourceBone->get_parent()) + "/" + NameOf(map->sourceBone));
    }
    // The pairs follow the own hand's hierarchy order. OwnOnly and the source's Extra have no
    // partner and are left out, as are the roots, whose names differ.
    EXPECT_EQ(pairs, (std::vector<std::string>{"Index>Grip/Index", "Tip>Index/Tip", "Thumb>Grip/Thumb"}));
    // Both bones named Index lie under Grip and would print the same text, so the first is
    // recognised as the parent of Tip.
    EXPECT_EQ((*follower->boneMaps)[0]->sourceBone.Get(), TransformShell(*m_SourceTip)->get_parent().Get()) << "the first Index";

    // Rotations only, by default; the unmapped bone stays.
    Frame();
    EXPECT_LT(Quaternion::Angle(Own("Index/Tip")->get_localRotation(), TransformShell(*m_SourceTip)->get_localRotation()), 0.01f);
    EXPECT_LT(Quaternion::Angle(Own("Thumb")->get_localRotation(), TransformShell(*m_SourceThumb)->get_localRotation()), 0.01f);
    EXPECT_EQ(Own("OwnOnly")->get_localRotation().w, 1.0f);

    // Without a source the rebuilt mapping is an empty array, not a null one, and the old pairs
    // are gone.
    follower->sourceRoot = nullptr;
    follower->BuildMapping();
    EXPECT_EQ(follower->boneMaps->GetLength(), 0);
}

TEST_F(PoseFollowerTest, TheIndexedFollowerCopiesNothingAndWarnsWhenTheHierarchiesDifferInSize)
{
    Ref<Posing::IndexedPoseFollower> follower = AddKitComponent<Posing::IndexedPoseFollower>(*m_Own);
    follower->sourceRoot = TransformShell(*m_Source);
    // Must exist before the frame, because the warning is logged while the follower maps itself.
    LogCapture capture;
    Frame();
    // The source is remembered even though the sizes do not match.
    EXPECT_EQ(follower->mappedSource.Get(), TransformShell(*m_Source).Get()) << "mapped by itself";
    std::vector<std::string> warnings;
    for (const LoggedRecord& record : capture.records)
        if (record.type == kLogTypeWarning)
            warnings.push_back(record.message);
    // Comparing the whole list also demands that there is exactly one warning; records of other
    // types are passed over.
    EXPECT_EQ(warnings, std::vector<std::string>{Posing::KitTexts::kIndexedPoseFollowerSizes});
    for (const char* path : {"Index", "Index/Tip", "Thumb"})
        EXPECT_EQ(Own(path)->get_localRotation().w, 1.0f) << path;
}

// Twin has five transforms like the own hand but shares no names with it, so only the order can
// pair them: A with Index, B with Tip, C with Thumb and D with OwnOnly.
TEST_F(PoseFollowerTest, TheIndexedFollowerPairsBonesByOrderAndRemapsWhenTheSourceChanges)
{
    GameObject& twin = MakeGameObject("Twin");
    GameObject& index = MakeGameObject("A", &twin);
    MakeGameObject("B", &index);
    GameObject& thumb = MakeGameObject("C", &twin);
    MakeGameObject("D", &twin);
    TransformShell(thumb)->set_localRotation(Quaternion::AngleAxis(30.0f, Vector3(1.0f, 0.0f, 0.0f)));
    TransformShell(twin)->set_localRotation(Quaternion::AngleAxis(50.0f, Vector3(1.0f, 0.0f, 0.0f)));
    Ref<Posing::IndexedPoseFollower> follower = AddKitComponent<Posing::IndexedPoseFollower>(*m_Own);
    // The first frame maps the source of the wrong size, so the own bones are still unrotated when
    // the source changes.
    follower->sourceRoot = TransformShell(*m_Source);
    Frame();
    follower->sourceRoot = TransformShell(twin);
    follower->rotationWeight = 0.5f;
    Frame();
    EXPECT_EQ(follower->mappedSource.Get(), TransformShell(twin).Get());
    // Half the weight takes the thumb from 0 halfway to C's 30 degrees, which is 15.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Own("Thumb")->get_localRotation()), 15.0f, 0.1f);
    // Twin's root is turned by 50 degrees, so a follower that also copied the root would be caught
    // here.
    EXPECT_EQ(TransformShell(*m_Own)->get_localRotation().w, 1.0f) << "the own root is left alone";
}

// Keeps the captions in drawing order and reports a click on the one that equals press; the other
// controls stay as the base class has them.
class PressingGUI final : public Posing::DemoGUI
{
public:
    bool Button(const char* text) override
    {
        captions.push_back(text);
        return press == text;
    }
    std::string press;
    std::vector<std::string> captions;
};

TEST_F(PoseFollowerTest, TheSwitcherActivatesOneObjectAndAnIndexOutsideDeactivatesAll)
{
    GameObject& holder = MakeGameObject("Switcher");
    Ref<Posing::ObjectSwitcherGui> switcher = AddKitComponent<Posing::ObjectSwitcherGui>(holder);
    switcher->objects = managed::NewArray<Ref<VeltoEngine::GameObject>>(3);
    std::vector<GameObject*> objects;
    for (int32_t i = 0; i < 3; ++i)
    {
        objects.push_back(&MakeGameObject(("Object" + std::to_string(i)).c_str()));
        (*switcher->objects)[i] = TransformShell(*objects.back())->get_gameObject();
    }
    switcher->Activate(1);
    EXPECT_EQ(std::vector<bool>({objects[0]->IsActive(), objects[1]->IsActive(), objects[2]->IsActive()}),
              (std::vector<bool>{false, true, false}));
    // Index 7 lies outside the three objects. It raises nothing and switches off the object that
    // was active.
    switcher->Activate(7);
    EXPECT_EQ(std::vector<bool>({objects[0]->IsActive(), objects[1]->IsActive(), objects[2]->IsActive()}),
              (std::vector<bool>{false, false, false}));

    PressingGUI gui;
    Seam<Posing::DemoGUI>::ScopedOverride installed(&gui);
    // Captions count from one, so "Object 3" stands for index 2.
    gui.press = "Object 3";
    switcher->OnGui();
    // Four buttons are drawn for three objects; the last caption has no object in the array.
    EXPECT_EQ(gui.captions, (std::vector<std::string>{"Object 1", "Object 2", "Object 3", "Object 4"}));
    EXPECT_TRUE(objects[2]->IsActive());
    EXPECT_FALSE(objects[0]->IsActive());

    (*switcher->objects)[1] = nullptr;
    // Objects are set in array order, so the null at index 1 raises after index 0 has been
    // handled. Object 0 was inactive before this call, which is why finding it active proves that
    // it was reached.
    EXPECT_EQ(RaisedClass([&] { switcher->Activate(0); }), "System.NullReferenceException");
    EXPECT_TRUE(objects[0]->IsActive()) << "the object before the gap is set";
}
} // namespace pose_follower_tests
} // namespace posingtest
