#include "Runtime/Misc/ScriptingApiServices.h"

namespace
{
ReflectionSystemServices s_ReflectionSystemServices;
ScriptingGraphicsCapsQueries s_ScriptingGraphicsCapsQueries;
FullScreenMovieServices s_FullScreenMovieServices;
TouchScreenKeyboardServices s_TouchScreenKeyboardServices;
GUILayerServices s_GUILayerServices;
} // namespace

void SetReflectionSystemServices(const ReflectionSystemServices* services)
{
    s_ReflectionSystemServices = services != nullptr ? *services : ReflectionSystemServices();
}

const ReflectionSystemServices& GetReflectionSystemServices()
{
    return s_ReflectionSystemServices;
}

void SetScriptingGraphicsCapsQueries(const ScriptingGraphicsCapsQueries* queries)
{
    s_ScriptingGraphicsCapsQueries = queries != nullptr ? *queries : ScriptingGraphicsCapsQueries();
}

const ScriptingGraphicsCapsQueries& GetScriptingGraphicsCapsQueries()
{
    return s_ScriptingGraphicsCapsQueries;
}

void SetFullScreenMovieServices(const FullScreenMovieServices* services)
{
    s_FullScreenMovieServices = services != nullptr ? *services : FullScreenMovieServices();
}

const FullScreenMovieServices& GetFullScreenMovieServices()
{
    return s_FullScreenMovieServices;
}

void SetTouchScreenKeyboardServices(const TouchScreenKeyboardServices* services)
{
    s_TouchScreenKeyboardServices = services != nullptr ? *services : TouchScreenKeyboardServices();
}

const TouchScreenKeyboardServices& GetTouchScreenKeyboardServices()
{
    return s_TouchScreenKeyboardServices;
}

void SetGUILayerServices(const GUILayerServices* services)
{
    s_GUILayerServices = services != nullptr ? *services : GUILayerServices();
}

const GUILayerServices& GetGUILayerServices()
{
    return s_GUILayerServices;
}
