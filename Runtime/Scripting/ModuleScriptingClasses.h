/*
 * Groups the managed class and method handles that native engine code needs into one plain struct
 * per module assembly, so a caller reads a cached handle instead of searching by name. Eight of
 * the structs are written out by hand, and the analytics, animation and XR ones are expanded from
 * X-macro tables whose rows also carry the managed names. Each struct is followed by a macro that
 * ties it to the shared record machinery. The functions at the end call static methods whose
 * handles sit in the analytics and XR tables. A handle can be empty when its class or method was
 * not found, so code that reads a struct directly has to allow for that.
 */
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingClassRecord.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The scripting-class records of the engine modules whose native code calls
// or inspects managed code, one per module assembly; entries in record
// order (see ScriptingClassRecord.h for the kinds and the lifecycle).

// "VeltoEngine.AudioModule.dll"
struct AudioScriptingClasses
{
    // Members have no initialisers here, so their starting values depend on the handle types and
    // on how the record's storage is created. Keep the members in the order of the record's
    // entries when adding one.
    ScriptingClass audioClipPlayable;
    ScriptingClass audioMixerPlayable;
    ScriptingClass audioPlayableOutput;
    // Method handles are members in their own right, next to the class handles. Reaching one does
    // not go through a class member of the same struct, so a record can hold a method without
    // holding its class.
    ScriptingMethod audioClipInvokePCMReaderCallbackInternal;
    ScriptingMethod audioClipInvokePCMSetPositionCallbackInternal;
    ScriptingMethod audioSettingsInvokeOnAudioConfigurationChanged;
    ScriptingMethod audioSettingsInvokeOnAudioManagerUpdate;
    ScriptingMethod audioSettingsInvokeOnAudioSourcePlay;
    ScriptingMethod audioSampleProviderInvokeSampleFramesAvailable;
    ScriptingMethod audioSampleProviderInvokeSampleFramesOverflow;
    // Optional means that a player or editor build may come without this class. Check the handle
    // before using it, since its absence is an accepted state and not a failed start.
    ScriptingClass webCamDevice; // optional
};
// The macro takes the struct's name, so it has to come after the struct. No semicolon follows it
// because the macro brings its own ending. A new record needs this line as well as its struct.
DECLARE_SCRIPTING_CLASS_RECORD(AudioScriptingClasses)

// "VeltoEngine.UIModule.dll"
struct UIScriptingClasses
{
    // The record holds a single method and no class, which is enough for native code that only has
    // to call into the module and never inspects its objects.
    ScriptingMethod canvasSendWillRenderCanvases;
};
DECLARE_SCRIPTING_CLASS_RECORD(UIScriptingClasses)

// "VeltoEngine.IMGUIModule.dll"
struct IMGUIScriptingClasses
{
    // Two method handles come before the first class handle. The members are not grouped by kind,
    // so sorting them into classes and methods would break the match with the record order.
    ScriptingMethod eventInternalMakeMasterEventCurrent;
    ScriptingMethod guiCallWindowDelegate;
    // The only optional member of this record. Code that reads the content object must cope with
    // an empty handle here, while the skin and style classes below are expected to be present.
    ScriptingClass guiContent; // optional
    ScriptingClass guiSkin;
    ScriptingClass guiStyle;
    ScriptingMethod guiTargetAttributeGetGUITargetAttrValue;
    // The two members ending in FromException are separate handles from the plain end call further
    // down. Choose the member by its full name, because all of them have the same type and the
    // compiler accepts any one in place of another.
    ScriptingMethod guiUtilityEndContainerGUIFromException;
    ScriptingMethod guiUtilityEndGUIFromException;
    ScriptingMethod guiUtilityProcessEvent;
    ScriptingMethod guiUtilityBeginGUI;
    ScriptingMethod guiUtilityEndGUI;
    ScriptingMethod guiUtilityMarkGUIChanged;
    ScriptingMethod guiUtilityRemoveCapture;
    ScriptingMethod guiUtilityTakeCapture;
};
DECLARE_SCRIPTING_CLASS_RECORD(IMGUIScriptingClasses)

