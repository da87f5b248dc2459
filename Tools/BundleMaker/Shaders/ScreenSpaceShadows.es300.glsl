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

void main()
{
    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
    // 0 at the eye, 1 at the far plane.
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 view = vs_TEXCOORD1 * linear01;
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
    mediump float lit = texture(_ShadowMapTexture, coord.xyz);
    mediump float attenuation = inside > 0.5 ? mix(_LightShadowData.x, 1.0, lit) : 1.0;
    SV_Target0 = vec4(attenuation);
}
#endif
