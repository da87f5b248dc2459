/*
 * Turns a bone's name into a kind and a side by substring tests, and picks transforms out of
 * arrays by the result. Initialize builds the lists into one shared statics object, which the kind
 * and side tests read through Lists and need filled beforehand. A kind test checks the excluded
 * keywords, then the kind's own keywords, then its exclusions; GetKind and GetSide take the first
 * test that passes. The filters classify present transforms, and the finders take the first of a
 * filtered array or narrow it with the caller's keyword lists. Nothing is cached per name, so a
 * renamed bone is classified afresh on the next call.
 */
#include "App/Posing/Components/BoneNameClassifier.h"

#include <initializer_list>
#include <vector>

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Statics.h"

namespace Posing
{
using managed::Ref;
using managed::String;
using VeltoEngine::Transform;

namespace
{
// The keyword lists, worded with the procedural figure's bone names. Their
// sizes and overlaps are fixed: the spine exclusions are the head keywords,
// the pelvis keywords are the third and fourth spine keywords and the
// fifteenth and sixteenth leg keywords, and the arm and leg exclusions end
// with the same four entries.
constexpr const char* kLeftKeywordTexts[] = {"Left", "left", "LEFT", "_L_", ".L.", "-L-", " L ", "Lft", "lft"};
constexpr const char* kRightKeywordTexts[] = {"Right", "right", "RIGHT", "_R_", ".R.", "-R-", " R ", "Rgt", "rgt"};
constexpr const char* kSpineKeywordTexts[] = {"Spine", "spine", "Pelvis", "pelvis", "Chest",  "chest",  "Torso", "torso",
                                              "Neck",  "neck",  "Abdomen", "abdomen", "Thorax", "thorax", "Waist", "waist"};
constexpr const char* kHeadKeywordTexts[] = {"Head", "head"};
constexpr const char* kArmKeywordTexts[] = {"Arm", "arm", "Elbow", "elbow", "Hand", "hand", "Wrist", "wrist", "Hand", "Forearm"};
constexpr const char* kLegKeywordTexts[] = {"Leg", "leg",  "Thigh", "thigh", "Knee",  "knee",  "Calf", "calf",
                                            "Shin", "shin", "Foot",  "foot",  "Ankle", "ankle", "Hip",  "hip"};
// These hold "Eye" too, so the eye exclusions carry "lid" and "brow" to keep the two kinds apart:
// "LeftEyelid" is Extra and fails IsEye.
constexpr const char* kExtraKeywordTexts[] = {"Eyelid", "Eyebrow"};
constexpr const char* kEyeKeywordTexts[] = {"Eye", "eye"};
// Checked before any kind or side keyword, so "LeftHandDummy" is neither an arm nor, by keyword, a
// left bone.
constexpr const char* kExcludedKeywordTexts[] = {"Helper", "helper", "Dummy", "dummy", "Nub", "nub"};
// Keeps end markers out of the head kind: "HeadTop_End" contains "Head" but also "Top".
constexpr const char* kHeadExclusionTexts[] = {"Top", "End"};
// Finger bones often carry the hand's name, so containment alone would take them for arms:
// "LeftHandRing1" matches "Hand" and is rejected by "Ring".
constexpr const char* kArmExclusionTexts[] = {"Finger", "finger", "Thumb", "thumb", "Index", "index", "Middle",
                                              "middle", "Ring",   "ring",   "Pinky", "pinky", "Clavicle", "clavicle",
                                              "Collar", "Twist",  "twist",  "Roll",  "roll"};
constexpr const char* kLegOwnExclusionTexts[] = {"Toe", "toe", "Heel"};
constexpr const char* kEyeExclusionTexts[] = {"Lid", "lid", "Brow", "brow", "Lash", "lash"};
// The markers are compared with the whole first or last character, which covers names the
// delimited keywords miss: neither "Hand_L" nor "L_Hand" contains "_L_".
constexpr const char* kLeftMarkerText = "L";
constexpr const char* kRightMarkerText = "R";
// Counts from the end of the arm exclusions, so an entry appended there would push "Twist" out of
// the leg exclusions. New arm-only entries belong before the last four.
constexpr int kSharedLimbExclusions = 4;

// N is deduced from the array, so a list's length follows its constant text table without a
// separate count.
template <size_t N> Ref<KeywordList> MakeKeywordList(const char* const (&texts)[N])
{
    Ref<KeywordList> list = managed::NewArray<Ref<String>>(static_cast<int32_t>(N));
    for (size_t i = 0; i < N; ++i)
        (*list)[static_cast<int32_t>(i)] = String::Create(texts[i]);
    return list;
}

// Concatenates slices, each given as a source list and a pair of start index and count. The
// strings are shared with the source lists, not created again. The sources must already be built,
// and each slice must lie inside its list.
Ref<KeywordList> JoinKeywordLists(std::initializer_list<std::pair<KeywordList*, std::pair<int32_t, int32_t>>> parts)
{
    // The lengths are summed first because the managed array is allocated once at its final size.
    int32_t length = 0;
    for (const auto& part : parts)
        length += part.second.second;
    Ref<KeywordList> list = managed::NewArray<Ref<String>>(length);
    int32_t at = 0;
    for (const auto& part : parts)
        for (int32_t i = 0; i < part.second.second; ++i)
            (*list)[at++] = (*part.first)[part.second.first + i];
    return list;
}

BoneNameClassifierStatics& Lists()
{
    return *managed::GetStatics<BoneNameClassifierStatics>();
}

// The kind's keywords matched (through the excluded keywords) and none of
// its exclusions.
bool PassesKindTest(String* name, KeywordList* keywords, KeywordList* exclusions)
{
    return BoneNameClassifier::MatchesKeywords(name, keywords) && !BoneNameClassifier::ContainsAny(name, exclusions);
}

// Three ways to pass, tried in order: a keyword, the marker as last character, the marker as first
// character. "Hand_L" passes by the second and "L_Hand" by the third. The marker comparison is
// ordinal, so a lower-case "l_hand" does not pass.
bool IsSide(String* name, KeywordList* keywords, String* marker)
{
    return BoneNameClassifier::MatchesKeywords(name, keywords) || BoneNameClassifier::LastCharacterIs(name, marker) ||
           managed::Strings::Equals(BoneNameClassifier::FirstCharacter(name).Get(), marker, managed::StringComparison::Ordinal);
}

// Works in two passes: the first collects the indices to keep, the second copies those references
// into an array of exactly that length. Absent entries are skipped rather than raising, and with
// no match the result is an empty array, not null.
template <class Keep> Ref<TransformArray> FilterTransforms(TransformArray* transforms, Keep keep)
{
    if (transforms == nullptr)
        managed::RaiseNullReferenceException();
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < transforms->GetLength(); ++i)
    {
        Transform* transform = (*transforms)[i].Get();
        // The presence test must come first, since get_name is called on the transform. The
        // temporary name reference lives until the whole condition is evaluated, so keep may use
        // the raw pointer but must not store it.
        if (IsPresent(transform) && keep(transform->get_name().Get()))
            kept.push_back(i);
    }
    Ref<TransformArray> result = managed::NewArray<Ref<Transform>>(static_cast<int32_t>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        (*result)[static_cast<int32_t>(i)] = (*transforms)[kept[i]];
    return result;
}
} // namespace

// The order matters: the joined lists copy from lists built earlier, so the head, arm exclusion,
// spine and leg lists must exist before the joins that read them.
void BoneNameClassifierStatics::Initialize()
{
    leftKeywords = MakeKeywordList(kLeftKeywordTexts);
    rightKeywords = MakeKeywordList(kRightKeywordTexts);
    spineKeywords = MakeKeywordList(kSpineKeywordTexts);
    headKeywords = MakeKeywordList(kHeadKeywordTexts);
    armKeywords = MakeKeywordList(kArmKeywordTexts);
    legKeywords = MakeKeywordList(kLegKeywordTexts);
    extraKeywords = MakeKeywordList(kExtraKeywordTexts);
    eyeKeywords = MakeKeywordList(kEyeKeywordTexts);
    excludedKeywords = MakeKeywordList(kExcludedKeywordTexts);
    // A name with both words counts as a head: "HeadNeck" matches "Neck" but fails the spine test
    // here, and GetKind goes on to Head.
    spineExclusions = JoinKeywordLists({{headKeywords.Get(), {0, headKeywords->GetLength()}}});
    headExclusions = MakeKeywordList(kHeadExclusionTexts);
    armExclusions = MakeKeywordList(kArmExclusionTexts);
    Ref<KeywordList> legOwn = MakeKeywordList(kLegOwnExclusionTexts);
    // The leg's own three entries, then the last four of the arm exclusions. With 19 arm entries
    // the slice starts at 15 and takes "Twist", "twist", "Roll" and "roll", which gives seven
    // entries.
    legExclusions = JoinKeywordLists({{legOwn.Get(), {0, legOwn->GetLength()}},
                                      {armExclusions.Get(), {armExclusions->GetLength() - kSharedLimbExclusions, kSharedLimbExclusions}}});
    // Empty rather than null: ContainsAny finds nothing in an empty list but raises on a null one,
    // and IsExtra passes this list like any other kind.
    extraExclusions = managed::NewArray<Ref<String>>(0);
    eyeExclusions = MakeKeywordList(kEyeExclusionTexts);
    // Slices by position: spine entries 2 and 3 are "Pelvis" and "pelvis", leg entries 14 and 15
    // are "Hip" and "hip". Inserting a keyword ahead of them in either table shifts what is taken
    // here.
    pelvisKeywords = JoinKeywordLists({{spineKeywords.Get(), {2, 2}}, {legKeywords.Get(), {14, 2}}});
    leftMarker = String::Create(kLeftMarkerText);
    rightMarker = String::Create(kRightMarkerText);
}

void BoneNameClassifierStatics::Describe(managed::ClassBuilder<BoneNameClassifierStatics>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneNameClassifier/Statics", kAppAssembly);
    // The fields are described to the runtime as static although they are ordinary members of the
    // single statics object in C++. Their names are separate literals, so renaming a member does
    // not rename the described field.
    const uint32_t flags = kFieldPublic | kFieldStatic;
    d.Field("leftKeywords", &BoneNameClassifierStatics::leftKeywords, flags);
    d.Field("rightKeywords", &BoneNameClassifierStatics::rightKeywords, flags);
    d.Field("spineKeywords", &BoneNameClassifierStatics::spineKeywords, flags);
    d.Field("headKeywords", &BoneNameClassifierStatics::headKeywords, flags);
    d.Field("armKeywords", &BoneNameClassifierStatics::armKeywords, flags);
    d.Field("legKeywords", &BoneNameClassifierStatics::legKeywords, flags);
    d.Field("extraKeywords", &BoneNameClassifierStatics::extraKeywords, flags);
    d.Field("eyeKeywords", &BoneNameClassifierStatics::eyeKeywords, flags);
    d.Field("excludedKeywords", &BoneNameClassifierStatics::excludedKeywords, flags);
    d.Field("spineExclusions", &BoneNameClassifierStatics::spineExclusions, flags);
    d.Field("headExclusions", &BoneNameClassifierStatics::headExclusions, flags);
    d.Field("armExclusions", &BoneNameClassifierStatics::armExclusions, flags);
    d.Field("legExclusions", &BoneNameClassifierStatics::legExclusions, flags);
    d.Field("extraExclusions", &BoneNameClassifierStatics::extraExclusions, flags);
    d.Field("eyeExclusions", &BoneNameClassifierStatics::eyeExclusions, flags);
    d.Field("pelvisKeywords", &BoneNameClassifierStatics::pelvisKeywords, flags);
    d.Field("leftMarker", &BoneNameClassifierStatics::leftMarker, flags);
    d.Field("rightMarker", &BoneNameClassifierStatics::rightMarker, flags);
}
MANAGED_CLASS_DEFINE(BoneNameClassifierStatics)

void BoneNameClassifier::Describe(managed::ClassBuilder<BoneNameClassifier>& d)
{
    using namespace managed;
    // Abstract and sealed together are how managed metadata expresses a static class: it can be
    // neither instantiated nor derived from.
    d.Name(kPosingNamespace, "BoneNameClassifier", kAppAssembly).Flags(kTypeAbstract | kTypeSealed);
    const uint32_t flags = kMethodPublic | kMethodStatic;
    d.Method<&BoneNameClassifier::ContainsAny>("ContainsAny", flags).Params({"name", "keywords"});
    d.Method<&BoneNameClassifier::MatchesKeywords>("MatchesKeywords", flags).Params({"name", "keywords"});
    d.Method<&BoneNameClassifier::IsSpine>("IsSpine", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsHead>("IsHead", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsArm>("IsArm", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsLeg>("IsLeg", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsExtra>("IsExtra", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsEye>("IsEye", flags).Params({"name"});
    d.Method<&BoneNameClassifier::GetKind>("GetKind", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsLeft>("IsLeft", flags).Params({"name"});
    d.Method<&BoneNameClassifier::IsRight>("IsRight", flags).Params({"name"});
    d.Method<&BoneNameClassifier::GetSide>("GetSide", flags).Params({"name"});
    d.Method<&BoneNameClassifier::FirstCharacter>("FirstCharacter", flags).Params({"name"});
    d.Method<&BoneNameClassifier::LastCharacter>("LastCharacter", flags).Params({"name"});
    d.Method<&BoneNameClassifier::LastCharacterIs>("LastCharacterIs", flags).Params({"name", "text"});
    d.Method<&BoneNameClassifier::EndsWithAny>("EndsWithAny", flags).Params({"name", "texts"});
    d.Method<&BoneNameClassifier::FilterByKind>("FilterByKind", flags).Params({"kind", "transforms"});
    d.Method<&BoneNameClassifier::FilterBySide>("FilterBySide", flags).Params({"side", "transforms"});
    d.Method<&BoneNameClassifier::FilterByKindAndSide>("FilterByKindAndSide", flags).Params({"kind", "side", "transforms"});
    d.Method<&BoneNameClassifier::FirstOfKindAndSide>("FirstOfKindAndSide", flags).Params({"kind", "side", "transforms"});
    d.Method<&BoneNameClassifier::FindMatchingAll>("FindMatchingAll", flags).Params({"transforms", "keywordLists"});
    // MakeKeywordLists and KeywordListAt are not described to the runtime; they are C++ helpers
    // for the array-of-arrays argument.
    d.Method<&BoneNameClassifier::FindByKindSideAndKeywords>("FindByKindSideAndKeywords", flags)
        .Params({"transforms", "kind", "side", "keywordLists"});
}
MANAGED_CLASS_DEFINE(BoneNameClassifier)

bool BoneNameClassifier::ContainsAny(String* name, KeywordList* keywords)
{
    // Both arguments are checked before the loop, so a null name raises even when the list is
    // empty. An empty list gives false.
    if (name == nullptr || keywords == nullptr)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < keywords->GetLength(); ++i)
        if (managed::Strings::Contains(name, (*keywords)[i].Get()))
            return true;
    return false;
}

bool BoneNameClassifier::MatchesKeywords(String* name, KeywordList* keywords)
{
    // The excluded keywords decide first. For such a name the keywords argument is not looked at,
    // so a null list raises only for names that get past this test.
    if (ContainsAny(name, Lists().excludedKeywords.Get()))
        return false;
    return ContainsAny(name, keywords);
}

bool BoneNameClassifier::IsSpine(String* name)
{
    return PassesKindTest(name, Lists().spineKeywords.Get(), Lists().spineExclusions.Get());
}

bool BoneNameClassifier::IsHead(String* name)
{
    return PassesKindTest(name, Lists().headKeywords.Get(), Lists().headExclusions.Get());
}

bool BoneNameClassifier::IsArm(String* name)
{
    return PassesKindTest(name, Lists().armKeywords.Get(), Lists().armExclusions.Get());
}

bool BoneNameClassifier::IsLeg(String* name)
{
    return PassesKindTest(name, Lists().legKeywords.Get(), Lists().legExclusions.Get());
}

bool BoneNameClassifier::IsExtra(String* name)
{
    return PassesKindTest(name, Lists().extraKeywords.Get(), Lists().extraExclusions.Get());
}

bool BoneNameClassifier::IsEye(String* name)
{
    return PassesKindTest(name, Lists().eyeKeywords.Get(), Lists().eyeExclusions.Get());
}

// The first passing test wins, so the order of the calls is part of the result. "Pelvis" is Spine
// because that word is in the spine list, while "Hips" is Leg because "Hip" is only among the leg
// keywords. A name that matches a kind but hits its exclusions can still pass a later test,
// otherwise it ends as None.
BoneNameKind BoneNameClassifier::GetKind(String* name)
{
    if (IsSpine(name))
        return BoneNameKind::Spine;
    if (IsHead(name))
        return BoneNameKind::Head;
    if (IsArm(name))
        return BoneNameKind::Arm;
    if (IsLeg(name))
        return BoneNameKind::Leg;
    if (IsExtra(name))
        return BoneNameKind::Extra;
    if (IsEye(name))
        return BoneNameKind::Eye;
    return BoneNameKind::None;
}

bool BoneNameClassifier::IsLeft(String* name)
{
    return IsSide(name, Lists().leftKeywords.Get(), Lists().leftMarker.Get());
}

bool BoneNameClassifier::IsRight(String* name)
{
    return IsSide(name, Lists().rightKeywords.Get(), Lists().rightMarker.Get());
}

// A name that passes both side tests, such as "L_Hand_R", comes out as Left because the right test
// is then not run.
BoneNameSide BoneNameClassifier::GetSide(String* name)
{
    if (IsLeft(name))
        return BoneNameSide::Left;
    if (IsRight(name))
        return BoneNameSide::Right;
    return BoneNameSide::None;
}

Ref<String> BoneNameClassifier::FirstCharacter(String* name)
{
    if (name == nullptr)
        managed::RaiseNullReferenceException();
    // The length drops to 0 for an empty name, so the substring stays in range and the comparison
    // with a marker simply fails.
    return managed::Strings::Substring(name, 0, name->GetLength() > 0 ? 1 : 0);
}

Ref<String> BoneNameClassifier::LastCharacter(String* name)
{
    if (name == nullptr)
        managed::RaiseNullReferenceException();
    const int32_t length = name->GetLength();
    // Runs from the last index to the end. For an empty name the start stays at 0 instead of
    // becoming -1.
    return managed::Strings::Substring(name, length > 0 ? length - 1 : 0);
}

bool BoneNameClassifier::LastCharacterIs(String* name, String* text)
{
    return managed::Strings::Equals(LastCharacter(name).Get(), text, managed::StringComparison::Ordinal);
}

// Only the last character is compared, so a text longer than one character cannot match: "Hand_L"
// matches "L" but not "_L". The name is first checked for null inside the loop, so an empty list
// gives false even for a null name.
bool BoneNameClassifier::EndsWithAny(String* name, KeywordList* texts)
{
    if (texts == nullptr)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < texts->GetLength(); ++i)
        if (LastCharacterIs(name, (*texts)[i].Get()))
            return true;
    return false;
}

Ref<TransformArray> BoneNameClassifier::FilterByKind(BoneNameKind kind, TransformArray* transforms)
{
    return FilterTransforms(transforms, [kind](String* name) { return GetKind(name) == kind; });
}

Ref<TransformArray> BoneNameClassifier::FilterBySide(BoneNameSide side, TransformArray* transforms)
{
    return FilterTransforms(transforms, [side](String* name) { return GetSide(name) == side; });
}

Ref<TransformArray> BoneNameClassifier::FilterByKindAndSide(BoneNameKind kind, BoneNameSide side, TransformArray* transforms)
{
    // The side test runs only on what the kind filter kept. The intermediate array is a temporary
    // that lives until the outer call returns.
    return FilterBySide(side, FilterByKind(kind, transforms).Get());
}

Ref<Transform> BoneNameClassifier::FirstOfKindAndSide(BoneNameKind kind, BoneNameSide side, TransformArray* transforms)
{
    // The whole input is classified before the first match is taken, so the cost does not drop
    // when the match comes early.
    Ref<TransformArray> matching = FilterByKindAndSide(kind, side, transforms);
    return matching->GetLength() > 0 ? (*matching)[0] : nullptr;
}

// Unlike the filters, this does not skip absent entries: a null transform raises as soon as there
// is a list to test it against. With no lists the inner loop does not run and the first element is
// returned as it is, even if null.
Ref<Transform> BoneNameClassifier::FindMatchingAll(TransformArray* transforms, KeywordLists* keywordLists)
{
    if (transforms == nullptr || keywordLists == nullptr)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < transforms->GetLength(); ++i)
    {
        Transform* transform = (*transforms)[i].Get();
        bool matchesAll = true;
        // Stops at the first list that fails. Each list needs one of its own keywords in the name,
        // so the lists combine as "and" while the words within a list combine as "or".
        for (int32_t list = 0; list < keywordLists->GetLength() && matchesAll; ++list)
        {
            if (transform == nullptr)
                managed::RaiseNullReferenceException();
            matchesAll = MatchesKeywords(transform->get_name().Get(), KeywordListAt(keywordLists, list));
        }
        if (matchesAll)
            return (*transforms)[i];
    }
    return nullptr;
}

Ref<Transform> BoneNameClassifier::FindByKindSideAndKeywords(TransformArray* transforms, BoneNameKind kind, BoneNameSide side,
                                                            KeywordLists* keywordLists)
{
    return FindMatchingAll(FilterByKindAndSide(kind, side, transforms).Get(), keywordLists);
}

// Keeps the given order and stores null pointers as they are. An empty initializer gives an array
// of length zero, which FindMatchingAll treats as no condition.
Ref<KeywordLists> BoneNameClassifier::MakeKeywordLists(std::initializer_list<KeywordList*> lists)
{
    Ref<KeywordLists> result = KeywordLists::Create(managed::ClassOf<KeywordList>::Get(), static_cast<int32_t>(lists.size()));
    int32_t i = 0;
    for (KeywordList* list : lists)
        result->SetReference(i++, list);
    return result;
}

KeywordList* BoneNameClassifier::KeywordListAt(KeywordLists* lists, int32_t index)
{
    lists->CheckIndex(index);
    managed::Object* element = lists->GetReference(index);
    // The array is handled through its untyped base, so the element's class is compared before the
    // unchecked casts below. The comparison is exact, and a mismatch is returned as null.
    if (element == nullptr || element->GetClass() != managed::ClassOf<KeywordList>::Get())
        return nullptr;
    return static_cast<KeywordList*>(static_cast<managed::ArrayBase*>(element));
}
} // namespace Posing

void managed::ClassOf<Posing::BoneNameKind>::Describe(ClassBuilder<Posing::BoneNameKind>& d)
{
    // The bounds are the enum's lowest and highest values, None = 0 and Eye = 6. A kind added
    // after Eye has to raise the second one.
    d.Name(Posing::kPosingNamespace, "BoneNameKind", Posing::kAppAssembly).Defines(0, 6);
}
MANAGED_ENUM_DEFINE(Posing::BoneNameKind)

void managed::ClassOf<Posing::BoneNameSide>::Describe(ClassBuilder<Posing::BoneNameSide>& d)
{
    // The same for the sides: None = 0 up to Right = 2.
    d.Name(Posing::kPosingNamespace, "BoneNameSide", Posing::kAppAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(Posing::BoneNameSide)
