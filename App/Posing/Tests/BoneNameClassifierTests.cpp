/*
 * Checks the name rules that sort bones into a kind and a side, and the filters and searches built
 * on them. The first test pins the shared keyword lists by length and by the entries they have in
 * common, the second runs single names through GetKind and GetSide, and the third passes a bone
 * array with a destroyed entry through the filters and searches. Filters answer with a new array,
 * which may be empty, while searches answer with one bone or null.
 */
#include <set>
#include <string>

#include "App/Posing/Components/BoneNameClassifier.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

namespace posingtest
{
namespace
{
using Posing::BoneNameClassifier;
using Posing::BoneNameKind;
using Posing::BoneNameSide;
using Posing::KeywordList;
using Posing::KeywordLists;
using Posing::TransformArray;

// Narrows character by character, so the result is right for plain ASCII text, which is what the
// names here use. The string must not be null.
std::string Text(managed::String* s)
{
    std::string text;
    for (int32_t i = 0; i < s->GetLength(); ++i)
        text += static_cast<char>(s->GetChars()[i]);
    return text;
}

// Keeps order and duplicates, since the tests below compare lists entry by entry and count
// distinct words.
std::vector<std::string> Texts(KeywordList* list)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list->GetLength(); ++i)
        texts.push_back(Text((*list)[i].Get()));
    return texts;
}

managed::Ref<managed::String> Name(const char* text)
{
    return managed::String::Create(text);
}

class BoneNameClassifierTest : public PosingTest
{
protected:
    // Slots follow the order of the arguments, which the filter test relies on when it expects
    // bones back in order. The objects must still be alive, as their transforms are fetched here.
    managed::Ref<TransformArray> Bones(std::initializer_list<GameObject*> objects)
    {
        managed::Ref<TransformArray> bones = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(objects.size()));
        int32_t i = 0;
        for (GameObject* object : objects)
            (*bones)[i++] = TransformShell(*object);
        return bones;
    }
};

TEST_F(BoneNameClassifierTest, TheKeywordListsHaveTheirSizesAndOverlaps)
{
    // A reference to the lists the classifier itself shares, not a copy, so a test must leave them
    // unchanged.
    Posing::BoneNameClassifierStatics& lists = *managed::GetStatics<Posing::BoneNameClassifierStatics>();
    const struct
    {
        const char* name;
        KeywordList* list;
        int32_t entries;
    } sizes[] = {{"left", lists.leftKeywords.Get(), 9},        {"right", lists.rightKeywords.Get(), 9},
                 {"spine", lists.spineKeywords.Get(), 16},     {"head", lists.headKeywords.Get(), 2},
                 {"arm", lists.armKeywords.Get(), 10},         {"leg", lists.legKeywords.Get(), 16},
                 {"extra", lists.extraKeywords.Get(), 2},      {"eye", lists.eyeKeywords.Get(), 2},
                 {"excluded", lists.excludedKeywords.Get(), 6}, {"spine exclusions", lists.spineExclusions.Get(), 2},
                 {"head exclusions", lists.headExclusions.Get(), 2}, {"arm exclusions", lists.armExclusions.Get(), 19},
                 {"leg exclusions", lists.legExclusions.Get(), 7},   {"extra exclusions", lists.extraExclusions.Get(), 0},
                 {"eye exclusions", lists.eyeExclusions.Get(), 6},   {"pelvis", lists.pelvisKeywords.Get(), 4}};
    for (const auto& entry : sizes)
        EXPECT_EQ(entry.list->GetLength(), entry.entries) << entry.name;

    const std::vector<std::string> arm = Texts(lists.armKeywords.Get());
    EXPECT_EQ(std::set<std::string>(arm.begin(), arm.end()).size(), 9u) << "one arm keyword is listed twice";
    // Compared as vectors, so the two lists must agree in order as well as in words.
    EXPECT_EQ(Texts(lists.spineExclusions.Get()), Texts(lists.headKeywords.Get()));
    const std::vector<std::string> spine = Texts(lists.spineKeywords.Get());
    const std::vector<std::string> leg = Texts(lists.legKeywords.Get());
    // Ties the pelvis list to positions in two others: the third and fourth spine words and the
    // last two of the 16 leg words. Inserting or reordering words in those lists breaks this even
    // when the set of words stays right.
    EXPECT_EQ(Texts(lists.pelvisKeywords.Get()), (std::vector<std::string>{spine[2], spine[3], leg[14], leg[15]}));
    const std::vector<std::string> armExclusions = Texts(lists.armExclusions.Get());
    const std::vector<std::string> legExclusions = Texts(lists.legExclusions.Get());
    // The last four of the 7 leg exclusions must be the last four of the 19 arm exclusions, that
    // is, entries 3 to 6 against 15 to 18. Both lists need at least four entries for these
    // iterators to be valid.
    EXPECT_EQ(std::vector<std::string>(legExclusions.end() - 4, legExclusions.end()),
              std::vector<std::string>(armExclusions.end() - 4, armExclusions.end()));
    // The markers are single characters, the same length as what FirstCharacter and LastCharacter
    // give for a name such as Arm_R.
    EXPECT_EQ(lists.leftMarker->GetLength(), 1);
    EXPECT_EQ(lists.rightMarker->GetLength(), 1);
}

