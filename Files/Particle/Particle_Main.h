#pragma once
// Particle types, systems, emitters and particles: the tables, the per-step
// update, drawing, the data file's particle assets ("PSEM" emitter templates,
// "PSYS" system assets) and the legacy effects.
//
// Everything runs on the main thread. Internal operations ignore a bad index
// or a free slot; the built-ins check their arguments first.
#include <cstddef>
#include <cstdint>
#include <vector>

class ChunkReader;
struct CLayerParticleSystemElement;
struct EmbeddedImage;

// ---- Types.

struct ParticleType {
    int32_t sprite;
    int32_t frame;
    bool animate;
    bool stretch;
    bool random;
    int32_t shape;
    float size_xmin, size_xmax, size_ymin, size_ymax;
    float size_xincr, size_yincr, size_xwiggle, size_ywiggle;
    float xscale, yscale;
    int32_t life_min, life_max;
    int32_t death_type, death_number;
    int32_t step_type, step_number;
    float speed_min, speed_max, speed_incr, speed_wiggle;
    float dir_min, dir_max, dir_incr, dir_wiggle;
    float grav_amount, grav_dir;
    float ang_min, ang_max, ang_incr, ang_wiggle;
    bool ang_relative;
    int32_t colourMode;
    uint32_t colours[6];  // color1..color3, then the three extra range words
    float alpha1, alpha2, alpha3;
    bool additive;
};

int32_t ParticleType_Create();
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
void ParticleType_DestroyAll();
bool ParticleType_Exists(int32_t index);
// The live record, else null.
ParticleType* ParticleType_Get(int32_t index);
int32_t ParticleType_Count();
int32_t ParticleType_CountUsed(int32_t* highest, int32_t* allocated);

void ParticleType_Shape(int32_t index, int32_t shape);
void ParticleType_Sprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Subimage(int32_t index, int32_t frame);
void ParticleType_Size(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SizeX(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SizeY(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int32_t index, float xscale, float yscale);
void ParticleType_Life(int32_t index, int32_t min, int32_t max);
void ParticleType_Step(int32_t index, int32_t number, int32_t type);
void ParticleType_Death(int32_t index, int32_t number, int32_t type);
void ParticleType_Speed(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int32_t index, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int32_t index, float amount, float direction);
void ParticleType_Colour1(int32_t index, uint32_t c1);
void ParticleType_Colour2(int32_t index, uint32_t c1, uint32_t c2);
void ParticleType_Colour3(int32_t index, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_ColourMix(int32_t index, uint32_t c1, uint32_t c2);
void ParticleType_ColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax);
void ParticleType_ColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax);
void ParticleType_Alpha1(int32_t index, float a);
void ParticleType_Alpha2(int32_t index, float a1, float a2);
void ParticleType_Alpha3(int32_t index, float a1, float a2, float a3);
void ParticleType_Blend(int32_t index, bool additive);

// A draw between two bounds: 0 linear, 1 gaussian, 2 inverse gaussian. No
// random number is drawn when max <= min (min is returned).
float RandomInRange(float min, float max, int32_t distribution);

// ---- Particles.

struct Particle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;
    float speed;
    float direction;
    float angle;
    int32_t colourMode;
    uint32_t colours[6];
    uint32_t colour;
    float alpha;
    float xsize, ysize;
    int32_t startSubimage;
    float subimage;
    int32_t seed;
};

// ---- Emitters.

struct ParticleEmitter {
    Particle** particles = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    bool inUse = false;
    bool dying = false;
    const char* name = nullptr;  // the template's, not owned
    bool enabled = true;
    int32_t mode = -1;
    float number = 0.0f;
    bool relative = false;
    double delay_min = 0.0, delay_max = 0.0, delayRemaining = 0.0;
    int32_t delay_unit = 1;
    double interval_min = 0.0, interval_max = 0.0, intervalRemaining = 0.0;
    int32_t interval_unit = 1;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    int32_t distribution = 0;
    int32_t shape = 0;
    int32_t type = 0;
};

// ---- Systems.

struct ParticleSystem {
    int32_t assetId = -1;
    std::vector<ParticleEmitter*> emitters;
    bool oldToNew = true;
    float depth = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool automaticUpdate = true;
    bool automaticDraw = true;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1.0f;
    float angle = 0.0f;
    bool globalSpace = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t elementId = -1;
    bool destroyAtRoomEnd = true;
};

int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
int32_t ParticleSystem_Alloc(int32_t layerId, bool persistent, CLayerParticleSystemElement* element);
void ParticleSystem_Reset(int32_t index, bool moveToDepthZero);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t index);
ParticleSystem* ParticleSystem_Get(int32_t index);
int32_t ParticleSystem_Count();
int32_t ParticleSystem_CountUsed(int32_t* highest, int32_t* allocated);
void ParticleSystem_SetDepth(int32_t index, float depth);
void ParticleSystem_ApplyDepthChange(int32_t index);
// The instance-list pass: every pending depth change in list order, then the
// list is emptied.
void ParticleSystem_ApplyPendingDepths();
// The pending depth list (tests).
const std::vector<int32_t>& ParticleSystem_PendingDepths();
void ParticleSystem_SetLayer(int32_t index, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t index);
void ParticleSystem_SetPosition(int32_t index, float x, float y);
void ParticleSystem_SetAngle(int32_t index, float angle);
void ParticleSystem_SetColour(int32_t index, uint32_t colour, float alpha);
void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_SetAutomaticDraw(int32_t index, bool on);
void ParticleSystem_SetAutomaticUpdate(int32_t index, bool on);
void ParticleSystem_SetGlobalSpace(int32_t index, bool on);
void ParticleSystem_SetMatrix(int32_t index, const float matrix[16]);
void ParticleSystems_RoomEnd();
void ParticleSystems_RoomStart();
void Particles_Reset();
void Particles_Shutdown();

