/*
 * Defines the one shared object behind each engine message, which senders and handlers refer to by
 * address or reference. Each definition gives the name, then optionally the option flags and the
 * type of the parameter sent along. The objects are not const, so that modules can add options to
 * them later.
 */
#include "Runtime/BaseClasses/EngineMessages.h"

#include "Runtime/BaseClasses/TypeRegistry.h"

// The type given here must match what senders pass: an int for this message, a bool for the next
// two.
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, TypeOf<int>());
MessageIdentifier kOnApplicationPause("OnApplicationPause", MessageIdentifier::kSendToScripts, TypeOf<bool>());
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts, TypeOf<bool>());
// No type is given, as this message carries no parameter.
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);

// The options are spelled out as none only because the parameter type comes after them in the
// argument list. Scripts are not marked as receivers here.
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, TypeOf<Component>());
MessageIdentifier kOnDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNoOptions, TypeOf<Component>());
// Scripts keep their hierarchy-dependent state (their canvas, masks, layout)
// through these three.
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnLayersChanged("OnLayersChanged");
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", MessageIdentifier::kSendToScripts);

MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kSendToScripts);
// Given by name alone, these messages take the constructor's default options and parameter type.
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh");
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds");
// Unlike the two mesh messages before it, this one carries the mesh, so a handler can tell which
// one is meant.
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", MessageIdentifier::kNoOptions, TypeOf<Mesh>());
MessageIdentifier kOnMeshFilterChanged("OnMeshFilterChanged");

MessageIdentifier kForceRecreateCollider("ForceRecreateCollider");

// Senders and handlers must both name the parameter through this same type record.
MessageIdentifier kOnSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", MessageIdentifier::kNoOptions,
                                                TypeOf<SpriteTilingProperty>());
MessageIdentifier kOnSetPolygon2D("OnSetPolygon2D", MessageIdentifier::kNoOptions, TypeOf<Polygon2D>());

MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion");
MessageIdentifier kOnDidDeleteMotion("OnDidDeleteMotion");
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController");
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar");
MessageIdentifier kOnDidModifyOverrideClip("OnDidModifyOverrideClip");
MessageIdentifier kOnDidChangeMotionEvents("OnDidChangeMotionEvents");
MessageIdentifier kOnAnimatorMove("OnAnimatorMove");
// Separate from kOnAnimatorMove, which carries nothing: this one hands the handler a root-motion
// record.
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", MessageIdentifier::kNoOptions, TypeOf<RootMotionData>());
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", MessageIdentifier::kNoOptions, TypeOf<int>());
