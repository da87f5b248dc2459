#version 100
// Hidden/BlitCopy: copies "_MainTex" to the target, placed by its scale and
// offset ("_MainTex_ST"). Drawn as the blit's quad: positions over [0, 1]
// under the blit's orthographic projection, with their texture coordinates.

varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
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
