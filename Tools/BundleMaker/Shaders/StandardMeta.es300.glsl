#version 300 es
// Standard's meta pass: the albedo ("_MainTex" times "_Color") or the
// emission (none: black) of the object, drawn where its lightmap UVs place
// it. "velto_MetaVertexControl".x places by the lightmap set (TEXCOORD1
// through "velto_LightmapST"), .y by the realtime set (TEXCOORD2 through
// "velto_DynamicLightmapST"); "velto_MetaFragmentControl".x asks for the
// albedo, raised to "velto_OneOverOutputBoost" and kept below
// "velto_MaxOutputValue", .y for the emission.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_LightmapST;
uniform highp vec4 velto_DynamicLightmapST;
uniform highp vec4 velto_MetaVertexControl;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
out highp vec2 vs_TEXCOORD0;

void main()
{
    highp vec2 place = in_POSITION0.xy;
    if (velto_MetaVertexControl.x > 0.0)
        place = in_TEXCOORD1 * velto_LightmapST.xy + velto_LightmapST.zw;
    if (velto_MetaVertexControl.y > 0.0)
        place = in_TEXCOORD2 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * vec4(place, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 velto_MetaFragmentControl;
uniform mediump float velto_OneOverOutputBoost;
uniform mediump float velto_MaxOutputValue;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (velto_MetaFragmentControl.x > 0.0)
    {
        mediump vec3 albedo = (texture(_MainTex, vs_TEXCOORD0) * _Color).rgb;
        result = vec4(clamp(pow(albedo, vec3(velto_OneOverOutputBoost)), vec3(0.0), vec3(velto_MaxOutputValue)), 1.0);
    }
    if (velto_MetaFragmentControl.y > 0.0)
        result = vec4(0.0, 0.0, 0.0, 1.0);
    SV_Target0 = result;
}
#endif
