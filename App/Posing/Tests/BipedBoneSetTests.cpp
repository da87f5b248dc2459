/*
 * Exercises bone detection and the setup checks on a small figure of game objects that the fixture
 * builds for each test. Detection runs either on the bones' names or through an avatar double,
 * which answers only once an animator has been put on the root. The tests then rename, move,
 * reparent or drop bones and compare the resulting set, the log and the returned flags. Bones are
 * looked up by their current name, so a rename changes which name later lookups must use, and
 * rebuilding the figure makes earlier transforms useless.
 */
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
namespace
{
using Posing::BipedBoneSet;
using Posing::BipedDetectOptions;
using Posing::TransformArray;
using managed::Ref;
using VeltoEngine::Transform;

// A humanoid avatar's answers: the test animator on the root, with bones by
// their humanoid numbers.
class HumanoidDouble final : public Posing::FigureAnimation
{
public:
    // Looks only on the given component's own object, not on its parents or children, so the test
    // animator has to sit on the very object that detection starts from.
    Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool) override { return where->GetComponent<TestAnimator>(); }
    Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component*, bool) override { return nullptr; }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return human; }
    // A number without an entry gives null, as for an avatar that lacks the bone. The mapping
    // below has no entry for 11 or 12, for instance.
    Ref<Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t humanBone) override
    {
        const auto found = bones.find(humanBone);
        return found != bones.end() ? found->second : nullptr;
    }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }

    bool human = true;
    // Raw pointers into the current figure that own nothing. Once BuildFigure has run again they
    // point at destroyed transforms and have to be mapped anew.
    std::map<int32_t, Transform*> bones;
};

