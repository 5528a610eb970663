#version 330 core
// The vertex program the game's shaders share: position through the runner's
// world-view-projection matrix (bx_Matrices[4]), colour and texture
// coordinates passed on.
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