// ---- Emitters.

int32_t ParticleEmitter_Create(int32_t system);
ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);  // any slot, in use or not
void ParticleEmitter_Reset(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool enabled);
void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool relative);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double min, double max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double min, double max, int32_t unit);
void ParticleEmitter_RollDelay(ParticleEmitter* emitter);
void ParticleEmitter_RollInterval(ParticleEmitter* emitter);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number);
void ParticleEmitter_EmitInRegion(int32_t system, int32_t emitter, float x0, float y0, float width, float height,
                                  int32_t shape, int32_t distribution, int32_t type, float number);
void ParticleEmitter_StepTimers(int32_t system, int32_t emitter);
void ParticleSystem_DestroyEmitters(int32_t system);
// Emitters in use over all systems.
int32_t ParticleEmitter_LiveCount();

// ---- Particle creation and update.

// Frees every particle record of the emitter and its array.
void ParticleEmitter_FreeParticles(ParticleEmitter* emitter);
// The live slots of a table of records: their number, the highest live index
// (-1 when none) and the table's size.
template <typename T>
int32_t Particle_CountLiveSlots(const std::vector<T*>& table, int32_t* highest, int32_t* allocated)
{
    int32_t used = 0, last = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr) continue;
        ++used;
        last = int32_t(i);
    }
    if (highest != nullptr) *highest = last;
    if (allocated != nullptr) *allocated = int32_t(table.size());
    return used;
}

void ParticleSystem_CreateParticles(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n,
                                    bool colourOverride, uint32_t colour);
void Particle_UpdateColour(Particle* particle);
void ParticleSystem_LifePass(int32_t system, int32_t emitter);
void ParticleSystem_MotionPass(int32_t system, int32_t emitter);
void ParticleSystem_LookPass(int32_t system, int32_t emitter);
void ParticleSystem_Update(int32_t system);
void ParticleSystem_UpdateAll();
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_ParticleCount(int32_t system);
void ParticleSystem_ParticlesCreate(int32_t system, float x, float y, int32_t type, int32_t n);
void ParticleSystem_ParticlesCreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t n);

// ---- Drawing.

constexpr int32_t kParticleShapeCount = 14;
void ParticleShapes_Init();
void ParticleShapes_Free();
void ParticleShapes_BindImages();
const EmbeddedImage* ParticleShapes_Image(int32_t shape);
void ParticleSystem_Draw(int32_t system, uint32_t colour, float alpha);
void ParticleSystem_DrawEmitter(int32_t system, int32_t emitter, int32_t first, int32_t end, int32_t step,
                                uint32_t colour, float alpha);
// part_system_drawit: the system turned about its position by its angle.
void ParticleSystem_DrawIt(int32_t system);
// The layer renderer's draw of a particle-system element.
void ParticleSystem_DrawElement(CLayerParticleSystemElement* element);

// ---- Assets.

struct ParticleEmitterTemplate {
    char* name = nullptr;  // owned
    bool enabled = true;
    int32_t mode = 0;
    float number = 0.0f;
    bool relative = false;
    double delay_min = 0.0, delay_max = 0.0;
    int32_t delay_unit = 1;
    double interval_min = 0.0, interval_max = 0.0;
    int32_t interval_unit = 1;
    int32_t distribution = 0;
    int32_t shape = 0;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    int32_t type = -1;
};

struct ParticleSystemAsset {
    char* name = nullptr;  // owned, may be null
    int32_t xorigin = 0, yorigin = 0;
    int32_t drawOrder = 0;
    bool globalSpace = false;
    int32_t id = -1;
    std::vector<int32_t> templates;

    static int32_t CreateInstance(const ParticleSystemAsset* asset, int32_t layerId, bool persistent,
                                  CLayerParticleSystemElement* element);
};

bool ParticleEmitterTemplates_Load(ChunkReader& chunk);
bool ParticleSystemAssets_Load(ChunkReader& chunk);
void ParticleAssets_Free();
int32_t ParticleSystemAsset_Count();
bool ParticleSystemAsset_Exists(int32_t index);
const ParticleSystemAsset* ParticleSystemAsset_Get(int32_t index);
int32_t ParticleEmitterTemplate_Count();
const ParticleEmitterTemplate* ParticleEmitterTemplate_Get(int32_t index);
// A new system of the asset for a room's layer element (not persistent).
int32_t ParticleSystemAsset_CreateInstance(int32_t index, CLayerParticleSystemElement* element);
void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset);
struct RValue;
void Particle_GetInfo(RValue* result, int32_t index, bool isSystem);

// ---- Legacy effects.

void Effects_Init();
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour);
void Effect_Clear();
// The effect with a given frame-rate scale.
void Effect_CreateScaled(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour, float scale);
float Effect_FrameScale();
// The scale for a game speed and the frames counted in the last second.
float Effect_FrameScaleFor(int32_t speed, int32_t fps);
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The effect system of a layer of the current room, made on first use.
int32_t Effect_LayerSystem(int32_t layerId);
// Effect type i of the 35 (in making order), -1 until they are made.
int32_t Effect_Type(int32_t i);
void Effects_Forget();

// ---- Built-ins.

void Particle_RegisterBuiltins();