// A small biped facing +z, its right side toward +x, the root at the feet:
// a pelvis with two legs, a spine of two bones up to a chest holding both
// shoulders and the neck, the head with two eyes.
class BipedBoneSetTest : public ComponentTest
{
protected:
    // The double is installed for every test, but finds no animator until MapHumanoid adds one.
    // Until then only the name path can produce a set.
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_FigureAnimationSeam.Install(&m_Humanoid);
        BuildFigure();
    }
    // Can be called again within a test: the old root goes with all its children, so whatever was
    // moved, renamed or attached below it is gone too. The case table relies on this to start each
    // case from a sound figure.
    void BuildFigure()
    {
        if (m_Root != nullptr)
            DestroyObjectImmediate(m_Root);
        // The list would otherwise keep pointers to the destroyed bones, and Find would read their
        // names.
        m_Bones.clear();
        m_Root = &MakeGameObject("Root");
        // Positions are given in world space, not relative to the parent. A foot at 0.08 is
        // therefore 0.08 above the root, although its parent is the knee at 0.5.
        GameObject& pelvis = Bone("Pelvis", *m_Root, 0.0f, 1.0f, 0.0f);
        for (float side : {-1.0f, 1.0f})
        {
            const std::string prefix = side < 0.0f ? "Left" : "Right";
            GameObject& upperLeg = Bone((prefix + "UpperLeg").c_str(), pelvis, 0.1f * side, 0.95f, 0.0f);
            // The knee stands 0.03 forward of hip and foot, which bends the leg by about 3.8 + 4.1
            // = 7.9 degrees. With the knee at 0 the leg would be straight and the setup check
            // would warn.
            GameObject& lowerLeg = Bone((prefix + "LowerLeg").c_str(), upperLeg, 0.1f * side, 0.5f, 0.03f);
            Bone((prefix + "Foot").c_str(), lowerLeg, 0.1f * side, 0.08f, 0.0f);
        }
        GameObject& spine = Bone("Spine", pelvis, 0.0f, 1.15f, 0.0f);
        GameObject& chest = Bone("Chest", spine, 0.0f, 1.35f, 0.0f);
        for (float side : {-1.0f, 1.0f})
        {
            const std::string prefix = side < 0.0f ? "Left" : "Right";
            GameObject& shoulder = Bone((prefix + "Shoulder").c_str(), chest, 0.05f * side, 1.45f, 0.0f);
            GameObject& upperArm = Bone((prefix + "UpperArm").c_str(), shoulder, 0.2f * side, 1.45f, 0.0f);
            // The elbow is set back by 0.03 for the same reason as the knee is set forward: over
            // two segments of 0.25 that bends the arm by about 13.7 degrees.
            GameObject& forearm = Bone((prefix + "Forearm").c_str(), upperArm, 0.45f * side, 1.45f, -0.03f);
            Bone((prefix + "Hand").c_str(), forearm, 0.7f * side, 1.45f, 0.0f);
        }
        GameObject& neck = Bone("Neck", chest, 0.0f, 1.5f, 0.0f);
        GameObject& head = Bone("Head", neck, 0.0f, 1.6f, 0.0f);
        Bone("LeftEye", head, -0.03f, 1.65f, 0.08f);
        Bone("RightEye", head, 0.03f, 1.65f, 0.08f);
    }
    GameObject& Bone(const char* name, GameObject& parent, float x, float y, float z)
    {
        GameObject& bone = MakeGameObject(name, &parent, Vector3f(x, y, z));
        m_Bones.push_back(&bone);
        return bone;
    }
    // Searches by the name a bone has now, in the order of building, so the first of two equal
    // names wins. Objects made without Bone are not found. An unknown name fails the test but
    // still returns the root, so that the caller has a valid reference.
    GameObject& Find(const char* name)
    {
        if (std::string(name) == "Root")
            return *m_Root;
        for (GameObject* bone : m_Bones)
            if (std::string(bone->GetName()) == name)
                return *bone;
        ADD_FAILURE() << name;
        return *m_Root;
    }
    Ref<Transform> T(const char* name) { return TransformShell(Find(name)); }
    Ref<Transform> RootT() { return TransformShell(*m_Root); }
    // Starts from a null set, so detection has to create it before the root can be assigned. No
    // bone of an earlier detection can leak in; a test that wants to keep earlier bones calls
    // DetectByNames on its own set.
    Ref<BipedBoneSet> Detected(BipedDetectOptions options = BipedDetectOptions::get_Default())
    {
        Ref<BipedBoneSet> set;
        BipedBoneSet::DetectByNames(set, RootT().Get(), options);
        set->root = RootT();
        return set;
    }
    // Keeps order, duplicates and null elements, so comparing the result with a plain vector
    // checks all three.
    static std::vector<Transform*> Elements(TransformArray* array)
    {
        std::vector<Transform*> elements;
        for (int32_t i = 0; i < array->GetLength(); ++i)
            elements.push_back((*array)[i].Get());
        return elements;
    }

    // The avatar's bones: the figure's own, by their humanoid numbers.
    void MapHumanoid()
    {
        const std::pair<int32_t, const char*> bones[] = {
            {0, "Pelvis"},        {1, "LeftUpperLeg"},  {2, "RightUpperLeg"}, {3, "LeftLowerLeg"}, {4, "RightLowerLeg"},
            {5, "LeftFoot"},      {6, "RightFoot"},     {7, "Spine"},         {8, "Chest"},        {9, "Neck"},
            {10, "Head"},         {13, "LeftUpperArm"}, {14, "RightUpperArm"}, {15, "LeftForearm"}, {16, "RightForearm"},
            {17, "LeftHand"},     {18, "RightHand"},    {21, "LeftEye"},      {22, "RightEye"}};
        // The bones are looked up by name, so this has to run before HideNames.
        for (const auto& bone : bones)
            m_Humanoid.bones[bone.first] = T(bone.second).Get();
        // This makes the avatar path reachable, because the double looks for the animator on the
        // root.
        AddKitComponent<TestAnimator>(*m_Root);
    }
    // Every name-detectable bone renamed so the name path finds nothing.
    void HideNames()
    {
        int number = 0;
        // Numbers follow the order of building: the pelvis becomes Joint1 and the right eye
        // Joint21. Afterwards Find knows only these names and the root.
        for (GameObject* bone : m_Bones)
            bone->SetName(("Joint" + std::to_string(++number)).c_str());
    }
    // Counts warnings alone, while a test that reads the last record afterwards gets the last one
    // of any type.
    int Warnings(const LogCapture& log) const
    {
        int count = 0;
        for (const LoggedRecord& record : log.records)
            count += record.type == kLogTypeWarning ? 1 : 0;
        return count;
    }

    GameObject* m_Root = nullptr;
    std::vector<GameObject*> m_Bones;
    HumanoidDouble m_Humanoid;
};

