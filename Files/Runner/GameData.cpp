#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Runner/GameData.h"
#include "Files/IO/Gamepad.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Collector.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Extension/Extension.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Option/Options.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/IniFile.h"
#include "Files/Compiled/CompiledAssets.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/CodeChunks.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Shader/EffectDescriptions.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

namespace {

uint8_t* g_image = nullptr;
uint32_t g_imageSize = 0;
std::unique_ptr<IniFile> g_optionsIni;

// The variable counts read from "VARI" (format 15 on).
int32_t g_variGlobalCount = 0;
int32_t g_variInstanceCount = 0;

// The compiled game's record (the program's own unless a test hands one over)
// and the copy the load binds, with the variable counts settled.
CompiledGameInfo g_programInfo{};
const CompiledGameInfo* g_compiledGame = nullptr;
CompiledGameInfo g_loadInfo{};

struct DebugCompanion {
    std::vector<uint8_t> bytes;
    uint32_t entryCount = 0;      // DBGI: N
    uint32_t entryMapAt = 0;      // offset of the N indices
    uint32_t recordCount = 0;     // DBGI: M
    uint32_t recordOffsetsAt = 0; // offset of the M record offsets
    bool haveEntries = false;
    uint32_t sourceTableAt = 0;   // SCPT: offset of the per-entry offsets
    uint32_t sourceCount = 0;
    uint32_t instancesAt = 0;     // INST payload
    uint32_t instancesLength = 0;
};
DebugCompanion g_debug;

constexpr uint32_t kFORM = ChunkTag("FORM");

void FreeImage()
{
    CodeChunks_Reset();
    // Texture pages of the file decode from its bytes: they go before it.
    if (g_image != nullptr) Texture_ResetDataFile();
    MemoryManager_Free(g_image);
    g_image = nullptr;
    g_imageSize = 0;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    const std::streamoff size = f.tellg();
    if (size < 0) return false;
    out.resize(size_t(size));
    f.seekg(0);
    return size == 0 || bool(f.read(reinterpret_cast<char*>(out.data()), size));
}

// Reports a damaged file (the load error names the chunk). Load errors are
// shown as they are, without the headline of a script error's report.
void ReportDamage()
{
    const std::string text = "Game data file is damaged: " + GameData_LoadError() + "\n";
    ShowErrorMessage(text.c_str(), 1);
}

// Walks the chunks of [8, size); calls visit(tag, reader) for every chunk of
// non-zero length. False (with the load error set) when a chunk header or
// length runs past the end, or when visit returns false.
template <typename Visit>
bool WalkChunks(uint8_t* image, uint32_t size, Visit visit)
{
    uint32_t pos = 8;
    while (pos < size) {
        if (size - pos < 8) {
            GameData_SetLoadError("chunk header at offset " + std::to_string(pos) + " is cut short by the end of the file");
            return false;
        }
        const uint32_t tag = ReadLE32(image + pos);
        const uint32_t length = ReadLE32(image + pos + 4);
        const uint32_t payload = pos + 8;
        if (length > size - payload) {
            GameData_SetLoadError("chunk " + ChunkTag_Text(tag) + ": its size " + std::to_string(length) +
                                  " runs past the end of the file (" + std::to_string(size - payload) +
                                  " bytes left)");
            return false;
        }
        if (length != 0) {
            ChunkReader reader(tag, image, size, payload, length);
            if (!visit(tag, reader)) return false;
        }
        pos = payload + length;
    }
    return true;
}

}  // namespace

uint8_t* GameData_Image() { return g_image; }
uint32_t GameData_Size() { return g_imageSize; }

bool IsStaticString(const void* text)
{
    const auto* p = static_cast<const uint8_t*>(text);
    return g_image != nullptr && p >= g_image && p < g_image + g_imageSize;
}

void GameData_SetImage(const uint8_t* bytes, uint32_t size)
{
    FreeImage();
    // One zero byte after the data, so that no text can run past the block.
    g_image = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(size) + 1, __FILE__, __LINE__, true));
    if (size != 0) std::memcpy(g_image, bytes, size);
    g_imageSize = size;
}

IniFile* GameData_OptionsIni() { return g_optionsIni.get(); }

void GameData_UseCompiledGame(const CompiledGameInfo* info) { g_compiledGame = info; }

