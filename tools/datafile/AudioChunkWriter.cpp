#include "tools/datafile/AudioChunkWriter.h"

#include <cstring>
#include <fstream>

namespace {

void EntryList(DataFileWriter::Chunk& c, size_t count, const std::string& prefix,
               const std::function<bool(size_t)>& present)
{
    c.U32(uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        if (present(i))
            c.OffsetOf(prefix + std::to_string(i));
        else
            c.U32(0);
    }
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

void AudioChunks::AddTo(DataFileWriter& writer) const
{
    DataFileWriter::Chunk sond;
    EntryList(sond, sounds.size(), "s", [&](size_t i) { return sounds[i].has_value(); });
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) continue;
        const SoundDescription& s = *sounds[i];
        sond.Label("s" + std::to_string(i));
        sond.Text(s.name).I32(s.kind).U32(0);
        if (s.kind == 100 && s.fileName)
            sond.Text(*s.fileName);
        else
            sond.U32(0);
        sond.U32(0).F32(s.volume).U32(0).I32(s.group).I32(s.dataIndex).F32(s.duration);
    }
    writer.AddChunk("SOND", sond);

    DataFileWriter::Chunk agrp;
    EntryList(agrp, groups.size(), "g", [&](size_t i) { return groups[i].has_value(); });
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i]) continue;
        agrp.Label("g" + std::to_string(i));
        agrp.Text(*groups[i]);
    }
    writer.AddChunk("AGRP", agrp);

    DataFileWriter::Chunk audo;
    EntryList(audo, data.size(), "d", [&](size_t i) { return data[i].has_value(); });
    for (size_t i = 0; i < data.size(); ++i) {
        if (!data[i]) continue;
        // Each entry starts on a 4-byte boundary.
        while (audo.Position() % 4 != 0) audo.U8(0);
        audo.Label("d" + std::to_string(i));
        audo.U32(uint32_t(data[i]->size())).Bytes(data[i]->data(), data[i]->size());
    }
    writer.AddChunk("AUDO", audo);
}

std::vector<uint8_t> AudioGroupFile_Build(const std::vector<std::optional<std::vector<uint8_t>>>& entries)
{
    std::vector<uint8_t> out(20 + 4 * entries.size(), 0);
    std::memcpy(out.data(), "FORM", 4);
    std::memcpy(out.data() + 8, "AUDO", 4);
    Put32(out, 16, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        while (out.size() % 4 != 0) out.push_back(0);
        Put32(out, 20 + 4 * i, uint32_t(out.size()));
        const size_t at = out.size();
        out.resize(at + 4 + entries[i]->size());
        Put32(out, at, uint32_t(entries[i]->size()));
        if (!entries[i]->empty()) std::memcpy(out.data() + at + 4, entries[i]->data(), entries[i]->size());
    }
    Put32(out, 4, uint32_t(out.size() - 8));
    Put32(out, 12, uint32_t(out.size() - 16));
    return out;
}

bool AudioGroupFile_Write(const std::string& path, const std::vector<std::optional<std::vector<uint8_t>>>& entries)
{
    const std::vector<uint8_t> image = AudioGroupFile_Build(entries);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return bool(file);
}
