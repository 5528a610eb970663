#pragma once
// A fixture for particle tests: empty particle tables, fresh layer pools, a
// current room the fixture owns, a seeded generator, and built-in calls by
// name with the argument count given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Random.h"
#include "support/ConsoleCapture.h"
#include "tests/Files/Code/ObjectTestSupport.h"

// One argument: a number, a text, or a reference (tag and index).
struct PArg {
    PArg(double n) : kind(0), number(n) {}
    PArg(int n) : kind(0), number(n) {}
    PArg(const char* t) : kind(1), text(t) {}
    static PArg Ref(uint32_t tag, int32_t index)
    {
        PArg a(0);
        a.kind = 2;
        a.bits = (uint64_t(tag) << 32) | uint32_t(index);
        return a;
    }
    int kind;
    double number = 0;
    std::string text;
    uint64_t bits = 0;
};

class ParticleTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        LayerPools_Shutdown();
        LayerPools_Init();
        LayerIds_ResetForTests();
        Particles_Reset();
        RandomSetSeed(1234);
        RuntimeError_ClearLast();
        // Script errors are only recorded: no report window.
        ErrorDialog_SetFunction([](const char*, bool) { return true; });
        m_room = new CRoom();
        m_room->width = 1000;
        m_room->height = 500;
        RoomTable_SetCurrent(m_room);
    }
    void TearDown() override
    {
        Particles_Reset();
        RoomTable_SetCurrent(nullptr);
        for (CRoom* room : {m_room, m_other}) {
            if (room == nullptr) continue;
            CRoom_ReleaseLayers(room);
            delete room;
        }
        Function_FreeTable();
        RuntimeError_ClearLast();
        LayerPools_Shutdown();
        ObjectRuntimeTest::TearDown();
    }

    // The built-in's result (undefined when it gives none).
    RValue Call(const char* name, std::vector<PArg> args = {})
    {
        int32_t id = -1;
        if (!Function_Lookup(name, &id)) {
            Particle_RegisterBuiltins();
            Function_Lookup(name, &id);
        }
        const char* found = nullptr;
        BuiltinFunction f = nullptr;
        int32_t registered = 0;
        Function_GetByIndex(id, &found, &f, &registered);
        std::vector<RValue> values(args.size() + 1);
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].kind == 0) RValue_InitReal(&values[i], args[i].number);
            else if (args[i].kind == 1) RValue_InitString(&values[i], args[i].text.c_str());
            else {
                values[i].bits = args[i].bits;
                values[i].flags = 0;
                values[i].kind = VALUE_REF;
            }
        }
        values.back().kind = VALUE_UNDEFINED;
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        if (f == nullptr) {
            ADD_FAILURE() << "no built-in " << name;
            return result;
        }
        BuiltinNameScope scope(name);
        try {
            f(result, nullptr, nullptr, int32_t(args.size()), values.data());
        } catch (const VQPKXException&) {
        }
        for (RValue& v : values) RValue_ReleaseIfRef(&v);
        return result;
    }
    double Real(const char* name, std::vector<PArg> args = {})
    {
        RValue r = Call(name, std::move(args));
        const double out = RValue_Kind(&r) == VALUE_REAL ? r.real : -9999.0;
        RValue_ReleaseIfRef(&r);
        return out;
    }
    // The index a reference result holds.
    int32_t Index(const char* name, std::vector<PArg> args = {})
    {
        RValue r = Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&r), uint32_t(VALUE_REF)) << name;
        return int32_t(uint32_t(r.bits));
    }
    static std::string LastError()
    {
        const char* m = RuntimeError_LastMessage();
        return m != nullptr ? m : "";
    }

    // A system without layer placement concerns: persistent, at depth 0.
    static int32_t NewSystem() { return ParticleSystem_Create(-1, true); }
    static ParticleEmitter* Emitter(int32_t system, int32_t emitter) { return ParticleEmitter_Get(system, emitter); }
    static const Particle* P(int32_t system, int32_t emitter, int32_t i)
    {
        return ParticleEmitter_Get(system, emitter)->particles[i];
    }

    CRoom* m_room = nullptr;
    CRoom* m_other = nullptr;
};

constexpr uint32_t kRefSystem = 0x4000004;
constexpr uint32_t kRefEmitter = 0x4000008;
constexpr uint32_t kRefType = 0x4000010;
constexpr uint32_t kRefAsset = 0x100000B;
