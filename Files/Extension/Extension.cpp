#include "Files/Extension/Extension.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Digest.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/StructObject.h"
#include "Files/Code/Value.h"
#include "Files/Extension/ExtensionLibrary.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Script/Script.h"
#include "Files/Support/Random.h"

namespace {

std::vector<std::unique_ptr<CExtensionPackage>> g_packages;

template <typename T>
void Resize(std::vector<std::unique_ptr<T>>& items, int32_t count)
{
    if (count < 0) count = 0;
    const size_t old = items.size();
    items.resize(size_t(count));
    for (size_t i = old; i < items.size(); ++i) items[i] = std::make_unique<T>();
}

template <typename T>
T* At(const std::vector<std::unique_ptr<T>>& items, int32_t i)
{
    return i >= 0 && size_t(i) < items.size() ? items[size_t(i)].get() : nullptr;
}

bool Equals(const std::optional<std::string>& text, const char* name)
{
    return text.has_value() && name != nullptr && *text == name;
}

std::optional<std::string> Copy(const char* text)
{
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// ---- The chunk reader. Offsets are absolute; every one is checked.

struct Reader {
    ChunkReader& c;

    bool U32(uint64_t at, uint32_t& out, const char* what) { return c.FileU32(at, out, what); }
    bool I32(uint64_t at, int32_t& out, const char* what)
    {
        uint32_t v = 0;
        if (!c.FileU32(at, v, what)) return false;
        out = int32_t(v);
        return true;
    }
    bool Text(uint64_t at, std::optional<std::string>& out, const char* what)
    {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!U32(at, offset, what) || !c.Text(offset, text, what)) return false;
        out = Copy(text);
        return true;
    }
    // A list: a count and that many record offsets, all inside the file.
    bool List(uint32_t at, uint32_t& count, const char* what)
    {
        count = 0;
        if (at == 0) return true;
        if (!U32(at, count, what)) return false;
        if (count > 0x7FFFFFFFu) return c.Fail("%s count %u is too large", what, count);
        return c.FileRange(uint64_t(at) + 4, uint64_t(count) * 4, what);
    }

    bool Function(uint32_t at, CExtensionFunction& f)
    {
        if (!c.FileRange(at, 24, "extension function")) return false;
        int32_t count = 0;
        if (!Text(at, f.name, "extension function name") || !I32(uint64_t(at) + 4, f.id, "extension function id") ||
            !I32(uint64_t(at) + 8, f.kind, "extension function kind") ||
            !I32(uint64_t(at) + 12, f.returnType, "extension function return type") ||
            !Text(uint64_t(at) + 16, f.externalName, "extension function external name") ||
            !I32(uint64_t(at) + 20, count, "extension function argument count"))
            return false;
        if (f.id < 0 || f.id > EXTENSION_MAX_FUNCTION_ID)
            return c.Fail("extension function id %d lies outside 0..%d", f.id, EXTENSION_MAX_FUNCTION_ID);
        if (count < 0) return c.Fail("extension function argument count %d is negative", count);
        if (!c.FileRange(uint64_t(at) + 24, uint64_t(count) * 4, "extension function argument types")) return false;
        f.argumentCount = count;
        for (int32_t i = 0; i < count && i < EXTENSION_MAX_ARGUMENT_TYPES; ++i) {
            int32_t type = 0;
            if (!I32(uint64_t(at) + 24 + uint64_t(i) * 4, type, "extension function argument type")) return false;
            f.SetArgumentType(i, type);
        }
        return true;
    }

    bool File(uint32_t at, CExtensionFile& file)
    {
        if (!c.FileRange(at, 20, "extension file")) return false;
        int32_t count = 0;
        if (!Text(at, file.fileName, "extension file name") ||
            !Text(uint64_t(at) + 4, file.finalName, "extension finalisation name") ||
            !Text(uint64_t(at) + 8, file.initName, "extension initialisation name") ||
            !I32(uint64_t(at) + 12, file.kind, "extension file kind") ||
            !I32(uint64_t(at) + 16, count, "extension function count"))
            return false;
        if (count < 0) return c.Fail("extension function count %d is negative", count);
        if (!c.FileRange(uint64_t(at) + 20, uint64_t(count) * 4, "extension function list")) return false;
        file.SetFunctionCount(count);
        for (int32_t k = 0; k < count; ++k) {
            uint32_t offset = 0;
            if (!U32(uint64_t(at) + 20 + uint64_t(k) * 4, offset, "extension function offset")) return false;
            if (offset != 0 && !Function(offset, *file.Function(k))) return false;
        }
        return true;
    }

    bool Option(uint32_t at, CExtensionOption& o)
    {
        return c.FileRange(at, 12, "extension option") && Text(at, o.name, "extension option name") &&
               Text(uint64_t(at) + 4, o.value, "extension option value") &&
               I32(uint64_t(at) + 8, o.kind, "extension option kind");
    }

    bool Package(uint32_t at, CExtensionPackage& p)
    {
        if (!c.FileRange(at, 24, "extension package")) return false;
        uint32_t filesAt = 0, optionsAt = 0, files = 0, options = 0;
        if (!Text(at, p.origin, "extension origin") || !Text(uint64_t(at) + 4, p.name, "extension name") ||
            !Text(uint64_t(at) + 8, p.version, "extension version") ||
            !Text(uint64_t(at) + 12, p.auxiliaryName, "extension auxiliary name") ||
            !U32(uint64_t(at) + 16, filesAt, "extension file list") ||
            !U32(uint64_t(at) + 20, optionsAt, "extension option list") || !List(filesAt, files, "extension file") ||
            !List(optionsAt, options, "extension option"))
            return false;
        p.SetFileCount(int32_t(files));
        for (uint32_t i = 0; i < files; ++i) {
            uint32_t offset = 0;
            if (!U32(uint64_t(filesAt) + 4 + uint64_t(i) * 4, offset, "extension file offset")) return false;
            if (offset != 0 && !File(offset, *p.File(int32_t(i)))) return false;
        }
        p.SetOptionCount(int32_t(options));
        for (uint32_t i = 0; i < options; ++i) {
            uint32_t offset = 0;
            if (!U32(uint64_t(optionsAt) + 4 + uint64_t(i) * 4, offset, "extension option offset")) return false;
            if (offset != 0 && !Option(offset, *p.Option(int32_t(i)))) return false;
        }
        return true;
    }
};

// ---- Initialisation and finalisation passes.

// The instance a start or end function runs as: kept alive by the root
// container while in use and freed with it (by the collector when it runs).
class TemporaryInstance {
public:
    explicit TemporaryInstance(int32_t objectIndex) : m_instance(new CInstance(0.0f, 0.0f, 0, objectIndex, false))
    {
        GC_AddToRootContainer(AsObject(m_instance));
    }
    ~TemporaryInstance()
    {
        GC_RemoveFromRootContainer(AsObject(m_instance));
        if (!GC_IsEnabled()) AsObject(m_instance)->FreeObject(false);
    }
    TemporaryInstance(const TemporaryInstance&) = delete;
    TemporaryInstance& operator=(const TemporaryInstance&) = delete;
    CInstance* Get() const { return m_instance; }

private:
    CInstance* m_instance;
};

// Errors raised here may unwind through the pass (a script error throws);
// the temporary instances go with it.
bool RunPass(bool init)
{
    const char* missing = init ? "Could not locate initialization function %s" : "Could not locate finalization function %s";
    std::optional<TemporaryInstance> kept;
    for (auto& package : g_packages) {
        if (!package) continue;
        for (auto& file : package->files) {
            const std::optional<std::string>& name = init ? file->initName : file->finalName;
            if (!name.has_value() || name->empty()) continue;
            // The start pass makes one instance of the internal object for all
            // its calls; the end pass makes one of object 0 per call.
            std::optional<TemporaryInstance> own;
            if (init && !kept) kept.emplace(Object_InternalIndex());
            if (!init) own.emplace(0);
            CInstance* temporary = init ? kept->Get() : own->Get();

            const std::string full = "pkx_Script_" + *name;
            const int32_t script = Script_FindIndexByName(full.c_str());
            LocalValue result;
            if (script >= 0) {
                if (!Script_CallUnwrapped(script + 100000, temporary, temporary, 0, &result.v, nullptr)) {
                    RuntimeError("%s", RuntimeError_LastMessage());
                    return false;
                }
                continue;
            }
            CExtensionFunction* function = package->FindFunction(name->c_str());
            if (function == nullptr) {
                RuntimeError(missing, name->c_str());
                return false;
            }
            int32_t library = -1;
            if (Extension_CallKind(function->id, &library) == EXTENSION_CALL_NATIVE)
                DLL_CallFunction(temporary, temporary, library, 0, nullptr, &result.v);
        }
    }
    return true;
}

}  // namespace

