#include "Runtime/Dynamics/RendererQueries.h"

bool GetRendererLocalBounds(GameObject& gameObject, AABB& localBounds)
{
    return GetRendererQueryServices().localBounds != nullptr && GetRendererQueryServices().localBounds(gameObject, localBounds);
}

bool IsRendererStaticallyCombined(GameObject& gameObject)
{
    return GetRendererQueryServices().staticallyCombined != nullptr && GetRendererQueryServices().staticallyCombined(gameObject);
}
