#include "Runtime/Dynamics/RendererQueries.h"

namespace
{
RendererLocalBoundsQuery s_RendererLocalBoundsQuery = nullptr;
RendererStaticallyCombinedQuery s_RendererStaticallyCombinedQuery = nullptr;
} // namespace

void SetRendererLocalBoundsQuery(RendererLocalBoundsQuery query)
{
    s_RendererLocalBoundsQuery = query;
}

void SetRendererStaticallyCombinedQuery(RendererStaticallyCombinedQuery query)
{
    s_RendererStaticallyCombinedQuery = query;
}

bool GetRendererLocalBounds(GameObject& gameObject, AABB& localBounds)
{
    return s_RendererLocalBoundsQuery != nullptr && s_RendererLocalBoundsQuery(gameObject, localBounds);
}

bool IsRendererStaticallyCombined(GameObject& gameObject)
{
    return s_RendererStaticallyCombinedQuery != nullptr && s_RendererStaticallyCombinedQuery(gameObject);
}
