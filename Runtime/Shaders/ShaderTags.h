#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// Shader and pass tags: every tag name and tag value is interned once into a
// small dense id. Names compare ignoring ASCII case; the spelling kept is the
// one registered first. Id 0 is the empty name (and "<invalid>") and means
// no tag or no value wherever an id is stored. Ids are never written to
// files: files store names.
//
// Threads: look-ups share the registry's spin lock, registration takes it
// exclusively; callable from any thread between InitializeShaderTags and
// CleanupShaderTags.
using ShaderTagID = int32_t;

// The id of a name, registering it when new. The empty name gives 0 at once.
ShaderTagID GetShaderTagID(const char* name);
ShaderTagID GetShaderTagID(const core::string& name);
// The registered spelling; "" for 0, "<unknown tag>" for an id never given.
core::string GetShaderTagName(ShaderTagID id);

// Creates the registry and fills the tag constants and the pass-type table
// (nothing when it exists). CleanupShaderTags frees it; the constants keep
// their values, which are the same in every run.
void InitializeShaderTags();
void CleanupShaderTags();

// Tag names the engine tests itself; 0 before InitializeShaderTags.
extern ShaderTagID kTagLightMode;            // "LIGHTMODE", 1
extern ShaderTagID kTagShadowCaster;         // "SHADOWCASTER", 2
extern ShaderTagID kTagShadowCollector;      // "SHADOWCOLLECTOR", 3
extern ShaderTagID kTagVertex;               // "Vertex", 4
extern ShaderTagID kTagVertexLM;             // "VertexLM", 5
extern ShaderTagID kTagVertexLMRGBM;         // "VertexLMRGBM", 6
extern ShaderTagID kTagTrue;                 // "true", 7
extern ShaderTagID kTagQueue;                // "QUEUE", 8
extern ShaderTagID kTagRequireOptions;       // "REQUIREOPTIONS", 9
extern ShaderTagID kTagForceNoShadowCasting; // "FORCENOSHADOWCASTING", 10
extern ShaderTagID kTagIgnoreProjector;      // "IGNOREPROJECTOR", 11
extern ShaderTagID kTagShadowSupport;        // "SHADOWSUPPORT", 12
extern ShaderTagID kTagPassFlags;            // "PASSFLAGS", 13
extern ShaderTagID kTagRenderType;           // "RenderType", 14
extern ShaderTagID kTagDisableBatching;      // "DisableBatching", 15
extern ShaderTagID kTagLodFading;            // "LodFading", 16
extern ShaderTagID kTagRenderPipeline;       // "RenderPipeline", 17

// Pass types, each selected by one "LIGHTMODE" value.
enum ShaderPassType : int32_t
{
    kPassTypeAlways = 0,
    kPassTypeVertex = 1,
    kPassTypeVertexLM = 2,
    kPassTypeVertexLMRGBM = 3,
    kPassTypeForwardBase = 4,
    kPassTypeForwardAdd = 5,
    kPassTypePrepassBase = 6,
    kPassTypePrepassFinal = 7,
    kPassTypeShadowCaster = 8,
    kPassTypeShadowCollector = 9,
    kPassTypeDeferred = 10,
    kPassTypeMeta = 11,
    kPassTypeMotionVectors = 12,
    kPassTypeNeverExecuted = 13,
    kPassTypeSrpDefaultUnlit = 14,
    kPassTypeCount = 15
};

// The id of the "LIGHTMODE" value of each pass type; 0 before
// InitializeShaderTags.
extern ShaderTagID kPassTypeTagIDs[kPassTypeCount];
