#include "Files/Support/IniFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

std::unique_ptr<IniFile> g_current;

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';'; }

struct Cursor {
    const char* text;
    size_t length;
    size_t at = 0;
    int32_t line = 0;

    bool AtEnd() const { return at >= length; }
    char Peek() const { return text[at]; }

    // Skips blanks and comments; a comment runs to its line end, which it
    // takes along.
    void SkipBlanks()
    {
        while (at < length) {
            char c = text[at];
            if (c == '#' || c == ';') {
                while (at < length && text[at] != '\r' && text[at] != '\n') ++at;
                if (at < length && text[at] == '\r') ++at;
                if (at < length && text[at] == '\n') ++at;
                ++line;
            } else if (c == '\n') {
                ++line;
                ++at;
            } else if (c == '\t' || c == '\r' || c == ' ') {
                ++at;
            } else {
                return;
            }
        }
    }

    // Index of the next c at or after `from`, or length.
    size_t Find(char c, size_t from) const
    {
        const void* hit = from < length ? std::memchr(text + from, c, length - from) : nullptr;
        return hit != nullptr ? size_t(static_cast<const char*>(hit) - text) : length;
    }
};

}  // namespace

IniFile::IniFile(const char* fileName, bool /*loadNow*/, bool bundleOnly)
{
    m_hasName = fileName != nullptr;
    m_fileName = fileName != nullptr ? fileName : "";
    if (fileName == nullptr) return;
    int32_t size = 0;
    char* data = nullptr;
    if (bundleOnly)
        data = LoadBundleFile(fileName, &size);
    else
        data = SaveFileExists(fileName) ? LoadSaveFile(fileName, &size) : LoadBundleFile(fileName, &size);
    if (data != nullptr) Parse(data, size_t(size));
    MemoryManager_Free(data);
}

IniFile* IniFile::FromText(const char* text)
{
    auto* ini = new IniFile();
    std::string copy = text != nullptr ? text : "";
    ini->Parse(copy.data(), copy.size());
    return ini;
}

IniSection& IniFile::AddSection(const std::string& name)
{
    IniSection& section = m_sections[name];
    section.name = name;
    section.id = m_nextSectionId++;
    return section;
}

void IniFile::Parse(const char* text, size_t length)
{
    Cursor in{text, length};
    if (length >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF) in.at = 3;
    // Everything before the first section header is ignored.
    in.at = in.Find('[', in.at);
    IniSection* section = nullptr;
    for (;;) {
        in.SkipBlanks();
        if (in.AtEnd()) break;
        if (in.Peek() == '[') {
            size_t close = in.Find(']', in.at + 1);
            if (close >= length) break;
            std::string name(text + in.at + 1, close - in.at - 1);
            in.at = close + 1;
            // A repeated header keeps the first section; its keys are dropped.
            section = m_sections.count(name) != 0 ? nullptr : &AddSection(name);
            continue;
        }

        size_t equals = in.Find('=', in.at);
        if (equals >= length) break;
        size_t nameEnd = equals;
        while (nameEnd > in.at && IsBlank(text[nameEnd - 1])) --nameEnd;
        std::string name(text + in.at, nameEnd - in.at);
        in.at = equals + 1;
        int32_t lineBefore = in.line;
        in.SkipBlanks();
        // The value would start on a later line: the key has no value.
        bool dropped = in.line != lineBefore;

        std::string value;
        if (!dropped && !in.AtEnd()) {
            char quote = in.Peek();
            if (quote == '"' || quote == '\'') {
                size_t start = in.at + 1;
                size_t end = start;
                while (end < length && text[end] != quote && text[end] != '\r' && text[end] != '\n') ++end;
                value.assign(text + start, end - start);
                in.at = end;
                if (end < length && text[end] == quote) {
                    while (in.at < length && text[in.at] != '\r' && text[in.at] != '\n') ++in.at;
                }
            } else {
                size_t start = in.at;
                size_t end = start;
                while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != ';' && text[end] != '#')
                    ++end;
                in.at = end;
                while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
                value.assign(text + start, end - start);
            }
        }
        if (section == nullptr) continue;
        int32_t order = section->nextKeyOrder++;
        if (dropped || section->keys.count(name) != 0) continue;
        section->keys[name] = IniKey{name, std::move(value), order};
    }
}

