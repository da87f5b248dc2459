#version 300 es
// Hidden/CubeBlur: a box blur of level "_Level" of the cube "_MainTex" into
// one face of a cube target: 7 x 7 taps "_Texel" x "_Scale" apart around the
// direction, over a square of "_Radius" taps each side, in the plane across
// the direction. Drawn as a face quad with the face corners' directions as
// texture coordinates.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Level;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    vec3 direction = normalize(vs_TEXCOORD0);
    vec3 up = abs(direction.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 across = normalize(cross(up, direction));
    vec3 down = cross(direction, across);
    float step = _Texel * _Scale * 2.0;
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
        {
            if (abs(float(i)) > _Radius || abs(float(j)) > _Radius)
                continue;
            sum += textureLod(_MainTex, direction + (float(i) * across + float(j) * down) * step, _Level);
            count += 1.0;
        }
    SV_Target0 = sum / max(count, 1.0);
}
#endif
