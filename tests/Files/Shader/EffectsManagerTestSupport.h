#pragma once
// Fixtures for the effects manager: shaders loaded from a SHDR chunk written
// by the data-file writer, descriptions entered from JSON, rooms with layers,
// and the object runtime, all emptied at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/String.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Object/Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Sprite/Sprite_Main.h"
#include "compat/d3d11/shader_reflection.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tools/datafile/ShaderChunkWriter.h"

namespace effectstest {

// A pixel program with a constant buffer of the given float constants (each
// in its own 16-byte row, `columns` floats wide) and, beside the base
// texture, one sampler per extra texture name.
struct Constant {
    std::string name;
    uint16_t columns;
};
inline d3d11::ShaderReflection FilterPixelReflection(const std::vector<Constant>& constants,
                                                     const std::vector<std::string>& samplers)
{
    using namespace d3d11;
    ShaderReflection r;
    r.stage = ShaderStage::Pixel;
    ShaderConstantBuffer cb;
    cb.name = "Constants";
    cb.bindPoint = 0;
    uint32_t offset = 0;
    for (const Constant& c : constants) {
        ShaderVariable v;
        v.name = c.name;
        v.offset = offset;
        v.size = 4u * c.columns;
        v.varClass = c.columns == 1 ? VariableClass::Scalar : VariableClass::Vector;
        v.columns = c.columns;
        cb.variables.push_back(v);
        offset += 16;
    }
    cb.size = offset;
    r.constantBuffers.push_back(cb);
    r.bindings.push_back({"Constants", InputType::CBuffer, 0, 1, 0});
    r.bindings.push_back({"bx_BaseTexture", InputType::Texture, 0, 1, 4});
    r.bindings.push_back({"sampler__bx_BaseTexture", InputType::Sampler, 0, 1, 0});
    uint32_t reg = 1;
    for (const std::string& s : samplers) {
        r.bindings.push_back({s, InputType::Texture, reg, 1, 4});
        r.bindings.push_back({"sampler__" + s, InputType::Sampler, reg, 1, 0});
        ++reg;
    }
    return r;
}

inline ShaderDescription FilterShader(const std::string& name, const std::vector<Constant>& constants = {},
                                      const std::vector<std::string>& samplers = {})
{
    ShaderDescription s;
    s.name = name;
    s.vertex = MakeTexturedVertexReflection();
    s.pixel = FilterPixelReflection(constants, samplers);
    s.vertexBytecode = d3d11::BuildShaderBytecode(*s.vertex);
    s.pixelBytecode = d3d11::BuildShaderBytecode(*s.pixel);
    return s;
}

// A data file holding only the shader chunk, loaded into the shader table;
// the image lives as long as the shaders that point into it.
struct ShaderFile {
    std::vector<uint8_t> image;
    bool ok = false;
    explicit ShaderFile(const ShaderChunk& chunk)
    {
        DataFileWriter w;
        chunk.AddTo(w);
        image = w.Build();
        for (const DataFileWriter::Placed& p : w.Layout())
            if (p.tag == "SHDR") {
                ChunkReader reader(ChunkTag("SHDR"), image.data(), uint32_t(image.size()), p.payloadAt, p.length);
                ok = Shader_LoadChunk(reader);
            }
    }
};

// Enters a description parsed from JSON under `key`.
inline EffectDescription* Describe(const std::string& key, const std::string& json)
{
    auto d = std::make_unique<EffectDescription>();
    EffectDescription_ParseJSON(*d, json.c_str());
    EffectDescription* out = d.get();
    EffectsManager_Descriptions().Insert(key, std::move(d));
    return out;
}

// Object runtime, layer pools and the effects manager's state, reset around a test.
struct EffectsWorld {
    void Start()
    {
        MainThread_Register();
        Objects_DestroyAllForTests();
        LayerPools_Shutdown();
        LayerPools_Init();
        LayerIds_ResetForTests();
        EffectsManager_ResetForTests();
    }
    void Stop()
    {
        EffectsManager_ResetForTests();
        for (CRoom* room : rooms) {
            CRoom_ReleaseLayers(room);
            delete room;
        }
        rooms.clear();
        EffectsManager_Descriptions().Clear();
        Shader_Clear();
        Sprite_FreeAll();
        g_EventType = 0;
        g_EventNumber = 0;
        Objects_DestroyAllForTests();
        LayerPools_Shutdown();
        VariableNames_SetTablesExistForTests(false);
    }
    CRoom* NewRoom()
    {
        auto* room = new CRoom();
        rooms.push_back(room);
        return room;
    }
    std::vector<CRoom*> rooms;
};

inline EffectInstance* InstanceOf(const CLayer* layer)
{
    return IsEffectInstanceValue(&layer->effect) ? static_cast<EffectInstance*>(layer->effect.obj) : nullptr;
}

}  // namespace effectstest
