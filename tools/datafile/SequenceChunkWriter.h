#pragma once
// The chunks of animation curves ("ACRV"), sequences ("SEQN") and asset tags
// ("TAGS"), written in that order. Curve record i is labelled "ACRV:c<i>";
// sequence record i "SEQN:s<i>", its track records "SEQN:s<i>t<n>" in reading
// order (each track before its sub-tracks) and the keyframe section of track n
// "SEQN:s<i>t<n>k"; asset entry i of the tags "TAGS:e<i>".
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct CurvePointDescription {
    float posx = 0.0f, value = 0.0f;
    float inHandleX = 0.0f, inHandleY = 0.0f, outHandleX = 0.0f, outHandleY = 0.0f;
};

struct CurveChannelDescription {
    std::optional<std::string> name;
    int32_t type = 0;  // 0 linear, 1 Catmull-Rom, 2 Bezier
    int32_t iterations = 16;
    std::vector<CurvePointDescription> points;
};

struct CurveDescription {
    std::optional<std::string> name;  // not written for embedded curves
    std::vector<CurveChannelDescription> channels;
};

// One channel record; which fields are written depends on the track model.
struct SequenceKeyDescription {
    int32_t channel = 0;
    // Graphic: sprite; audio: sound, emitter, mode; bool (the whole word);
    // sequence; sprite frames: image; instance: object; particle: system.
    std::vector<int32_t> ints;
    float value = 0.0f;              // real, audio effect
    uint32_t colour = 0xFFFFFFFFu;   // colour
    int32_t curve = -1;              // real, colour, audio effect
    std::optional<CurveDescription> embeddedCurve;
    std::optional<std::string> text;  // string, text
    int32_t wrap = 0;                 // text
    uint32_t alignment = 0;           // text
    int32_t fontIndex = -1;           // text
    std::vector<std::optional<std::string>> messages;  // broadcast-message keys
    std::optional<std::string> moment;                 // moment keys: the function
    int32_t momentCount = 1;                           // written when `moment` is set
};

struct SequenceKeyframeDescription {
    float frame = 0.0f, length = 0.0f;
    bool stretch = false, disabled = false;
    std::vector<SequenceKeyDescription> keys;
};

struct SequenceTrackDescription {
    std::string model = "GraphicTrack";  // written after the prefix "GM"
    std::optional<std::string> name;
    int32_t subType = 0, traits = 0;
    bool claimsParameter = false;
    std::vector<std::pair<int32_t, int32_t>> tags;  // kind, then the linked id for kind 0
    // Type name and, for "BXAnimCurve", the embedded curve.
    std::vector<std::pair<std::string, std::optional<CurveDescription>>> resources;
    std::vector<SequenceTrackDescription> subTracks;
    int32_t interpolation = 0;  // parameter models
    std::vector<SequenceKeyframeDescription> keyframes;
};

struct SequenceDescription {
    std::optional<std::string> name;
    int32_t loopmode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 60.0f;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    float width = 0.0f, height = 0.0f;
    std::vector<SequenceKeyframeDescription> messageKeyframes;
    std::vector<SequenceTrackDescription> tracks;
    std::vector<std::pair<int32_t, std::optional<std::string>>> eventFunctions;  // event id, function
    std::vector<SequenceKeyframeDescription> momentKeyframes;
};

struct TaggedAssetDescription {
    int32_t key = 0;  // kind << 24 | index
    std::vector<std::string> tags;
};

struct TagsDescription {
    uint32_t version = 1;
    std::vector<std::string> tags;
    std::vector<TaggedAssetDescription> assets;
};

// One sequence record as the sequence chunk stores it, labelled `label` (its
// tracks "<label>t<n>"); sprite records carry one as their frame sequence.
void WriteSequenceRecord(DataFileWriter::Chunk& c, const SequenceDescription& s, const std::string& label);

struct SequenceChunks {
    std::optional<std::vector<std::optional<CurveDescription>>> curves;        // empty slot: offset 0
    std::optional<std::vector<std::optional<SequenceDescription>>> sequences;  // empty slot: offset 0
    std::optional<TagsDescription> tags;

    void AddTo(DataFileWriter& writer) const;
};
