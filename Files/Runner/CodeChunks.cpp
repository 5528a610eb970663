#include "Files/Runner/CodeChunks.h"

#include <string>

#include "Files/Code/Function.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/VariableNames.h"

std::vector<int32_t> g_GlobalInitCode;
std::vector<int32_t> g_GameEndCode;
std::vector<const char*> g_FeatureNames;
LanguageTables g_Languages;

namespace {

std::vector<const char*> g_strings;
bool g_codeChunkSeen = false;

// Sign-extends the low `bits` bits of v.
int64_t SignExtend(uint32_t v, int bits)
{
    const uint32_t mask = (bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    const uint32_t sign = 1u << (bits - 1);
    const uint32_t x = v & mask;
    return (x & sign) != 0 ? int64_t(x) - (int64_t(1) << bits) : int64_t(x);
}

// Every occurrence is a separate instruction of at least four bytes, so a
// count above a quarter of the file cannot be right.
bool OccurrenceCountFits(ChunkReader& c, uint32_t count, const char* name)
{
    if (count > c.ImageSize() / 4)
        return c.Fail("'%s' claims %u occurrences, more than the file can hold", name != nullptr ? name : "", count);
    return true;
}

// A name the game's byte code uses cannot be bound: the game cannot run.
void ReportFatal(const std::string& text) { ShowErrorMessage(text.c_str(), 1); }

// Patches the occurrence chain of a variable: the operand word 4 bytes after
// each occurrence takes the id in its low 27 bits; the next occurrence lies
// at the current one plus the old low `stepBits` bits as a signed number.
bool PatchVariableChain(ChunkReader& c, const char* name, uint32_t first, uint32_t count, int32_t id,
                        int stepBits)
{
    if (!OccurrenceCountFits(c, count, name)) return false;
    int64_t at = first;
    for (uint32_t k = 0; k < count; ++k) {
        if (at < 0 || !c.InFile(uint64_t(at) + 4, 4))
            return c.Fail("occurrence %u of variable '%s' at offset %lld lies outside the file (%u bytes)", k, name,
                          (long long)at, c.ImageSize());
        uint8_t* operand = c.Image() + at + 4;
        const uint32_t old = ReadLE32(operand);
        WriteLE32(operand, (old & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
        at += SignExtend(old, stepBits);
    }
    return true;
}

// Patches the occurrence chain of a function: the operand word at `operandDelta`
// bytes after each occurrence holds the step to the next one and takes the
// index (with 0x5000000 when the low half of the instruction word is 0xFFF5).
bool PatchFunctionChain(ChunkReader& c, const char* name, uint32_t first, uint32_t count, int32_t index,
                        uint32_t operandDelta)
{
    if (!OccurrenceCountFits(c, count, name)) return false;
    int64_t at = first;
    for (uint32_t k = 0; k < count; ++k) {
        const int64_t operandAt = at + operandDelta;
        if (at < 0 || operandAt < 4 || !c.InFile(uint64_t(operandAt), 4))
            return c.Fail("occurrence %u of function '%s' at offset %lld lies outside the file (%u bytes)", k, name,
                          (long long)at, c.ImageSize());
        uint8_t* operand = c.Image() + operandAt;
        const int32_t step = int32_t(ReadLE32(operand));
        const bool special = ReadLE16(operand - 4) == 0xFFF5;
        WriteLE32(operand, special ? (uint32_t(index) | 0x5000000u) : uint32_t(index));
        at += step;
    }
    return true;
}

}  // namespace

// ---- STRG

bool StringTable_Load(ChunkReader& c)
{
    g_strings.clear();
    uint32_t count = 0;
    if (!c.U32(0, count, "string count") || !c.CountFits(4, count, 4, "string table")) return false;
    g_strings.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, length = 0;
        c.U32(4 + 4 * i, at, "string offset");
        if (!c.FileU32(at, length, "string length")) return false;
        if (!c.FileRange(uint64_t(at) + 4, uint64_t(length) + 1, "string text")) return false;
        const char* text = nullptr;
        if (!c.Text(at + 4, text, "string text")) return false;
        g_strings.push_back(text);
    }
    return true;
}

int32_t StringTable_Count() { return int32_t(g_strings.size()); }

const char* StringTable_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_strings.size()) return nullptr;
    return g_strings[size_t(index)];
}

// ---- CODE

void Code_NoteChunk() { g_codeChunkSeen = true; }
bool Code_ChunkSeen() { return g_codeChunkSeen; }

