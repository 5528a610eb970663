#pragma once
// Builds game data files from a description in code (tests and tools).
//
// Fill in the parts a test needs (header, scripts, code entries, variable and
// function references, code lists, options, languages, features, raw chunks)
// and call Build(): the writer lays the chunks out in a "FORM" container,
// pools every text in "STRG" and computes every absolute offset. Layout()
// then tells where each chunk landed, for tests that damage a file on purpose.
//
// New chunk kinds join as further descriptions; Chunk is the low-level builder
// they use (fields, pooled texts, labels for offsets inside the same chunk).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/datafile/ObjectRecord.h"

class DataFileWriter {
public:
    // ---- Low-level chunk payload builder.
    class Chunk {
    public:
        Chunk& U8(uint8_t v);
        Chunk& U16(uint16_t v);
        Chunk& U32(uint32_t v);
        Chunk& I32(int32_t v) { return U32(uint32_t(v)); }
        Chunk& U64(uint64_t v);
        Chunk& F32(float v);
        Chunk& Bytes(const void* data, size_t count);
        // A u32 holding the absolute offset of the text, pooled in STRG.
        Chunk& Text(const std::string& text);
        // Text, or 0 when there is none.
        Chunk& TextOrNull(const std::optional<std::string>& text);
        // A u32 holding the absolute offset of a label plus `addend`; the
        // label is one of this chunk, or "TAG:label" for a label of the chunk
        // with that tag.
        Chunk& OffsetOf(const std::string& label, int64_t addend = 0);
        // Names the current position.
        Chunk& Label(const std::string& label);
        // Moves the write position (the payload grows with zeros as needed).
        Chunk& Seek(size_t position);
        size_t Position() const { return m_pos; }
        size_t Size() const { return m_bytes.size(); }

    private:
        friend class DataFileWriter;
        void Put(const void* data, size_t count);
        std::vector<uint8_t> m_bytes;
        size_t m_pos = 0;
        std::vector<std::pair<size_t, std::string>> m_texts;   // position -> text
        struct OffsetFix {
            size_t position;
            std::string label;
            int64_t addend;
        };
        std::vector<OffsetFix> m_offsets;
        std::map<std::string, size_t> m_labels;
    };

    // ---- Descriptions.
    struct Header {
        std::string tag = "GEN8";
        uint8_t debugOffFlags = 0;
        uint8_t version = 15;
        std::optional<std::string> gameName = std::string("TestGame");
        std::optional<std::string> configName;  // none: "Default"
        std::optional<std::string> projectName = std::string("TestGame");
        std::optional<std::string> displayName;  // version 10 on
        uint32_t lastInstanceId = 100000;
        uint32_t lastTileId = 10000000;
        uint32_t gameId = 1234;
        uint32_t gameIdWords[4] = {0, 0, 0, 0};
        uint32_t windowWidth = 800;
        uint32_t windowHeight = 480;
        uint32_t flags = 2;
        uint64_t runtimeOptions = ~uint64_t(0);  // version 12 on
        std::vector<uint32_t> roomOrder;
        float gameSpeed = 60.0f;  // version 14 on
    };

    struct Script {
        std::string name;  // "pkx_Script_<name>"
        uint32_t codeId = 0;
    };

    struct CodeEntry {
        std::string name;
        std::vector<uint32_t> words;  // byte code
        bool sharesCode = false;      // format 15 on: field +16
    };

    // Marks an instruction word of a code entry.
    struct Occurrence {
        int32_t entry = 0;
        int32_t word = 0;  // index of the instruction word in the entry's byte code
    };

    struct VariableRef {
        std::string name;
        int32_t kind = -1;
        int32_t id = -1;
        std::vector<Occurrence> occurrences;
    };
    struct Variables {
        uint32_t globalCount = 0;
        uint32_t instanceCount = 0;
        uint32_t localLimit = 0;
        std::vector<VariableRef> refs;
    };

    struct FunctionRef {
        std::string name;
        std::vector<Occurrence> occurrences;
    };

    struct Options {
        int32_t marker = -1;
        uint32_t format = 2;
        uint64_t bits = 0;
        uint32_t windowColour = 0;
        std::vector<std::pair<std::string, std::string>> constants;
    };

    struct Language {
        std::string name;
        std::string region;
        std::vector<std::string> texts;
    };
    struct Languages {
        std::vector<std::string> keys;
        std::vector<Language> languages;
    };

    // ---- Rooms ("ROOM").
    struct RoomView {
        bool visible = false;
        int32_t xview = 0, yview = 0, wview = 640, hview = 480;
        int32_t xport = 0, yport = 0, wport = 640, hport = 480;
        int32_t hborder = 32, vborder = 32;
        int32_t hspeed = -1, vspeed = -1;
        int32_t object = -1;
    };
    struct RoomPlacement {
        int32_t x = 0, y = 0;
        int32_t objectIndex = 0;
        int32_t instanceId = 100001;
        int32_t creationCode = -1;     // code id
        float scaleX = 1.0f, scaleY = 1.0f;
        float imageSpeed = 1.0f;
        int32_t imageIndex = 0;
        uint32_t colour = 0xFFFFFFFFu;
        float angle = 0.0f;
        int32_t preCreationCode = -1;  // code id

