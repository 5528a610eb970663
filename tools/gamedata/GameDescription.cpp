#include "tools/gamedata/GameDescription.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Files/Compiled/CompiledProgram.h"
#include "Files/Script/CompiledGame.h"
#include "tools/datafile/LayerRecordWriter.h"

namespace gamedata {

namespace {

// Event names as the compiled events spell them, by event type.
constexpr const char* kEventNames[] = {"Create",   "Destroy",  "Alarm",      "Step",    "Collision",
                                       "Keyboard", "Mouse",    "Other",      "Draw",    "KeyPress",
                                       "KeyRelease", "Trigger", "CleanUp",   "Gesture", "PreCreate"};

// One file's reading: names the file and the asset in every message.
struct Reader {
    std::string file;
    std::string error;

    bool Fail(const std::string& where, const std::string& what)
    {
        error = file + ": " + where + ": " + what;
        return false;
    }

    bool Int(json_object* o, const char* key, int32_t& out, const std::string& where, bool required = false)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return !required || Fail(where, std::string("no \"") + key + "\"");
        if (!json_object_is_type(v, json_type_int)) return Fail(where, std::string("\"") + key + "\" is not a whole number");
        const int64_t n = json_object_get_int64(v);
        if (n < INT32_MIN || n > INT32_MAX) return Fail(where, std::string("\"") + key + "\" is out of range");
        out = int32_t(n);
        return true;
    }
    bool Num(json_object* o, const char* key, double& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
            return Fail(where, std::string("\"") + key + "\" is not a number");
        out = json_object_get_double(v);
        return true;
    }
    bool Bool(json_object* o, const char* key, bool& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_boolean)) return Fail(where, std::string("\"") + key + "\" is not true or false");
        out = json_object_get_boolean(v);
        return true;
    }
    bool Str(json_object* o, const char* key, std::string& out, const std::string& where, bool required = false)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return !required || Fail(where, std::string("no \"") + key + "\"");
        if (!json_object_is_type(v, json_type_string)) return Fail(where, std::string("\"") + key + "\" is not a text");
        out = json_object_get_string(v);
        if (required && out.empty()) return Fail(where, std::string("\"") + key + "\" is empty");
        return true;
    }
    // A list of texts (absent: empty).
    bool Strs(json_object* o, const char* key, std::vector<std::string>& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(where, std::string("\"") + key + "\" is not a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_string)) return Fail(where, std::string("\"") + key + "\" holds a non-text");
            out.push_back(json_object_get_string(e));
        }
        return true;
    }
    bool Ints(json_object* o, const char* key, std::vector<int32_t>& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(where, std::string("\"") + key + "\" is not a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_int)) return Fail(where, std::string("\"") + key + "\" holds a non-number");
            out.push_back(int32_t(json_object_get_int(e)));
        }
        return true;
    }
    // The records of a list key, each checked to be a JSON object.
    bool Records(json_object* root, const char* key, std::vector<json_object*>& out)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(root, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(key, "is not a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_object))
                return Fail(std::string(key) + " entry " + std::to_string(i), "is not a record");
            out.push_back(e);
        }
        return true;
    }

    bool Object(json_object* o, ObjectDesc& d)
    {
        if (!Str(o, "name", d.name, "an object", true)) return false;
        const std::string w = "object " + d.name;
        return Int(o, "index", d.index, w, true) && Strs(o, "aliases", d.aliases, w) && Str(o, "parent", d.parent, w) &&
               Int(o, "sprite", d.sprite, w) && Int(o, "mask", d.mask, w) && Int(o, "depth", d.depth, w) &&
               Bool(o, "visible", d.visible, w) && Bool(o, "solid", d.solid, w) &&
               Bool(o, "persistent", d.persistent, w) && Strs(o, "events", d.events, w);
    }

    bool Room(json_object* o, RoomDesc& d)
    {
        if (!Str(o, "name", d.name, "a room", true)) return false;
        const std::string w = "room " + d.name;
        if (!Int(o, "index", d.index, w, true) || !Int(o, "width", d.width, w, true) ||
            !Int(o, "height", d.height, w, true) || !Bool(o, "persistent", d.persistent, w))
            return false;
        if (d.width <= 0 || d.height <= 0) return Fail(w, "has no size");
        std::vector<json_object*> layers, instances;
        if (!Records(o, "layers", layers) || !Records(o, "instances", instances)) return Fail(w, error);
        for (json_object* l : layers) {
            LayerDesc ld;
            if (!Str(l, "name", ld.name, w + " layer", true) || !Int(l, "depth", ld.depth, w + " layer " + ld.name)) return false;
            d.layers.push_back(ld);
        }
        for (json_object* i : instances) {
            InstanceDesc id;
            if (!Str(i, "object", id.object, w + " instance", true) || !Int(i, "x", id.x, w + " instance of " + id.object) ||
                !Int(i, "y", id.y, w + " instance of " + id.object) ||
                !Str(i, "layer", id.layer, w + " instance of " + id.object, true))
                return false;
            d.instances.push_back(id);
        }
        return true;
    }

    bool Game(json_object* o, GameDesc& d)
    {
        const std::string w = "game";
        if (!Str(o, "name", d.name, w, true) || !Str(o, "project", d.project, w, true) || !Num(o, "speed", d.speed, w) ||
            !Int(o, "window_width", d.windowWidth, w, true) || !Int(o, "window_height", d.windowHeight, w, true) ||
            !Ints(o, "room_order", d.roomOrder, w) || !Strs(o, "foreign_code_objects", d.foreignCodeObjects, w))
            return false;
        json_object* options = nullptr;
        if (json_object_object_get_ex(o, "options", &options) && !Ints(options, "bits", d.optionBits, "game options"))
            return false;
        for (int32_t bit : d.optionBits)
            if (bit < 0 || bit > 63) return Fail("game options", "bit " + std::to_string(bit) + " is out of range");
        if (!(d.speed > 0.0)) return Fail(w, "\"speed\" is not above 0");
        return true;
    }
};

}  // namespace

