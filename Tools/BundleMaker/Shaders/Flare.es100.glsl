#version 100
// Hidden/Internal-Flare: flare images added over what is drawn: the flare
// texture "_FlareTexture" (its colour weighed by its alpha) times the vertex
// colour. Flare quads reach it in
// view space with an identity view matrix.

varying lowp vec4 xlv_COLOR0;
varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_COLOR0 = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;

void main()
{
    lowp vec4 image = texture2D(_FlareTexture, xlv_TEXCOORD0);
    gl_FragColor = vec4(image.rgb * image.a, image.a) * xlv_COLOR0;
}
#endif
