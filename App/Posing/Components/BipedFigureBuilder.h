#pragma once

#include "App/Posing/Components/BipedBoneSet.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"

// Builds the app's procedural biped figure (App/Shared/BipedFigure.h) from
// managed code: the app and the kit's tests make it this way, the data
// maker from the same table with engine classes.
namespace Posing
{
struct BipedFigureOptions
{
    bool eyes = true;
    // Rotation limits on the joints the table gives one (hinges on elbows
    // and knees, angle limits on spine, chest, neck and head).
    bool limits = false;
    // The root alone turned about its up axis or raised, the body staying
    // where it stands (for the set-up checks).
    float rootTurnDegrees = 0.0f;
    float rootRaise = 0.0f;
};

// Makes the figure's game objects under parent (null: at the top of the
// scene) and returns the bone set detection is expected to find, its root
// included.
managed::Ref<BipedBoneSet> BuildBipedFigure(VeltoEngine::Transform* parent, const BipedFigureOptions& options);
} // namespace Posing
