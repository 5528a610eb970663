#pragma once
// A small game for the saved instance record: two objects, three named
// variables ("name", "hp", "list") and fresh instances of the first object.
// Made for one input and taken down after it.
#include <cstdint>
#include <vector>

#include "Files/Code/ObjectTeardown.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Variable/VariableNames.h"
#include "support/ObjectImage.h"

class FuzzInstanceGame {
public:
    FuzzInstanceGame()
    {
        VariableNames_Resize(0, 8);
        for (const char* name : {"name", "hp", "list"}) Variable_FindOrAddSlot(nullptr, name);
        ObjectImageEntry a, b;
        a.name = "oSaved";
        b.name = "oOther";
        m_image = ObjectImage::Build({a, b}, 9);
        m_loaded = !m_image.empty() && Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false);
    }
    ~FuzzInstanceGame()
    {
        Instance_ClearPendingLists();
        Objects_DestroyAllForTests();
        Object_FreeAll();
        VariableNames_Free();
    }
    FuzzInstanceGame(const FuzzInstanceGame&) = delete;
    FuzzInstanceGame& operator=(const FuzzInstanceGame&) = delete;

    bool Loaded() const { return m_loaded; }
    // A new instance of the first object (the teardown frees it).
    CInstance* NewInstance() { return new CInstance(0.0f, 0.0f, 100001 + m_made++, 0, true); }

private:
    std::vector<uint8_t> m_image;
    bool m_loaded = false;
    int32_t m_made = 0;
};