TEST_F(BipedBoneSetTest, ANewSetIsEmptyAndIncomplete)
{
    Ref<BipedBoneSet> set = managed::New<BipedBoneSet>();
    // Both arrays exist from the start with length 0, so code can read their length without a null
    // test. The assertions stop the test before the line below would go through a null one.
    ASSERT_NE(set->spine.Get(), nullptr);
    ASSERT_NE(set->eyes.Get(), nullptr);
    EXPECT_EQ(set->spine->GetLength(), 0);
    EXPECT_TRUE(set->IsEmpty());
    EXPECT_FALSE(set->IsComplete());
    const BipedDetectOptions defaults = BipedDetectOptions::get_Default();
    EXPECT_TRUE(defaults.includeLegParentInSpine);
    EXPECT_TRUE(defaults.detectEyes);
}

TEST_F(BipedBoneSetTest, DetectionByNamesFillsEveryBone)
{
    Ref<BipedBoneSet> set = Detected();
    // Pairs each member with the bone it must hold, so that a failure names the member. The lower
    // arms come from bones called Forearm, and the shoulders belong to no member.
    const struct
    {
        const char* field;
        Transform* found;
        const char* bone;
    } bones[] = {{"pelvis", set->pelvis.Get(), "Pelvis"},
                 {"leftUpperLeg", set->leftUpperLeg.Get(), "LeftUpperLeg"},
                 {"leftLowerLeg", set->leftLowerLeg.Get(), "LeftLowerLeg"},
                 {"leftFoot", set->leftFoot.Get(), "LeftFoot"},
                 {"rightUpperLeg", set->rightUpperLeg.Get(), "RightUpperLeg"},
                 {"rightLowerLeg", set->rightLowerLeg.Get(), "RightLowerLeg"},
                 {"rightFoot", set->rightFoot.Get(), "RightFoot"},
                 {"leftUpperArm", set->leftUpperArm.Get(), "LeftUpperArm"},
                 {"leftLowerArm", set->leftLowerArm.Get(), "LeftForearm"},
                 {"leftHand", set->leftHand.Get(), "LeftHand"},
                 {"rightUpperArm", set->rightUpperArm.Get(), "RightUpperArm"},
                 {"rightLowerArm", set->rightLowerArm.Get(), "RightForearm"},
                 {"rightHand", set->rightHand.Get(), "RightHand"},
                 {"head", set->head.Get(), "Head"}};
    for (const auto& bone : bones)
        EXPECT_EQ(bone.found, T(bone.bone).Get()) << bone.field;
    EXPECT_EQ(Elements(set->spine.Get()), (std::vector<Transform*>{T("Spine").Get(), T("Chest").Get()}))
        << "from the bone above the pelvis up to the chest";
    EXPECT_EQ(Elements(set->eyes.Get()), (std::vector<Transform*>{T("LeftEye").Get(), T("RightEye").Get()}));
    EXPECT_TRUE(set->IsComplete());
    // Both checks run with logging on; otherwise the flag read afterwards would stay down whatever
    // they found.
    EXPECT_TRUE(BipedBoneSet::CheckSetupErrors(set.Get(), true));
    EXPECT_TRUE(BipedBoneSet::CheckSetupWarnings(set.Get(), true));
    EXPECT_FALSE(Posing::IkLog::get_warningShown()) << "a sound set logs nothing";

    BipedDetectOptions noEyes = BipedDetectOptions::get_Default();
    noEyes.detectEyes = false;
    EXPECT_EQ(Detected(noEyes)->eyes->GetLength(), 0);
}

