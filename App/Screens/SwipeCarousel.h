#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"

namespace Screens
{
// The immediate-mode GUI's image button: drawn in the rectangle (pixels from
// the top left) with the image, true in the pass in which it was clicked.
// Until the GUI module installs its answer nothing is drawn and no button is
// clicked. The installer keeps the object alive while installed; null puts
// the default back.
class CarouselButtons
{
public:
    virtual ~CarouselButtons() = default;
    virtual bool ImageButton(VeltoEngine::Rect position, VeltoEngine::Texture* image);
};
VELTO_SEAM(CarouselButtons, GetCarouselButtons, "")

// Five image buttons in a row across the middle of the screen: a sideways
// drag scrolls the row, a release eases the button nearest the centre slot
// into it over ten frames, and only the button in the centre slot answers a
// press (with its own log line). Main thread only.
class SwipeCarousel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SwipeCarousel, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kButtons = 5;

    SwipeCarousel();

    void Start();
    void Update();
    void OnGUI();

    managed::Ref<managed::Array<VeltoEngine::Rect>> buttonRects;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Texture>>> buttonImages;
    float rowX = 0.0f;
    float centreX = 0.0f;
    float screenHeight = 0.0f;
    float screenWidth = 0.0f;
    float buttonWidth = 0.0f;
    float buttonHeight = 0.0f;
    float buttonY = 0.0f;
    float gap = 0.0f;
    managed::Ref<managed::Array<float>> snapPositions;
    float buttonScale = 1.0f;
    int32_t buttonCount = kButtons;
    bool snapping = false;
    float snapProgress = 0.0f;
};
} // namespace Screens
