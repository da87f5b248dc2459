#version 300 es
// Hidden/BlitCopy: copies "_MainTex" to the target. Drawn as one triangle
// that covers the screen: its positions are clip-space corners (-1, -1),
// (3, -1) and (-1, 3), from which the texture coordinates follow.

#ifdef VERTEX
in highp vec4 in_POSITION0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
}
#endif
