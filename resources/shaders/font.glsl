#include "prefix.glsl"
#line 1
// font.glsl: glyphs from the glyph cache. BORDER 0: the texture's alpha is
// the glyph's coverage. BORDER 1: r is the glyph's coverage, g the outline's,
// and a_texcoord1 carries the outline colour (rgb) and strength (a); the
// result is premultiplied.
#define DEBUG 0

uniform mat4 u_mvp_matrix;

varying vec2 v_texcoord0;
varying vec4 v_color;
#if BORDER
varying vec4 v_texcoord1;
#endif

#if VSHADER
attribute vec4 a_vertex;
attribute vec2 a_texcoord0;
attribute vec4 a_color;
#if BORDER
attribute vec4 a_texcoord1;
#endif

void main()
{
	gl_Position = u_mvp_matrix * a_vertex;
	v_texcoord0 = a_texcoord0;
	v_color = a_color;
#if BORDER
	v_texcoord1 = a_texcoord1;
#endif
}
#endif

#if FSHADER
uniform sampler2D u_tex;

void main()
{
	vec4 texel = texture2D(u_tex, v_texcoord0);
#if DEBUG
	gl_FragColor = vec4(texel.rg, 0.0, 1.0);
#elif BORDER
	float outline = texel.g * v_texcoord1.a;
	float body = texel.r * (1.0 - outline) * v_color.a;
	gl_FragColor = vec4(v_color.rgb * body + v_texcoord1.rgb * outline, outline + body);
#else
	gl_FragColor = vec4(v_color.rgb, texel.a * v_color.a);
#endif
}
#endif