const CompiledGameInfo* GameData_CompiledGame()
{
    if (g_compiledGame == nullptr) {
        g_programInfo = CompiledGameInfo{};
        pkx::Program_FillInfo(&g_programInfo);
        g_compiledGame = &g_programInfo;
    }
    return g_compiledGame;
}

const char* ChooseGameFile() { return nullptr; }

// ---- Debug companion file.

bool DebugInfo_Load(const uint8_t* bytes, uint32_t size)
{
    g_debug = DebugCompanion();
    if (size < 8 || ReadLE32(bytes + 4) != size - 8) return false;
    g_debug.bytes.assign(bytes, bytes + size);
    uint8_t* image = g_debug.bytes.data();
    GameData_ClearLoadError();
    const bool ok = WalkChunks(image, size, [&](uint32_t tag, ChunkReader& c) {
        RunConsole_Verbose().Output("Process Chunk: %s   %d\n", ChunkTag_Text(tag).c_str(), int32_t(c.Length()));
        if (tag == ChunkTag("DBGI")) {
            uint32_t n = 0, m = 0;
            if (!c.U32(0, n, "entry count") || !c.CountFits(4, n, 4, "entry map")) return false;
            if (!c.U32(4 + 4 * n, m, "record count") || !c.CountFits(8 + 4 * n, m, 4, "record offsets")) return false;
            g_debug.entryCount = n;
            g_debug.entryMapAt = c.Payload() + 4;
            g_debug.recordCount = m;
            g_debug.recordOffsetsAt = c.Payload() + 8 + 4 * n;
            g_debug.haveEntries = true;
        } else if (tag == ChunkTag("SCPT")) {
            g_debug.sourceTableAt = c.Payload() + 4;
            g_debug.sourceCount = c.Length() >= 4 ? (c.Length() - 4) / 4 : 0;
        } else if (tag == ChunkTag("INST")) {
            g_debug.instancesAt = c.Payload();
            g_debug.instancesLength = c.Length();
        }
        return true;
    });
    if (!ok) {
        RunConsole_Error().Output("Debug companion file ignored: %s\n", GameData_LoadError().c_str());
        GameData_ClearLoadError();
        g_debug = DebugCompanion();
        return false;
    }
    return true;
}

const uint8_t* DebugInfo_GetCodeEntry(int32_t codeIndex)
{
    if (!g_debug.haveEntries || codeIndex < 0 || uint32_t(codeIndex) >= g_debug.entryCount) return nullptr;
    const uint8_t* image = g_debug.bytes.data();
    const uint32_t mapped = ReadLE32(image + g_debug.entryMapAt + 4 * uint32_t(codeIndex));
    if (mapped >= g_debug.recordCount) return nullptr;
    const uint32_t offset = ReadLE32(image + g_debug.recordOffsetsAt + 4 * mapped);
    if (offset == 0 || offset >= g_debug.bytes.size()) return nullptr;
    return image + offset;
}

// ---- Finding and reading the game.

bool RunnerLoadGame()
{
    RunConsole_Verbose().Output("RunnerLoadGame: %s\n", g_GameFilePath ? g_GameFilePath->c_str() : "(null)");
    GameData_CompiledGame();
    std::string name;
    if (g_GameFilePath.has_value() && !g_GameFilePath->empty()) {
        name = *g_GameFilePath;
    } else if (g_RunOptions.headless) {
        return false;
    } else {
        const char* chosen = ChooseGameFile();
        if (chosen == nullptr) {
            // No dialog to ask with: say where the game was looked for.
            const std::string text = "Unable to find game!!: " + DefaultGameFilePath();
            ShowMessageBox(text.c_str());
            return false;
        }
        name = chosen;
        RunConsole_Verbose().Output("RunnerLoadGame() - %s\n", name.c_str());
    }
    g_GameFilePath = name;
    RunnerPaths_SetGameFile(name);
    WorkingDirectory_SetFromGameFile(name.c_str());

    RunConsole_Verbose().Output("VQH Game launching. Game file: %s\n", name.c_str());
    g_optionsIni.reset();
    size_t sep = name.find_last_of('/');
    if (sep == std::string::npos) sep = name.find_last_of('\\');
    if (sep != std::string::npos) {
        const std::string iniPath = name.substr(0, sep) + "/options.ini";
        RunConsole_Verbose().Output("Checking if INIFile exists at %s\n", iniPath.c_str());
        if (FileExistsUTF8(iniPath.c_str())) {
            RunConsole_Verbose().Output("INIFile %s Exists, loading....\n", iniPath.c_str());
            g_optionsIni = std::make_unique<IniFile>(iniPath.c_str(), true, true);
        }
    }
    Options_ReadIni(g_optionsIni.get());

    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
        const std::string debugPath = name.substr(0, dot) + ".vqdebug";
        std::vector<uint8_t> bytes;
        if (ReadFileBytes(debugPath, bytes) && bytes.size() <= UINT32_MAX)
            DebugInfo_Load(bytes.data(), uint32_t(bytes.size()));
    }

    RunConsole_Verbose().Output("Reading File %s\n", name.c_str());
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(name, bytes) || bytes.size() >= UINT32_MAX) {
        RunConsole_Release().Output("FAILED to load File %s\n", name.c_str());
        ShowMessageBox(("Unable to find game!!: " + name).c_str());
        return false;
    }
    GameData_SetImage(bytes.data(), uint32_t(bytes.size()));
    RunConsole_Release().Output("Loaded File %s(%d)\n", name.c_str(), int32_t(g_imageSize));
    return true;
}

