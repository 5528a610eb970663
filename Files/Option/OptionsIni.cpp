#include "Files/Option/OptionsIni.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

}  // namespace

OptionsIni OptionsIni::FromText(const std::string& text)
{
    OptionsIni ini;
    Section* current = nullptr;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = nullptr;
            for (Section& s : ini.m_sections)
                if (s.name == name) current = &s;
            if (current == nullptr) {
                ini.m_sections.push_back(Section{name, {}});
                current = &ini.m_sections.back();
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || current == nullptr) continue;
        const std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        bool known = false;
        for (const Key& k : current->keys) known = known || k.name == key;
        if (!known && !key.empty()) current->keys.push_back(Key{key, value});
    }
    return ini;
}

bool OptionsIni::Load(const std::string& path, OptionsIni& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream text;
    text << f.rdbuf();
    out = FromText(text.str());
    return true;
}

const char* OptionsIni::FindValue(const char* section, const char* key) const
{
    if (section == nullptr || key == nullptr) return nullptr;
    for (const Section& s : m_sections) {
        if (s.name != section) continue;
        for (const Key& k : s.keys)
            if (k.name == key) return k.value.c_str();
    }
    return nullptr;
}

std::vector<std::string> OptionsIni::SectionNames() const
{
    std::vector<std::string> names;
    for (const Section& s : m_sections) names.push_back(s.name);
    return names;
}
