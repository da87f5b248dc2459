#version 100
// Hidden/Internal-GUIRoundedRect: the managed GUI's texture drawing with
// rounded corners and borders: the texture times the vertex colour inside a
// rectangle of "_Rect" (x, y, width, height in GUI points, where the
// vertices are given) whose corners are rounded by "_CornerRadiuses" (top
// left, top right, bottom right, bottom left) and, when any of
// "_BorderWidths" (left, top, right, bottom) is above 0, only the border band
// shows; cut by the clip texture.

varying lowp vec4 xlv_COLOR0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 velto_GUIClipTextureMatrix;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    xlv_COLOR0 = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = (velto_GUIClipTextureMatrix * world).xy;
    gl_Position = velto_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform mediump float _ManualTex2SRGB;
uniform highp vec4 _Rect;
uniform highp vec4 _CornerRadiuses;
uniform highp vec4 _BorderWidths;

// The signed distance of a point to the rounded rectangle of half size h
// around the origin with corner radius r (negative inside).
highp float RoundedDistance(highp vec2 p, highp vec2 h, highp float r)
{
    highp vec2 q = abs(p) - h + vec2(r);
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}

void main()
{
    mediump vec4 tex = texture2D(_MainTex, xlv_TEXCOORD0);
    if (_ManualTex2SRGB > 0.5)
        tex.rgb = tex.rgb * (tex.rgb * (tex.rgb * 0.305306011 + 0.682171111) + 0.012522878);
    highp vec2 size = _Rect.zw;
    highp vec2 p = xlv_TEXCOORD0 * size - size * 0.5;
    // The corner's radius: top left, top right, bottom right, bottom left.
    highp float r = p.x < 0.0 ? (p.y < 0.0 ? _CornerRadiuses.x : _CornerRadiuses.w) : (p.y < 0.0 ? _CornerRadiuses.y : _CornerRadiuses.z);
    r = min(r, min(size.x, size.y) * 0.5);
    highp float outer = RoundedDistance(p, size * 0.5, r);
    mediump float alpha = clamp(0.5 - outer, 0.0, 1.0);
    if (max(max(_BorderWidths.x, _BorderWidths.y), max(_BorderWidths.z, _BorderWidths.w)) > 0.0)
    {
        highp vec2 innerMin = vec2(_BorderWidths.x, _BorderWidths.y) - size * 0.5;
        highp vec2 innerMax = size * 0.5 - vec2(_BorderWidths.z, _BorderWidths.w);
        highp vec2 innerCentre = (innerMin + innerMax) * 0.5;
        highp vec2 innerHalf = max((innerMax - innerMin) * 0.5, vec2(0.0));
        highp float inner = RoundedDistance(p - innerCentre, innerHalf, max(r - max(_BorderWidths.x, _BorderWidths.y), 0.0));
        alpha *= clamp(0.5 + inner, 0.0, 1.0);
    }
    mediump vec4 color = tex * xlv_COLOR0;
    color.a *= alpha * texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
    gl_FragData[0] = color;
}
#endif
