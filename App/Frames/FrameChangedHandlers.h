#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"

// The parameterless callback types of the two frame editors' static
// frame-changed events. Part controllers make a handler of the type that
// belongs to the active scene's editor and add it to that editor's event.
// Both behave as every delegate does: combined values call their entries in
// the order added, removing takes out the last matching run.
namespace Frames
{
namespace delegate_tags
{
struct FrameEditorAFrameChangedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
// Described beside FrameEditorB, in which it is nested.
struct FrameEditorBFrameChangedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// "Frames.FrameEditorA/FrameChangedHandler": the first editor's type, named
// as its nested type so that it keeps its full name when the first editor
// takes it in.
using FrameEditorAFrameChangedHandler = managed::DelegateOf<delegate_tags::FrameEditorAFrameChangedHandlerTag, void()>;
// "Frames.FrameEditorB/FrameChangedHandler" (FrameEditorB::FrameChangedHandler).
using FrameEditorBFrameChangedHandler = managed::DelegateOf<delegate_tags::FrameEditorBFrameChangedHandlerTag, void()>;

template <class R, class... A, class Builder> void delegate_tags::FrameEditorAFrameChangedHandlerTag::Describe(Builder& d)
{
    d.Name("Frames", "FrameEditorA/FrameChangedHandler", "VeltoApp.dll");
}
} // namespace Frames