        // An instance of `object` with id `id` at (x, y), everything else default.
        static RoomPlacement At(int32_t object, int32_t id, int32_t x, int32_t y)
        {
            RoomPlacement p;
            p.objectIndex = object;
            p.instanceId = id;
            p.x = x;
            p.y = y;
            return p;
        }
    };
    struct Room {
        std::optional<std::string> name = std::string("room");
        std::optional<std::string> caption;
        uint32_t width = 640, height = 480, speed = 30;
        bool persistent = false;
        int32_t creationCodeId = -1;
        uint16_t flags = 0;   // bit 0 views, bit 1 clear viewport, bit 2 keep the display
        int16_t version = 5;
        uint32_t backgroundCount = 0;  // entries in the background list (they must not exist)
        std::vector<RoomView> views;
        std::vector<RoomPlacement> placements;
        uint32_t tileCount = 0;        // entries in the tile list (they must not exist)
        std::vector<int32_t> creationOrder;
        bool physicsWorld = false;
        float gravityX = 0.0f, gravityY = 0.0f, pixToMeters = 0.0f;
        std::vector<int32_t> sequences;
        // Writes the layer list at the chunk's current position (the record's
        // layer field points there); labels it makes must start with
        // `labelPrefix`. Without it an empty list is written.
        std::function<void(Chunk& chunk, const std::string& labelPrefix)> writeLayers;
    };

    std::optional<Header> header = Header();
    std::optional<Options> options;
    std::optional<Languages> languages;
    std::optional<std::vector<std::optional<Script>>> scripts;  // empty slot: a null record
    std::optional<std::vector<int32_t>> globalInit;             // "GLOB"
    std::optional<std::vector<int32_t>> gameEnd;                // "BXEN"
    std::optional<std::vector<CodeEntry>> code;
    std::optional<Variables> variables;
    std::optional<std::vector<FunctionRef>> functions;
    std::optional<std::vector<std::optional<std::string>>> features;
    std::optional<std::vector<std::optional<Room>>> rooms;  // empty slot: offset 0
    // "OBJT"; empty slot: offset 0. Laid out for `objectFormat`, else for the
    // header's format version (15 without a header).
    std::optional<std::vector<std::optional<ObjectImageEntry>>> objects;
    std::optional<uint8_t> objectFormat;

    // ---- Timelines ("TMLN").
    struct TimeLineMoment {
        int32_t time = 0;
        int32_t codeId = -1;   // the code of the moment's one action; -1: an action without code
        bool hasEvent = true;  // false: the moment's event offset is 0
    };
    struct TimeLine {
        std::optional<std::string> name;  // none: name offset 0
        std::vector<TimeLineMoment> moments;
    };
    // Empty slot: offset 0. Records are "TMLN:l<i>", their moment entries
    // start at "TMLN:l<i>m" and moment k's event record is "TMLN:l<i>e<k>".
    std::optional<std::vector<std::optional<TimeLine>>> timelines;
    // ---- Paths ("PATH").
    struct PathPoint {
        float x = 0.0f, y = 0.0f, speed = 100.0f;
    };
    struct Path {
        std::string name;
        uint32_t kind = 0;
        uint32_t closed = 1;
        uint32_t precision = 4;
        std::vector<PathPoint> points;
    };
    // Empty slot: offset 0. Entries are "PATH:p<i>".
    std::optional<std::vector<std::optional<Path>>> paths;
    // Texts that go into STRG whether or not a chunk refers to them.
    std::vector<std::string> strings;

    // A chunk written as given, before STRG (after the described chunks).
    void AddChunk(const std::string& tag, const Chunk& payload);
    void AddRawChunk(const std::string& tag, const std::vector<uint8_t>& payload);

    // Script records and top levels of a program's code table (its names in
    // table order): every "pkx_Script_<name>" becomes a script record over its
    // code index and every "pkx_GlobalScript_<file>" a top level run at load,
    // both in table order, so the scripts bind as at game start.
    void AddProgramScripts(const std::vector<std::string>& codeNames);

    // ---- Output.
    std::vector<uint8_t> Build();
    // Builds and writes; false when the file cannot be written.
    bool WriteTo(const std::string& path);

    struct Placed {
        std::string tag;
        uint32_t headerAt;   // offset of the tag
        uint32_t payloadAt;  // offset of the payload
        uint32_t length;
    };
    // Where each chunk landed in the last Build, in file order.
    const std::vector<Placed>& Layout() const { return m_layout; }
    const Placed* Find(const std::string& tag) const;
    // The absolute offset of a pooled text in the last Build (0 when absent).
    uint32_t TextOffset(const std::string& text) const;
    // The absolute offset of a label of a chunk ("TAG:label") in the last
    // Build (0 when absent). Room records are "ROOM:r<i>", their view and
    // placement records "ROOM:r<i>v<k>" and "ROOM:r<i>p<k>"; object records
    // are "OBJT:o<i>".
    uint32_t LabelOffset(const std::string& tagAndLabel) const;
    // The absolute offset of an instruction word of a code entry in the last Build.
    uint32_t CodeWordOffset(int32_t entry, int32_t word) const;

private:
    Chunk BuildHeader() const;
    Chunk BuildOptions() const;
    Chunk BuildLanguages() const;
    Chunk BuildScripts() const;
    static Chunk BuildCodeList(const std::vector<int32_t>& list);
    Chunk BuildCode();
    Chunk BuildVariables() const;
    Chunk BuildFunctions() const;
    Chunk BuildFeatures() const;
    Chunk BuildRooms() const;
    Chunk BuildObjects() const;
    Chunk BuildTimeLines() const;
    Chunk BuildPaths() const;
    // An event record (number, action count, the action's offset) with at
    // most one action, whose code id sits after eight zero words.
    static void WriteEventRecord(Chunk& c, const std::string& label, int32_t number, bool hasAction, int32_t codeId);

    std::vector<std::pair<std::string, Chunk>> m_extra;
    std::vector<Placed> m_layout;
    std::map<std::string, uint32_t> m_textOffsets;
    std::map<std::string, uint32_t> m_labelOffsets;  // "TAG:label" -> absolute offset
};