// "VeltoEngine.PhysicsModule.dll"
struct PhysicsScriptingClasses
{
    // This record holds classes only, so the module's native side has no managed method to call
    // through it. All members share one type, and a mix-up between two colliders would compile
    // without a message.
    ScriptingClass boxCollider;
    ScriptingClass capsuleCollider;
    ScriptingClass collider;
    ScriptingClass collision;
    // Optional, although the collision class just above is not. Finding one of the two says
    // nothing about the other, so test this handle by itself.
    ScriptingClass contactPoint; // optional
    ScriptingClass controllerColliderHit;
    ScriptingClass meshCollider;
    // Optional in the same way as the contact point, and independent of it: either may be empty
    // while the other is set.
    ScriptingClass raycastHit; // optional
    ScriptingClass sphereCollider;
};
DECLARE_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses)

// "VeltoEngine.TextRenderingModule.dll"
struct TextRenderingScriptingClasses
{
    // Marked separately because the method below it is not optional. The run of optional members
    // starts again only after that method.
    ScriptingClass characterInfo; // optional
    // The one member of this record without an optional mark, and the only method in it. It can
    // therefore be expected even where the text classes around it are missing.
    ScriptingMethod fontInvokeTextureRebuiltInternal;
    // The mark covers this member and the three after it, down to the vertex class. A required
    // member added below this point would fall under the mark by mistake, so place it above or
    // mark the members one by one.
    ScriptingClass textGenerator; // optional from here on
    ScriptingClass uiCharInfo;
    ScriptingClass uiLineInfo;
    ScriptingClass uiVertex;
};
DECLARE_SCRIPTING_CLASS_RECORD(TextRenderingScriptingClasses)

// "VeltoEngine.VeltoWebRequestModule.dll"
struct WebRequestScriptingClasses
{
    // Not optional, unlike the four download methods that follow, so a missing method here counts
    // as a problem and not as a normal state.
    ScriptingMethod certificateHandlerValidateCertificateNative;
    // These four methods are optional one by one: an assembly may have some and lack others. The
    // tables further down have no kind for an optional method, as every Method row there is
    // reported, so this record could not be turned into such a table without a new kind.
    ScriptingMethod downloadHandlerReceiveData;          // optional
    ScriptingMethod downloadHandlerGetProgress;          // optional
    ScriptingMethod downloadHandlerCompleteContent;      // optional
    ScriptingMethod downloadHandlerReceiveContentLength; // optional
    // The only class of this record, placed between methods to keep the record order.
    ScriptingClass webRequestAsyncOperation;             // optional
    // Required again after the five optional members, so the optional marks in this struct apply
    // only to the lines they stand on.
    ScriptingMethod webRequestUtilsRedirectTo;
};
DECLARE_SCRIPTING_CLASS_RECORD(WebRequestScriptingClasses)

// "VeltoEngine.GameCenterModule.dll"
struct GameCenterScriptingClasses
{
    // The platform class comes first and the method handles follow it. The method members here
    // carry no class prefix, unlike the method rows of the tables below, so look up the declaring
    // class in the record's entries and not in the member's name.
    ScriptingClass gameCenterPlatform;
    ScriptingMethod achievementCallbackWrapper;
    ScriptingMethod authenticateCallbackWrapper;
    ScriptingMethod clearAchievementDescriptions;
    ScriptingMethod clearFriends;
    ScriptingMethod clearUsers;
    ScriptingMethod leaderboardCallbackWrapper;
    ScriptingMethod populateLocalUser;
    ScriptingMethod progressCallbackWrapper;
    ScriptingMethod safeSetUserImage;
    ScriptingMethod scoreCallbackWrapper;
    ScriptingMethod scoreLoaderCallbackWrapper;
    // Singular and plural names differ by one letter in this group, as with the setters for one
    // user or for several friends. The handle type is the same for all of them, so a wrong choice
    // shows up only when the call is made.
    ScriptingMethod setAchievementDescription;
    ScriptingMethod setAchievementDescriptionImage;
    ScriptingMethod setFriendImage;
    ScriptingMethod setFriends;
    ScriptingMethod setUser;
    ScriptingMethod setUserImage;
    ScriptingMethod triggerAchievementDescriptionCallback;
    ScriptingMethod triggerFriendsCallbackWrapper;
    ScriptingMethod triggerResetAchievementCallback;
    ScriptingMethod triggerUsersCallbackWrapper;
    // The last four members are classes again, after the long run of methods. None of this
    // record's members is marked optional.
    ScriptingClass gcAchievementData;
    ScriptingClass gcAchievementDescriptionData;
    ScriptingClass gcScoreData;
    ScriptingClass gcUserProfileData;
};
DECLARE_SCRIPTING_CLASS_RECORD(GameCenterScriptingClasses)

