#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"

// The engine's named messages, declared once here for every module that sends
// or handles them. Each carries the parameter type its senders pass. The
// messages the player and the scene loader send to scripts are marked so; the
// module that owns another message adds the options its scripts need.
class Component;
class Mesh;
struct Polygon2D;
struct SpriteTilingProperty;

// Scenes and the application (sent to every active game object).
extern MessageIdentifier kOnLevelWasLoaded;   // int: the scene's build index
extern MessageIdentifier kOnApplicationPause; // bool
extern MessageIdentifier kOnApplicationFocus; // bool
extern MessageIdentifier kOnApplicationQuit;

// Game objects and transforms.
extern MessageIdentifier kOnDidAddComponent;    // the component
extern MessageIdentifier kOnDidRemoveComponent; // the component
extern MessageIdentifier kOnTransformChildrenChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnRectTransformDimensionsChange;

// Rendering and meshes.
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMeshDelete; // the mesh
extern MessageIdentifier kOnMeshFilterChanged;

// Physics.
extern MessageIdentifier kForceRecreateCollider;

// Sprites and 2D physics. The tiling record has no message parameter type id
// of its own: it is named by its type record, which its senders and handlers
// share.
extern MessageIdentifier kOnSpriteTilingPropertyChange; // the sprite renderer's tiling, or none
extern MessageIdentifier kOnSetPolygon2D;               // the polygon

// Animation.
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidDeleteMotion;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnDidModifyOverrideClip;
extern MessageIdentifier kOnDidChangeMotionEvents;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin; // the root-motion record
extern MessageIdentifier kOnAnimatorIK;          // int: the layer
