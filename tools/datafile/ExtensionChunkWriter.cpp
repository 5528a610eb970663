#include "tools/datafile/ExtensionChunkWriter.h"

namespace {

// Standard base64 with padding: the options' stored form.
std::string Base64(const std::string& text)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(text[i])) << 16;
        if (i + 1 < text.size()) group |= uint32_t(uint8_t(text[i + 1])) << 8;
        if (i + 2 < text.size()) group |= uint32_t(uint8_t(text[i + 2]));
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < text.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < text.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

}  // namespace

void ExtensionChunk::AddTo(DataFileWriter& w) const
{
    DataFileWriter::Chunk c;
    c.U32(uint32_t(packages.size()));
    for (size_t i = 0; i < packages.size(); ++i) {
        if (packages[i]) c.OffsetOf("x" + std::to_string(i));
        else c.U32(0);
    }
    for (size_t i = 0; i < packages.size(); ++i) {
        if (!packages[i]) continue;
        const ExtensionPackageDescription& p = *packages[i];
        const std::string at = "x" + std::to_string(i);
        c.Label(at).TextOrNull(p.origin).Text(p.name).Text(p.version).TextOrNull(p.auxiliaryName);
        c.OffsetOf(at + "files").OffsetOf(at + "options");
        c.Label(at + "files").U32(uint32_t(p.files.size()));
        for (size_t k = 0; k < p.files.size(); ++k) c.OffsetOf(at + "f" + std::to_string(k));
        for (size_t k = 0; k < p.files.size(); ++k) {
            const ExtensionFileDescription& f = p.files[k];
            const std::string fileAt = at + "f" + std::to_string(k);
            c.Label(fileAt).Text(f.fileName).TextOrNull(f.finalName).TextOrNull(f.initName).I32(f.kind);
            c.I32(int32_t(f.functions.size()));
            for (size_t n = 0; n < f.functions.size(); ++n) c.OffsetOf(fileAt + "n" + std::to_string(n));
            for (size_t n = 0; n < f.functions.size(); ++n) {
                const ExtensionFunctionDescription& fn = f.functions[n];
                c.Label(fileAt + "n" + std::to_string(n)).Text(fn.name).I32(fn.id).I32(fn.kind).I32(fn.returnType);
                c.Text(fn.externalName.value_or(fn.name)).I32(int32_t(fn.argumentTypes.size()));
                for (int32_t type : fn.argumentTypes) c.I32(type);
            }
        }
        c.Label(at + "options").U32(uint32_t(p.options.size()));
        for (size_t k = 0; k < p.options.size(); ++k) c.OffsetOf(at + "o" + std::to_string(k));
        for (size_t k = 0; k < p.options.size(); ++k) {
            const ExtensionOptionDescription& o = p.options[k];
            c.Label(at + "o" + std::to_string(k)).Text(o.name).Text(Base64(o.value)).I32(o.kind);
        }
    }
    w.AddChunk("EXTN", c);
}