TEST_F(BoneNameClassifierTest, NamesGetTheirKindAndSide)
{
    // Kind and side are decided apart: LeftToe has a side but no kind. Where a word stands
    // matters, as LeftHandHelper is Left but HandHelperLeft has no side. Lwrist_R begins with L
    // and ends with R and counts as Left, so left wins when both fit. Case matters for the kind:
    // LeftUpperArm is an arm, leftARM is not.
    const struct
    {
        const char* name;
        BoneNameKind kind;
        BoneNameSide side;
    } cases[] = {
        {"LeftUpperArm", BoneNameKind::Arm, BoneNameSide::Left},
        {"RightForearm", BoneNameKind::Arm, BoneNameSide::Right},
        {"LeftFoot", BoneNameKind::Leg, BoneNameSide::Left},
        {"Pelvis", BoneNameKind::Spine, BoneNameSide::None},
        {"Head", BoneNameKind::Head, BoneNameSide::None},
        {"HeadTop", BoneNameKind::None, BoneNameSide::None},
        {"NeckHead", BoneNameKind::Head, BoneNameSide::None},
        {"ChestArm", BoneNameKind::Spine, BoneNameSide::None},
        {"LeftEye", BoneNameKind::Eye, BoneNameSide::Left},
        {"LeftEyelid", BoneNameKind::Extra, BoneNameSide::Left},
        {"LeftIndexFinger", BoneNameKind::None, BoneNameSide::Left},
        {"LeftToe", BoneNameKind::None, BoneNameSide::Left},
        {"HandHelperLeft", BoneNameKind::None, BoneNameSide::None},
        {"LeftHandHelper", BoneNameKind::None, BoneNameSide::Left},
        {"HandHelper_R", BoneNameKind::None, BoneNameSide::Right},
        {"Lwrist_R", BoneNameKind::Arm, BoneNameSide::Left},
        {"leftARM", BoneNameKind::None, BoneNameSide::Left},
        {"LEFTHAND", BoneNameKind::None, BoneNameSide::Left},
        {"", BoneNameKind::None, BoneNameSide::None},
    };
    for (const auto& c : cases)
    {
        // The temporary reference lives until the end of the full expression, so the raw pointer
        // stays held during the call.
        EXPECT_EQ(BoneNameClassifier::GetKind(Name(c.name).Get()), c.kind) << '"' << c.name << '"';
        EXPECT_EQ(BoneNameClassifier::GetSide(Name(c.name).Get()), c.side) << '"' << c.name << '"';
    }
    EXPECT_TRUE(BoneNameClassifier::IsArm(Name("ChestArm").Get())) << "an arm too, but the spine test comes first";
    EXPECT_EQ(Text(BoneNameClassifier::FirstCharacter(Name("").Get()).Get()), "");
    EXPECT_EQ(Text(BoneNameClassifier::LastCharacter(Name("Arm_R").Get()).Get()), "R");
}

TEST_F(BoneNameClassifierTest, FiltersKeepPresentBonesInOrderAndSearchesAnswerNullWhenEmpty)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& leftHand = MakeGameObject("LeftHand", &root);
    GameObject& rightHand = MakeGameObject("RightHand", &root);
    GameObject& leftArm = MakeGameObject("LeftUpperArm", &root);
    GameObject& gone = MakeGameObject("LeftForearm", &root);
    managed::Ref<TransformArray> bones = Bones({&leftHand, &rightHand, &gone, &leftArm});
    // Destroyed after the array was filled, so the third slot still refers to a bone that is gone.
    // Its name would have made it a left arm.
    DestroyObjectImmediate(&gone);

    managed::Ref<TransformArray> leftArms = BoneNameClassifier::FilterByKindAndSide(BoneNameKind::Arm, BoneNameSide::Left, bones.Get());
    // Stops the test on a wrong length, because the next lines index the array.
    ASSERT_EQ(leftArms->GetLength(), 2) << "the destroyed bone is dropped";
    EXPECT_EQ((*leftArms)[0].Get(), TransformShell(leftHand).Get());
    EXPECT_EQ((*leftArms)[1].Get(), TransformShell(leftArm).Get());
    EXPECT_EQ(bones->GetLength(), 4) << "the input is left as it was";
    // The bones still alive are all left or right, so none has the side None. The answer is an
    // empty array and not null, unlike the searches below.
    EXPECT_EQ(BoneNameClassifier::FilterBySide(BoneNameSide::None, bones.Get())->GetLength(), 0);

    managed::Ref<TransformArray> empty = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(0);
    managed::Ref<KeywordLists> noLists = BoneNameClassifier::MakeKeywordLists({});
    EXPECT_EQ(BoneNameClassifier::FirstOfKindAndSide(BoneNameKind::Arm, BoneNameSide::Left, empty.Get()).Get(), nullptr);
    EXPECT_EQ(BoneNameClassifier::FindMatchingAll(empty.Get(), noLists.Get()).Get(), nullptr);
    // With no keyword lists there is no condition to fail, so the first bone, LeftHand, is the
    // answer. Over an empty array the same lists give null.
    EXPECT_EQ(BoneNameClassifier::FindMatchingAll(bones.Get(), noLists.Get()).Get(), TransformShell(leftHand).Get());

    // LeftHand is a left arm too and comes earlier, but lacks this word, so the search must go on
    // to LeftUpperArm instead of stopping at the first bone of the right kind and side.
    managed::Ref<KeywordList> upperKeyword = managed::NewArray<managed::Ref<managed::String>>(1);
    (*upperKeyword)[0] = Name("Upper");
    managed::Ref<KeywordLists> upper = BoneNameClassifier::MakeKeywordLists({upperKeyword.Get()});
    EXPECT_EQ(BoneNameClassifier::FindByKindSideAndKeywords(bones.Get(), BoneNameKind::Arm, BoneNameSide::Left, upper.Get()).Get(),
              TransformShell(leftArm).Get());
}
} // namespace
} // namespace posingtest
