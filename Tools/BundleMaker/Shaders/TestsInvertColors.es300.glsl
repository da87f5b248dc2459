#version 300 es
// Hidden/Tests/InvertColors: draws "_MainTex" into the target with every
// colour channel inverted (the player tests' image effect), placed by its
// scale and offset ("_MainTex_ST"). Drawn as the blit's quad.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump vec4 colour = texture(_MainTex, vs_TEXCOORD0);
    SV_Target0 = vec4(1.0 - colour.rgb, colour.a);
}
#endif