// "VeltoEngine.Physics2DModule.dll"
struct Physics2DScriptingClasses
{
    // Optional, while the collision class after it is required. The 2D record thus differs from
    // the 3D physics one, whose collider class has no optional mark.
    ScriptingClass collider2D; // optional
    ScriptingClass collision2D;
    ScriptingClass contactFilter2D; // optional
    // Required here, whereas the contact point of the 3D physics record is optional. Do not copy
    // null checks from one module to the other without comparing the marks.
    ScriptingClass contactPoint2D;
    ScriptingClass physicsJobOptions2D; // optional
    ScriptingClass raycastHit2D;        // optional
};
DECLARE_SCRIPTING_CLASS_RECORD(Physics2DScriptingClasses)

// The records of the analytics, animation and XR modules, as X-macro tables:
// X(member, kind, namespace, class, method). Class entries are reported
// (Class) or silent (OptionalClass); every method entry is reported.
// clang-format off
// "VeltoEngine.VeltoAnalyticsModule.dll"
#define VELTO_ANALYTICS_SCRIPTING_CLASSES(X) \
    X(analyticsSessionInfo, Class, "VeltoEngine.Analytics", "AnalyticsSessionInfo", nullptr) \
    X(analyticsSessionInfoCallSessionStateChanged, Method, "VeltoEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged") \
    X(analyticsSessionState, Class, "VeltoEngine.Analytics", "AnalyticsSessionState", nullptr) \
    X(continuousEvent, Class, "VeltoEngine.Analytics", "ContinuousEvent", nullptr) \
    X(remoteConfigSettingsRemoteConfigSettingsUpdated, Method, "VeltoEngine", "RemoteConfigSettings", "RemoteConfigSettingsUpdated") \
    X(remoteSettingsRemoteSettingsBeforeFetchFromServer, Method, "VeltoEngine", "RemoteSettings", "RemoteSettingsBeforeFetchFromServer") \
    X(remoteSettingsRemoteSettingsUpdateCompleted, Method, "VeltoEngine", "RemoteSettings", "RemoteSettingsUpdateCompleted") \
    X(remoteSettingsRemoteSettingsUpdated, Method, "VeltoEngine", "RemoteSettings", "RemoteSettingsUpdated")