namespace {

// Extra operand bytes after an instruction word whose opcode has bit 0x40.
uint32_t ExtraOperandBytes(uint32_t word)
{
    if (((word >> 24) & 0x40) == 0) return 0;
    switch ((word >> 16) & 0xF) {
        case 0:
        case 3: return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6: return 4;
        default: return 0;
    }
}

const uint8_t kOldOpcodeTable[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

// Walks one entry's byte code (the range is inside the file); converts each
// instruction in place when `convert` is set. Stops at a word cut by the end.
void WalkByteCode(uint8_t* code, uint32_t length, bool convert)
{
    uint32_t pos = 0;
    while (pos + 4 <= length) {
        const uint32_t word = ReadLE32(code + pos);
        if (convert) WriteLE32(code + pos, Code_ConvertOldInstruction(word));
        pos += 4;
        const uint32_t extra = ExtraOperandBytes(word);
        if (extra > length - pos) break;
        pos += extra;
    }
}

}  // namespace

uint32_t Code_ConvertOldInstruction(uint32_t word)
{
    const uint32_t oldOp = word >> 24;
    const uint32_t newOp = (oldOp & 0xE0) | kOldOpcodeTable[oldOp & 0x1F];
    word = (word & 0x00FFFFFFu) | (newOp << 24);
    if (newOp == 0x15) word = (word & 0xFFFF00FFu) | (((oldOp - 0x10) & 0xFF) << 8);
    return word;
}

bool Code_ConvertByteCode(ChunkReader& c)
{
    uint32_t count = 0;
    if (!c.U32(0, count, "code entry count") || !c.CountFits(4, count, 4, "code entries")) return false;
    const bool v15 = g_GameHeader.version >= 15;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0, length = 0;
        c.U32(4 + 4 * i, entry, "code entry offset");
        if (!c.FileRange(entry, v15 ? 20 : 8, "code entry")) return false;
        length = ReadLE32(c.Image() + entry + 4);
        if (length == 0) continue;
        int64_t start;
        if (v15) {
            if (ReadLE32(c.Image() + entry + 16) != 0) continue;  // shares another entry's code
            start = int64_t(entry) + 12 + int32_t(ReadLE32(c.Image() + entry + 12));
        } else {
            start = int64_t(entry) + 8;
        }
        if (start < 0 || !c.InFile(uint64_t(start), length))
            return c.Fail("byte code of entry %u (%u bytes at offset %lld) lies outside the file (%u bytes)", i, length,
                          (long long)start, c.ImageSize());
        WalkByteCode(c.Image() + start, length, !v15);
    }
    return true;
}

// ---- VARI

bool Variables_BindByteCode(ChunkReader& c)
{
    // The counts size the variable tables: a count no chunk of this length
    // could describe is damage, not an allocation to try.
    if (g_GameHeader.version >= 15 && c.Length() >= 12) {
        uint32_t globals = 0, instances = 0;
        c.U32(0, globals, "global count");
        c.U32(4, instances, "instance count");
        if (globals > c.Length()) return c.Fail("global variable count %u is larger than the chunk", globals);
        if (instances > c.Length()) return c.Fail("instance variable count %u is larger than the chunk", instances);
    }
    if (c.Length() < 32) {
        VariableNames_Resize(0, 0);
        return true;
    }
    if (g_GameHeader.version >= 15) {
        uint32_t globals = 0, instances = 0, localLimit = 0;
        c.U32(0, globals, "global count");
        c.U32(4, instances, "instance count");
        c.U32(8, localLimit, "local limit");
        if (instances == 0) instances = 2;
        VariableNames_Resize(int32_t(globals), int32_t((uint64_t(c.Length()) - 12 + 19) / 20));
        for (uint32_t at = 12; c.Length() - at >= 20; at += 20) {
            uint32_t nameAt = 0, occurrences = 0, first = 0;
            int32_t kind = 0, varId = 0;
            c.U32(at, nameAt, "variable name");
            if (nameAt == 0) break;
            c.I32(at + 4, kind, "instance kind");
            c.I32(at + 8, varId, "variable id");
            c.U32(at + 12, occurrences, "occurrence count");
            c.U32(at + 16, first, "first occurrence");
            const char* name = nullptr;
            if (!c.Text(nameAt, name, "variable name")) return false;
            const int32_t id = VariableNames_Find(name);
            if (id < 0) {
                ReportFatal(std::string("Error on load\nUnable to find variable ") + name + "\n");
                return false;
            }
            if (!PatchVariableChain(c, name, first, occurrences, id, 28)) return false;
        }
        return true;
    }
    for (uint32_t at = 0; c.Length() - at >= 12; at += 12) {
        uint32_t nameAt = 0, occurrences = 0, first = 0;
        c.U32(at, nameAt, "variable name");
        if (nameAt == 0) break;
        c.U32(at + 4, occurrences, "occurrence count");
        c.U32(at + 8, first, "first occurrence");
        const char* name = nullptr;
        if (!c.Text(nameAt, name, "variable name")) return false;
        const int32_t id = Variable_GetSlotByName(name);
        if (id < 0) {
            ReportFatal(std::string("Error on load\nUnable to find variable ") + name + "\n");
            return false;
        }
        if (!PatchVariableChain(c, name, first, occurrences, id, 29)) return false;
    }
    return true;
}

