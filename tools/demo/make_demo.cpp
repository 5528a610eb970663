// Writes the demonstration game's data file: two rooms, a logger object in
// each and a persistent object that is carried from the first into the
// second. The objects' events are the compiled ones of game/demo; their code
// ids are their places in this program's code table, which is the runner's
// (both link the same game code).
//
//   make_demo <output file> [--fps <frames per second>]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Compiled/CompiledProgram.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

// Event types of the object records.
constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kOther = 7;
constexpr int32_t kPreCreate = 14;

struct EventCode {
    int32_t type;
    int32_t number;
    const char* code;
};

bool AddObject(DataFileWriter& w, const char* name, bool persistent, const std::vector<EventCode>& events)
{
    ObjectImageEntry object;
    object.name = name;
    object.persistent = persistent;
    for (const EventCode& e : events) {
        const int32_t id = pkx::Program_CodeIndex(e.code);
        if (id < 0) {
            std::fprintf(stderr, "make_demo: the program has no compiled event %s\n", e.code);
            return false;
        }
        object.events.push_back({e.type, e.number, id});
    }
    w.objects->push_back(object);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string output;
    double fps = 60.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            fps = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(fps > 0.0 && fps <= 10000.0)) {
                std::fprintf(stderr, "make_demo: --fps wants a number of frames per second from 1 to 10000\n");
                return 2;
            }
        } else if (output.empty() && argv[i][0] != '-') {
            output = argv[i];
        } else {
            output.clear();
            break;
        }
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: make_demo <output file> [--fps <frames per second>]\n");
        return 2;
    }

    DataFileWriter w;
    w.header->gameName = "Demo";
    w.header->projectName = "Demo";
    w.header->windowWidth = 640;
    w.header->windowHeight = 480;
    w.header->lastInstanceId = 100003;
    w.header->gameSpeed = float(fps);
    w.header->roomOrder = {0, 1};
    w.options = DataFileWriter::Options{};

    w.objects.emplace();
    const bool ok =
        AddObject(w, "oDemoLogger", false,
                  {{kPreCreate, 0, "pkx_Object_oDemoLogger_PreCreate_0"},
                   {kCreate, 0, "pkx_Object_oDemoLogger_Create_0"},
                   {kStep, 0, "pkx_Object_oDemoLogger_Step_0"},
                   {kStep, 1, "pkx_Object_oDemoLogger_Step_1"},
                   {kStep, 2, "pkx_Object_oDemoLogger_Step_2"},
                   {kOther, 2, "pkx_Object_oDemoLogger_Other_2"},
                   {kOther, 3, "pkx_Object_oDemoLogger_Other_3"},
                   {kOther, 4, "pkx_Object_oDemoLogger_Other_4"},
                   {kOther, 5, "pkx_Object_oDemoLogger_Other_5"}}) &&
        AddObject(w, "oDemoCarrier", true,
                  {{kCreate, 0, "pkx_Object_oDemoCarrier_Create_0"},
                   {kOther, 3, "pkx_Object_oDemoCarrier_Other_3"},
                   {kOther, 4, "pkx_Object_oDemoCarrier_Other_4"}});
    if (!ok) return 1;

    DataFileWriter::Room first;
    first.name = "rmDemoFirst";
    first.speed = uint32_t(fps);
    using Placement = DataFileWriter::RoomPlacement;
    first.placements = {Placement::At(0, 100001, 160, 240), Placement::At(1, 100002, 320, 240)};
    first.creationOrder = {100001, 100002};
    DataFileWriter::Room last;
    last.name = "rmDemoLast";
    last.speed = uint32_t(fps);
    last.placements = {Placement::At(0, 100003, 480, 240)};
    last.creationOrder = {100003};
    w.rooms = std::vector<std::optional<DataFileWriter::Room>>{first, last};

    if (!w.WriteTo(output)) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("make_demo: wrote %s\n", output.c_str());
    return 0;
}