// ---- The model.

void CExtensionFile::SetFunctionCount(int32_t count) { Resize(functions, count); }
CExtensionFunction* CExtensionFile::Function(int32_t i) const { return At(functions, i); }

void CExtensionPackage::Reset()
{
    name.reset();
    version.reset();
    auxiliaryName.reset();
    origin = "temp" + std::to_string(RandomIntBelow(999));
    files.clear();
    options.clear();
}
void CExtensionPackage::SetFileCount(int32_t count) { Resize(files, count); }
void CExtensionPackage::SetOptionCount(int32_t count) { Resize(options, count); }
CExtensionFile* CExtensionPackage::File(int32_t i) const { return At(files, i); }
CExtensionOption* CExtensionPackage::Option(int32_t i) const { return At(options, i); }

CExtensionFunction* CExtensionPackage::FindFunction(const char* wanted) const
{
    for (const auto& file : files)
        for (const auto& f : file->functions)
            if (Equals(f->name, wanted)) return f.get();
    return nullptr;
}

CExtensionOption* CExtensionPackage::FindOption(const char* wanted) const
{
    for (const auto& o : options)
        if (Equals(o->name, wanted)) return o.get();
    return nullptr;
}

// ---- The registry.

int32_t Extension_PackageCount() { return int32_t(g_packages.size()); }
CExtensionPackage* Extension_Package(int32_t index) { return At(g_packages, index); }
void Extension_ClearPackages() { g_packages.clear(); }

