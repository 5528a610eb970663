#pragma once
// The shader built-ins and the direct entries compiled code calls.
#include <cstdint>

struct RValue;

void Shader_RegisterBuiltins();
// shader_set / shader_reset / shader_set_uniform_f without the built-in table.
void ShaderSet(int32_t shader);
void ShaderReset();
void ShaderSetUniformF(int32_t argc, RValue* args);
// texture_set_stage's body: args[0] the sampler stage, args[1] the texture.
void TextureSetStage(RValue* args);
