#include "tools/datafile/SequenceChunkWriter.h"

namespace {

using Chunk = DataFileWriter::Chunk;

void WriteCurveChannels(Chunk& c, const CurveDescription& curve)
{
    c.I32(int32_t(curve.channels.size()));
    for (const CurveChannelDescription& ch : curve.channels) {
        c.TextOrNull(ch.name).I32(ch.type).I32(ch.iterations).I32(int32_t(ch.points.size()));
        for (const CurvePointDescription& p : ch.points)
            c.F32(p.posx).F32(p.value).F32(p.inHandleX).F32(p.inHandleY).F32(p.outHandleX).F32(p.outHandleY);
    }
}

void WriteEmbeddedCurve(Chunk& c, const CurveDescription& curve)
{
    c.U32(0);
    WriteCurveChannels(c, curve);
}

int32_t Int(const SequenceKeyDescription& k, size_t i, int32_t fallback)
{
    return i < k.ints.size() ? k.ints[i] : fallback;
}

void WriteKey(Chunk& c, const std::string& model, const SequenceKeyDescription& k)
{
    c.I32(k.channel);
    if (model == "GraphicTrack") {
        c.I32(Int(k, 0, -1));
    } else if (model == "AudioTrack") {
        c.I32(Int(k, 0, -1)).I32(Int(k, 1, -1)).I32(Int(k, 2, 0));
    } else if (model == "RealTrack" || model == "ColourTrack" || model == "AudioEffectTrack") {
        if (model == "ColourTrack") c.U32(k.colour);
        else c.F32(k.value);
        c.I32(k.embeddedCurve.has_value() ? 1 : 0).I32(k.curve);
        if (k.embeddedCurve.has_value()) WriteEmbeddedCurve(c, *k.embeddedCurve);
    } else if (model == "StringTrack") {
        c.TextOrNull(k.text);
    } else if (model == "TextTrack") {
        c.TextOrNull(k.text).I32(k.wrap).U32(k.alignment).I32(k.fontIndex);
    } else if (model == "Messages") {
        c.I32(int32_t(k.messages.size()));
        for (const auto& m : k.messages) c.TextOrNull(m);
    } else if (model == "Moments") {
        if (k.moment.has_value()) c.I32(k.momentCount).Text(*k.moment);
        else c.I32(0);
    } else {
        // Bool, sequence, sprite frames, instance and particle keys: one word.
        c.I32(Int(k, 0, -1));
    }
}

void WriteKeyframes(Chunk& c, const std::string& model, const std::vector<SequenceKeyframeDescription>& keyframes)
{
    c.I32(int32_t(keyframes.size()));
    for (const SequenceKeyframeDescription& k : keyframes) {
        c.F32(k.frame).F32(k.length).U32(k.stretch ? 1 : 0).U32(k.disabled ? 1 : 0).I32(int32_t(k.keys.size()));
        for (const SequenceKeyDescription& key : k.keys) WriteKey(c, model, key);
    }
}

bool HasKeyframes(const std::string& model)
{
    return model != "ClipMaskTrack" && model != "ClipMask_Mask" && model != "ClipMask_Subject" && model != "GroupTrack";
}

void WriteTrack(Chunk& c, const SequenceTrackDescription& t, const std::string& prefix, int32_t& counter)
{
    const std::string label = prefix + "t" + std::to_string(counter++);
    c.Label(label);
    c.Text("GM" + t.model).TextOrNull(t.name).I32(t.subType).I32(t.traits).U32(t.claimsParameter ? 1 : 0);
    c.I32(int32_t(t.tags.size())).I32(int32_t(t.resources.size())).I32(int32_t(t.subTracks.size()));
    for (const auto& [kind, id] : t.tags) {
        c.I32(kind);
        if (kind == 0) c.I32(id);
    }
    for (const auto& [type, curve] : t.resources) {
        c.Text(type);
        if (type == "BXAnimCurve" && curve.has_value()) WriteEmbeddedCurve(c, *curve);
    }
    for (const SequenceTrackDescription& sub : t.subTracks) WriteTrack(c, sub, prefix, counter);
    if (!HasKeyframes(t.model)) return;
    c.Label(label + "k");
    if (t.model == "RealTrack" || t.model == "ColourTrack" || t.model == "AudioEffectTrack") c.I32(t.interpolation);
    WriteKeyframes(c, t.model, t.keyframes);
}

}  // namespace

void WriteSequenceRecord(Chunk& c, const SequenceDescription& s, const std::string& label)
{
    c.Label(label);
    c.TextOrNull(s.name).I32(s.loopmode).F32(s.playbackSpeed).I32(s.playbackSpeedType).F32(s.length);
    c.I32(s.xorigin).I32(s.yorigin).F32(s.volume).F32(s.width).F32(s.height);
    WriteKeyframes(c, "Messages", s.messageKeyframes);
    c.I32(int32_t(s.tracks.size()));
    int32_t counter = 0;
    for (const SequenceTrackDescription& t : s.tracks) WriteTrack(c, t, label, counter);
    c.I32(int32_t(s.eventFunctions.size()));
    for (const auto& [event, function] : s.eventFunctions) c.I32(event).TextOrNull(function);
    WriteKeyframes(c, "Moments", s.momentKeyframes);
}

void SequenceChunks::AddTo(DataFileWriter& writer) const
{
    if (curves.has_value()) {
        Chunk c;
        c.U32(1).I32(int32_t(curves->size()));
        for (size_t i = 0; i < curves->size(); ++i) {
            if ((*curves)[i].has_value()) c.OffsetOf("c" + std::to_string(i));
            else c.U32(0);
        }
        for (size_t i = 0; i < curves->size(); ++i) {
            if (!(*curves)[i].has_value()) continue;
            const CurveDescription& curve = *(*curves)[i];
            c.Label("c" + std::to_string(i));
            c.TextOrNull(curve.name).U32(0);
            WriteCurveChannels(c, curve);
        }
        writer.AddChunk("ACRV", c);
    }
    if (sequences.has_value()) {
        Chunk c;
        c.U32(1).I32(int32_t(sequences->size()));
        for (size_t i = 0; i < sequences->size(); ++i) {
            if ((*sequences)[i].has_value()) c.OffsetOf("s" + std::to_string(i));
            else c.U32(0);
        }
        for (size_t i = 0; i < sequences->size(); ++i)
            if ((*sequences)[i].has_value()) WriteSequenceRecord(c, *(*sequences)[i], "s" + std::to_string(i));
        writer.AddChunk("SEQN", c);
    }
    if (tags.has_value()) {
        Chunk c;
        c.U32(tags->version).U32(uint32_t(tags->tags.size()));
        for (const std::string& t : tags->tags) c.Text(t);
        c.U32(uint32_t(tags->assets.size()));
        for (size_t i = 0; i < tags->assets.size(); ++i) c.OffsetOf("e" + std::to_string(i));
        for (size_t i = 0; i < tags->assets.size(); ++i) {
            const TaggedAssetDescription& a = tags->assets[i];
            c.Label("e" + std::to_string(i));
            c.I32(a.key).U32(uint32_t(a.tags.size()));
            for (const std::string& t : a.tags) c.Text(t);
        }
        writer.AddChunk("TAGS", c);
    }
}
