#pragma once
// The text of "options.ini": sections "[name]" and keys "name=value", read
// once at start-up. ';' and '#' start comment lines; spaces around names and
// values are dropped; a value between matching quotes loses them. Lookups are
// exact; a key given twice in a section keeps its first value.
//
// Least form until the runner's shared INI files expose their sections in file
// order; start-up needs only these lookups.
#include <string>
#include <vector>

class OptionsIni {
public:
    static OptionsIni FromText(const std::string& text);
    // False when the file cannot be read.
    static bool Load(const std::string& path, OptionsIni& out);

    // The value text, or null when the section or key is missing.
    const char* FindValue(const char* section, const char* key) const;
    // Section names in the order they first appear.
    std::vector<std::string> SectionNames() const;

private:
    struct Key {
        std::string name, value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };
    std::vector<Section> m_sections;
};
