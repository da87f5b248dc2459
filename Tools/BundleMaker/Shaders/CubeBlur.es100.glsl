#version 100
// Hidden/CubeBlur: a box blur of the cube "_MainTex" into one face of a cube
// target: 7 x 7 taps "_Texel" x "_Scale" apart around the direction, over a
// square of "_Radius" taps each side, in the plane across the direction
// (OpenGL ES 2.0 samples the level the sampler chooses). Drawn as a face quad
// with the face corners' directions as texture coordinates.

varying highp vec3 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;

void main()
{
    vec3 direction = normalize(xlv_TEXCOORD0);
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
            sum += textureCube(_MainTex, direction + (float(i) * across + float(j) * down) * step);
            count += 1.0;
        }
    gl_FragData[0] = sum / max(count, 1.0);
}
#endif
