#version 330 core
// The sprite in grey: each pixel's luma (Rec. 601 weights), alpha kept.
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D bx_BaseTexture;
out vec4 o_colour;
void main()
{
    vec4 c = texture(bx_BaseTexture, v_uv) * v_colour;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    o_colour = vec4(g, g, g, c.a);
}
