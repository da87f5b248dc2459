#version 100
// Standard's shadow caster: depth only, from the light. The position moves
// back along the normal by "velto_LightShadowBias".z (the normal bias, in
// world units) and the clip depth by "velto_LightShadowBias".x: an
// orthographic map (w = 1) moves every depth by it, a spot map's perspective
// divide scales it down with distance as the depth steps shrink, so that a
// caster a metre in front of its receiver still lies in front of it.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 velto_LightShadowBias;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;

void main()
{
    highp vec3 normal = normalize((vec4(_glesNormal, 0.0) * velto_WorldToObject).xyz);
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    world.xyz -= normal * velto_LightShadowBias.z;
    highp vec4 clip = velto_MatrixVP * world;
    clip.z += velto_LightShadowBias.x;
    gl_Position = clip;
}
#endif

#ifdef FRAGMENT
precision mediump float;

void main()
{
    gl_FragColor = vec4(0.0);
}
#endif
