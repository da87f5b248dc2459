#pragma once

#include "Host/ManagedRuntime/Interface.h"

namespace Frames
{
// The current frame's edited mark of a frame editor, as FrameEditorLink
// reaches it without knowing which of the two editors a scene uses.
class IFrameEditedFlag : public managed::Interface
{
    MANAGED_INTERFACE(IFrameEditedFlag)

public:
    virtual bool IsCurrentFrameEdited() = 0;
    virtual void SetCurrentFrameEdited(bool value) = 0;
};
} // namespace Frames
