#pragma once

#include <cstdint>
#include <initializer_list>

#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
// Which part of a biped a bone's name stands for. The kinds are tested in
// this order, so a name that passes two tests takes the earlier kind.
enum class BoneNameKind : int32_t
{
    None = 0,
    Spine = 1,
    Head = 2,
    Arm = 3,
    Leg = 4,
    Extra = 5,
    Eye = 6,
};

enum class BoneNameSide : int32_t
{
    None = 0,
    Left = 1,
    Right = 2,
};
} // namespace Posing

MANAGED_ENUM(Posing::BoneNameKind)
MANAGED_ENUM(Posing::BoneNameSide)

namespace Posing
{
using KeywordList = managed::Array<managed::Ref<managed::String>>;
// An array of keyword lists (String[][]): arrays of arrays are viewed
// through ArrayBase, their elements read with KeywordListAt.
using KeywordLists = managed::ArrayBase;

// Classifies bones by name alone: kind and side from fixed keyword lists
// (ordinal, case-sensitive containment; a list that is to match several
// capitalisations holds each), and filters of transform arrays by them.
class BoneNameClassifier final : public managed::Object
{
    MANAGED_CLASS(BoneNameClassifier, managed::Object)

public:
    static bool ContainsAny(managed::String* name, KeywordList* keywords);
    // No match when the name holds an excluded keyword.
    static bool MatchesKeywords(managed::String* name, KeywordList* keywords);

    static bool IsSpine(managed::String* name);
    static bool IsHead(managed::String* name);
    static bool IsArm(managed::String* name);
    static bool IsLeg(managed::String* name);
    static bool IsExtra(managed::String* name);
    static bool IsEye(managed::String* name);
    static BoneNameKind GetKind(managed::String* name);

    // A side keyword (through the excluded keywords), or the side's marker as
    // the last or first character (not subject to them).
    static bool IsLeft(managed::String* name);
    static bool IsRight(managed::String* name);
    // Left before right.
    static BoneNameSide GetSide(managed::String* name);

    // One-character texts; empty for an empty name.
    static managed::Ref<managed::String> FirstCharacter(managed::String* name);
    static managed::Ref<managed::String> LastCharacter(managed::String* name);
    static bool LastCharacterIs(managed::String* name, managed::String* text);
    static bool EndsWithAny(managed::String* name, KeywordList* texts);

    // New arrays of the present transforms of the class, in input order.
    static managed::Ref<TransformArray> FilterByKind(BoneNameKind kind, TransformArray* transforms);
    static managed::Ref<TransformArray> FilterBySide(BoneNameSide side, TransformArray* transforms);
    static managed::Ref<TransformArray> FilterByKindAndSide(BoneNameKind kind, BoneNameSide side, TransformArray* transforms);
    static managed::Ref<VeltoEngine::Transform> FirstOfKindAndSide(BoneNameKind kind, BoneNameSide side, TransformArray* transforms);
    // The first transform whose name matches every list (the first one when
    // no list is given); null when none does.
    static managed::Ref<VeltoEngine::Transform> FindMatchingAll(TransformArray* transforms, KeywordLists* keywordLists);
    static managed::Ref<VeltoEngine::Transform> FindByKindSideAndKeywords(TransformArray* transforms, BoneNameKind kind,
                                                                          BoneNameSide side, KeywordLists* keywordLists);

    static managed::Ref<KeywordLists> MakeKeywordLists(std::initializer_list<KeywordList*> lists);
    // Null for an element that is not a keyword list.
    static KeywordList* KeywordListAt(KeywordLists* lists, int32_t index);
};

// The keyword lists, built once before the classifier's first use.
class BoneNameClassifierStatics final : public managed::Object
{
    MANAGED_CLASS(BoneNameClassifierStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<KeywordList> leftKeywords;
    managed::Ref<KeywordList> rightKeywords;
    managed::Ref<KeywordList> spineKeywords;
    managed::Ref<KeywordList> headKeywords;
    managed::Ref<KeywordList> armKeywords;
    managed::Ref<KeywordList> legKeywords;
    managed::Ref<KeywordList> extraKeywords;
    managed::Ref<KeywordList> eyeKeywords;
    managed::Ref<KeywordList> excludedKeywords;
    managed::Ref<KeywordList> spineExclusions;
    managed::Ref<KeywordList> headExclusions;
    managed::Ref<KeywordList> armExclusions;
    managed::Ref<KeywordList> legExclusions;
    managed::Ref<KeywordList> extraExclusions;
    managed::Ref<KeywordList> eyeExclusions;
    managed::Ref<KeywordList> pelvisKeywords;
    managed::Ref<managed::String> leftMarker;
    managed::Ref<managed::String> rightMarker;
};
} // namespace Posing