// "VeltoEngine.AnimationModule.dll"
#define VELTO_ANIMATION_SCRIPTING_CLASSES(X) \
    X(animationEvent, Class, "VeltoEngine", "AnimationEvent", nullptr) \
    X(aimConstraint, OptionalClass, "VeltoEngine.Animations", "AimConstraint", nullptr) \
    X(animationClipPlayable, Class, "VeltoEngine.Animations", "AnimationClipPlayable", nullptr) \
    X(animationLayerMixerPlayable, Class, "VeltoEngine.Animations", "AnimationLayerMixerPlayable", nullptr) \
    X(animationMixerPlayable, Class, "VeltoEngine.Animations", "AnimationMixerPlayable", nullptr) \
    X(animationMotionXToDeltaPlayable, Class, "VeltoEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr) \
    X(animationOffsetPlayable, Class, "VeltoEngine.Animations", "AnimationOffsetPlayable", nullptr) \
    X(animationPlayableOutput, Class, "VeltoEngine.Animations", "AnimationPlayableOutput", nullptr) \
    X(animationPosePlayable, Class, "VeltoEngine.Animations", "AnimationPosePlayable", nullptr) \
    X(animationRemoveScalePlayable, Class, "VeltoEngine.Animations", "AnimationRemoveScalePlayable", nullptr) \
    X(animatorControllerPlayable, Class, "VeltoEngine.Animations", "AnimatorControllerPlayable", nullptr) \
    X(constraintSource, OptionalClass, "VeltoEngine.Animations", "ConstraintSource", nullptr) \
    X(lookAtConstraint, OptionalClass, "VeltoEngine.Animations", "LookAtConstraint", nullptr) \
    X(parentConstraint, OptionalClass, "VeltoEngine.Animations", "ParentConstraint", nullptr) \
    X(positionConstraint, OptionalClass, "VeltoEngine.Animations", "PositionConstraint", nullptr) \
    X(rotationConstraint, OptionalClass, "VeltoEngine.Animations", "RotationConstraint", nullptr) \
    X(scaleConstraint, OptionalClass, "VeltoEngine.Animations", "ScaleConstraint", nullptr) \
    X(animationState, OptionalClass, "VeltoEngine", "AnimationState", nullptr) \
    X(animator, OptionalClass, "VeltoEngine", "Animator", nullptr) \
    X(animatorClipInfo, OptionalClass, "VeltoEngine", "AnimatorClipInfo", nullptr) \
    X(animatorControllerParameter, OptionalClass, "VeltoEngine", "AnimatorControllerParameter", nullptr) \
    X(animatorOverrideController, OptionalClass, "VeltoEngine", "AnimatorOverrideController", nullptr) \
    X(animatorOverrideControllerOnInvalidateOverrideController, Method, "VeltoEngine", "AnimatorOverrideController", "OnInvalidateOverrideController") \
    X(animatorStateInfo, Class, "VeltoEngine", "AnimatorStateInfo", nullptr) \
    X(animatorTransitionInfo, Class, "VeltoEngine", "AnimatorTransitionInfo", nullptr) \
    X(avatar, OptionalClass, "VeltoEngine", "Avatar", nullptr) \
    X(avatarMask, OptionalClass, "VeltoEngine", "AvatarMask", nullptr) \
    X(animationHumanStream, Class, "VeltoEngine.Experimental.Animations", "AnimationHumanStream", nullptr) \
    X(animationScriptPlayable, Class, "VeltoEngine.Experimental.Animations", "AnimationScriptPlayable", nullptr) \
    X(animationStream, Class, "VeltoEngine.Experimental.Animations", "AnimationStream", nullptr) \
    X(humanBone, Class, "VeltoEngine", "HumanBone", nullptr) \
    X(runtimeAnimatorController, OptionalClass, "VeltoEngine", "RuntimeAnimatorController", nullptr) \
    X(sharedBetweenAnimatorsAttribute, Class, "VeltoEngine", "SharedBetweenAnimatorsAttribute", nullptr) \
    X(skeletonBone, Class, "VeltoEngine", "SkeletonBone", nullptr) \
    X(stateMachineBehaviour, Class, "VeltoEngine", "StateMachineBehaviour", nullptr)

// "VeltoEngine.XRModule.dll"
#define VELTO_XR_SCRIPTING_CLASSES(X) \
    X(integratedSubsystem, OptionalClass, "VeltoEngine.Experimental", "IntegratedSubsystem", nullptr) \
    X(integratedSubsystem1, OptionalClass, "VeltoEngine.Experimental", "IntegratedSubsystem`1", nullptr) \
    X(integratedSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental", "IntegratedSubsystemDescriptor", nullptr) \
    X(integratedSubsystemDescriptor1, OptionalClass, "VeltoEngine.Experimental", "IntegratedSubsystemDescriptor`1", nullptr) \
    X(internalSubsystemDescriptorsInternalAddDescriptor, Method, "VeltoEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_AddDescriptor") \
    X(internalSubsystemDescriptorsInternalClearManagedDescriptors, Method, "VeltoEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors") \
    X(internalSubsystemDescriptorsInternalInitializeManagedDescriptor, Method, "VeltoEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor") \
    X(internalSubsystemInstancesInternalClearManagedInstances, Method, "VeltoEngine.Experimental", "Internal_SubsystemInstances", "Internal_ClearManagedInstances") \
    X(internalSubsystemInstancesInternalInitializeManagedInstance, Method, "VeltoEngine.Experimental", "Internal_SubsystemInstances", "Internal_InitializeManagedInstance") \
    X(internalSubsystemInstancesInternalRemoveInstanceByPtr, Method, "VeltoEngine.Experimental", "Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr") \
    X(boundedPlane, OptionalClass, "VeltoEngine.Experimental.XR", "BoundedPlane", nullptr) \
    X(meshChangeState, OptionalClass, "VeltoEngine.Experimental.XR", "MeshChangeState", nullptr) \
    X(meshGenerationResult, Class, "VeltoEngine.Experimental.XR", "MeshGenerationResult", nullptr) \
    X(meshGenerationStatus, Class, "VeltoEngine.Experimental.XR", "MeshGenerationStatus", nullptr) \
    X(meshInfo, OptionalClass, "VeltoEngine.Experimental.XR", "MeshInfo", nullptr) \
    X(meshVertexAttributes, OptionalClass, "VeltoEngine.Experimental.XR", "MeshVertexAttributes", nullptr) \
    X(planeAlignment, OptionalClass, "VeltoEngine.Experimental.XR", "PlaneAlignment", nullptr) \
    X(referencePoint, OptionalClass, "VeltoEngine.Experimental.XR", "ReferencePoint", nullptr) \
    X(trackableId, OptionalClass, "VeltoEngine.Experimental.XR", "TrackableId", nullptr) \
    X(trackableType, OptionalClass, "VeltoEngine.Experimental.XR", "TrackableType", nullptr) \
    X(trackingState, OptionalClass, "VeltoEngine.Experimental.XR", "TrackingState", nullptr) \
    X(xrCameraSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRCameraSubsystem", nullptr) \
    X(xrCameraSubsystemInvokeFrameReceivedEvent, Method, "VeltoEngine.Experimental.XR", "XRCameraSubsystem", "InvokeFrameReceivedEvent") \
    X(xrCameraSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRCameraSubsystemDescriptor", nullptr) \
    X(xrDepthSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRDepthSubsystem", nullptr) \
    X(xrDepthSubsystemInvokePointCloudUpdatedEvent, Method, "VeltoEngine.Experimental.XR", "XRDepthSubsystem", "InvokePointCloudUpdatedEvent") \
    X(xrDepthSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRDepthSubsystemDescriptor", nullptr) \
    X(xrDisplaySubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRDisplaySubsystem", nullptr) \
    X(xrDisplaySubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRDisplaySubsystemDescriptor", nullptr) \
    X(xrExampleSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRExampleSubsystem", nullptr) \
    X(xrExampleSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRExampleSubsystemDescriptor", nullptr) \
    X(xrInputSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRInputSubsystem", nullptr) \
    X(xrInputSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRInputSubsystemDescriptor", nullptr) \
    X(xrMeshSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRMeshSubsystem", nullptr) \
    X(xrMeshSubsystemInvokeMeshReadyDelegate, Method, "VeltoEngine.Experimental.XR", "XRMeshSubsystem", "InvokeMeshReadyDelegate") \
    X(xrMeshSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRMeshSubsystemDescriptor", nullptr) \
    X(xrPlaneSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRPlaneSubsystem", nullptr) \
    X(xrPlaneSubsystemInvokePlaneAddedEvent, Method, "VeltoEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneAddedEvent") \
    X(xrPlaneSubsystemInvokePlaneRemovedEvent, Method, "VeltoEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneRemovedEvent") \
    X(xrPlaneSubsystemInvokePlaneUpdatedEvent, Method, "VeltoEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneUpdatedEvent") \
    X(xrPlaneSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRPlaneSubsystemDescriptor", nullptr) \
    X(xrRaycastHit, OptionalClass, "VeltoEngine.Experimental.XR", "XRRaycastHit", nullptr) \
    X(xrRaycastSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRRaycastSubsystem", nullptr) \
    X(xrRaycastSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRRaycastSubsystemDescriptor", nullptr) \
    X(xrReferencePointSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRReferencePointSubsystem", nullptr) \
    X(xrReferencePointSubsystemInvokeReferencePointUpdatedEvent, Method, "VeltoEngine.Experimental.XR", "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent") \
    X(xrReferencePointSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRReferencePointSubsystemDescriptor", nullptr) \
    X(xrSessionSubsystem, OptionalClass, "VeltoEngine.Experimental.XR", "XRSessionSubsystem", nullptr) \
    X(xrSessionSubsystemInvokeTrackingStateChangedEvent, Method, "VeltoEngine.Experimental.XR", "XRSessionSubsystem", "InvokeTrackingStateChangedEvent") \
    X(xrSessionSubsystemDescriptor, OptionalClass, "VeltoEngine.Experimental.XR", "XRSessionSubsystemDescriptor", nullptr) \
    X(inputDevice, OptionalClass, "VeltoEngine.XR", "InputDevice", nullptr) \
    X(inputTracking, Class, "VeltoEngine.XR", "InputTracking", nullptr) \
    X(inputTrackingInvokeTrackingEvent, Method, "VeltoEngine.XR", "InputTracking", "InvokeTrackingEvent") \
    X(xrNodeState, OptionalClass, "VeltoEngine.XR", "XRNodeState", nullptr)

// clang-format on

#define VELTO_MODULE_SCRIPTING_CLASS_MEMBER(member, kind, nameSpace, className, methodName) VELTO_SCRIPTING_RECORD_HANDLE_##kind member;

struct AnalyticsScriptingClasses
{
    // Each table row becomes one member, in table order: the kind picks the type and the first
    // argument gives the name. The row X(continuousEvent, Class, ...) turns into
    // VELTO_SCRIPTING_RECORD_HANDLE_Class continuousEvent; and the managed names are dropped.
    // Adding a row therefore adds the member with no edit here. The table has methods of
    // RemoteSettings but no row for that class.
    VELTO_ANALYTICS_SCRIPTING_CLASSES(VELTO_MODULE_SCRIPTING_CLASS_MEMBER)
};
DECLARE_SCRIPTING_CLASS_RECORD(AnalyticsScriptingClasses)

struct AnimationScriptingClasses
{
    // Class and OptionalClass rows both give a class member, so the struct alone does not show
    // which handles may be silently empty; the table's kind column does. The override controller
    // is an optional class, yet the method row that belongs to it is still reported when it is
    // missing.
    VELTO_ANIMATION_SCRIPTING_CLASSES(VELTO_MODULE_SCRIPTING_CLASS_MEMBER)
};
DECLARE_SCRIPTING_CLASS_RECORD(AnimationScriptingClasses)

struct XRScriptingClasses
{
    // Only the two mesh generation types and the input tracking class are required classes here;
    // the other class rows are optional. Members ending in 1 stand for generic classes:
    // integratedSubsystem1 maps to IntegratedSubsystem`1, where the part after the backquote is
    // the number of type parameters, and is a different class from integratedSubsystem.
    VELTO_XR_SCRIPTING_CLASSES(VELTO_MODULE_SCRIPTING_CLASS_MEMBER)
};
// The member macro is removed right after this line, so a further struct built from a table has to
// be placed above it.
DECLARE_SCRIPTING_CLASS_RECORD(XRScriptingClasses)
#undef VELTO_MODULE_SCRIPTING_CLASS_MEMBER

// Calls of the cached static methods. With an exception slot the call does
// not log and leaves a thrown exception to the caller; without one a thrown
// exception is logged. A method the record lacks is not called.
void CallAnalyticsSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                                      ScriptingExceptionRef* exception = nullptr);
// Nothing is returned, so a caller cannot tell from the result whether the method ran or was
// missing from the record.
void CallRemoteSettingsBeforeFetchFromServer(ScriptingExceptionRef* exception = nullptr);
// The first two arguments are both bool, so swapping them compiles and reports the opposite:
// (true, false) says updated but unchanged, (false, true) says changed but not updated.
void CallRemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse,
                                       ScriptingExceptionRef* exception = nullptr);
// Pass the flag even when only the exception slot matters. A lone pointer argument would convert
// to bool, so the call would send true and run without a slot, which means a thrown exception is
// logged and not handed back.
void CallRemoteSettingsUpdated(bool wasUpdatedFromServer, ScriptingExceptionRef* exception = nullptr);
// Goes with the Internal_ClearManagedDescriptors row of the XR table, a method of
// Internal_SubsystemDescriptors.
void CallXRClearManagedDescriptors(ScriptingExceptionRef* exception = nullptr);
// Belongs to a different managed class, Internal_SubsystemInstances. Its exception slot is
// separate from that of the descriptor call, so a caller using slots checks after each of the two
// calls.
void CallXRClearManagedInstances(ScriptingExceptionRef* exception = nullptr);
