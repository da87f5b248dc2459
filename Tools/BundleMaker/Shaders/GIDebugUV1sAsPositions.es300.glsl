#version 300 es
// Hidden/GIDebug/UV1sAsPositions: a mesh drawn at its lightmap UVs
// (TEXCOORD1 through "velto_LightmapST" with "_StaticUV1", else TEXCOORD2
// through "velto_DynamicLightmapST") in the material's colour, for the GI
// debug view's UV overlay.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 velto_LightmapST;
uniform highp vec4 velto_DynamicLightmapST;
uniform highp float _StaticUV1;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;

void main()
{
    highp vec2 place = _StaticUV1 > 0.0 ? in_TEXCOORD1 * velto_LightmapST.xy + velto_LightmapST.zw
                                        : in_TEXCOORD2 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
    gl_Position = velto_MatrixVP * vec4(place, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = _Color;
}
#endif
