#version 330 core
// Asteroids drawn brighter as the brightness setting grows: "strength" (the
// setting, 1 to 3 when the game uses the shader) lifts the colour by a
// quarter of itself per step, clamped to white; alpha is kept.
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D bx_BaseTexture;
uniform float strength;
out vec4 o_colour;
void main()
{
    vec4 c = texture(bx_BaseTexture, v_uv) * v_colour;
    o_colour = vec4(clamp(c.rgb * (1.0 + 0.25 * max(strength, 0.0)), 0.0, 1.0), c.a);
}
