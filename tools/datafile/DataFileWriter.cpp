#include "tools/datafile/DataFileWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

// ---- Chunk

void DataFileWriter::Chunk::Put(const void* data, size_t count)
{
    if (m_pos + count > m_bytes.size()) m_bytes.resize(m_pos + count, 0);
    if (count != 0) std::memcpy(m_bytes.data() + m_pos, data, count);
    m_pos += count;
}

DataFileWriter::Chunk& DataFileWriter::Chunk::U8(uint8_t v)
{
    Put(&v, 1);
    return *this;
}

DataFileWriter::Chunk& DataFileWriter::Chunk::U16(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
    return *this;
}

DataFileWriter::Chunk& DataFileWriter::Chunk::U32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(b, 4);
    return *this;
}

DataFileWriter::Chunk& DataFileWriter::Chunk::U64(uint64_t v)
{
    U32(uint32_t(v));
    return U32(uint32_t(v >> 32));
}

DataFileWriter::Chunk& DataFileWriter::Chunk::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

DataFileWriter::Chunk& DataFileWriter::Chunk::Bytes(const void* data, size_t count)
{
    Put(data, count);
    return *this;
}

DataFileWriter::Chunk& DataFileWriter::Chunk::Text(const std::string& text)
{
    m_texts.emplace_back(m_pos, text);
    return U32(0);
}

DataFileWriter::Chunk& DataFileWriter::Chunk::TextOrNull(const std::optional<std::string>& text)
{
    return text.has_value() ? Text(*text) : U32(0);
}

DataFileWriter::Chunk& DataFileWriter::Chunk::OffsetOf(const std::string& label, int64_t addend)
{
    m_offsets.push_back(OffsetFix{m_pos, label, addend});
    return U32(0);
}

DataFileWriter::Chunk& DataFileWriter::Chunk::Label(const std::string& label)
{
    m_labels[label] = m_pos;
    return *this;
}

DataFileWriter::Chunk& DataFileWriter::Chunk::Seek(size_t position)
{
    if (position > m_bytes.size()) m_bytes.resize(position, 0);
    m_pos = position;
    return *this;
}

// ---- Chunk builders

namespace {

uint32_t RoomOrderOffset(uint8_t version)
{
    if (version < 8) return 44;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

std::string EntryLabel(int32_t entry) { return "e" + std::to_string(entry); }

}  // namespace

DataFileWriter::Chunk DataFileWriter::BuildHeader() const
{
    const Header& h = *header;
    Chunk c;
    c.U8(h.debugOffFlags).U8(h.version).U16(0);
    c.TextOrNull(h.gameName).TextOrNull(h.configName);
    c.U32(h.lastInstanceId).U32(h.lastTileId).U32(h.gameId);
    for (uint32_t w : h.gameIdWords) c.U32(w);
    c.Seek(40).TextOrNull(h.projectName);
    if (h.version >= 8) c.Seek(60).U32(h.windowWidth).U32(h.windowHeight).U32(h.flags);
    else c.Seek(68).U32(h.flags);
    if (h.version >= 10) c.Seek(100).TextOrNull(h.displayName);
    if (h.version >= 12) c.Seek(112).U64(h.runtimeOptions);
    if (h.version >= 14) c.Seek(124).U32(6502);
    c.Seek(RoomOrderOffset(h.version)).U32(uint32_t(h.roomOrder.size()));
    for (uint32_t r : h.roomOrder) c.U32(r);
    if (h.version >= 14) {
        const size_t n = h.roomOrder.size();
        c.Seek(132 + 4 * n);
        for (int i = 0; i < 5; ++i) c.U64(0);
        c.F32(h.gameSpeed);
    }
    if (c.Size() < 100) c.Seek(100);  // the fixed part of every header
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildOptions() const
{
    const Options& o = *options;
    Chunk c;
    c.I32(o.marker).U32(o.format).U64(o.bits).U32(0).U32(o.windowColour);
    c.Seek(60).U32(uint32_t(o.constants.size()));
    for (const auto& [name, value] : o.constants) c.Text(name).Text(value);
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildLanguages() const
{
    const Languages& l = *languages;
    Chunk c;
    c.U32(0).I32(int32_t(l.languages.size())).I32(int32_t(l.keys.size()));
    for (const std::string& k : l.keys) c.Text(k);
    for (const Language& lang : l.languages) {
        c.Text(lang.name).Text(lang.region);
        for (size_t k = 0; k < l.keys.size(); ++k) c.Text(k < lang.texts.size() ? lang.texts[k] : std::string());
    }
    return c;
}

namespace {

// The slot table that opens an asset chunk: the count, then the offset of
// each record (labelled prefix + slot number), or 0 for an empty slot.
template <typename T>
void WriteSlotTable(DataFileWriter::Chunk& c, const std::vector<std::optional<T>>& slots, const char* prefix)
{
    c.U32(uint32_t(slots.size()));
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].has_value()) c.OffsetOf(prefix + std::to_string(i));
        else c.U32(0);
    }
}

}  // namespace

