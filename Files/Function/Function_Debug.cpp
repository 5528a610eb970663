#include "Files/Function/Function_Debug.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/GCThread.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_String.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Time/TimeLine.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Variable/VariableAccess.h"
#include "Platform/MemoryManager.h"

namespace {

// The debugger's event-log category of messages that come from the game.
constexpr int32_t DEBUG_EVENT_USER = 1;

// A console line holds at most this much; longer messages go out in pieces.
constexpr size_t WHOLE_LINE_BYTES = 1024;
constexpr size_t PIECE_BYTES = 1023;

// Fills the format's "{n}" placeholders with the texts of the values and prints the result.
void PrintFormatted(const char* format, const RValue* values, int32_t count)
{
    ArgumentTexts texts(values, count);
    StringBuilder out;
    String_FormatPlaceholders(out.Buffer(), format, texts.texts(), texts.count());
    Debug_PrintMessage(out.Length() > 0 ? out.Data() : "");
}

// A string prints its text as it is; any other value as the runtime shows values.
void PrintValue(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING) {
        Debug_PrintMessage(RValue_StringTextOrEmpty(value));
        return;
    }
    StringBuilder out;
    TextBuffer_AppendValue(out.Buffer(), value);
    Debug_PrintMessage(out.Length() > 0 ? out.Data() : "");
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Nothing was given to print (the table passes no argument array then).
    if (argc <= 0 || args == nullptr) return;
    // Only a value that is exactly a string is taken as a format; whatever
    // follows any other first value is ignored.
    if (args[0].kind == VALUE_STRING && argc > 1) {
        PrintFormatted(RValue_StringText(&args[0]), args + 1, argc - 1);
        return;
    }
    PrintValue(&args[0]);
}

void F_ShowDebugMessageExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* format = nullptr;
    const RValue* items = nullptr;
    int32_t count = 0;
    if (FormatArguments_Read("show_debug_message_ext", args, &format, &items, &count))
        PrintFormatted(format, items, count);
}

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GameSpeed_Set(ArgAsReal(args, 0), ArgAsInt32(args, 1));
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, GameSpeed_Get(ArgAsInt32(args, 0)));
}

// ---- Debug overlay.

bool ArgGiven(int32_t argc, const RValue* args, int32_t index)
{
    return argc > index && args != nullptr && RValue_Kind(&args[index]) != VALUE_UNDEFINED;
}

float Clamp(double value, double low, double high)
{
    if (value < low) value = low;
    if (value > high) value = high;
    return float(value);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0 || args == nullptr) return;
    if (ArgAsBool(args, 0)) {
        DebugOverlay_WindowMask |= DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_FPS;
        DebugOverlay_CollapsedMask |= DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_FPS;
    } else {
        DebugOverlay_WindowMask &= ~DEBUG_OVERLAY_SHOWN;
    }
    if (ArgGiven(argc, args, 1)) {
        if (ArgAsBool(args, 1))
            DebugOverlay_CollapsedMask |= DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_FPS;
        else
            DebugOverlay_CollapsedMask &= ~DEBUG_OVERLAY_FPS;
    }
    if (ArgGiven(argc, args, 2)) DebugOverlay_Scale = Clamp(ArgAsReal(args, 2), 0.5, 4.0);
    if (ArgGiven(argc, args, 3)) DebugOverlay_Alpha = Clamp(ArgAsReal(args, 3), 0.0, 1.0);
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetBool(&result, (DebugOverlay_WindowMask & DEBUG_OVERLAY_SHOWN) != 0);
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (ArgAsBool(args, 0))
        DebugOverlay_WindowMask |= DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_LOG;
    else
        DebugOverlay_WindowMask &= ~(DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_LOG);
}

// ---- debug_event.

