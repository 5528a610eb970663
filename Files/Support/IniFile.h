#pragma once
// INI files held in memory: parsed once when opened, worked on in memory and
// written back as a whole.
//
// The text format: sections "[name]", keys "name=value"; '#' and ';' start
// comments; values may be quoted with '"' or '\''. Written back, every section
// is "[name]" CR LF and every key name="value" CR LF, in creation order.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IniKey {
    std::string name;
    std::string value;
    int32_t order;  // place within the section
};

struct IniSection {
    std::string name;
    int32_t nextKeyOrder = 0;
    int32_t id = 0;  // place within the file
    // Ordered by byte-wise comparison; lookups are exact.
    std::map<std::string, IniKey> keys;
};

class IniFile {
public:
    // The file is read from the bundle only, or from the save area when it is
    // there and else from the bundle. A file that exists nowhere gives an empty
    // INI. The name is kept as given and resolved again on every save. (The
    // file is always loaded at once: the load-now choice only decides when.)
    IniFile(const char* fileName, bool loadNow, bool bundleOnly);
    // An INI over a copy of the text, without a file name: never written.
    static IniFile* FromText(const char* text);
    ~IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    IniSection* FindSection(const char* section);
    IniKey* FindKey(const char* section, const char* key);
    // The value text of a key, or null when the section or key is missing.
    const char* FindValue(const char* section, const char* key);
    // The sections in file order (creation order).
    std::vector<const IniSection*> SectionsInFileOrder() const;
    // False only when a name is missing. The section "SYSTEM_COMMAND" stores
    // nothing; its key "INI_FILE_FLUSH" with the value "NOW" writes the file.
    bool WriteValue(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // The whole INI as text; written to the save area first when it changed
    // and has a file name. A failed write keeps it marked changed and logs.
    std::string Serialise();
    // Writes the file when it changed and has a file name; true when nothing
    // was left unwritten.
    bool WriteIfChanged();

    bool IsDirty() const { return m_dirty; }
    const char* FileName() const { return m_hasName ? m_fileName.c_str() : nullptr; }

private:
    IniFile() = default;
    void Parse(const char* text, size_t length);
    std::string Text() const;
    IniSection& AddSection(const std::string& name);

    bool m_hasName = false;
    std::string m_fileName;
    bool m_dirty = false;
    int32_t m_nextSectionId = 0;
    std::map<std::string, IniSection> m_sections;
};

// ---- The one open INI of the script built-ins and the direct entries.

IniFile* Ini_Current();
// Closes the current INI (written when changed and named) and makes the named
// one current. An empty or missing name changes nothing.
void Ini_Open(const char* fileName);
void Ini_OpenFromText(const char* text);
// Writes (when changed and named) and closes the current INI; its text, or
// the empty text when none was open.
std::string Ini_Close();
// At the end of the run: an INI still open and changed is written, so no
// setting is lost; a failed write is logged. The INI is then closed.
void Ini_Shutdown();
