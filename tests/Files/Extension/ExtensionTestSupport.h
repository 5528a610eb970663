#pragma once
// Extension packages written into a data file, read and bound the way the
// first pass does, with the test library (libextension_fixture.so) and the
// platform-services library loaded from the test program's own folder, where
// the build puts them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Call.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/ExtensionLibrary.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Script/Extensions.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/datafile/ExtensionChunkWriter.h"

inline ExtensionFunctionDescription ExtFunction(const std::string& name, int32_t id, std::vector<int32_t> types = {},
                                                int32_t returnType = 2)
{
    ExtensionFunctionDescription f;
    f.name = name;
    f.id = id;
    f.argumentTypes = std::move(types);
    f.returnType = returnType;
    return f;
}

inline ExtensionPackageDescription ExtPackage(const std::string& name, std::vector<ExtensionFileDescription> files)
{
    ExtensionPackageDescription p;
    p.name = name;
    p.files = std::move(files);
    return p;
}

inline ExtensionFileDescription ExtFile(const std::string& fileName, std::vector<ExtensionFunctionDescription> functions)
{
    ExtensionFileDescription f;
    f.fileName = fileName;
    f.functions = std::move(functions);
    return f;
}

// A value for a call's argument list.
struct ExtArg {
    enum Kind { Number, Text, Int64, Undefined } kind = Number;
    double number = 0;
    std::string text;
    int64_t wide = 0;
};
inline ExtArg N(double v) { return {ExtArg::Number, v, {}, 0}; }
inline ExtArg T(const std::string& v) { return {ExtArg::Text, 0, v, 0}; }
inline ExtArg I64(int64_t v) { return {ExtArg::Int64, 0, {}, v}; }

class ExtensionTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ErrorDialog_SetFunction([](const char*, bool) { return true; });
        HTTP_ResetForTests();
    }
    void TearDown() override
    {
        HTTP_ResetForTests();
        Extension_ResetLibraries();
        Extension_ClearPackages();
        Extension_SetServices(nullptr);
        Extension_SetLibraryFolder("");
        g_RunOptions.externalCallsIgnored = false;
        RuntimeError_ClearLast();
        ObjectRuntimeTest::TearDown();
    }

    // Writes the chunk into a data file and reads it as the first pass does.
    bool Load(const ExtensionChunk& chunk)
    {
        DataFileWriter w;
        chunk.AddTo(w);
        m_image = w.Build();
        const DataFileWriter::Placed* placed = w.Find("EXTN");
        return ReadChunk(placed->payloadAt, placed->length);
    }
    bool ReadChunk(uint32_t payloadAt, uint32_t length)
    {
        GameData_ClearLoadError();
        ChunkReader reader(ChunkTag("EXTN"), m_image.data(), uint32_t(m_image.size()), payloadAt, length);
        return Extension_LoadChunk(reader);
    }
    void LoadAndBind(const ExtensionChunk& chunk)
    {
        ASSERT_TRUE(Load(chunk)) << GameData_LoadError();
        Extension_BindLibraries();
    }

    // Calls an extension function the way game code does (built-in index id + 500000).
    static void Call(RValue* result, int32_t id, const std::vector<ExtArg>& args)
    {
        std::vector<RValue> values(args.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < args.size(); ++i) {
            switch (args[i].kind) {
            case ExtArg::Number: RValue_InitReal(&values[i], args[i].number); break;
            case ExtArg::Text: RValue_InitString(&values[i], args[i].text.c_str()); break;
            case ExtArg::Int64: RValue_InitInt64(&values[i], args[i].wide); break;
            case ExtArg::Undefined: RValue_InitUndefined(&values[i]); break;
            }
            pointers.push_back(&values[i]);
        }
        Extension_CallFunction(nullptr, nullptr, result, int32_t(args.size()), 500000 + id, pointers.data());
        for (RValue& v : values) RValue_ReleaseIfRef(&v);
    }
    static double CallReal(int32_t id, const std::vector<ExtArg>& args = {})
    {
        LocalValue result;
        Call(&result.v, id, args);
        return RValue_Kind(&result.v) == VALUE_REAL ? result.v.real : -12345.0;
    }
    static std::string CallText(int32_t id, const std::vector<ExtArg>& args = {})
    {
        LocalValue result;
        Call(&result.v, id, args);
        return RValue_Kind(&result.v) == VALUE_STRING ? RValue_StringTextOrEmpty(&result.v) : "<not a string>";
    }

    // The events posted so far: sub-type and the map's entries as text.
    struct Posted {
        int32_t subType;
        std::map<std::string, std::string> values;
    };
    static std::vector<Posted> PostedEvents()
    {
        std::vector<Posted> out;
        std::lock_guard<std::recursive_mutex> lock(HttpMutex());
        for (HTTP_REQ_CONTEXT* c = HTTP_ListHead(); c != nullptr; c = c->next) {
            if (c->process == nullptr || c->url != nullptr) continue;
            int32_t map = -1;
            Posted p{c->process(c, c->userData, &map), {}};
            DsLock dsLock;
            if (CDS_Map* m = DS_MapAt(map))
                for (MapEntry* e = m->FindFirst(); e != nullptr; e = m->FindNext(&e->key)) {
                    std::string value;
                    if (RValue_Kind(&e->value) == VALUE_STRING) value = RValue_StringTextOrEmpty(&e->value);
                    else value = std::to_string(int64_t(RValue_ToReal(&e->value)));
                    p.values[RValue_StringTextOrEmpty(&e->key)] = value;
                }
            out.push_back(p);
        }
        return out;
    }

    std::vector<uint8_t> m_image;
};

// A temporary folder, removed with everything in it at the end of the scope.
struct TempFolder {
    explicit TempFolder(const char* name)
        : path(::testing::TempDir() + "pkx_ext_" + std::to_string(getpid()) + "_" + name + "/")
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

inline std::string FixtureLibrary() { return GetExecutableDirectory() + "libextension_fixture.so"; }