IniSection* IniFile::FindSection(const char* section)
{
    if (section == nullptr) return nullptr;
    auto it = m_sections.find(section);
    return it != m_sections.end() ? &it->second : nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key)
{
    IniSection* found = FindSection(section);
    if (found == nullptr || key == nullptr) return nullptr;
    auto it = found->keys.find(key);
    return it != found->keys.end() ? &it->second : nullptr;
}

bool IniFile::WriteValue(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr) return false;
    m_dirty = true;
    if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value != nullptr && std::strcmp(value, "NOW") == 0)
            WriteIfChanged();
        return true;
    }
    IniKey* found = FindKey(section, key);
    if (found == nullptr) {
        IniSection* owner = FindSection(section);
        if (owner == nullptr) owner = &AddSection(section);
        found = &owner->keys[key];
        found->name = key;
        found->order = owner->nextKeyOrder++;
    }
    found->value = value != nullptr ? value : "";
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* found = FindSection(section);
    if (found == nullptr || key == nullptr || found->keys.erase(key) == 0) return false;
    m_dirty = true;
    return true;
}

bool IniFile::DeleteSection(const char* section)
{
    if (section == nullptr || m_sections.erase(section) == 0) return false;
    m_dirty = true;
    return true;
}

const char* IniFile::FindValue(const char* section, const char* key)
{
    const IniKey* found = FindKey(section, key);
    return found != nullptr ? found->value.c_str() : nullptr;
}

std::vector<const IniSection*> IniFile::SectionsInFileOrder() const
{
    std::vector<const IniSection*> sections;
    sections.reserve(m_sections.size());
    for (const auto& [name, section] : m_sections) sections.push_back(&section);
    std::sort(sections.begin(), sections.end(), [](const IniSection* a, const IniSection* b) { return a->id < b->id; });
    return sections;
}

std::string IniFile::Text() const
{
    const std::vector<const IniSection*> sections = SectionsInFileOrder();
    size_t total = 0;
    for (const IniSection* section : sections) {
        total += section->name.size() + 4;
        for (const auto& [keyName, key] : section->keys) total += key.name.size() + key.value.size() + 5;
    }
    std::string text;
    text.reserve(total);
    std::vector<const IniKey*> keys;
    for (const IniSection* section : sections) {
        text += '[';
        text += section->name;
        text += "]\r\n";
        keys.clear();
        for (const auto& [keyName, key] : section->keys) keys.push_back(&key);
        std::sort(keys.begin(), keys.end(), [](const IniKey* a, const IniKey* b) { return a->order < b->order; });
        for (const IniKey* key : keys) {
            text += key->name;
            text += "=\"";
            text += key->value;
            text += "\"\r\n";
        }
    }
    return text;
}

bool IniFile::WriteIfChanged()
{
    if (!m_dirty || !m_hasName) return true;
    std::string text = Text();
    if (!WriteSaveFile(m_fileName.c_str(), text.data(), int32_t(text.size()))) {
        DebugConsole().Output("Failed to write INI file %s; its changes are kept in memory\n", m_fileName.c_str());
        return false;
    }
    m_dirty = false;
    return true;
}

std::string IniFile::Serialise()
{
    WriteIfChanged();
    return Text();
}

// ---- The current INI

IniFile* Ini_Current() { return g_current.get(); }

void Ini_Open(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') return;
    Ini_Close();
    g_current.reset(new IniFile(fileName, false, false));
}

void Ini_OpenFromText(const char* text)
{
    Ini_Close();
    g_current.reset(IniFile::FromText(text));
}

std::string Ini_Close()
{
    if (g_current == nullptr) return std::string();
    std::string text = g_current->Serialise();
    g_current.reset();
    return text;
}

void Ini_Shutdown()
{
    if (g_current == nullptr) return;
    g_current->WriteIfChanged();
    g_current.reset();
}
