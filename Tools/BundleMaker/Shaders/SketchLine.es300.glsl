#version 300 es
// Hidden/Sketch/Line: unlit lines in their vertex colour, blended over what
// is drawn (the sketch overlay's strokes, drawn in immediate mode). The
// vertices are given in the space the loaded matrix maps (pixels under the
// pixel matrix): no object matrix applies.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 vs_COLOR0;

void main()
{
    vs_COLOR0 = in_COLOR0;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
in lowp vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
