#include "support/GameHarness.h"

#include <unistd.h>

#include <cstdlib>

#include "Files/Code/ScriptError.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/DialogBackend.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Instance.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Run/RoomChange.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/Startup.h"
#include "Files/Variable/GlobalObject.h"

namespace fs = std::filesystem;

// Message boxes are recorded; questions answer no, inputs and file dialogs cancel.
class GameHarness::Dialogs : public DialogBackend {
public:
    void Message(const std::string&, const std::string& text) override { messages.push_back(text); }
    bool Question(const std::string&, const std::string& text) override
    {
        messages.push_back(text);
        return false;
    }
    bool Input(const std::string&, const std::string&, const std::string&, std::string*) override { return false; }
    bool OpenFile(const FileDialogRequest&, std::string*) override { return false; }
    bool SaveFile(const FileDialogRequest&, std::string*) override { return false; }
    std::vector<std::string> messages;
};

namespace {

std::vector<std::string> ProgramCodeNames()
{
    CompiledGameInfo info{};
    pkx::Program_FillInfo(&info);
    std::vector<std::string> names;
    for (int32_t i = 0; i < info.codeCount; ++i) names.push_back(info.codeTable[i].name);
    return names;
}

// The message of a script exception.
std::string ExceptionMessage(const VQPKXException& e)
{
    const char* last = RuntimeError_LastMessage();
    if (last != nullptr && *last != '\0') return last;
    pkx::Value text = pkx::asText(pkx::In(&e.Value()));
    return text.toString();
}

}  // namespace

GameHarness::GameHarness(std::string name) : m_dialogs(std::make_unique<Dialogs>())
{
    for (char& c : name)
        if (c == '/') c = '_';
    m_root = fs::temp_directory_path() / ("pkx_game_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(m_root);
    m_save = m_root / "save";
    m_bundle = m_root / "bundle";
    fs::create_directories(m_save);
    fs::create_directories(m_bundle);
    // The save area lies below these.
    ::setenv("XDG_DATA_HOME", m_save.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", m_save.c_str(), 1);
}

GameHarness::~GameHarness()
{
    if (m_started) {
        // As a game that ended: the room's end, the game's end, then shutdown.
        g_GameRunning = false;
        EndGame();
        FinishMainLoop();
        ShutdownRunner();
        RunnerPaths_ResetPerPass();
    }
    Dialogs_SetBackend(nullptr);
    ErrorDialog_SetFunction(nullptr);
    RunConsoles_SetCapture(nullptr);
    CommandLine_ResetForTests();
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

bool GameHarness::Start()
{
    m_writer.header->gameName = "Harness";
    m_writer.header->projectName = "Harness";
    m_writer.header->windowWidth = m_roomWidth;
    m_writer.header->windowHeight = m_roomHeight;
    m_writer.header->roomOrder = {0};
    m_writer.header->lastInstanceId = 100000;
    if (!m_writer.options) m_writer.options = DataFileWriter::Options{};

    std::vector<std::optional<ObjectImageEntry>> objects;
    for (const ObjectSpec& spec : m_objects) {
        ObjectImageEntry entry;
        entry.name = spec.name;
        if (!spec.parent.empty()) {
            for (size_t i = 0; i < m_objects.size(); ++i)
                if (m_objects[i].name == spec.parent) entry.parent = int32_t(i);
        }
        objects.push_back(entry);
    }
    m_writer.objects = objects;

    DataFileWriter::Room room;
    room.name = "rmHarness";
    room.width = m_roomWidth;
    room.height = m_roomHeight;
    m_writer.rooms = std::vector<std::optional<DataFileWriter::Room>>{room};
    m_writer.AddProgramScripts(ProgramCodeNames());

    const fs::path file = m_bundle / "data.win";
    if (!m_writer.WriteTo(file.string())) {
        m_log = "cannot write " + file.string();
        return false;
    }

    RunConsoles_SetCapture(&m_log);
    Dialogs_SetBackend(m_dialogs.get());
    ErrorDialog_SetFunction([](const char*, bool) { return true; });
    CommandLine_ResetForTests();
    ParseCommandLineArgs({"runner", "-headless", "-game", file.string()});
    g_GameFilePath = file.string();
    m_started = true;
    if (!PreInitRunner()) return false;
    if (!InitRunner()) return false;
    // The harness asked for no message boxes of its own.
    Dialogs_SetBackend(m_dialogs.get());
    return g_GameRunning;
}

int32_t GameHarness::ObjectIndex(const std::string& name) { return Asset_FindInKind(0, name.c_str()); }

CInstance* GameHarness::Create(const std::string& object, double x, double y)
{
    const int32_t index = ObjectIndex(object);
    if (index < 0) return nullptr;
    return Command_CreateInstanceDepth(index, float(x), float(y), 0, nullptr, nullptr);
}

CInstance* GameHarness::Find(int32_t id) { return CInstance_FindById(id); }

pkx::Value GameHarness::Call(const std::string& script, CInstance* self, std::initializer_list<pkx::Value> args)
{
    m_lastError.clear();
    const CompiledFunction function = pkx::Program_FindFunction(("pkx_Script_" + script).c_str());
    if (function == nullptr) {
        m_lastError = "no script " + script;
        return pkx::Value();
    }
    std::vector<pkx::Value> held(args);
    std::vector<RValue*> pointers;
    for (pkx::Value& v : held) pointers.push_back(v.raw());
    CInstance* me = self != nullptr ? self : AsInstance(g_GlobalObject);
    pkx::Value result;
    RuntimeError_ClearLast();
    try {
        reinterpret_cast<ScriptFunction>(function)(me, me, result.raw(), int32_t(pointers.size()), pointers.data());
    } catch (const VQPKXException& e) {
        m_lastError = ExceptionMessage(e);
        return pkx::Value();
    }
    return result;
}

const std::vector<std::string>& GameHarness::Messages() const { return m_dialogs->messages; }