TEST_F(BipedBoneSetTest, DetectionFallsBackOnTheHierarchyAndKeepsWhatItCannotFind)
{
    // Without a name for the head, the chest's children are tried in order. Both shoulders come
    // first but lead to arms, which leaves the neck.
    Find("Head").SetName("Skull");
    Ref<BipedBoneSet> set = Detected();
    EXPECT_EQ(set->head.Get(), T("Neck").Get()) << "the chest's first child that leads to no arm";

    // The order of the renames matters: were the spine renamed first, two bones would be called
    // Pelvis and Find would return the real one.
    Find("Pelvis").SetName("Hub");
    Find("Spine").SetName("Pelvis");
    set = Detected();
    EXPECT_EQ(set->pelvis.Get(), T("Hub").Get()) << "a pelvis by name that is not above the thigh gives way to the thigh's parent";

}

TEST_F(BipedBoneSetTest, ALimbTakesThreeOfItsCandidatesOrKeepsWhatItHad)
{
    // The five bones are siblings rather than a chain, which shows that FindLimb picks by place
    // among the candidates and leaves the hierarchy to the later checks.
    GameObject& holder = MakeGameObject("Holder");
    std::vector<GameObject*> arm;
    for (const char* name : {"LeftArm1", "LeftArm2", "LeftArm3", "LeftArm4", "LeftArm5"})
        arm.push_back(&MakeGameObject(name, &holder));
    // Gives the first count bones of the arm as a managed array. Count may be at most 5, the
    // number of bones made above.
    auto candidates = [&](size_t count)
    {
        Ref<TransformArray> array = managed::NewArray<Ref<Transform>>(static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i)
            (*array)[static_cast<int32_t>(i)] = TransformShell(*arm[i]);
        return array;
    };
    Ref<Transform> first, second, third;
    BipedBoneSet::FindLimb(Posing::BoneNameKind::Arm, Posing::BoneNameSide::Left, first, second, third, candidates(3).Get());
    EXPECT_EQ(std::vector<Transform*>({first.Get(), second.Get(), third.Get()}),
              std::vector<Transform*>({TransformShell(*arm[0]).Get(), TransformShell(*arm[1]).Get(), TransformShell(*arm[2]).Get()}));
    BipedBoneSet::FindLimb(Posing::BoneNameKind::Arm, Posing::BoneNameSide::Left, first, second, third, candidates(5).Get());
    EXPECT_EQ(std::vector<Transform*>({first.Get(), second.Get(), third.Get()}),
              std::vector<Transform*>({TransformShell(*arm[0]).Get(), TransformShell(*arm[2]).Get(), TransformShell(*arm[4]).Get()}))
        << "the first, the third and the last";
    // With two candidates the outputs keep the picks of the previous call. The fifth bone is not
    // among these two, so finding it still in third shows that it was not overwritten.
    BipedBoneSet::FindLimb(Posing::BoneNameKind::Arm, Posing::BoneNameSide::Left, first, second, third, candidates(2).Get());
    EXPECT_EQ(third.Get(), TransformShell(*arm[4]).Get()) << "too few: the outputs stay";

    Ref<BipedBoneSet> set = Detected();
    // The new name no longer counts as an arm, so the left side has only two candidates, upper arm
    // and hand. Passing the same set again is essential, since a fresh one would have no earlier
    // forearm to keep.
    Find("LeftForearm").SetName("LeftLowerBone");
    BipedBoneSet::DetectByNames(set, RootT().Get(), BipedDetectOptions::get_Default());
    EXPECT_EQ(set->leftLowerArm.Get(), T("LeftLowerBone").Get()) << "a second detection keeps the earlier limb";
}

