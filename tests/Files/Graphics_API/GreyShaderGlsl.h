#pragma once
// GLSL programs for draws read back on OpenGL: the vertex program passes
// colour and texture coordinates through; the pixel program draws the
// textured colour as its grey (luma) value plus the "u_tint" constant.

namespace greyglsl {

inline constexpr const char* kGreyVertex = R"(#version 330 core
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
uniform mat4 bx_Matrices[5];
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    gl_Position = bx_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
    v_uv = in_TextureCoord;
}
)";

inline constexpr const char* kGreyPixel = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D bx_BaseTexture;
uniform vec4 u_tint;
out vec4 o_colour;
void main()
{
    vec4 c = texture(bx_BaseTexture, v_uv) * v_colour;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    o_colour = vec4(g, g, g, c.a) + u_tint;
}
)";

}  // namespace greyglsl
