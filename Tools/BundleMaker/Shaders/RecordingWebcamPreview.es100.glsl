#version 100
// Hidden/Recording/WebcamPreview: shows the camera's image ("_MainTex")
// upright, on the preview's raw image and in the webcam recorder's frames
// (drawn as the blit's quad). The image is first unmirrored ("_Mirror" -1
// flips it vertically, 1 leaves it) and then turned clockwise by "_Rotation"
// (radians) about its centre. "_Blend" fades from the image in grey (0,
// while not recording) to its full colour (1, while recording and by
// default).

varying highp vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp float _Rotation;
uniform highp float _Mirror;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    highp vec2 centred = _glesMultiTexCoord0.xy - 0.5;
    highp float c = cos(_Rotation);
    highp float s = sin(_Rotation);
    // The image point shown here: the output turned back counter-clockwise.
    highp vec2 turned = vec2(c * centred.x - s * centred.y, s * centred.x + c * centred.y);
    xlv_TEXCOORD0 = vec2(turned.x, turned.y * _Mirror) + 0.5;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform mediump float _Blend;

void main()
{
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0);
    mediump float grey = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragData[0] = vec4(mix(vec3(grey), color.rgb, clamp(_Blend, 0.0, 1.0)), color.a);
}
#endif
