#version 100
// Hidden/GIDebug/UV1sAsPositions: a mesh drawn at its lightmap UVs
// (TEXCOORD1 through "velto_LightmapST" with "_StaticUV1", else TEXCOORD2
// through "velto_DynamicLightmapST") in the material's colour, for the GI
// debug view's UV overlay.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 velto_LightmapST;
uniform highp vec4 velto_DynamicLightmapST;
uniform highp float _StaticUV1;
attribute highp vec4 _glesMultiTexCoord1;
attribute highp vec4 _glesMultiTexCoord2;

void main()
{
    highp vec2 place = _StaticUV1 > 0.0 ? _glesMultiTexCoord1.xy * velto_LightmapST.xy + velto_LightmapST.zw
                                        : _glesMultiTexCoord2.xy * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
    gl_Position = velto_MatrixVP * vec4(place, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;

void main()
{
    gl_FragColor = _Color;
}
#endif
