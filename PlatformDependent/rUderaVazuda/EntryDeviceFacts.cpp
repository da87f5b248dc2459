/*
 * Answers the shell's questions about the home indicator, edge gestures, launch storyboard and
 * accelerometer rate, reading the settings at each call so that a change shows at the next one.
 */
#include "PlatformDependent/rUderaVazuda/DeviceFacts.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"

namespace
{
bool DeferEdge(int bit)
{
    // The mode is a set of bits, one for each edge: a mode of 5 is 1 + 4 and defers the top and
    // bottom edges only.
    return (GetPlatformPlayerSettings().deferSystemGesturesMode & bit) != 0;
}
} // namespace

bool VeltoHideHomeIndicator()
{
    return GetPlatformPlayerSettings().hideHomeButton;
}

bool VeltoDeferTopEdge()
{
    return DeferEdge(1);
}

bool VeltoDeferLeftEdge()
{
    return DeferEdge(2);
}

bool VeltoDeferBottomEdge()
{
    return DeferEdge(4);
}

bool VeltoDeferRightEdge()
{
    return DeferEdge(8);
}

const char* VeltoLaunchStoryboardName()
{
    return GetLaunchStoryboardName();
}

int VeltoAccelerometerFrequency()
{
    return GetPlatformPlayerSettings().accelerometerFrequency;
}
