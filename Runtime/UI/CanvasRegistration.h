#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

// The canvas module's messages and transform-change systems. The TRS and
// sibling systems are polled by the canvas update; the two hierarchy systems
// call back. Each handle is -1 until its class registers it.
//
// Threads: main thread.

extern MessageIdentifier kOnCanvasHierarchyChanged;
extern MessageIdentifier kOnCanvasGroupChanged;

struct CanvasChangeSystems
{
    // Registered by the Canvas class.
    TransformChangeSystemHandle transformGlobalTRS = -1;
    TransformChangeSystemHandle siblingHierarchy = -1;
    TransformHierarchyChangeSystemHandle parentHierarchy = -1;
    // Registered by the CanvasRenderer class.
    TransformChangeSystemHandle rendererTransformGlobalTRS = -1;
    TransformHierarchyChangeSystemHandle rendererParentHierarchy = -1;
    TransformChangeSystemHandle rendererSiblingHierarchy = -1;
};

CanvasChangeSystems& GetCanvasChangeSystems();

// Registers the six property names the canvas draw list uses, once.
void RegisterCanvasPropertyNames();
