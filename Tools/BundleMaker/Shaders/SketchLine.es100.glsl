#version 100
// Hidden/Sketch/Line: unlit lines in their vertex colour, blended over what
// is drawn (the sketch overlay's strokes, drawn in immediate mode). The
// vertices are given in the space the loaded matrix maps (pixels under the
// pixel matrix): no object matrix applies.

varying lowp vec4 xlv_COLOR0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;

void main()
{
    xlv_COLOR0 = _glesColor;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;

void main()
{
    gl_FragData[0] = xlv_COLOR0;
}
#endif