DataFileWriter::Chunk DataFileWriter::BuildScripts() const
{
    Chunk c;
    WriteSlotTable(c, *scripts, "s");
    for (size_t i = 0; i < scripts->size(); ++i) {
        if (!(*scripts)[i].has_value()) continue;
        c.Label("s" + std::to_string(i)).Text((*scripts)[i]->name).U32((*scripts)[i]->codeId);
    }
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildCodeList(const std::vector<int32_t>& list)
{
    Chunk c;
    c.U32(uint32_t(list.size()));
    for (int32_t v : list) c.I32(v);
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildCode()
{
    const bool v15 = !header.has_value() || header->version >= 15;
    std::vector<CodeEntry> entries = *code;

    // Local positions of every entry's byte code inside the payload.
    const size_t n = entries.size();
    std::vector<size_t> codeAt(n);
    size_t pos = 4 + 4 * n;
    if (v15) {
        pos += 20 * n;
        for (size_t i = 0; i < n; ++i) {
            codeAt[i] = pos;
            pos += 4 * entries[i].words.size();
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            codeAt[i] = pos + 8;
            pos += 8 + 4 * entries[i].words.size();
        }
    }
    auto wordAt = [&](const Occurrence& o) { return int64_t(codeAt[size_t(o.entry)]) + 4 * int64_t(o.word); };
    auto operand = [&](const Occurrence& o) -> uint32_t& {
        std::vector<uint32_t>& words = entries.at(size_t(o.entry)).words;
        if (size_t(o.word) + 1 >= words.size()) throw std::out_of_range("occurrence without an operand word");
        return words[size_t(o.word) + 1];
    };

    // The occurrence chains: each operand holds the step to the next occurrence.
    if (variables.has_value()) {
        const uint32_t stepMask = v15 ? 0x0FFFFFFFu : 0x1FFFFFFFu;
        for (const VariableRef& v : variables->refs) {
            for (size_t k = 0; k < v.occurrences.size(); ++k) {
                const int64_t step =
                    k + 1 < v.occurrences.size() ? wordAt(v.occurrences[k + 1]) - wordAt(v.occurrences[k]) : 0;
                uint32_t& word = operand(v.occurrences[k]);
                word = (word & ~stepMask) | (uint32_t(step) & stepMask);
            }
        }
    }
    if (functions.has_value()) {
        for (const FunctionRef& f : *functions) {
            for (size_t k = 0; k < f.occurrences.size(); ++k) {
                const int64_t step =
                    k + 1 < f.occurrences.size() ? wordAt(f.occurrences[k + 1]) - wordAt(f.occurrences[k]) : 0;
                operand(f.occurrences[k]) = uint32_t(step);
            }
        }
    }

    Chunk c;
    c.U32(uint32_t(n));
    for (size_t i = 0; i < n; ++i) c.OffsetOf("entry" + std::to_string(i));
    if (v15) {
        for (size_t i = 0; i < n; ++i) {
            c.Label("entry" + std::to_string(i));
            const size_t entryAt = c.Position();
            c.Text(entries[i].name).U32(uint32_t(4 * entries[i].words.size())).U16(0).U16(0);
            c.I32(int32_t(int64_t(codeAt[i]) - int64_t(entryAt + 12)));
            c.U32(entries[i].sharesCode ? 1 : 0);
        }
        for (size_t i = 0; i < n; ++i) {
            c.Label(EntryLabel(int32_t(i)));
            for (uint32_t w : entries[i].words) c.U32(w);
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            c.Label("entry" + std::to_string(i));
            c.Text(entries[i].name).U32(uint32_t(4 * entries[i].words.size()));
            c.Label(EntryLabel(int32_t(i)));
            for (uint32_t w : entries[i].words) c.U32(w);
        }
    }
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildVariables() const
{
    const bool v15 = !header.has_value() || header->version >= 15;
    const Variables& v = *variables;
    Chunk c;
    if (v15) c.U32(v.globalCount).U32(v.instanceCount).U32(v.localLimit);
    for (const VariableRef& r : v.refs) {
        c.Text(r.name);
        if (v15) c.I32(r.kind).I32(r.id);
        c.U32(uint32_t(r.occurrences.size()));
        if (r.occurrences.empty()) c.U32(0);
        else c.OffsetOf("CODE:" + EntryLabel(r.occurrences[0].entry), 4 * int64_t(r.occurrences[0].word));
    }
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildFunctions() const
{
    const bool v15 = !header.has_value() || header->version >= 15;
    Chunk c;
    if (v15) c.U32(uint32_t(functions->size()));
    for (const FunctionRef& f : *functions) {
        c.Text(f.name).U32(uint32_t(f.occurrences.size()));
        if (f.occurrences.empty()) {
            c.U32(0);
        } else {
            // Format 15 points at the operand word, earlier formats at the instruction.
            const int64_t word = f.occurrences[0].word + (v15 ? 1 : 0);
            c.OffsetOf("CODE:" + EntryLabel(f.occurrences[0].entry), 4 * word);
        }
    }
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildFeatures() const
{
    Chunk c;
    c.U32(uint32_t(features->size()));
    for (const auto& f : *features) c.TextOrNull(f);
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildRooms() const
{
    Chunk c;
    const size_t n = rooms->size();
    WriteSlotTable(c, *rooms, "r");
    auto listOf = [&c](const std::string& prefix, size_t count) {
        c.U32(uint32_t(count));
        for (size_t k = 0; k < count; ++k) c.OffsetOf(prefix + std::to_string(k));
    };
    for (size_t i = 0; i < n; ++i) {
        if (!(*rooms)[i].has_value()) continue;
        const Room& r = *(*rooms)[i];
        const std::string id = "r" + std::to_string(i);
        c.Label(id);
        c.TextOrNull(r.name).TextOrNull(r.caption);
        c.U32(r.width).U32(r.height).U32(r.speed).U32(r.persistent ? 1 : 0).U32(0).U32(0);
        c.I32(r.creationCodeId).U16(r.flags).U16(uint16_t(r.version));
        c.OffsetOf(id + "bg").OffsetOf(id + "views").OffsetOf(id + "places").OffsetOf(id + "tiles");
        c.OffsetOf(id + "order");
        c.U32(r.physicsWorld ? 1 : 0).U32(0).U32(0).U32(0).U32(0);
        c.F32(r.gravityX).F32(r.gravityY).F32(r.pixToMeters);
        c.OffsetOf(id + "layers").OffsetOf(id + "seqs");

        // The background and tile lists name no records (none may exist).
        c.Label(id + "bg").U32(r.backgroundCount);
        for (uint32_t k = 0; k < r.backgroundCount; ++k) c.U32(0);
        c.Label(id + "views");
        listOf(id + "v", r.views.size());
        for (size_t k = 0; k < r.views.size(); ++k) {
            const RoomView& v = r.views[k];
            c.Label(id + "v" + std::to_string(k)).U32(v.visible ? 1 : 0);
            c.I32(v.xview).I32(v.yview).I32(v.wview).I32(v.hview);
            c.I32(v.xport).I32(v.yport).I32(v.wport).I32(v.hport);
            c.I32(v.hborder).I32(v.vborder).I32(v.hspeed).I32(v.vspeed).I32(v.object);
        }
        c.Label(id + "places");
        listOf(id + "p", r.placements.size());
        for (size_t k = 0; k < r.placements.size(); ++k) {
            const RoomPlacement& p = r.placements[k];
            c.Label(id + "p" + std::to_string(k));
            c.I32(p.x).I32(p.y).I32(p.objectIndex).I32(p.instanceId).I32(p.creationCode);
            c.F32(p.scaleX).F32(p.scaleY).F32(p.imageSpeed).I32(p.imageIndex).U32(p.colour).F32(p.angle);
            c.I32(p.preCreationCode);
        }
        c.Label(id + "tiles").U32(r.tileCount);
        for (uint32_t k = 0; k < r.tileCount; ++k) c.U32(0);
        c.Label(id + "order").U32(uint32_t(r.creationOrder.size()));
        for (int32_t v : r.creationOrder) c.I32(v);
        c.Label(id + "layers");
        if (r.writeLayers) r.writeLayers(c, id + "L");
        else c.U32(0);
        while (c.Position() % 4 != 0) c.U8(0);
        c.Label(id + "seqs").U32(uint32_t(r.sequences.size()));
        for (int32_t v : r.sequences) c.I32(v);
    }
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildObjects() const
{
    const uint32_t version = objectFormat.has_value() ? *objectFormat : header.has_value() ? header->version : 15;
    Chunk c;
    WriteSlotTable(c, *objects, "o");
    for (size_t i = 0; i < objects->size(); ++i) {
        if (!(*objects)[i].has_value()) continue;
        const ObjectImageEntry& o = *(*objects)[i];
        const std::string id = "o" + std::to_string(i);
        c.Label(id).Text(o.name).I32(o.sprite).U32(o.visible).U32(o.managed).U32(o.solid).I32(o.depth);
        c.U32(o.persistent).I32(o.parent).I32(o.mask);
        if (version >= 6) {
            c.U32(o.physics).U32(o.sensor).I32(o.shape).F32(o.density).F32(o.restitution).I32(o.group);
            c.F32(o.linearDamping).F32(o.angularDamping).U32(uint32_t(o.points.size()));
            if (version >= 9) c.F32(o.friction).U32(o.awake).U32(o.kinematic);
            for (const auto& [x, y] : o.points) c.F32(x).F32(y);
        }
        // Event lists by type, each event with one action.
        int32_t types = 0;
        for (const ObjectImageEvent& e : o.events) types = std::max(types, e.type + 1);
        c.U32(uint32_t(types));
        for (int32_t t = 0; t < types; ++t) {
            bool any = false;
            for (const ObjectImageEvent& e : o.events) any = any || e.type == t;
            if (any) c.OffsetOf(id + "t" + std::to_string(t));
            else c.U32(0);
        }
        for (int32_t t = 0; t < types; ++t) {
            std::vector<size_t> ofType;
            for (size_t k = 0; k < o.events.size(); ++k)
                if (o.events[k].type == t) ofType.push_back(k);
            if (ofType.empty()) continue;
            const std::string list = id + "t" + std::to_string(t);
            c.Label(list).U32(uint32_t(ofType.size()));
            for (size_t k : ofType) c.OffsetOf(list + "e" + std::to_string(k));
            for (size_t k : ofType) {
                WriteEventRecord(c, list + "e" + std::to_string(k), o.events[k].number, o.events[k].hasAction,
                                 o.events[k].codeId);
            }
        }
    }
    return c;
}

void DataFileWriter::WriteEventRecord(Chunk& c, const std::string& label, int32_t number, bool hasAction,
                                      int32_t codeId)
{
    c.Label(label).I32(number).U32(hasAction);
    if (!hasAction) return;
    c.OffsetOf(label + "a").Label(label + "a");
    for (int w = 0; w < 8; ++w) c.U32(0);
    c.I32(codeId);
}

DataFileWriter::Chunk DataFileWriter::BuildTimeLines() const
{
    Chunk c;
    WriteSlotTable(c, *timelines, "l");
    for (size_t i = 0; i < timelines->size(); ++i) {
        if (!(*timelines)[i].has_value()) continue;
        const TimeLine& t = *(*timelines)[i];
        const std::string id = "l" + std::to_string(i);
        c.Label(id).TextOrNull(t.name).U32(uint32_t(t.moments.size())).Label(id + "m");
        for (size_t k = 0; k < t.moments.size(); ++k) {
            c.I32(t.moments[k].time);
            if (t.moments[k].hasEvent) c.OffsetOf(id + "e" + std::to_string(k));
            else c.U32(0);
        }
        for (size_t k = 0; k < t.moments.size(); ++k)
            if (t.moments[k].hasEvent)
                WriteEventRecord(c, id + "e" + std::to_string(k), t.moments[k].time, true, t.moments[k].codeId);
    }
    return c;
}

DataFileWriter::Chunk DataFileWriter::BuildPaths() const
{
    Chunk c;
    WriteSlotTable(c, *paths, "p");
    for (size_t i = 0; i < paths->size(); ++i) {
        if (!(*paths)[i].has_value()) continue;
        const Path& p = *(*paths)[i];
        c.Label("p" + std::to_string(i)).Text(p.name).U32(p.kind).U32(p.closed).U32(p.precision);
        c.U32(uint32_t(p.points.size()));
        for (const PathPoint& point : p.points) c.F32(point.x).F32(point.y).F32(point.speed);
    }
    return c;
}

void DataFileWriter::AddChunk(const std::string& tag, const Chunk& payload) { m_extra.emplace_back(tag, payload); }

void DataFileWriter::AddRawChunk(const std::string& tag, const std::vector<uint8_t>& payload)
{
    Chunk c;
    c.Bytes(payload.data(), payload.size());
    m_extra.emplace_back(tag, c);
}

void DataFileWriter::AddProgramScripts(const std::vector<std::string>& codeNames)
{
    if (!scripts) scripts.emplace();
    if (!globalInit) globalInit.emplace();
    for (size_t i = 0; i < codeNames.size(); ++i) {
        const std::string& name = codeNames[i];
        if (name.starts_with("pkx_Script_"))
            scripts->push_back(Script{name, uint32_t(i)});
        else if (name.starts_with("pkx_GlobalScript_"))
            globalInit->push_back(int32_t(i));
    }
}

std::vector<uint8_t> DataFileWriter::Build()
{
    std::vector<std::pair<std::string, Chunk>> chunks;
    if (header.has_value()) chunks.emplace_back(header->tag, BuildHeader());
    if (options.has_value()) chunks.emplace_back("OPTN", BuildOptions());
    if (languages.has_value()) chunks.emplace_back("LANG", BuildLanguages());
    if (scripts.has_value()) chunks.emplace_back("SCPT", BuildScripts());
    if (globalInit.has_value()) chunks.emplace_back("GLOB", BuildCodeList(*globalInit));
    if (gameEnd.has_value()) chunks.emplace_back("BXEN", BuildCodeList(*gameEnd));
    if (code.has_value()) chunks.emplace_back("CODE", BuildCode());
    if (variables.has_value()) chunks.emplace_back("VARI", BuildVariables());
    if (functions.has_value()) chunks.emplace_back("FUNC", BuildFunctions());
    if (features.has_value()) chunks.emplace_back("FEAT", BuildFeatures());
    if (objects.has_value()) chunks.emplace_back("OBJT", BuildObjects());
    if (paths.has_value()) chunks.emplace_back("PATH", BuildPaths());
    if (timelines.has_value()) chunks.emplace_back("TMLN", BuildTimeLines());
    if (rooms.has_value()) chunks.emplace_back("ROOM", BuildRooms());
    for (const auto& extra : m_extra) chunks.push_back(extra);

    // STRG: every text once, in order of first use.
    std::vector<std::string> texts;
    std::map<std::string, size_t> index;
    auto addText = [&](const std::string& t) {
        if (index.emplace(t, texts.size()).second) texts.push_back(t);
    };
    for (const auto& [tag, c] : chunks)
        for (const auto& fix : c.m_texts) addText(fix.second);
    for (const std::string& t : strings) addText(t);
    Chunk strg;
    strg.U32(uint32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) strg.OffsetOf("t" + std::to_string(i));
    std::vector<size_t> textAt(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        while (strg.Position() % 4 != 0) strg.U8(0);
        strg.Label("t" + std::to_string(i));
        textAt[i] = strg.Position() + 4;
        strg.U32(uint32_t(texts[i].size())).Bytes(texts[i].data(), texts[i].size()).U8(0);
    }
    chunks.emplace_back("STRG", strg);

    // Lay the chunks out and resolve every offset.
    m_layout.clear();
    m_labelOffsets.clear();
    m_textOffsets.clear();
    uint32_t pos = 8;
    for (const auto& [tag, c] : chunks) {
        m_layout.push_back(Placed{tag, pos, pos + 8, uint32_t(c.Size())});
        for (const auto& [label, at] : c.m_labels) m_labelOffsets[tag + ":" + label] = pos + 8 + uint32_t(at);
        pos += 8 + uint32_t(c.Size());
    }
    const uint32_t strgAt = m_layout.back().payloadAt;
    for (size_t i = 0; i < texts.size(); ++i) m_textOffsets[texts[i]] = strgAt + uint32_t(textAt[i]);

    std::vector<uint8_t> file(pos, 0);
    std::memcpy(file.data(), "FORM", 4);
    auto put32 = [&](size_t at, uint32_t v) {
        file[at] = uint8_t(v);
        file[at + 1] = uint8_t(v >> 8);
        file[at + 2] = uint8_t(v >> 16);
        file[at + 3] = uint8_t(v >> 24);
    };
    put32(4, pos - 8);
    for (size_t k = 0; k < chunks.size(); ++k) {
        const auto& [tag, c] = chunks[k];
        const Placed& p = m_layout[k];
        std::memcpy(file.data() + p.headerAt, tag.data(), tag.size() < 4 ? tag.size() : 4);
        put32(p.headerAt + 4, p.length);
        if (p.length != 0) std::memcpy(file.data() + p.payloadAt, c.m_bytes.data(), p.length);
        for (const auto& [at, text] : c.m_texts) put32(p.payloadAt + at, m_textOffsets.at(text));
        for (const auto& fix : c.m_offsets) {
            const std::string key = fix.label.find(':') == std::string::npos ? tag + ":" + fix.label : fix.label;
            const auto found = m_labelOffsets.find(key);
            if (found == m_labelOffsets.end()) throw std::out_of_range("unknown label " + key);
            put32(p.payloadAt + fix.position, uint32_t(int64_t(found->second) + fix.addend));
        }
    }
    return file;
}

bool DataFileWriter::WriteTo(const std::string& path)
{
    const std::vector<uint8_t> bytes = Build();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

const DataFileWriter::Placed* DataFileWriter::Find(const std::string& tag) const
{
    for (const Placed& p : m_layout)
        if (p.tag == tag) return &p;
    return nullptr;
}

uint32_t DataFileWriter::TextOffset(const std::string& text) const
{
    const auto found = m_textOffsets.find(text);
    return found == m_textOffsets.end() ? 0 : found->second;
}

uint32_t DataFileWriter::LabelOffset(const std::string& tagAndLabel) const
{
    const auto found = m_labelOffsets.find(tagAndLabel);
    return found == m_labelOffsets.end() ? 0 : found->second;
}

uint32_t DataFileWriter::CodeWordOffset(int32_t entry, int32_t word) const
{
    const auto found = m_labelOffsets.find("CODE:" + EntryLabel(entry));
    return found == m_labelOffsets.end() ? 0 : found->second + 4 * uint32_t(word);
}
