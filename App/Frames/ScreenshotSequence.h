#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
// Records the rendered frames as a numbered series of screenshots: armed by
// shotNumber -1 (its stored value in the scene, or other code), it picks a
// fresh folder under the persistent data folder (folderName, then
// folderName1, 2, ...), fixes the engine's capture frame rate at frameRate
// (never restored, so game time moves a constant step per rendered frame)
// and asks the engine for one screenshot per Update, numbered from 1. Its
// PNG coroutine writes one screenshot of the whole screen to a file named
// after the game object. Main thread only.
class ScreenshotSequence final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScreenshotSequence, VeltoEngine::MonoBehaviour)

public:
    ScreenshotSequence();

    void Update();
    managed::Ref<managed::IEnumerator> CaptureScreenshotPng();

    managed::Ref<managed::String> folderName;
    int32_t frameRate = 12;
    int32_t sizeMultiplier = 1;
    managed::Ref<managed::String> outputFolder;
    bool running = false;
    int32_t shotNumber = 0;
};
} // namespace Frames