// ---- FUNC

namespace {

bool BindFunctionRecord(ChunkReader& c, uint32_t at, uint32_t operandDelta)
{
    uint32_t nameAt = 0, occurrences = 0, first = 0;
    c.U32(at, nameAt, "function name");
    c.U32(at + 4, occurrences, "occurrence count");
    c.U32(at + 8, first, "first occurrence");
    const char* name = nullptr;
    if (!c.Text(nameAt, name, "function name")) return false;
    int32_t index = -1;
    if (name == nullptr || !Function_Lookup(name, &index) || index < 0) {
        ReportFatal(std::string("Error on load\nUnable to find function ") + (name != nullptr ? name : "") + "\n");
        return false;
    }
    return PatchFunctionChain(c, name, first, occurrences, index, operandDelta);
}

}  // namespace

bool Functions_BindByteCode(ChunkReader& c)
{
    if (g_GameHeader.version >= 15) {
        uint32_t count = 0;
        if (!c.U32(0, count, "function count") || !c.CountFits(4, count, 12, "function references")) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!BindFunctionRecord(c, 4 + 12 * i, 0)) return false;
        return true;
    }
    for (uint32_t at = 0; c.Length() - at >= 12; at += 12)
        if (!BindFunctionRecord(c, at, 4)) return false;
    return true;
}

// ---- GLOB, BXEN

bool CodeList_Load(ChunkReader& c, std::vector<int32_t>& out)
{
    out.clear();
    uint32_t count = 0;
    if (!c.U32(0, count, "entry count") || !c.CountFits(4, count, 4, "code list")) return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) c.I32(4 + 4 * i, out[i], "code entry");
    return true;
}

// ---- FEAT

bool Features_Load(ChunkReader& c)
{
    g_FeatureNames.clear();
    uint32_t count = 0;
    if (!c.U32(0, count, "feature count") || !c.CountFits(4, count, 4, "feature list")) return false;
    g_FeatureNames.resize(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        c.U32(4 + 4 * i, at, "feature name");
        if (!c.Text(at, g_FeatureNames[i], "feature name")) return false;
    }
    return true;
}

// ---- LANG

bool Language_Load(ChunkReader& c)
{
    g_Languages = LanguageTables();
    int32_t languages = 0, keys = 0;
    if (!c.I32(4, languages, "language count") || !c.I32(8, keys, "key count")) return false;
    if (languages <= 0 || keys <= 0) return true;  // no tables; current stays -1
    if (!c.CountFits(12, uint64_t(keys), 4, "language keys")) return false;
    const uint32_t recordsAt = 12 + 4 * uint32_t(keys);
    if (!c.CountFits(recordsAt, uint64_t(languages), (uint64_t(keys) + 2) * 4, "language records")) return false;
    LanguageTables t;
    t.keys.resize(size_t(keys), nullptr);
    for (int32_t k = 0; k < keys; ++k) {
        uint32_t at = 0;
        c.U32(12 + 4 * uint32_t(k), at, "language key");
        if (!c.Text(at, t.keys[size_t(k)], "language key")) return false;
    }
    t.languages.resize(size_t(languages));
    for (int32_t l = 0; l < languages; ++l) {
        const uint32_t rec = recordsAt + uint32_t(l) * (uint32_t(keys) + 2) * 4;
        LanguageEntry& e = t.languages[size_t(l)];
        uint32_t at = 0;
        c.U32(rec, at, "language name");
        if (!c.Text(at, e.name, "language name")) return false;
        c.U32(rec + 4, at, "language region");
        if (!c.Text(at, e.region, "language region")) return false;
        e.texts.resize(size_t(keys), nullptr);
        for (int32_t k = 0; k < keys; ++k) {
            c.U32(rec + 8 + 4 * uint32_t(k), at, "translation");
            if (!c.Text(at, e.texts[size_t(k)], "translation")) return false;
        }
    }
    t.current = 0;
    g_Languages = std::move(t);
    return true;
}

void CodeChunks_Reset()
{
    g_strings.clear();
    g_codeChunkSeen = false;
    g_GlobalInitCode.clear();
    g_GameEndCode.clear();
    g_FeatureNames.clear();
    g_Languages = LanguageTables();
}
