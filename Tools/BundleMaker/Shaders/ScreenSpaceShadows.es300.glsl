#version 300 es
// Hidden/Internal-ScreenSpaceShadows: a directional light's cascaded shadow
// map resolved into a screen-sized texture. Drawn as a full-screen quad
// whose second texture coordinate is the view-space ray to the far plane
// (z = the far distance); the camera depth texture scales the ray to the
// pixel's view position (z forward), "velto_CameraToWorld" takes it to the
// world, and the cascade that holds it (split distances, or split spheres
// with SHADOWS_SPLIT_SPHERES; cascade 0 alone with SHADOWS_SINGLE_CASCADE)
// is sampled with depth comparison. The output is the light's attenuation:
// "_LightShadowData".x (1 - strength) in shadow, 1 in light.
//
// The subshaders share this text through two defines of their passes:
// SHADOWMAP_PCF_SOFT filters the map with a 3 x 3 tent of bilinear
// comparisons a texel apart (soft shadows); SHADOWS_INV_PROJECTION takes the
// view position from the stored depth through "velto_CameraInvProjection"
// instead of the corner ray (a projection set explicitly, where depth is not
// linear along the ray's scale).

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_TEXCOORD1;
out highp vec2 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    vs_TEXCOORD1 = in_TEXCOORD1;
    // The quad lies in the orthographic volume's z = 0 plane.
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
#ifdef SHADOWS_INV_PROJECTION
uniform highp vec4 _ProjectionParams;
uniform highp mat4 velto_CameraInvProjection;
#endif
uniform highp mat4 velto_CameraToWorld;
uniform highp mat4 velto_WorldToShadow0;
uniform mediump vec4 _LightShadowData;
#ifndef SHADOWS_SINGLE_CASCADE
uniform highp mat4 velto_WorldToShadow1;
uniform highp mat4 velto_WorldToShadow2;
uniform highp mat4 velto_WorldToShadow3;
#ifdef SHADOWS_SPLIT_SPHERES
uniform highp vec4 velto_ShadowSplitSpheres0;
uniform highp vec4 velto_ShadowSplitSpheres1;
uniform highp vec4 velto_ShadowSplitSpheres2;
uniform highp vec4 velto_ShadowSplitSpheres3;
uniform highp vec4 velto_ShadowSplitSqRadii;
#else
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
#endif
#endif
in highp vec2 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;

// The pixel's view position, z forward.
highp vec3 ViewPosition()
{
    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
#ifdef SHADOWS_INV_PROJECTION
    // "_ZBufferParams" linearise what is stored, 1 / (x stored + y), where
    // the standard 0..1 depth d gives 1 / ((1 - r) d + r) with r = far /
    // near: d follows from the stored value whatever the device's depth
    // convention, and the projection's normalized depth is 2 d - 1.
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * depth + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(vs_TEXCOORD0 * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    return vec3(view.x, view.y, -view.z) / view.w;
#else
    // 0 at the eye, 1 at the far plane.
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    return vs_TEXCOORD1 * linear01;
#endif
}

// The share of the light that reaches the coordinate.
mediump float SampleShadowMap(highp vec3 coord)
{
#ifdef SHADOWMAP_PCF_SOFT
    highp vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    mediump float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            mediump float weight = (2.0 - abs(float(x))) * (2.0 - abs(float(y)));
            lit += weight * texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));
        }
    }
    return lit / 16.0;
#else
    return texture(_ShadowMapTexture, coord);
#endif
}

void main()
{
    highp vec3 view = ViewPosition();
    // "velto_CameraToWorld" takes the view space whose z looks forward.
    highp vec4 world = velto_CameraToWorld * vec4(view, 1.0);
#ifdef SHADOWS_SINGLE_CASCADE
    highp vec4 coord = velto_WorldToShadow0 * world;
    highp float inside = 1.0;
#else
#ifdef SHADOWS_SPLIT_SPHERES
    highp vec3 d0 = world.xyz - velto_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - velto_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - velto_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - velto_ShadowSplitSpheres3.xyz;
    highp vec4 distances = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
    highp vec4 weights = vec4(lessThan(distances, velto_ShadowSplitSqRadii));
    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
    highp vec4 eyeDepth = vec4(view.z);
    highp vec4 weights = vec4(greaterThanEqual(eyeDepth, _LightSplitsNear)) * vec4(lessThan(eyeDepth, _LightSplitsFar));
#endif
    highp vec4 coord = (velto_WorldToShadow0 * world) * weights.x + (velto_WorldToShadow1 * world) * weights.y +
                       (velto_WorldToShadow2 * world) * weights.z + (velto_WorldToShadow3 * world) * weights.w;
    highp float inside = dot(weights, vec4(1.0));
#endif
    mediump float lit = SampleShadowMap(coord.xyz);
    mediump float attenuation = inside > 0.5 ? mix(_LightShadowData.x, 1.0, lit) : 1.0;
    SV_Target0 = vec4(attenuation);
}
#endif
