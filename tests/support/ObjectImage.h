#pragma once
// Builds OBJT chunk images for tests: a byte image whose offsets are absolute,
// with the chunk body at ObjectImage::body. A slot without an entry writes
// offset 0 (a gap).
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

struct ObjectImageEvent {
    int32_t type;
    int32_t number;
    int32_t codeId = 0;      // -1: an action without code
    bool hasAction = true;   // false: the event has no action at all
};

struct ObjectImageEntry {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool physics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<ObjectImageEvent> events;
};

class ObjectImage {
public:
    static constexpr size_t body = 16;

    static std::vector<uint8_t> Build(const std::vector<std::optional<ObjectImageEntry>>& slots, int32_t version)
    {
        ObjectImage w;
        w.m_bytes.assign(body, 0);
        w.Put(uint32_t(slots.size()));
        size_t table = w.Size();
        for (size_t i = 0; i < slots.size(); ++i) w.Put(0u);
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i]) continue;
            w.Patch(table + i * 4, uint32_t(w.Size()));
            w.Entry(*slots[i], version);
        }
        return w.m_bytes;
    }

private:
    size_t Size() const { return m_bytes.size(); }
    void Put(uint32_t v)
    {
        for (int b = 0; b < 4; ++b) m_bytes.push_back(uint8_t(v >> (8 * b)));
    }
    void PutS(int32_t v) { Put(uint32_t(v)); }
    void PutF(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Put(v);
    }
    void Patch(size_t at, uint32_t v)
    {
        for (int b = 0; b < 4; ++b) m_bytes[at + size_t(b)] = uint8_t(v >> (8 * b));
    }

    void Entry(const ObjectImageEntry& e, int32_t version)
    {
        size_t nameField = Size();
        Put(0);
        PutS(e.sprite);
        PutS(e.visible);
        PutS(e.managed);
        PutS(e.solid);
        PutS(e.depth);
        PutS(e.persistent);
        PutS(e.parent);
        PutS(e.mask);
        if (version >= 6) {
            PutS(e.physics);
            PutS(e.sensor);
            PutS(e.shape);
            PutF(e.density);
            PutF(e.restitution);
            PutS(e.group);
            PutF(e.linearDamping);
            PutF(e.angularDamping);
            PutS(int32_t(e.points.size()));
            if (version >= 9) {
                PutF(e.friction);
                PutS(e.awake);
                PutS(e.kinematic);
                for (auto [x, y] : e.points) {
                    PutF(x);
                    PutF(y);
                }
            } else {
                for (auto [x, y] : e.points) {
                    PutF(x);
                    PutF(y);
                }
            }
        }
        int32_t types = 0;
        for (const auto& ev : e.events) types = ev.type + 1 > types ? ev.type + 1 : types;
        Put(uint32_t(types));
        size_t typeTable = Size();
        for (int32_t t = 0; t < types; ++t) Put(0);
        for (int32_t t = 0; t < types; ++t) {
            std::vector<const ObjectImageEvent*> ofType;
            for (const auto& ev : e.events)
                if (ev.type == t) ofType.push_back(&ev);
            if (ofType.empty()) continue;
            Patch(typeTable + size_t(t) * 4, uint32_t(Size()));
            Put(uint32_t(ofType.size()));
            size_t list = Size();
            for (size_t k = 0; k < ofType.size(); ++k) Put(0);
            for (size_t k = 0; k < ofType.size(); ++k) {
                Patch(list + k * 4, uint32_t(Size()));
                PutS(ofType[k]->number);
                Put(ofType[k]->hasAction ? 1u : 0u);
                if (!ofType[k]->hasAction) continue;
                size_t actionField = Size();
                Put(0);
                Patch(actionField, uint32_t(Size()));
                for (int w = 0; w < 8; ++w) Put(0);
                PutS(ofType[k]->codeId);
            }
        }
        Patch(nameField, uint32_t(Size()));
        m_bytes.insert(m_bytes.end(), e.name.begin(), e.name.end());
        m_bytes.push_back(0);
    }

    std::vector<uint8_t> m_bytes;
};
