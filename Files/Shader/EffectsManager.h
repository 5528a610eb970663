#pragma once
// Layer effects as script-visible objects. A filter (run by a shader) is a
// FilterHost; an effect (run by a script) is the struct its constructor script
// made. Either is wrapped by an EffectInstance, the value scripts and layers
// hold; parameter values live as members of the wrapped object under the
// description's parameter names. The one EffectsManager creates the effects of
// the room layers, steps them once per frame, runs their room events and lends
// temporary surfaces to the layer passes. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/Code/ObjectBase.h"
#include "Files/Shader/EffectDescriptions.h"

struct RValue;
struct CShader;
class CInstance;
class CRoom;
class CLayer;

// The six standard constants every filter pass feeds, in this order.
enum FilterConstant : int32_t {
    FILTER_VTIME = 0, FILTER_PTIME, FILTER_SURFACE_DIMENSIONS, FILTER_SURFACE_TEXEL_SIZE, FILTER_CAM_OFFSET,
    FILTER_PREMULTIPLY_ALPHA, FILTER_CONSTANT_COUNT,
};

// The member that switches a filter between processing only its own layer (1)
// and everything drawn so far (0).
constexpr const char* kSingleLayerMember = "bxAffectsSingleLayerOnly";

// What both kinds share: registered at birth, out of the object table when
// destroyed, and deleted (not pooled) when freed.
class EffectScriptObject : public VQSelfDeletingObject {
public:
    EffectScriptObject();
    ~EffectScriptObject() override;
};

class FilterHost : public EffectScriptObject {
public:
    // Registered, kind 21, the shared "FilterHostPrototype", its seven native
    // methods installed and the constant handles looked up in the shader.
    FilterHost(CShader* shader, EffectDescription* description);

    CShader* shader = nullptr;
    EffectDescription* description = nullptr;
    int32_t tempSurface = -1;
    int64_t startTime = -1;
    int64_t elapsed = 0;
    int32_t constants[FILTER_CONSTANT_COUNT] = {-1, -1, -1, -1, -1, -1};
    // One entry per description parameter: its constant (a sampler's register
    // for samplers), and for samplers the "Dimensions" and "TexelSize" constants.
    std::vector<int32_t> paramHandles, dimensionHandles, texelHandles;
    float savedWorld[16] = {}, savedView[16] = {}, savedProjection[16] = {};
};

class EffectInstance : public EffectScriptObject {
public:
    EffectInstance();
    // Marks the wrapped object through this one.
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Drops the wrapped object first: it goes its own way.
    void PreFree() override;

    // The parameter names as a new array; the result is left alone without a
    // wrapped object or parameters.
    static void GetParameterNames(EffectInstance* instance, RValue* result);
    // The member slot of a parameter (made when missing); null for a name that
    // is no parameter.
    static RValue* GetParameter(EffectInstance* instance, const char* name);
    // A new "EffectParameterObject" struct holding every parameter; null
    // without a wrapped object or parameters.
    static VQObjectBase* GetParameters(EffectInstance* instance);
    // The member when it is set, else null.
    static RValue* GetMember(EffectInstance* instance, const char* name);
    static bool SetParameter(EffectInstance* instance, const char* name, const RValue* value);
    static bool SetParameters(EffectInstance* instance, VQObjectBase* values);
    static void ApplyDefaults(EffectInstance* instance);
    // The single-layer member set to the int32 1 or 0, parameter or not.
    static void SetSingleLayer(EffectInstance* instance, bool on);
    // type: 1 floats, 2 ints, 3 bytes, 4 sprite-name texts; count values.
    static void SetParameterRaw(EffectInstance* instance, const char* name, int32_t type, int32_t count,
                                const void* values);

    VQObjectBase* scriptObject = nullptr;
    EffectDescription* description = nullptr;
    int32_t serial = 0;
    int32_t lastStepFrame = -1;

    // The serial the next instance takes.
    static int32_t s_nextSerial;
};

struct TempSurface {
    int32_t width = 0, height = 0;
    int32_t surface = -1;
    int32_t lastRelease = -1;
    bool inUse = false;
};

class EffectsManager {
public:
    // Once per run (Run_Start): the dummy self and the effects of every room
    // asset's layers.
    void Init();
    // Null for a null name, or a type yielding no script, no shader or neither kind.
    EffectInstance* CreateEffect(const char* typeName);
    void SetupRoomLayerEffect(CRoom* room, CLayer* layer);
    // room null: the current room. Runs "step" of every enabled, visible layer
    // effect once per frame and frees pool surfaces nobody used for a frame.
    void Step(CRoom* room);
    void CallRoomEvent(const char* method, CRoom* room, bool visibleOnly);
    // Game end: strips the effects of every room asset and empties the pool.
    void Shutdown();
    int32_t AcquireTempSurface(int32_t width, int32_t height);
    void ReleaseTempSurface(int32_t id);

    CInstance* dummyInstance = nullptr;
    int32_t frameCounter = 0;
    std::vector<TempSurface> pool;
    bool initialised = false;
};
extern EffectsManager g_EffectsManager;

// True for a struct value whose object is an EffectInstance.
bool IsEffectInstanceValue(const RValue* value);
// The wrapped object of an EffectInstance value, else null.
VQObjectBase* GetFilterHostFromValue(const RValue* value);
// Calls the object's member of that name when it is set and holds a method,
// with the object as self; otherwise nothing.
void CallObjectMethodByName(VQObjectBase* object, const char* name, int32_t argc, RValue* args);
// The member when the object has it set (found true), else null (found false).
RValue* FindPropertyIfSet(VQObjectBase* object, const char* name, bool* found);

// The layer passes ("layer_begin" and "layer_end" of a FilterHost); they act
// only inside the draw event (type 8, number 0).
void FilterHost_LayerBegin(FilterHost* host);
void FilterHost_LayerEnd(FilterHost* host);
// A float parameter under time modulation m at time t (seconds): a saw-tooth
// from 0 to sign(v) repeating |v| times every m seconds; v itself when m or v is 0.
double Effect_TimeModulate(double value, float modulation, double time);

// Tests: the pool emptied (surfaces freed), counters and the dummy self reset.
void EffectsManager_ResetForTests();
