#version 330 core
// Premultiplied alpha: the colour multiplied by its alpha, for the
// kaleidoscope's blend of source x 1 + destination x (1 - source alpha).
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D bx_BaseTexture;
out vec4 o_colour;
void main()
{
    vec4 c = texture(bx_BaseTexture, v_uv) * v_colour;
    o_colour = vec4(c.rgb * c.a, c.a);
}