TEST_F(BipedBoneSetTest, TheSpineSkipsZeroLengthJointsAndTheLegParentWhenAsked)
{
    // A joint between spine and chest sitting on the chest: left out.
    GameObject& spine = Find("Spine");
    GameObject& chest = Find("Chest");
    GameObject& joint = Bone("Joint", spine, 0.0f, 1.35f, 0.0f);
    // The world position has to stay. The chest sits 0.2 above the spine; if that offset were
    // carried over to the joint at 1.35, the chest would land at 1.55 and the segment would no
    // longer have zero length.
    chest.GetTransform().SetParent(&joint.GetTransform(), kWorldPositionStays);
    EXPECT_EQ(Elements(Detected()->spine.Get()), (std::vector<Transform*>{T("Spine").Get(), T("Chest").Get()}));

    // Legs hanging from the lower spine, whose parent is the pelvis: the
    // thigh's parent is a spine bone only when asked.
    for (const char* leg : {"LeftUpperLeg", "RightUpperLeg"})
        Find(leg).GetTransform().SetParent(&spine.GetTransform(), kWorldPositionStays);
    Ref<BipedBoneSet> withLegParent = Detected();
    // The pelvis is no longer the thigh's parent but still lies above it, and that is enough for
    // the bone found by name to be kept.
    EXPECT_EQ(withLegParent->pelvis.Get(), T("Pelvis").Get());
    EXPECT_EQ(Elements(withLegParent->spine.Get()), (std::vector<Transform*>{T("Spine").Get(), T("Chest").Get()}));
    BipedDetectOptions withoutLegParent = BipedDetectOptions::get_Default();
    withoutLegParent.includeLegParentInSpine = false;
    EXPECT_EQ(Elements(Detected(withoutLegParent)->spine.Get()), (std::vector<Transform*>{T("Chest").Get()}));
}

TEST_F(BipedBoneSetTest, TheHumanoidPathReadsTheAvatarByBoneNumber)
{
    MapHumanoid();
    Ref<BipedBoneSet> set;
    // MapHumanoid has to come first, as it is what adds the animator fetched here.
    Ref<VeltoEngine::Behaviour> animator = RootT()->GetComponent<TestAnimator>();
    BipedBoneSet::DetectFromHumanoid(set, animator.Get(), BipedDetectOptions::get_Default());
    EXPECT_EQ(set->root.Get(), nullptr) << "the root is never set here";
    EXPECT_EQ(set->pelvis.Get(), T("Pelvis").Get());
    EXPECT_EQ(set->leftLowerArm.Get(), T("LeftForearm").Get());
    EXPECT_EQ(set->rightFoot.Get(), T("RightFoot").Get());
    EXPECT_EQ(set->head.Get(), T("Head").Get());
    EXPECT_EQ(Elements(set->spine.Get()), (std::vector<Transform*>{T("Spine").Get(), T("Chest").Get()}))
        << "the neck does not lead to the left upper arm";
    EXPECT_EQ(Elements(set->eyes.Get()), (std::vector<Transform*>{T("LeftEye").Get(), T("RightEye").Get()}));

    // Numbers 7 and 8 now both give the spine and 9 gives the chest, which does lead to the left
    // upper arm. The result is spine, spine, chest: the avatar path does not remove duplicates.
    m_Humanoid.bones[9] = T("Chest").Get();
    m_Humanoid.bones[8] = T("Spine").Get();
    BipedDetectOptions noEyes = BipedDetectOptions::get_Default();
    noEyes.detectEyes = false;
    // The set from the first detection is passed in again, so its two eyes have to be replaced by
    // an empty array rather than left in place.
    BipedBoneSet::DetectFromHumanoid(set, animator.Get(), noEyes);
    EXPECT_EQ(Elements(set->spine.Get()), (std::vector<Transform*>{T("Spine").Get(), T("Spine").Get(), T("Chest").Get()}))
        << "a neck above the arm is appended";
    EXPECT_EQ(set->eyes->GetLength(), 0);

    // An avatar that is not human and a null animator are both passed over quietly: neither call
    // raises anything or fills a member.
    Ref<BipedBoneSet> untouched = managed::New<BipedBoneSet>();
    m_Humanoid.human = false;
    BipedBoneSet::DetectFromHumanoid(untouched, animator.Get(), BipedDetectOptions::get_Default());
    BipedBoneSet::DetectFromHumanoid(untouched, nullptr, BipedDetectOptions::get_Default());
    EXPECT_TRUE(untouched->IsEmpty());
}

