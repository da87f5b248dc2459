#version 100
// Hidden/Sketch/Line: unlit lines in their vertex colour, blended over what
// is drawn (the sketch overlay's strokes, drawn in immediate mode).

varying lowp vec4 xlv_COLOR0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;

void main()
{
    xlv_COLOR0 = _glesColor;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;

void main()
{
    gl_FragData[0] = xlv_COLOR0;
}
#endif