bool ReadDescriptionText(const std::string& text, const std::string& fileName, Description& out, std::string& error)
{
    Reader r{fileName, {}};
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), int(text.size()) + 1);
    const json_tokener_error jerr = json_tokener_get_error(tok);
    json_tokener_free(tok);
    if (!root || jerr != json_tokener_success) {
        if (root) json_object_put(root);
        error = fileName + ": not valid JSON (" + json_tokener_error_desc(jerr) + ")";
        return false;
    }
    bool ok = json_object_is_type(root, json_type_object) || r.Fail("file", "is not a JSON record");
    std::vector<json_object*> objects, rooms;
    ok = ok && r.Records(root, "objects", objects) && r.Records(root, "rooms", rooms);
    for (json_object* o : objects) {
        if (!ok) break;
        ObjectDesc d;
        ok = r.Object(o, d);
        if (ok) out.objects.push_back(std::move(d));
    }
    for (json_object* o : rooms) {
        if (!ok) break;
        RoomDesc d;
        ok = r.Room(o, d);
        if (ok) out.rooms.push_back(std::move(d));
    }
    json_object* game = nullptr;
    if (ok && json_object_object_get_ex(root, "game", &game)) {
        if (out.game) {
            ok = r.Fail("game", "is described twice");
        } else if (!json_object_is_type(game, json_type_object)) {
            ok = r.Fail("game", "is not a record");
        } else {
            GameDesc d;
            ok = r.Game(game, d);
            if (ok) out.game = std::move(d);
        }
    }
    json_object_put(root);
    if (!ok) error = r.error;
    return ok;
}

bool ReadDescription(const std::string& folder, Description& out, std::string& error)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            error = path.string() + ": cannot be read";
            return false;
        }
        if (!ReadDescriptionText(text.str(), path.filename().string(), out, error)) return false;
    }
    if (!out.game) {
        error = folder + ": no file describes the \"game\"";
        return false;
    }
    return true;
}

CodeNames ProgramCodeNames()
{
    CompiledGameInfo info{};
    pkx::Program_FillInfo(&info);
    CodeNames names;
    for (int32_t i = 0; i < info.codeCount; ++i) names.push_back(info.codeTable[i].name);
    return names;
}

namespace {

const ObjectDesc* FindObject(const Description& d, const std::string& name)
{
    for (const ObjectDesc& o : d.objects) {
        if (o.name == name) return &o;
        for (const std::string& a : o.aliases)
            if (a == name) return &o;
    }
    return nullptr;
}

std::string CodeName(const ObjectDesc& o, const std::string& event, const Description& d)
{
    int32_t type = 0, number = 0;
    if (!EventOf(d, event, type, number)) return {};
    return "pkx_Object_" + o.name + "_" + kEventNames[type] + "_" + std::to_string(number);
}

constexpr const char* kObjectPrefix = "pkx_Object_";

}  // namespace

bool EventOf(const Description& d, const std::string& event, int32_t& type, int32_t& number)
{
    const size_t cut = event.rfind('_');
    if (cut == std::string::npos || cut + 1 >= event.size()) return false;
    const std::string kind = event.substr(0, cut), arg = event.substr(cut + 1);
    for (type = 0; type < int32_t(std::size(kEventNames)); ++type)
        if (kind == kEventNames[type]) break;
    if (type == int32_t(std::size(kEventNames))) return false;
    if (type == 4 && !std::isdigit(static_cast<unsigned char>(arg[0]))) {
        const ObjectDesc* other = FindObject(d, arg);
        if (!other) return false;
        number = other->index;
        return true;
    }
    for (char c : arg)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (arg.size() > 9) return false;
    number = std::stoi(arg);
    return true;
}