TEST_F(BipedBoneSetTest, AutoDetectionFallsBackOnTheAvatarAndWarnsWhenBothFail)
{
    // No animator is on the root yet, so success here can only come from the names.
    Ref<BipedBoneSet> set;
    EXPECT_TRUE(BipedBoneSet::AutoDetect(set, RootT().Get(), BipedDetectOptions::get_Default())) << "the name path";
    Ref<BipedBoneSet> noRoot;
    EXPECT_EQ(RaisedClass([&] { BipedBoneSet::AutoDetect(noRoot, nullptr, BipedDetectOptions::get_Default()); }),
              "System.NullReferenceException")
        << "a missing root is the caller's error";

    MapHumanoid();
    // Moving the root lifts the whole body by 1, so the pelvis is put back at 1 afterwards. The
    // body then stands as before with the root at hip height, which makes the set found by name
    // fail its warnings and sends detection on to the avatar.
    m_Root->GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    Find("Pelvis").GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    Ref<BipedBoneSet> raised;
    EXPECT_TRUE(BipedBoneSet::AutoDetect(raised, RootT().Get(), BipedDetectOptions::get_Default()));
    EXPECT_FALSE(BipedBoneSet::CheckSetupWarnings(raised.Get(), false)) << "the avatar's set is taken on completeness alone";
    EXPECT_EQ(Elements(raised->spine.Get()), (std::vector<Transform*>{T("Spine").Get(), T("Chest").Get()})) << "from the avatar";

    // Closes both paths: the avatar is no longer human, and no bone has a name that detection
    // knows. The log is opened only after these changes, so it holds what AutoDetect itself
    // reports.
    m_Humanoid.human = false;
    HideNames();
    SetIsWorldPlaying(false);
    LogCapture log;
    Ref<BipedBoneSet> none;
    EXPECT_FALSE(BipedBoneSet::AutoDetect(none, RootT().Get(), BipedDetectOptions::get_Default()));
    // An assertion rather than an expectation, because the lines below read the last record and
    // there must be one.
    ASSERT_EQ(Warnings(log), 1) << "shown also outside play";
    EXPECT_EQ(log.records.back().message, Posing::KitTexts::kBipedIncomplete);
    EXPECT_EQ(log.records.back().instanceID, m_Root->GetTransform().GetInstanceID());
}

