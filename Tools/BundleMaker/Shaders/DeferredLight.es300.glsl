#version 300 es
// One light added into the deferred light buffer, drawn as a full-screen
// quad or as the light's volume (the deferred loops set the matrices). The
// pixel's world position comes from the scene depth ("_CameraDepthTexture")
// unprojected through "velto_CameraInvProjection" and "velto_CameraToWorld";
// its normal from "_CameraNormalsTexture" (0..1 per axis). DIRECTIONAL: the
// light shines along "_LightDir"; POINT and SPOT: from "_LightPos", fading
// with the squared distance over the squared range ("_LightPos".w is
// 1 / range^2); SPOT within the cone that "velto_WorldToLight" maps to the
// disc of radius 0.5 about (0.5, 0.5). SHADOWS_SCREEN reads the directional
// light's resolved attenuation at the pixel ("_ShadowMapTexture"),
// SHADOWS_DEPTH compares the spot light's map through "velto_WorldToShadow0"
// ("_LightShadowData".x is the shadow's darkness).
//
// The deferred shading pass (no PREPASS_LIGHT) gives the albedo of
// "_CameraGBufferTexture0" lit; the deferred lighting passes (PREPASS_LIGHT)
// give the light alone. Light buffers of LDR cameras hold 2^-light, so that
// lights multiply in (blend destination colour, zero): the output is
// exp2(-light) unless VELTO_HDR_ON or LIGHT_BUFFER_HDR (then added, one,
// one).

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;

void main()
{
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
#ifndef PREPASS_LIGHT
uniform lowp sampler2D _CameraGBufferTexture0;
#endif
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 velto_CameraInvProjection;
uniform highp mat4 velto_CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform mediump vec4 _LightColor;
#ifdef SPOT
uniform highp mat4 velto_WorldToLight;
#endif
#ifdef SHADOWS_SCREEN
uniform lowp sampler2D _ShadowMapTexture;
#endif
#ifdef SHADOWS_DEPTH
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 velto_WorldToShadow0;
uniform mediump vec4 _LightShadowData;
#endif
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float stored = texture(_CameraDepthTexture, uv).r;
    // "_ZBufferParams" linearise what is stored, 1 / (x stored + y); the
    // standard 0..1 depth d gives 1 / ((1 - r) d + r) with r = far / near,
    // so d follows whatever the device's depth convention, and the
    // projection's normalised depth is 2 d - 1.
    highp float ratio = _ProjectionParams.z / _ProjectionParams.y;
    highp float standard = (_ZBufferParams.x * stored + _ZBufferParams.y - ratio) / (1.0 - ratio);
    highp vec4 view = velto_CameraInvProjection * vec4(uv * 2.0 - 1.0, 2.0 * standard - 1.0, 1.0);
    highp vec3 world = (velto_CameraToWorld * vec4(vec3(view.x, view.y, -view.z) / view.w, 1.0)).xyz;
    mediump vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);

    mediump float attenuation = 1.0;
#ifdef DIRECTIONAL
    highp vec3 toLight = -_LightDir.xyz;
#else
    highp vec3 toLight = _LightPos.xyz - world;
    attenuation = clamp(1.0 - dot(toLight, toLight) * _LightPos.w, 0.0, 1.0);
    toLight = normalize(toLight);
#endif
#ifdef SPOT
    highp vec4 lightCoord = velto_WorldToLight * vec4(world, 1.0);
    highp vec2 cone = lightCoord.xy / lightCoord.w - 0.5;
    attenuation *= lightCoord.w < 0.0 ? 1.0 - smoothstep(0.35, 0.5, length(cone)) : 0.0;
#endif
#ifdef SHADOWS_SCREEN
    attenuation *= texture(_ShadowMapTexture, uv).r;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = velto_WorldToShadow0 * vec4(world, 1.0);
    attenuation *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w));
#endif
    mediump vec3 light = _LightColor.rgb * (max(dot(normal, toLight), 0.0) * attenuation);
#ifndef PREPASS_LIGHT
    light *= texture(_CameraGBufferTexture0, uv).rgb;
#endif
#ifdef VELTO_HDR_ON
    SV_Target0 = vec4(light, 0.0);
#else
#ifdef LIGHT_BUFFER_HDR
    SV_Target0 = vec4(light, 0.0);
#else
    SV_Target0 = vec4(exp2(-light), 1.0);
#endif
#endif
}
#endif
