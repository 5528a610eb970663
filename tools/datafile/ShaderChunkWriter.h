#pragma once
// The shader chunk ("SHDR") of a data file: one entry per slot (an empty
// slot has offset 0), each with its name, kind, attribute names and programs.
// The vertex and pixel programs this renderer reads (entry words 8 and 9) are
// blobs made from a container's reflection (its constant-buffer, uniform,
// sampler, texture and input tables) and the container itself as the
// bytecode (the caller builds it with d3d11::BuildShaderBytecode). A program may instead be the
// text of its compile error. GLSL programs go in entry words 4 and 5.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compat/d3d11/shader_reflection.h"
#include "tools/datafile/DataFileWriter.h"

struct ShaderDescription {
    std::string name = "shader";
    int32_t kind = 1;
    bool extended = false;  // kind word bit 31, with a version word
    uint32_t version = 0;   // 1 and more: four (program, value) pairs follow
    std::array<uint32_t, 4> extraValues{};
    std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    std::optional<d3d11::ShaderReflection> vertex, pixel;
    std::vector<uint8_t> vertexBytecode, pixelBytecode;
    std::optional<std::string> vertexError, pixelError;  // text in place of the blob
    std::optional<std::string> vertexGlsl, pixelGlsl;
};

struct ShaderChunk {
    std::vector<std::optional<ShaderDescription>> shaders;
    void AddTo(DataFileWriter& writer) const;
};

// A program blob of a reflection (offsets from the blob's start).
std::vector<uint8_t> BuildShaderProgramBlob(const d3d11::ShaderReflection& reflection,
                                            const std::vector<uint8_t>& bytecode);

// A plain textured program pair: the vertex program reads POSITION, COLOR and
// TEXCOORD and has bx_Matrices (5 float4x4, row-major) in b0; the pixel
// program samples bx_BaseTexture (t0, s0 "sampler__bx_BaseTexture") and has
// the float4 constant `pixelUniform` in b0 when one is named.
d3d11::ShaderReflection MakeTexturedVertexReflection();
d3d11::ShaderReflection MakeTexturedPixelReflection(const std::string& pixelUniform = "");

// The effect-description chunk ("FEDS"): a word the loader skips, the count,
// and per record the offsets of its name and of its JSON text.
struct EffectDescriptionsChunk {
    std::vector<std::pair<std::string, std::string>> records;  // {name, JSON}
    void AddTo(DataFileWriter& writer) const;
};