// ---- First pass.

bool ScanGameDataHeader(uint8_t* image, uint32_t size)
{
    GameData_ClearLoadError();
    // Counts of an earlier file never size the tables of this one.
    g_variGlobalCount = 0;
    g_variInstanceCount = 0;
    if (image == nullptr || size < 8 || ReadLE32(image) != kFORM) {
        GameData_SetLoadError("not a game data file (no FORM container)");
        ReportDamage();
        return false;
    }
    const uint32_t stored = ReadLE32(image + 4);
    if (stored != size - 8) {
        char text[256];
        std::snprintf(text, sizeof text, "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                      int32_t(size), int32_t(stored));
        ShowErrorMessage(text, 1);
        return false;
    }
    bool bindingFailed = false;
    const bool ok = WalkChunks(image, size, [&](uint32_t tag, ChunkReader& c) {
        switch (tag) {
            case ChunkTag("STRG"):
                RunConsole_Verbose().Output("ID_STRG\n");
                return StringTable_Load(c);
            case ChunkTag("GEN7"):
            case ChunkTag("GEN8"):
            case ChunkTag("GENL"):
                RunConsole_Verbose().Output("Get Header Information\n");
                return Header_ReadFirstPass(c);
            case ChunkTag("CODE"):
                RunConsole_Verbose().Output("Code_Load()\n");
                Code_NoteChunk();
                return true;
            case ChunkTag("VARI"): {
                RunConsole_Verbose().Output("VARI_Load()\n");
                if (!Variables_BindByteCode(c)) {
                    bindingFailed = GameData_LoadError().empty();
                    return false;
                }
                // The counts are kept only once the chunk has been checked.
                if (g_GameHeader.version >= 15 && c.Length() >= 12) {
                    uint32_t globals = 0, instances = 0;
                    c.U32(0, globals, "global count");
                    c.U32(4, instances, "instance count");
                    g_variGlobalCount = int32_t(globals & 0x7FFFFFFF);
                    g_variInstanceCount = instances == 0 ? 2 : int32_t(instances & 0x7FFFFFFF);
                }
                return true;
            }
            case ChunkTag("EXTN"):
                if (!Extension_LoadChunk(c)) return false;
                Extension_BindLibraries();
                return true;
            default:
                return true;
        }
    });
    if (!ok && !bindingFailed) ReportDamage();
    return ok;
}

// ---- Second pass.

namespace {

using ChunkHandler = bool (*)(ChunkReader&);

bool ReadGlobalInit(ChunkReader& c)
{
    if (!CodeList_Load(c, g_GlobalInitCode)) return false;
    Script_SetGlobalInitCode(g_GlobalInitCode.data(), int32_t(g_GlobalInitCode.size()));
    return true;
}
bool ReadScripts(ChunkReader& c)
{
    if (Script_LoadChunk(c.Image() + c.Payload(), c.Length(), c.Image(), c.ImageSize())) return true;
    return c.Fail("script records lie outside the file");
}
// The compiled game always has code for its events, CODE chunk or not.
bool ReadObjects(ChunkReader& c)
{
    if (Object_Load(c.Image(), c.ImageSize(), c.Payload(), g_GameHeader.version, true)) return true;
    return c.Fail("object records lie outside the file");
}
bool ReadGameEnd(ChunkReader& c) { return CodeList_Load(c, g_GameEndCode); }
// A chunk of an unsupported options format is ignored; only damage fails.
bool ReadOptions(ChunkReader& c) { return Options_Load(c) || GameData_LoadError().empty(); }
bool ReportNineSlice(ChunkReader&)
{
    RunConsole_Error().Output("Nine-slice resource type not handled yet\n");
    return true;
}

struct ChunkRoute {
    uint32_t tag;
    ChunkHandler handler;  // null: accepted and skipped
};

// Every tag of the second pass. Areas not built yet accept their chunks and
// skip them; each plugs its reader in here when it lands.
const ChunkRoute kSecondPass[] = {
    {ChunkTag("GEN8"), &Header_ReadSecondPass},
    {ChunkTag("GLOB"), &ReadGlobalInit},
    {ChunkTag("BXEN"), &ReadGameEnd},
    {ChunkTag("FUNC"), &Functions_BindByteCode},
    {ChunkTag("CODE"), &Code_ConvertByteCode},
    {ChunkTag("FEAT"), &Features_Load},
    {ChunkTag("LANG"), &Language_Load},
    {ChunkTag("OPTN"), &ReadOptions},
    {ChunkTag("NINE"), &ReportNineSlice},
    {ChunkTag("TPAG"), &TexturePages_NoteEntries}, {ChunkTag("TXTR"), &Texture_LoadChunk},
    {ChunkTag("BGND"), &Background_LoadChunk},
    {ChunkTag("ROOM"), &Room_LoadChunk}, {ChunkTag("SPRT"), &Sprite_LoadChunk}, {ChunkTag("TGIN"), &TextureGroup_LoadChunk},
    {ChunkTag("EMBI"), &EmbeddedImage_LoadChunk}, {ChunkTag("FONT"), &Font_LoadChunk}, {ChunkTag("SHDR"), &Shader_LoadChunk},
    {ChunkTag("FEDS"), &EffectsManager_LoadFEDS}, {ChunkTag("SCPT"), &ReadScripts}, {ChunkTag("OBJT"), &ReadObjects},
    {ChunkTag("PATH"), &Path_Load}, {ChunkTag("TMLN"), &TimeLine_LoadChunk}, {ChunkTag("SOND"), &Audio_LoadSoundChunk},
    {ChunkTag("AUDO"), &Audio_LoadDataChunk}, {ChunkTag("AGRP"), &Audio_LoadGroupChunk}, {ChunkTag("SEQN"), &SequenceChunk_Load},
    {ChunkTag("ACRV"), &AnimCurve_LoadChunk}, {ChunkTag("TAGS"), &TagManager_LoadChunk}, {ChunkTag("UILR"), nullptr},
    {ChunkTag("PSEM"), &ParticleEmitterTemplates_Load}, {ChunkTag("PSYS"), &ParticleSystemAssets_Load},
    // Read in the first pass.
    {ChunkTag("STRG"), nullptr}, {ChunkTag("VARI"), nullptr}, {ChunkTag("EXTN"), nullptr},
    // Carried by the file, read by nobody.
    {ChunkTag("DAFL"), nullptr}, {ChunkTag("HELP"), nullptr}, {ChunkTag("RASP"), nullptr},
    {ChunkTag("PSPS"), nullptr}, {ChunkTag("STAT"), nullptr},
};

const ChunkRoute* FindRoute(uint32_t tag)
{
    for (const ChunkRoute& r : kSecondPass)
        if (r.tag == tag) return &r;
    return nullptr;
}

}  // namespace

bool LoadGameDataChunks(uint8_t* image, uint32_t size)
{
    RunConsole_Verbose().Output("initialise everything! %p, %u\n", static_cast<void*>(image), size);
    Sprite_Init();
    Background_ClearTable();
    Path_Init();
    Script_Init();
    Script_SetGlobalInitCode(nullptr, 0);
    Font_Init();
    Texture_ResetDataFile();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Options_Reset();
    CameraManager_Reset();
    Camera_CreateDefault();

    // The variable tables for the compiled game's counts (the counts of the
    // variable chunk where the game gives none), the global object, and every
    // object made while the file loads in the oldest generation.
    g_loadInfo = *GameData_CompiledGame();
    if (g_loadInfo.globalVariableCount < 1) g_loadInfo.globalVariableCount = g_variGlobalCount;
    if (g_loadInfo.instanceVariableCount < 1) g_loadInfo.instanceVariableCount = g_variInstanceCount;
    GC_SetGenerationIndexes();
    CompiledGame_BeginLoad(&g_loadInfo);
    struct LoadingScope {
        ~LoadingScope() { CompiledGame_EndLoad(); }
    } loading;
    if (GC_IsEnabled()) {
        GC_RememberObject(GC_Generation(4), g_GlobalObject);
        GC_StartThread();
    }

    if (image == nullptr) return false;
    if (size < 8 || ReadLE32(image + 4) != size - 8) return true;  // the first pass reported it

    GameData_ClearLoadError();
    bool result = true;
    const bool walked = WalkChunks(image, size, [&](uint32_t tag, ChunkReader& c) {
        RunConsole_Verbose().Output("Process Chunk: %s   %u  (%4.2fMB)\n", ChunkTag_Text(tag).c_str(), c.Length(),
                                    double(c.Length()) * (1.0 / 1048576.0));
        const ChunkRoute* route = FindRoute(tag);
        if (route == nullptr) {
            RunConsole_Error().Output("unknown Chunk %s:%d\n", ChunkTag_Text(tag).c_str(), int32_t(tag));
            result = false;
            return true;
        }
        return route->handler == nullptr || route->handler(c);
    });
    if (!walked) {
        if (!GameData_LoadError().empty()) ReportDamage();
        return false;
    }
    Texture_ChooseFallback();
    Font_InitSDFShaders();
    // The names the compiled code uses: variables, built-ins, scripts.
    CompiledGame_BindReferences(&g_loadInfo);
    pkx::AssetName::BindAll();
    int32_t objects = 0;
    // (The runner's own internal object is not the file's.)
    for (int32_t i = 0; i < Object_Count(); ++i) objects += Object_Exists(i) && i != Object_InternalIndex() ? 1 : 0;
    RunConsole_Verbose().Output("Game data holds %d objects, %d rooms, %d sprites, %d sounds\n", objects,
                                Room_CountExisting(), Sprite_CountExisting(), Audio_DataFileSoundCount());
    return result;
}

bool LoadGameData()
{
    RunConsole_Verbose().Output("LoadGameData()\n");
    return LoadGameDataChunks(g_image, g_imageSize);
}

bool Graphics_StartUp()
{
    RunConsole_Verbose().Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(GameWindow_Handle(), int32_t(g_GameHeader.windowWidth), int32_t(g_GameHeader.windowHeight),
                     g_GameHeader.flags))
        return false;
    RunConsole_Verbose().Output("Tileset_InitTextures()\n");
    Tileset_InitTextures();
    RunConsole_Verbose().Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}

