/*
 * Lays out a row of image buttons, scrolls it with a drag and eases it to a stop when the pointer
 * is released. Start works out the sizes and the stops from the screen, Update moves rowX and
 * rebuilds the rectangles from it, and OnGUI draws those rectangles and answers clicks. Start has
 * to run first, because Update needs the stops and sizes it makes. A change of screen size
 * afterwards is not picked up, since the sizes are read there alone.
 */
#include "App/Screens/SwipeCarousel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Shared/ContentNames.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
using managed::Ref;
using managed::String;
using VeltoEngine::Rect;

namespace
{
// The row follows the finger this much faster than the pointer axis.
constexpr float kDragGain = 9.9f;
constexpr float kSnapStep = 0.1f;
// A button this close to the centre slot counts as centred.
constexpr float kCentredTolerance = 5.0f;

// Six significant digits at most, so 106.25 prints in full and the text fits the buffer easily.
std::string CarouselNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

void CarouselLog(const std::string& line)
{
    VeltoEngine::Debug::Log(String::Create(line).Get());
}
} // namespace

bool CarouselButtons::ImageButton(Rect, VeltoEngine::Texture*)
{
    return false;
}

void SwipeCarousel::Describe(managed::ClassBuilder<SwipeCarousel>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SwipeCarousel", kAppAssembly).Flags(kTypeSealed);
    d.Field("buttonRects", &SwipeCarousel::buttonRects, kFieldPrivate);
    d.Field("buttonImages", &SwipeCarousel::buttonImages, kFieldPublic);
    d.Field("rowX", &SwipeCarousel::rowX, kFieldPrivate);
    d.Field("centreX", &SwipeCarousel::centreX, kFieldPrivate);
    d.Field("screenHeight", &SwipeCarousel::screenHeight, kFieldPrivate);
    d.Field("screenWidth", &SwipeCarousel::screenWidth, kFieldPrivate);
    d.Field("buttonWidth", &SwipeCarousel::buttonWidth, kFieldPrivate);
    d.Field("buttonHeight", &SwipeCarousel::buttonHeight, kFieldPrivate);
    d.Field("buttonY", &SwipeCarousel::buttonY, kFieldPrivate);
    d.Field("gap", &SwipeCarousel::gap, kFieldPrivate);
    d.Field("snapPositions", &SwipeCarousel::snapPositions, kFieldPrivate);
    d.Field("buttonScale", &SwipeCarousel::buttonScale, kFieldPrivate);
    d.Field("buttonCount", &SwipeCarousel::buttonCount, kFieldPublic);
    d.Field("snapping", &SwipeCarousel::snapping, kFieldPrivate);
    d.Field("snapProgress", &SwipeCarousel::snapProgress, kFieldPrivate);
    d.Method<&SwipeCarousel::Start>("Start", kMethodPrivate);
    d.Method<&SwipeCarousel::Update>("Update", kMethodPrivate);
    d.Method<&SwipeCarousel::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SwipeCarousel)

SwipeCarousel::SwipeCarousel()
{
    buttonRects = managed::NewArray<Rect>(kButtons);
    buttonImages = managed::NewArray<Ref<VeltoEngine::Texture>>(kButtons);
}

void SwipeCarousel::Start()
{
    // The stops follow buttonCount while the button loops run to kButtons, so a count of 3 gives
    // three stops for five buttons. Update reads entry 0, so at least one is needed.
    snapPositions = managed::NewArray<float>(buttonCount);
    screenWidth = static_cast<float>(VeltoEngine::Screen::get_width());
    screenHeight = static_cast<float>(VeltoEngine::Screen::get_height());
    // On a 1000 by 600 screen the buttons are 250 by 150 at y 225, the gap is 18.75 and centreX is
    // 375.
    buttonWidth = screenWidth * 0.25f;
    buttonHeight = screenHeight * 0.25f;
    buttonY = screenHeight * 0.5f - buttonHeight * 0.5f;
    gap = buttonWidth * 0.075f;
    centreX = screenWidth * 0.5f - buttonWidth * 0.5f;
    rowX = centreX;

    float x = centreX;
    for (int32_t i = 0; i < kButtons; ++i)
    {
        (*buttonRects)[i] = Rect(x, buttonY, buttonWidth, buttonHeight);
        x = (*buttonRects)[i].get_xMax() + gap;
    }

    const int32_t count = snapPositions->GetLength();
    // Stop i is the rowX that puts button i in the centre slot, one button and gap further left
    // each time: 375, 106.25, -162.5 on the 1000-pixel screen.
    for (int32_t i = 0; i < count; ++i)
    {
        (*snapPositions)[i] = i == 0 ? centreX : (*snapPositions)[i - 1] - buttonWidth - gap;
        CarouselLog(std::string(ScreensTexts::kCarouselSnapPosition) + std::to_string(i) + ": " + CarouselNumber((*snapPositions)[i]) +
                    ScreensTexts::kCarouselSnapStep + CarouselNumber(buttonWidth + gap));
    }
}

void SwipeCarousel::Update()
{
    // The drag has no limit of its own; past either end, the release brings the row back to the
    // nearest stop.
    if (VeltoEngine::Input::GetMouseButton(0))
        rowX += VeltoEngine::Input::GetAxis(String::Create(ContentNames::kDragHorizontalAxis).Get()) * kDragGain;

    if (VeltoEngine::Input::GetMouseButtonUp(0))
    {
        // The nearest snap position goes to the front.
        managed::Array<float>& snaps = *snapPositions;
        const int32_t count = snaps.GetLength();
        // Sorts all the stops by distance from the row, so after the first release their index no
        // longer tells which button they belong to.
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = i + 1; j < count; ++j)
                if (std::fabs(snaps[i] - rowX) > std::fabs(snaps[j] - rowX))
                {
                    const float nearer = snaps[j];
                    snaps[j] = snaps[i];
                    snaps[i] = nearer;
                }
        snapping = true;
    }

    if (snapping)
    {
        // From wherever the row is now: it slows into place.
        snapProgress += kSnapStep;
        // Starts from the current rowX each frame, so the remaining distance shrinks by growing
        // steps: 100 pixels become 90, then 72, then 50.4.
        rowX = VeltoEngine::Mathf::Lerp(rowX, (*snapPositions)[0], snapProgress);
        // Ten float additions of 0.1 come to just over 1, so the test passes on the tenth frame.
        if (snapProgress > 1.0f)
        {
            snapProgress = 0.0f;
            snapping = false;
        }
    }

    buttonScale = 1.0f;
    float x = rowX;
    // The y term keeps a scaled button centred vertically: at height 150 a scale of 0.5 would move
    // it down 37.5. At the scale of 1 set above, the term is 0.
    for (int32_t i = 0; i < kButtons; ++i)
    {
        (*buttonRects)[i] = Rect(x, buttonY + buttonHeight * (1.0f - buttonScale) * 0.5f, buttonWidth * buttonScale, buttonHeight * buttonScale);
        x = (*buttonRects)[i].get_xMax() + gap;
    }
}

void SwipeCarousel::OnGUI()
{
    for (int32_t i = 0; i < kButtons; ++i)
    {
        const Rect position = (*buttonRects)[i];
        // ImageButton comes first in the condition because it also draws; with the tests swapped,
        // buttons away from the centre would not be drawn.
        if (GetCarouselButtons().ImageButton(position, (*buttonImages)[i].Get()) && std::fabs(position.get_x() - centreX) < kCentredTolerance)
            CarouselLog(ScreensTexts::kCarouselButtonLines[i]);
    }
}
} // namespace Screens
