#pragma once
// The runner's audio in a test: the audio built-ins registered, the library
// started on SDL's dummy driver (or left off), and the asynchronous events the
// interface posts read back as key/value lists.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../Function/BuiltinTestSupport.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Function/Function_Sound.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Run/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Structs.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

// One posted asynchronous event: its sub-type and its map's entries (texts,
// and numbers printed with %g).
struct PostedEvent {
    int32_t subType;
    int32_t bufferIndex;
    std::map<std::string, std::string> values;
    double Number(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? -9999 : std::stod(it->second);
    }
};

inline std::vector<PostedEvent> PostedEvents()
{
    std::vector<PostedEvent> events;
    for (HTTP_REQ_CONTEXT* c = HTTP_ListHead(); c != nullptr; c = c->next) {
        if (c->process != &PostedAsyncEvent_Process) continue;
        const auto* posted = static_cast<const PostedAsyncEvent*>(c->userData);
        PostedEvent e{posted->subType, posted->bufferIndex, {}};
        if (CDS_Map* map = DS_GetMap(posted->mapIndex)) {
            map->ForEach([&](const MapEntry* entry) {
                const char* key = RValue_StringText(&entry->key);
                std::string value;
                if (RValue_Kind(&entry->value) == VALUE_STRING)
                    value = RValue_StringTextOrEmpty(&entry->value);
                else {
                    char number[64];
                    std::snprintf(number, sizeof number, "%.17g", entry->value.real);
                    value = number;
                }
                e.values[key != nullptr ? key : ""] = value;
            });
        }
        events.push_back(e);
    }
    // The list holds the newest at its head only when it was empty; the
    // others are appended, so it is already in posting order.
    return events;
}

class AudioRunnerTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Sound_RegisterBuiltins();
        g_RunOptions.noAudio = false;
        Audio_ResetState();
        HTTP_ResetForTests();
    }
    void TearDown() override
    {
        if (Audio_GetState() == 1) Audio_Quit();
        int32_t group = 0;
        const void* data = nullptr;
        while (VQAL_GroupGetNextLoaded(&group) == 0) {}
        while (VQAL_GroupGetNextDataToFree(&data) == 0) MemoryManager_Free(const_cast<void*>(data));
        VQAL_Quit();
        HTTP_ResetForTests();
        Buffer_FreeAll();
        // Buses and effects go while the state still says shut down.
        BuiltinTest::TearDown();
        Audio_ResetState();
        g_RunOptions.noAudio = false;
    }

    // A fixed buffer holding `bytes` (its used size is their count).
    static int32_t BufferOf(const std::vector<uint8_t>& bytes, uint32_t kind = buffer_fixed)
    {
        const int32_t index = Buffer_Create(int32_t(bytes.size() > 0 ? bytes.size() : 1), kind, 1);
        IBuffer* buffer = GetIBuffer(index);
        if (!bytes.empty()) std::memcpy(buffer->data, bytes.data(), bytes.size());
        buffer->usedSize = int32_t(bytes.size());
        return index;
    }

    // The number a call gives, whatever its numeric kind; NaN for others.
    double CallNumber(const char* name, std::initializer_list<RValue> values)
    {
        TestValue result;
        Call(result, name, values);
        const uint32_t kind = RValue_Kind(&result.v);
        if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT32 && kind != VALUE_INT64) return std::nan("");
        return RValue_ToReal(&result.v);
    }
    static RValue Real(double value)
    {
        RValue v{};
        RValue_InitReal(&v, value);
        return v;
    }
    static RValue Undefined()
    {
        RValue v{};
        RValue_InitUndefined(&v);
        return v;
    }
    static RValue Object(VQObjectBase* object)
    {
        RValue v{};
        RValue_InitObject(&v, object);
        return v;
    }
};
