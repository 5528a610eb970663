#pragma once
// The game's code run headless, for the game suite: a data file written with
// the data-file writer (the objects and rooms a test asks for, plus the script
// records and top levels of this program's code table), loaded and started by
// the runner's own start-up without a window or a frame loop, so the scripts
// are bound as at game start. A test then creates instances and calls scripts
// by name with arguments and a chosen self. Each harness has its own save area
// and bundle folder, removed afterwards; message boxes are recorded, not shown.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Files/Compiled/Compiled.h"
#include "tools/datafile/DataFileWriter.h"

class CInstance;

class GameHarness {
public:
    // An object of the test's data file, at the next index.
    struct ObjectSpec {
        std::string name;
        std::string parent;  // empty: none
    };

    // `name` names its folders (a test's name, say), below the temporary folder.
    explicit GameHarness(std::string name);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Before Start: the objects (index order) and the room size. The one room,
    // "rmHarness", starts empty.
    void Objects(const std::vector<ObjectSpec>& objects) { m_objects = objects; }
    void RoomSize(uint32_t width, uint32_t height)
    {
        m_roomWidth = width;
        m_roomHeight = height;
    }
    // More of the file (sprites, ...) before it is written.
    DataFileWriter& Writer() { return m_writer; }

    // Writes the file into the bundle folder and starts the game; false (with
    // the console in Log()) when it does not run.
    bool Start();

    // The object index of a name, -1 when there is none.
    static int32_t ObjectIndex(const std::string& name);
    // A new instance of the named object at (x, y), depth 0, with its events run.
    CInstance* Create(const std::string& object, double x = 0.0, double y = 0.0);
    // An instance by id, null when gone or deactivated.
    static CInstance* Find(int32_t id);

    // Calls the script "pkx_Script_<name>" with `self` (and other) as the
    // calling instance; null self runs it on the global object. A script error
    // gives undefined and leaves its message in LastError().
    pkx::Value Call(const std::string& script, CInstance* self, std::initializer_list<pkx::Value> args = {});
    const std::string& LastError() const { return m_lastError; }

    // Message boxes shown so far (show_message), in order.
    const std::vector<std::string>& Messages() const;
    // The runner's console output so far.
    const std::string& Log() const { return m_log; }

    const std::filesystem::path& SaveFolder() const { return m_save; }
    const std::filesystem::path& BundleFolder() const { return m_bundle; }

private:
    class Dialogs;
    DataFileWriter m_writer;
    std::vector<ObjectSpec> m_objects;
    uint32_t m_roomWidth = 1920;
    uint32_t m_roomHeight = 1080;
    std::filesystem::path m_root, m_save, m_bundle;
    std::unique_ptr<Dialogs> m_dialogs;
    std::string m_log;
    std::string m_lastError;
    bool m_started = false;
};
