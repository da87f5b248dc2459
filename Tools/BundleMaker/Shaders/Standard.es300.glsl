#version 300 es
// Standard: simple lit. The albedo ("_MainTex" times "_Color") under the
// ambient light, and with the DIRECTIONAL keyword one directional light
// (Lambert). Position, normal and one UV, as static and skinned meshes give.
// With SHADOWS_DEPTH the light is shadowed by its shadow map, sampled with
// depth comparison at the world position through "velto_WorldToShadow0";
// "_LightShadowData".x is the shadow's darkness (1 - strength); with
// SHADOWS_SOFT as well the four comparisons of the 2 x 2 texels about the
// point (half a texel apart each way, "_ShadowOffsets0" to "_ShadowOffsets3")
// are averaged, which softens the shadow's edge over a texel: one bilinear
// read of the map at the corner those texels share gives that average. With
// SHADOWS_SCREEN the light's shadow was resolved into a screen-sized texture
// ("_ShadowMapTexture" then holds the attenuation), read at the pixel.
// With INSTANCING_ON the object's two matrices come per instance from the
// instancing block, at "velto_BaseInstanceID" plus the instance's index; the
// device sizes the array for each draw.
// With DYNAMICLIGHTMAP_ON the realtime lightmap ("velto_DynamicLightmap", RGBM
// decoded by "velto_DynamicLightmap_HDR") adds its light, read at the second
// UV set placed by "velto_DynamicLightmapST".

#ifdef INSTANCING_ON
#ifndef VELTO_RUNTIME_INSTANCING_ARRAY_SIZE
#define VELTO_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
#endif

#ifdef VERTEX
#ifdef INSTANCING_ON
struct VeltoInstancingPerDraw
{
    highp mat4 velto_ObjectToWorldArray;
    highp mat4 velto_WorldToObjectArray;
};
layout(std140) uniform VeltoInstancing_PerDraw0
{
    VeltoInstancingPerDraw velto_PerDrawArray[VELTO_RUNTIME_INSTANCING_ARRAY_SIZE];
};
uniform highp float velto_BaseInstanceID;
#define velto_ObjectToWorld velto_PerDrawArray[int(velto_BaseInstanceID) + gl_InstanceID].velto_ObjectToWorldArray
#define velto_WorldToObject velto_PerDrawArray[int(velto_BaseInstanceID) + gl_InstanceID].velto_WorldToObjectArray
#else
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
#endif
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
out mediump vec3 vs_NORMAL0;
#ifdef SHADOWS_DEPTH
uniform highp mat4 velto_WorldToShadow0;
out highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
out highp vec4 vs_TEXCOORD1;
#endif
#ifdef DYNAMICLIGHTMAP_ON
uniform highp vec4 velto_DynamicLightmapST;
in highp vec2 in_TEXCOORD1;
out highp vec2 vs_TEXCOORD2;
#endif

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
#ifdef DYNAMICLIGHTMAP_ON
    vs_TEXCOORD2 = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
#endif
    // The inverse transpose of the object-to-world matrix turns normals.
    vs_NORMAL0 = normalize((vec4(in_NORMAL0, 0.0) * velto_WorldToObject).xyz);
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
#ifdef SHADOWS_DEPTH
    vs_TEXCOORD1 = velto_WorldToShadow0 * world;
#endif
    gl_Position = velto_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vs_TEXCOORD1 = gl_Position;
#endif
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 glstate_lightmodel_ambient;
#ifdef DIRECTIONAL
uniform mediump vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
#endif
#ifdef SHADOWS_DEPTH
uniform highp sampler2DShadow _ShadowMapTexture;
uniform mediump vec4 _LightShadowData;
#ifdef SHADOWS_SOFT
uniform highp vec4 _ShadowOffsets3;
#endif
in highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
uniform lowp sampler2D _ShadowMapTexture;
in highp vec4 vs_TEXCOORD1;
#endif
#ifdef DYNAMICLIGHTMAP_ON
uniform mediump sampler2D velto_DynamicLightmap;
uniform mediump vec4 velto_DynamicLightmap_HDR;
in highp vec2 vs_TEXCOORD2;
#endif
in highp vec2 vs_TEXCOORD0;
in mediump vec3 vs_NORMAL0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
    mediump vec3 light = glstate_lightmodel_ambient.rgb;
#ifdef DYNAMICLIGHTMAP_ON
    mediump vec4 realtime = texture(velto_DynamicLightmap, vs_TEXCOORD2);
    light += (velto_DynamicLightmap_HDR.x * pow(realtime.a, velto_DynamicLightmap_HDR.y)) * realtime.rgb;
#endif
#ifdef DIRECTIONAL
    mediump vec3 normal = normalize(vs_NORMAL0);
    mediump float attenuation = 1.0;
#ifdef SHADOWS_DEPTH
    highp vec3 coord = vs_TEXCOORD1.xyz / vs_TEXCOORD1.w;
#ifdef SHADOWS_SOFT
    // The corner the 2 x 2 texels about the point share (the near edge of
    // the texel half a texel up and to the right), where the map's bilinear
    // filter weighs each texel's comparison a quarter: their average in one
    // read, whatever hair apart the map was fitted to its casters.
    highp vec2 texels = vec2(textureSize(_ShadowMapTexture, 0));
    highp vec2 corner = floor((coord.xy + _ShadowOffsets3.xy) * texels) / texels;
    attenuation = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, vec3(corner, coord.z)));
#else
    attenuation = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
#endif
#endif
#ifdef SHADOWS_SCREEN
    attenuation = texture(_ShadowMapTexture, vs_TEXCOORD1.xy / vs_TEXCOORD1.w * 0.5 + 0.5).r;
#endif
    light += _LightColor0.rgb * (max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0) * attenuation);
#endif
    SV_Target0 = vec4(albedo.rgb * light, albedo.a);
}
#endif
