#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Screens
{
// Anchors its canvas's rectangle to the screen's safe area, shows an
// optional cover object when the safe area is smaller than the screen, and
// sorts the canvas relative to a base order. Passive: the frame editors call
// UpdateSafeAreaLayout on every one among a screen's children.
class SafeAreaPanel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SafeAreaPanel, VeltoEngine::MonoBehaviour)

public:
    SafeAreaPanel() = default;

    // Anchors (with apply safe area on) and sets the sorting order to the
    // base plus the offset (always). The cover is only ever activated here.
    void UpdateSafeAreaLayout(int32_t baseSortingOrder);

    bool applySafeArea = true;
    int32_t sortingOffset = 0;
    managed::Ref<VeltoEngine::GameObject> coverObject;
};
} // namespace Screens
