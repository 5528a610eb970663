#include "Files/Support/TextHelpers.h"

#include <cstdlib>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {
constexpr const char* kSource = "Support";

char* NewText(const char* bytes, size_t length)
{
    auto* text = static_cast<char*>(MemoryManager_Allocate(length + 1, kSource, __LINE__, true));
    if (text != nullptr && length > 0) std::memcpy(text, bytes, length);
    return text;
}
}  // namespace

char* Env_GetUtf8(const char* name)
{
    // Names and values are UTF-8 bytes already; no conversion is needed here.
    if (name == nullptr) return nullptr;
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    return NewText(value, std::strlen(value));
}

char* Path_GetDirectory(const char* path, bool keepSeparator)
{
    if (path == nullptr) return NewText("", 0);
    // Both separators are ASCII, which never occurs inside a multi-byte UTF-8
    // character, so a byte-wise search backwards finds the same position as a
    // character-wise one.
    size_t length = std::strlen(path);
    size_t at = length;
    while (at > 0 && path[at - 1] != '\\' && path[at - 1] != '/') --at;
    if (at == 0) return NewText("", 0);
    size_t keep = keepSeparator ? at : at - 1;
    return NewText(path, keep);
}