std::vector<std::string> Check(const Description& d, const CodeNames& code, bool withCode)
{
    std::vector<std::string> faults;
    std::map<int32_t, std::string> objectAt;
    std::map<std::string, const ObjectDesc*> byName;
    for (const ObjectDesc& o : d.objects) {
        if (o.index < 0) faults.push_back("object " + o.name + ": index " + std::to_string(o.index) + " is negative");
        auto [at, fresh] = objectAt.emplace(o.index, o.name);
        if (!fresh)
            faults.push_back("object " + o.name + ": index " + std::to_string(o.index) + " is also object " + at->second);
        std::vector<std::string> names = o.aliases;
        names.push_back(o.name);
        for (const std::string& n : names)
            if (!byName.emplace(n, &o).second) faults.push_back("object " + n + ": the name is given twice");
    }
    for (const ObjectDesc& o : d.objects) {
        if (o.parent.empty()) continue;
        if (!byName.count(o.parent)) {
            faults.push_back("object " + o.name + ": unknown parent " + o.parent);
            continue;
        }
        // Walk up; a walk longer than the object count has met a cycle.
        const ObjectDesc* p = &o;
        for (size_t steps = 0; p && !p->parent.empty(); ++steps) {
            auto it = byName.find(p->parent);
            p = it == byName.end() ? nullptr : it->second;
            if (p == &o || steps > d.objects.size()) {
                faults.push_back("object " + o.name + ": its parents form a cycle");
                break;
            }
        }
    }

    std::set<std::string> codeSet(code.begin(), code.end());
    std::set<std::string> listed;
    for (const ObjectDesc& o : d.objects) {
        for (const std::string& e : o.events) {
            const std::string name = CodeName(o, e, d);
            if (name.empty()) {
                faults.push_back("object " + o.name + ": " + e + " is no event");
            } else if (withCode && !codeSet.count(name)) {
                faults.push_back("object " + o.name + ": event " + e + " has no code (" + name + ")");
            } else if (!listed.insert(name).second) {
                faults.push_back("object " + o.name + ": event " + e + " is listed twice");
            }
        }
    }
    std::set<std::string> foreign;
    if (d.game) foreign.insert(d.game->foreignCodeObjects.begin(), d.game->foreignCodeObjects.end());
    for (const std::string& name : code) {
        if (name.rfind(kObjectPrefix, 0) != 0 || listed.count(name)) continue;
        // "pkx_Object_<object>_<Event>_<n>": the object's name may hold '_'.
        const std::string rest = name.substr(std::strlen(kObjectPrefix));
        const size_t numberCut = rest.rfind('_');
        const size_t eventCut = numberCut == std::string::npos || numberCut == 0 ? std::string::npos : rest.rfind('_', numberCut - 1);
        const std::string object = eventCut == std::string::npos ? rest : rest.substr(0, eventCut);
        if (foreign.count(object)) continue;
        if (!byName.count(object))
            faults.push_back("object " + object + ": the code has " + name + " but the description has no such object");
        else
            faults.push_back("object " + object + ": the code has " + name + " but the object does not list the event");
    }

    std::map<int32_t, std::string> roomAt;
    for (const RoomDesc& r : d.rooms) {
        if (r.index < 0) faults.push_back("room " + r.name + ": index " + std::to_string(r.index) + " is negative");
        auto [at, fresh] = roomAt.emplace(r.index, r.name);
        if (!fresh) faults.push_back("room " + r.name + ": index " + std::to_string(r.index) + " is also room " + at->second);
        for (const InstanceDesc& i : r.instances) {
            if (!byName.count(i.object)) faults.push_back("room " + r.name + ": instance of unknown object " + i.object);
            const bool onLayer = std::any_of(r.layers.begin(), r.layers.end(), [&](const LayerDesc& l) { return l.name == i.layer; });
            if (!onLayer) faults.push_back("room " + r.name + ": instance of " + i.object + " on unknown layer " + i.layer);
        }
    }
    if (d.game)
        for (int32_t index : d.game->roomOrder)
            if (!roomAt.count(index)) faults.push_back("game: the room order names unknown room " + std::to_string(index));
    return faults;
}

