#version 300 es
// Font.shader: the glyph coverage in the font texture's alpha, coloured by
// the vertex colour times "_Color".

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_COLOR0 = in_COLOR0 * _Color;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a);
}
#endif