bool Extension_LoadChunk(ChunkReader& chunk)
{
    g_packages.clear();
    uint32_t count = 0;
    if (!chunk.U32(0, count, "extension package count") ||
        !chunk.CountFits(4, count, 4, "extension package offsets"))
        return false;
    std::vector<std::unique_ptr<CExtensionPackage>> packages(count);
    Reader reader{chunk};
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!chunk.U32(4 + i * 4, offset, "extension package offset")) return false;
        if (offset == 0) continue;
        packages[i] = std::make_unique<CExtensionPackage>();
        if (!reader.Package(offset, *packages[i])) return false;
    }
    g_packages = std::move(packages);
    return true;
}

int32_t Extension_FindPackage(const char* name)
{
    for (size_t i = 0; i < g_packages.size(); ++i)
        if (g_packages[i] && Equals(g_packages[i]->name, name)) return int32_t(i);
    return -1;
}

const char* Extension_GetVersion(int32_t package)
{
    CExtensionPackage* p = Extension_Package(package);
    return p != nullptr && p->version.has_value() ? p->version->c_str() : nullptr;
}

void Extension_GetOptionValue(int32_t package, const char* option, RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
    CExtensionPackage* p = Extension_Package(package);
    CExtensionOption* o = p != nullptr ? p->FindOption(option) : nullptr;
    if (o == nullptr) return;
    const std::string& text = o->value.has_value() ? *o->value : std::string();
    std::vector<uint8_t> decoded(text.size() * 3 / 4 + 4, 0);
    base64_decode(text.c_str(), int32_t(decoded.size() - 1), decoded.data(), true);
    const char* value = reinterpret_cast<const char*>(decoded.data());
    switch (o->kind) {
    case 0: RValue_InitBool(out, std::strcmp(value, "True") == 0); break;
    case 1: RValue_InitReal(out, double(std::strtof(value, nullptr))); break;
    case 2: RValue_InitString(out, value); break;
    default: break;
    }
}

void Extension_GetOptionCount(int32_t package, RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
    if (CExtensionPackage* p = Extension_Package(package)) RValue_InitReal(out, double(p->OptionCount()));
}

void Extension_GetOptionNames(int32_t package, RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
    CExtensionPackage* p = Extension_Package(package);
    if (p == nullptr) return;
    RValue_InitNewArray(out, 0);
    for (int32_t i = 0; i < p->OptionCount(); ++i) {
        LocalValue name;
        const std::optional<std::string>& text = p->Option(i)->name;
        RValue_InitString(&name.v, text.has_value() ? text->c_str() : "");
        RValueArray_SetElement(out, &name.v, nullptr, i);
    }
}

void Extension_GetOptions(int32_t package, RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
    CExtensionPackage* p = Extension_Package(package);
    if (p == nullptr) return;
    Struct_Create(out);
    InitStructObject(*out, nullptr, nullptr, 0);
    for (int32_t i = 0; i < p->OptionCount(); ++i) {
        const std::optional<std::string>& name = p->Option(i)->name;
        if (!name.has_value()) continue;
        LocalValue value;
        Extension_GetOptionValue(package, name->c_str(), &value.v);
        out->obj->SetPropertyValue(name->c_str(), &value.v, JS_PROPERTY_DEFAULT);
    }
}

bool Extension_RunInitializers() { return RunPass(true); }
bool Extension_RunFinalizers() { return RunPass(false); }
