#include "prefix.glsl"
#line 3
// blur.glsl: the rectangle blur's separable Gaussian passes and its
// composite. A fragment sums the first u_filter_size taps: weight times the
// texel at its texture coordinate + offset x u_pixel; a tap that pairs two
// texels lands between them and linear filtering reads both at once. The
// position comes in clip coordinates, so no matrix is applied.
// USE_ALPHA 1: every channel is weighted (a premultiplied picture, the
// composite blends with ONE, ONE_MINUS_SRC_ALPHA). USE_ALPHA 0: the colour
// is weighted and tinted by the current colour, whose alpha is the result's.
// MAX_FILTER_SIZE comes from the family's prefix.

uniform vec2 u_pixel;
uniform vec2 u_taps[MAX_FILTER_SIZE];
uniform int u_filter_size;

varying vec2 v_texcoord0;
varying vec4 v_color;

#if VSHADER
attribute vec4 a_vertex;
attribute vec2 a_texcoord0;
attribute vec4 a_color;

void main()
{
	gl_Position = a_vertex;
	v_texcoord0 = a_texcoord0;
	v_color = a_color;
}
#endif

#if FSHADER
uniform sampler2D u_tex;

void main()
{
	vec4 sum = vec4(0.0);
	// a constant bound: old GLSL levels want one
	for (int i = 0; i < MAX_FILTER_SIZE; ++i) {
		if (i >= u_filter_size)
			break;
		sum += u_taps[i].x * texture2D(u_tex, v_texcoord0 + u_taps[i].y * u_pixel);
	}
#if USE_ALPHA
	gl_FragColor = sum;
#else
	gl_FragColor = vec4(sum.rgb * v_color.rgb, v_color.a);
#endif
}
#endif