bool PrepareGame()
{
    TConsole& log = RunConsole_Release();
    auto fail = [](const char* text) {
        ShowMessageBox(text);
        return false;
    };
    log.Output("Audio_Init()\n");
    Audio_Init();
    log.Output("Game_Prepare()\n");
    Game_Prepare();
    log.Output("Script_Prepare() \n");
    if (!Script_Prepare()) return fail("Failed to compile the scripts.");
    log.Output("TimeLine_Prepare() \n");
    if (!TimeLine_Prepare()) return fail("Failed to compile the actions in the time lines.");
    log.Output("Object_Prepare() \n");
    if (!Object_Prepare()) return fail("Failed to compile the actions in the objects.");
    log.Output("Room_Prepare() \n");
    Room_Prepare();
    if (!Sequence_Prepare()) return fail("Failed to prepare Sequences");
    RenderStateManager::SaveStates();
    XInput_Init();
    log.Output("Finished PrepareGame() \n");
    return true;
}

void GameData_Free()
{
    CompiledGame_SetInfo(nullptr);
    g_compiledGame = nullptr;
    Path_Free();
    MotionGrid_DestroyAll();
    Gif_CloseAll();
    TimeLine_Free();
    Sequence_FreeTables();
    TagManager_Free();
    FreeImage();
    g_debug = DebugCompanion();
    g_optionsIni.reset();
}
