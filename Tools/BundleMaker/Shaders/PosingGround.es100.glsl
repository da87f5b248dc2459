#version 100
// Posing/Ground: the posing scenes' ground, a flat surface of one colour
// ("_Color", no texture) under the ambient light and, with the DIRECTIONAL
// keyword, one directional light (Lambert), its term worked out per vertex
// (the plane's normal, and so the term, is the same everywhere). OpenGL ES
// 2.0 has no depth-comparison sampler, so the shadowed variants draw the
// light unshadowed here, as "Standard" does on this platform.
#ifdef DIRECTIONAL
varying mediump vec3 xlv_COLOR0;
#endif
#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
#ifdef DIRECTIONAL
uniform mediump vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
#endif
void main()
{
#ifdef DIRECTIONAL
    // The inverse transpose of the object-to-world matrix turns normals.
    mediump vec3 normal = normalize((vec4(_glesNormal, 0.0) * velto_WorldToObject).xyz);
    xlv_COLOR0 = _LightColor0.rgb * max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0);
#endif
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform mediump vec4 glstate_lightmodel_ambient;
void main()
{
    mediump vec3 light = glstate_lightmodel_ambient.rgb;
#ifdef DIRECTIONAL
    light += xlv_COLOR0;
#endif
    gl_FragData[0] = vec4(_Color.rgb * light, _Color.a);
}
#endif