DataFileWriter MakeDataFile(const Description& d, const CodeNames& code)
{
    DataFileWriter w;
    const GameDesc& g = *d.game;
    w.header->gameName = g.name;
    w.header->projectName = g.project;
    w.header->windowWidth = uint32_t(g.windowWidth);
    w.header->windowHeight = uint32_t(g.windowHeight);
    w.header->gameSpeed = float(g.speed);
    w.header->roomOrder.assign(g.roomOrder.begin(), g.roomOrder.end());
    w.options = DataFileWriter::Options{};
    for (int32_t bit : g.optionBits) w.options->bits |= uint64_t(1) << bit;

    std::map<std::string, int32_t> codeId;
    for (size_t i = 0; i < code.size(); ++i) codeId.emplace(code[i], int32_t(i));

    std::map<std::string, int32_t> objectIndex;
    int32_t objectCount = 0;
    for (const ObjectDesc& o : d.objects) {
        objectIndex[o.name] = o.index;
        for (const std::string& a : o.aliases) objectIndex[a] = o.index;
        objectCount = std::max(objectCount, o.index + 1);
    }
    w.objects.emplace(size_t(objectCount));
    for (const ObjectDesc& o : d.objects) {
        ObjectImageEntry e;
        e.name = o.name;
        e.sprite = o.sprite;
        e.mask = o.mask;
        e.depth = o.depth;
        e.visible = o.visible;
        e.solid = o.solid;
        e.persistent = o.persistent;
        e.parent = o.parent.empty() ? -1 : objectIndex.at(o.parent);
        for (const std::string& ev : o.events) {
            int32_t type = 0, number = 0;
            EventOf(d, ev, type, number);
            e.events.push_back({type, number, codeId.at(CodeName(o, ev, d))});
        }
        // The loader wants each event type's entries in number order.
        std::stable_sort(e.events.begin(), e.events.end(), [](const ObjectImageEvent& a, const ObjectImageEvent& b) {
            return a.type != b.type ? a.type < b.type : a.number < b.number;
        });
        (*w.objects)[size_t(o.index)] = std::move(e);
    }

    int32_t roomCount = 0;
    for (const RoomDesc& r : d.rooms) roomCount = std::max(roomCount, r.index + 1);
    w.rooms.emplace(size_t(roomCount));
    int32_t nextId = 100001;
    for (const RoomDesc& r : d.rooms) {
        DataFileWriter::Room room;
        room.name = r.name;
        room.width = uint32_t(r.width);
        room.height = uint32_t(r.height);
        room.speed = uint32_t(g.speed);
        room.persistent = r.persistent;
        std::vector<LayerRecordWriter::Layer> layers;
        for (size_t k = 0; k < r.layers.size(); ++k) {
            LayerRecordWriter::Layer l;
            l.name = r.layers[k].name;
            l.id = int32_t(k);
            l.depth = r.layers[k].depth;
            layers.push_back(std::move(l));
        }
        for (const InstanceDesc& i : r.instances) {
            const int32_t id = nextId++;
            room.placements.push_back(DataFileWriter::RoomPlacement::At(objectIndex.at(i.object), id, i.x, i.y));
            room.creationOrder.push_back(id);
            for (size_t k = 0; k < r.layers.size(); ++k)
                if (r.layers[k].name == i.layer) layers[k].instances.push_back(id);
        }
        room.writeLayers = [layers](DataFileWriter::Chunk& c, const std::string& prefix) {
            LayerRecordWriter::WriteList(c, layers, prefix);
        };
        (*w.rooms)[size_t(r.index)] = std::move(room);
    }
    w.header->lastInstanceId = uint32_t(nextId - 1);
    return w;
}

std::string MakeConstantsHeader(const Description& d)
{
    std::ostringstream h;
    h << "#pragma once\n"
         "// Generated from game/assets by tools/gamedata: do not edit.\n"
         "// The index of every asset the game's description holds, by name.\n"
         "#include <cstdint>\n\n"
         "namespace game::assets {\n\nnamespace object {\n";
    std::vector<std::pair<int32_t, std::string>> objects;
    for (const ObjectDesc& o : d.objects) {
        objects.emplace_back(o.index, o.name);
        for (const std::string& a : o.aliases) objects.emplace_back(o.index, a);
    }
    std::sort(objects.begin(), objects.end());
    for (const auto& [index, name] : objects) h << "constexpr int32_t " << name << " = " << index << ";\n";
    h << "}  // namespace object\n\nnamespace room {\n";
    std::vector<std::pair<int32_t, std::string>> rooms;
    for (const RoomDesc& r : d.rooms) rooms.emplace_back(r.index, r.name);
    std::sort(rooms.begin(), rooms.end());
    for (const auto& [index, name] : rooms) h << "constexpr int32_t " << name << " = " << index << ";\n";
    h << "}  // namespace room\n\n}  // namespace game::assets\n";
    return h.str();
}

}  // namespace gamedata