// Private bytes of the process: the resident set, read from /proc.
int64_t ProcessUsedMemory()
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return -1;
    char line[256];
    int64_t bytes = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        long long kilobytes = 0;
        if (std::sscanf(line, "VmRSS: %lld kB", &kilobytes) == 1) {
            bytes = int64_t(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

// A real access fault, so that the process takes its crash path.
[[noreturn]] void CrashNow()
{
    volatile uintptr_t address = 0;
    *reinterpret_cast<volatile int32_t*>(address) = 0;
    __builtin_unreachable();
}

struct DebugEventContext {
    VQObjectBase* result;
    bool quiet;
};

void AddMemoryFigure(void* user, const char* figure, int64_t value)
{
    static_cast<VQObjectBase*>(user)->SetPropertyInt64(figure, value, JS_PROPERTY_DEFAULT);
}

using TableCounter = int32_t (*)(int32_t* highest, int32_t* allocated);

// One handle table's three members and, unless quiet, its console line.
void ReportTable(const DebugEventContext& c, TableCounter counter, const char* member, const char* format)
{
    int32_t highest = -1;
    int32_t allocated = 0;
    const int32_t used = counter(&highest, &allocated);
    const std::string name(member);
    c.result->SetPropertyReal((name + "Count").c_str(), used, JS_PROPERTY_DEFAULT);
    c.result->SetPropertyReal((name + "MaxIndex").c_str(), highest, JS_PROPERTY_DEFAULT);
    c.result->SetPropertyReal((name + "ArrayAllocatedSize").c_str(), allocated, JS_PROPERTY_DEFAULT);
    if (!c.quiet) g_DebugConsole.Output(format, used, highest, allocated);
}

void ReportResourceCounts(const DebugEventContext& c)
{
    if (!c.quiet) g_DebugConsole.Output("Resource Counts\n");
    {
        // Other threads fill maps and lists while scripts run.
        DsLock lock;
        ReportTable(c, &DS_CountLiveLists, "list", "DS Lists: %d (Max Index %d Allocated Size %d)\n");
        ReportTable(c, &DS_CountLiveMaps, "map", "DS Maps: %d (Max Index %d Allocated Size %d)\n");
        ReportTable(c, &DS_CountLiveQueues, "queue", "DS Queues: %d (Max Index %d Allocated Size %d)\n");
        ReportTable(c, &DS_CountLiveGrids, "grid", "DS Grids: %d (Max Index %d Allocated Size %d)\n");
        ReportTable(c, &DS_CountLivePriorities, "priority", "DS Priority: %d (Max Index %d Allocated Size %d)\n");
        ReportTable(c, &DS_CountLiveStacks, "stack", "DS Stacks: %d (Max Index %d Allocated Size %d)\n");
    }
    ReportTable(c, &MotionGrid_Counts, "mpGrid", "MPGrids : %d (Max Index %d Allocated Size %d)\n");
    ReportTable(c, &Buffer_CountLive, "buffer", "Buffers : %d (Max Index %d Allocated Size %d)\n");
    ReportTable(c, &VertexBuffer_GetStats, "vertexBuffer", "VertexBuffers : %d (Max Index %d Allocated Size %d)\n");
    const int32_t surfaces = Surface_Count();
    ReportTable(c, &Audio_EngineGetNumEmitters, "audioEmitter",
                "Audio Emitters : %d (Max Index %d Allocated Size %d)\n");
    ReportTable(c, &ParticleSystem_CountUsed, "partSystem", "Particle Systems : %d (Max Index %d Allocated Size %d)\n");
    const int32_t emitters = ParticleEmitter_LiveCount();
    ReportTable(c, &ParticleType_CountUsed, "partType", "Particle Types : %d (Max Index %d Allocated Size %d)\n");

    struct Single {
        const char* member;
        const char* format;
        int32_t count;
    };
    const Single singles[] = {
        {"surfaceCount", "Surfaces: %d\n", surfaces},
        {"partEmitterCount", "Particle Emitters: %d\n", emitters},
        {"timeSourceCount", "Time Sources: %d\n", TimeSource_Count()},
        {"spriteCount", "Sprites: %d\n", Sprite_CountExisting()},
        {"pathCount", "Paths: %d\n", Path_CountExisting()},
        {"fontCount", "Fonts: %d\n", Font_Count()},
        {"roomCount", "Rooms: %d\n", Room_Count()},
        {"timelineCount", "Timelines: %d\n", TimeLine_CountExisting()},
    };
    for (const Single& single : singles) c.result->SetPropertyReal(single.member, single.count, JS_PROPERTY_DEFAULT);
    if (!c.quiet)
        for (const Single& single : singles) g_DebugConsole.Output(single.format, single.count);

    if (CRoom* room = Room_Current(); room != nullptr) {
        const int32_t instances = room->activeInstances.count;
        c.result->SetPropertyReal("instanceCount", instances, JS_PROPERTY_DEFAULT);
        if (!c.quiet) g_DebugConsole.Output("Instances: %d\n", instances);
    }
}

void DumpInstances()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    int32_t number = 0;
    for (CInstance* instance = room->activeInstances.head; instance != nullptr; instance = instance->next, ++number) {
        if (instance->object != nullptr && instance->object->name != nullptr)
            g_DebugConsole.Output("Instance %d of type %s\n", number, instance->object->name);
        else
            g_DebugConsole.Output("Instance %d of unknown type \n", number);
    }
}

enum class DebugCommand {
    DumpMemory,
    CrashNow,
    Nothing,
    VMTraceOn,
    VMTraceOff,
    VMBadRefsIgnore,
    VMBadRefsCrash,
    MultithreadGCOn,
    MultithreadGCOff,
    OutputDebugOn,
    OutputDebugOff,
    BreakOnError,
    ResourceCounts,
    DumpInstances,
    GetUsedMem,
};

// The command words, each compared over its first `compared` characters only,
// in this order; the first match acts.
struct DebugCommandWord {
    const char* word;
    size_t compared;
    DebugCommand command;
};
constexpr DebugCommandWord kDebugCommandWords[] = {
    {"DumpMemory", 6, DebugCommand::DumpMemory},
    {"CrashNow", 8, DebugCommand::CrashNow},
    {"gg_callback", 11, DebugCommand::Nothing},
    {"glDebug", 7, DebugCommand::Nothing},
    {"VMTraceOn", 9, DebugCommand::VMTraceOn},
    {"VMTraceOff", 10, DebugCommand::VMTraceOff},
    {"VMBadRefsIgnore", 15, DebugCommand::VMBadRefsIgnore},
    {"VMBadRefsCrash", 14, DebugCommand::VMBadRefsCrash},
    {"MultithreadGCOn", 15, DebugCommand::MultithreadGCOn},
    {"MultithreadGCOff", 15, DebugCommand::MultithreadGCOff},
    {"OutputDebugOn", 13, DebugCommand::OutputDebugOn},
    {"OutputDebugOff", 14, DebugCommand::OutputDebugOff},
    {"BreakOnError", 12, DebugCommand::BreakOnError},
    {"ResourceCounts", 14, DebugCommand::ResourceCounts},
    {"DumpInstances", 10, DebugCommand::DumpInstances},
    {"GetUsedMem", 10, DebugCommand::GetUsedMem},
};

void RunDebugCommand(DebugCommand command, const DebugEventContext& c)
{
    switch (command) {
        case DebugCommand::DumpMemory:
            MemoryManager_ReportUsage(&AddMemoryFigure, c.result, c.quiet);
            break;
        case DebugCommand::CrashNow:
            CrashNow();
        case DebugCommand::Nothing:
            break;
        case DebugCommand::VMTraceOn:
            g_RunOptions.vmTrace = true;
            break;
        case DebugCommand::VMTraceOff:
            g_RunOptions.vmTrace = false;
            break;
        case DebugCommand::VMBadRefsIgnore:
            g_VariableUnresolvedAsUndefined = true;
            break;
        case DebugCommand::VMBadRefsCrash:
            g_VariableUnresolvedAsUndefined = false;
            break;
        case DebugCommand::MultithreadGCOn:
            GC_SetDeferredFreeRequested(true);
            break;
        case DebugCommand::MultithreadGCOff:
            GC_SetDeferredFreeRequested(false);
            break;
        case DebugCommand::OutputDebugOn:
            Console_SetOutputDebugString(true);
            break;
        case DebugCommand::OutputDebugOff:
            Console_SetOutputDebugString(false);
            break;
        case DebugCommand::BreakOnError:
            ErrorDialog_SetBreakOnError(true);
            break;
        case DebugCommand::ResourceCounts:
            ReportResourceCounts(c);
            break;
        case DebugCommand::DumpInstances:
            DumpInstances();
            break;
        case DebugCommand::GetUsedMem:
            if (const int64_t used = ProcessUsedMemory(); used >= 0)
                c.result->SetPropertyInt64("usedMem", used, JS_PROPERTY_DEFAULT);
            else
                c.result->SetPropertyReal("usedMem", -1.0, JS_PROPERTY_DEFAULT);
            break;
    }
}

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Struct_Create(&result);
    if (argc <= 0 || args == nullptr) return;
    const DebugEventContext context{result.obj, argc == 2 && ArgAsBool(args, 1)};
    const char* text = ArgAsString(args, 0);
    if (text == nullptr) text = "";
    for (const DebugCommandWord& entry : kDebugCommandWords) {
        if (std::strncmp(text, entry.word, entry.compared) == 0) {
            RunDebugCommand(entry.command, context);
            break;
        }
    }
    if (g_GameHeader.debugOffFlags == 0) Debug_LogEvent(DEBUG_EVENT_USER, "%s", text);
}