TEST_F(BipedBoneSetTest, EachCheckReportsItsFirstProblemWithItsContext)
{
    using namespace Posing::KitTexts;
    using Check = std::function<bool(BipedBoneSet&, bool)>;
    // Names are resolved when the check runs, not when the table is written, because BuildFigure
    // replaces every bone before each case. A null name stands for a missing bone, and the set
    // handed in is ignored.
    auto limb = [this](const char* a, const char* b, const char* c)
    {
        return [this, a, b, c](BipedBoneSet&, bool log)
        { return BipedBoneSet::CheckLimbErrors(a ? T(a).Get() : nullptr, b ? T(b).Get() : nullptr, c ? T(c).Get() : nullptr, log); };
    };
    const Check errors = [](BipedBoneSet& set, bool log) { return BipedBoneSet::CheckSetupErrors(&set, log); };
    const Check spineErrors = [](BipedBoneSet& set, bool log) { return BipedBoneSet::CheckSpineErrors(&set, log); };
    const Check eyeErrors = [](BipedBoneSet& set, bool log) { return BipedBoneSet::CheckEyeErrors(&set, log); };
    // Setup errors are tested first without logging. If a case broke the figure in that way too,
    // no warning would be written and the count of one below would fail, so a case cannot pass for
    // the wrong reason.
    const Check warnings = [](BipedBoneSet& set, bool log)
    { return BipedBoneSet::CheckSetupErrors(&set, false) && BipedBoneSet::CheckSetupWarnings(&set, log); };
    // Puts one bone exactly on another. Its children move along with it, so only the segment
    // between the two collapses: with the knee on the hip, knee and foot keep their distance.
    auto place = [this](const char* bone, const char* at) { Find(bone).GetTransform().SetPosition(Find(at).GetTransform().GetPosition()); };
    // A null name becomes a null element at its own index, which is the index the message has to
    // show: Spine followed by null is reported as 1.
    auto array = [this](std::initializer_list<const char*> names)
    {
        Ref<TransformArray> bones = managed::NewArray<Ref<Transform>>(static_cast<int32_t>(names.size()));
        int32_t i = 0;
        for (const char* name : names)
            (*bones)[i++] = name != nullptr ? T(name) : nullptr;
        return bones;
    };
    auto text = [](std::initializer_list<std::string> parts)
    {
        std::string joined;
        for (const std::string& part : parts)
            joined += part;
        return joined;
    };
    const struct
    {
        const char* name;
        // May be empty for cases that pass faulty bones straight to the limb check and need no
        // change to the figure.
        std::function<void(BipedBoneSet&)> breakIt;
        // A bone missing from the set is reported as an incomplete set, as the first case shows.
        // The messages for a missing limb bone are therefore reached by calling the limb check
        // directly.
        Check check;
        std::string message;
        // The bone whose transform the log record must point to. A missing bone cannot serve, so
        // another stands in: the second for a missing first, the third for a missing second, the
        // first for a missing third, and the root for a missing spine bone or eye.
        const char* context;
    } cases[] = {
        {"incomplete", [](BipedBoneSet& set) { set.rightHand = nullptr; }, errors, kBipedIncomplete, "Root"},
        {"limb 1", nullptr, limb(nullptr, "LeftLowerLeg", "LeftFoot"), kBipedLimbFirstMissing, "LeftLowerLeg"},
        {"limb 2", nullptr, limb("LeftUpperLeg", nullptr, "LeftFoot"), kBipedLimbSecondMissing, "LeftFoot"},
        {"limb 3", nullptr, limb("LeftUpperLeg", "LeftLowerLeg", nullptr), kBipedLimbThirdMissing, "LeftUpperLeg"},
        {"limb 4", [&](BipedBoneSet&) { place("LeftLowerLeg", "LeftUpperLeg"); }, errors, kBipedLimbSecondOnFirst, "LeftLowerLeg"},
        {"limb 5", [&](BipedBoneSet&) { place("LeftHand", "LeftForearm"); }, errors, kBipedLimbThirdOnSecond, "LeftHand"},
        {"limb 6", nullptr, limb("LeftUpperLeg", "LeftLowerLeg", "LeftUpperLeg"), text({"LeftUpperLeg", kBipedBoneRepeated}), "LeftUpperLeg"},
        {"limb 7", nullptr, limb("LeftUpperLeg", "LeftFoot", "LeftLowerLeg"),
         text({kBipedLimbNotAChain, "LeftUpperLeg", kBipedNameSeparator, "LeftFoot", kBipedNameSeparator, "LeftLowerLeg"}), "LeftUpperLeg"},
        {"spine 1", [&](BipedBoneSet& set) { set.spine = array({"Spine", nullptr}); }, spineErrors,
         text({kBipedSpineMissingBefore, "1", kBipedMissingAfter}), "Root"},
        {"spine 2", [&](BipedBoneSet& set) { set.spine = array({"Spine", "Spine"}); }, errors, text({"Spine", kBipedBoneRepeated}), "Spine"},
        {"spine 3", [&](BipedBoneSet& set) { set.spine = array({"Chest", "Spine"}); }, errors, kBipedSpineNotAChain, "Chest"},
        {"spine 4",
         [&](BipedBoneSet& set)
         {
             // With a single spine bone the one below it is the pelvis, so placing it there is
             // reported for index 0.
             set.spine = array({"Spine"});
             place("Spine", "Pelvis");
         },
         errors, text({kBipedSpineOnBelowBefore, "0", kBipedSpineOnBelowAfter}), "Spine"},
        {"eye 1", [&](BipedBoneSet& set) { set.eyes = array({"LeftEye", nullptr}); }, eyeErrors,
         text({kBipedEyeMissingBefore, "1", kBipedMissingAfter}), "Root"},
        {"eye 2", [&](BipedBoneSet& set) { set.eyes = array({"LeftEye", "LeftEye"}); }, errors, text({"LeftEye", kBipedBoneRepeated}),
         "LeftEye"},
        {"straight limb",
         [&](BipedBoneSet&)
         {
             // Knee before foot, because moving the knee back by 0.03 drags the foot along. The
             // second call returns the foot to z 0, and hip, knee and foot lie on one line; in the
             // reverse order the foot would end at -0.03 and the leg would stay bent.
             Find("LeftLowerLeg").GetTransform().SetPosition(Vector3f(-0.1f, 0.5f, 0.0f));
             Find("LeftFoot").GetTransform().SetPosition(Vector3f(-0.1f, 0.08f, 0.0f));
         },
         warnings,
         text({kBipedStraightLimbBefore, "LeftUpperLeg", kBipedStraightLimbBetween, "LeftLowerLeg", kBipedStraightLimbAfter}),
         "LeftUpperLeg"},
        {"root at the hips",
         [&](BipedBoneSet&)
         {
             m_Root->GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
             Find("Pelvis").GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
         },
         warnings, kBipedRootTooHigh, "Root"},
        {"root turned",
         [&](BipedBoneSet&)
         {
             // The angle is in radians, half a turn about y. The turn carries the whole body with
             // it, so the pelvis is set upright again: the body faces +z as before while the
             // root's right side points to -x.
             m_Root->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 3.14159265f, 0.0f), 0));
             Find("Pelvis").GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
             Find("Pelvis").GetTransform().SetRotation(Quaternionf::identity());
         },
         warnings, kBipedSidesSwapped, "Root"},
    };
    for (const auto& c : cases)
    {
        // Detection runs on the sound figure and the fault is added afterwards, so it reaches the
        // check and cannot change which bones were found.
        BuildFigure();
        Ref<BipedBoneSet> set = Detected();
        if (c.breakIt)
            c.breakIt(*set);
        // The flag is reset before both runs, so neither depends on what an earlier case or the
        // loud run has logged. Silence in the second run is then due to the log argument alone.
        Posing::testing::ResetWarningShown();
        {
            LogCapture log;
            EXPECT_FALSE(c.check(*set, true)) << c.name;
            // Stops the whole test, not just this case, since there may be no record to read.
            ASSERT_EQ(Warnings(log), 1) << c.name;
            EXPECT_EQ(log.records.back().message, c.message) << c.name;
            EXPECT_EQ(log.records.back().instanceID, Find(c.context).GetTransform().GetInstanceID()) << c.name;
        }
        Posing::testing::ResetWarningShown();
        LogCapture quiet;
        EXPECT_FALSE(c.check(*set, false)) << c.name;
        EXPECT_TRUE(quiet.records.empty()) << c.name << ": nothing logged without the flag";
    }
}

