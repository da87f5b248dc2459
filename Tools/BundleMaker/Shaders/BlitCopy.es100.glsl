#version 100
// Hidden/BlitCopy: copies "_MainTex" to the target. Drawn as one triangle
// that covers the screen: its positions are clip-space corners (-1, -1),
// (3, -1) and (-1, 3), from which the texture coordinates follow.

varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
attribute highp vec4 _glesVertex;

void main()
{
    xlv_TEXCOORD0 = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;

void main()
{
    gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