// ---- Collector.

void F_GcCollect(RValue&, CInstance*, CInstance*, int32_t, RValue*) { GC_ForceCollection(); }

void F_GcEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { GC_SetEnabled(ArgAsBool(args, 0)); }

void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, GC_IsEnabled() ? 1.0 : 0.0);
}

void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int64_t micros = ArgAsInt64(args, 0);
    GC_SetTimeBudget(micros < 0 ? 0 : micros);
}

void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetInt64(&result, GC_GetTimeBudget());
}

void F_GcGetStats(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    double live[GC_GENERATION_COUNT] = {};
    for (int32_t i = 0; i < g_GCObjectTable.Capacity(); ++i) {
        const VQObjectBase* object = g_GCObjectTable.At(i);
        if (object != nullptr && object->m_generation >= 0 && object->m_generation < GC_GENERATION_COUNT)
            live[object->m_generation] += 1.0;
    }
    // The counts are taken before the struct and its array join the table.
    const GCStats stats = GC_GetStats();
    Struct_Create(&result);
    VQObjectBase* out = result.obj;
    out->SetPropertyReal("objects_touched", stats.objectsTouched, JS_PROPERTY_DEFAULT);
    out->SetPropertyReal("objects_collected", stats.objectsCollected, JS_PROPERTY_DEFAULT);
    out->SetPropertyReal("traversal_time", double(stats.traversalTime), JS_PROPERTY_DEFAULT);
    out->SetPropertyReal("collection_time", double(GC_LastPassTime()), JS_PROPERTY_DEFAULT);
    out->SetPropertyReal("gc_frame", GC_FrameCounter(), JS_PROPERTY_DEFAULT);
    out->SetPropertyReal("generation_collected", GC_LastGeneration(), JS_PROPERTY_DEFAULT);
    out->SetPropertyReal("num_generations", GC_GENERATION_COUNT, JS_PROPERTY_DEFAULT);
    LocalValue counts;
    RValue_InitNewArray(&counts.v, GC_GENERATION_COUNT);
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) RValue_SetReal(ArrayRef_ItemAt(counts.v.arr, g), live[g]);
    out->SetPropertyValue("num_objects_in_generation", &counts.v, JS_PROPERTY_DEFAULT);
}

}  // namespace