TEST_F(BipedBoneSetTest, TheRatioAndSideTestsTakeDegenerateGeometry)
{
    GameObject& root = MakeGameObject("Base");
    GameObject& foot = MakeGameObject("Foot");
    GameObject& head = MakeGameObject("Top");
    Ref<BipedBoneSet> set = managed::New<BipedBoneSet>();
    set->root = TransformShell(root);
    set->leftFoot = TransformShell(foot);
    set->head = TransformShell(head);
    // Root, foot and head are all at the origin. A comparison with a value that is not a number is
    // false, so the limit does not count as exceeded.
    EXPECT_TRUE(BipedBoneSet::CheckRootHeight(set.Get(), false)) << "0 / 0 is not a number and passes";
    // The head is still level with the foot, so the root's height of 1 is divided by 0.
    root.GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(BipedBoneSet::CheckRootHeight(set.Get(), false)) << "an infinite ratio fails";
    // The root stays raised, so the pass comes from the missing head and not from the position.
    set->head = nullptr;
    EXPECT_TRUE(BipedBoneSet::CheckRootHeight(set.Get(), false)) << "no head, nothing to measure";

    // Left and right share one transform, so the direction from left to right is zero for hands
    // and feet alike. A dot product of zero has to count as the right order.
    set->leftHand = set->rightHand = set->rightFoot = set->leftFoot;
    EXPECT_TRUE(BipedBoneSet::CheckSideOrder(set.Get(), false)) << "zero vectors normalise to zero";
    // The points are 1.5 apart along world y, but a quarter turn about z lays the up axis along
    // -x, and nothing of the 1.5 falls on it. The tolerance covers the rounding of the quarter
    // turn.
    EXPECT_NEAR(BipedBoneSet::HeightAbove(VeltoEngine::Vector3(0.0f, 2.0f, 0.0f), VeltoEngine::Vector3(0.0f, 0.5f, 0.0f),
                                          VeltoEngine::Quaternion::Euler(0.0f, 0.0f, 90.0f)),
                0.0f, 1e-6f)
        << "along the rotation's up axis";
}
} // namespace
} // namespace posingtest