void Debug_PrintMessage(const char* text)
{
    if (text == nullptr) text = "";
    TConsole& console = RunConsole_Release();
    const size_t length = std::strlen(text);
    if (length <= WHOLE_LINE_BYTES) {
        console.Output("%s\n", text);
    } else {
        const char* rest = text;
        for (size_t pieces = (length - 1) / PIECE_BYTES; pieces > 0; --pieces, rest += PIECE_BYTES)
            console.Output("%.*s", int(PIECE_BYTES), rest);
        console.Output("%s\n", rest);
    }
    if (g_GameHeader.debugOffFlags == 0) Debug_LogEvent(DEBUG_EVENT_USER, "%s", text);
}

void Debug_RegisterOutputBuiltins()
{
    Function_Register("show_debug_message", &F_ShowDebugMessage, -1);
    Function_Register("show_debug_message_ext", &F_ShowDebugMessageExt, 2);
    Function_Register("show_debug_overlay", &F_ShowDebugOverlay, -1);
    Function_Register("is_debug_overlay_open", &F_IsDebugOverlayOpen, 0);
    Function_Register("show_debug_log", &F_ShowDebugLog, 1);
    Function_Register("debug_event", &F_DebugEvent, -1);
}

void Debug_RegisterCollectorBuiltins()
{
    Function_Register("gc_collect", &F_GcCollect, 0);
    Function_Register("gc_enable", &F_GcEnable, 1);
    Function_Register("gc_is_enabled", &F_GcIsEnabled, 0);
    Function_Register("gc_get_stats", &F_GcGetStats, 0);
    Function_Register("gc_target_frame_time", &F_GcTargetFrameTime, 1);
    Function_Register("gc_get_target_frame_time", &F_GcGetTargetFrameTime, 1);
}

void Debug_RegisterSpeedBuiltins()
{
    Function_Register("game_set_speed", &F_GameSetSpeed, 2);
    Function_Register("game_get_speed", &F_GameGetSpeed, 2);
}

void Debug_RegisterBuiltins()
{
    Debug_RegisterOutputBuiltins();
    Debug_RegisterCollectorBuiltins();
    Debug_RegisterSpeedBuiltins();
}
