// Buses, emitters and the effect table of the mixer.
#include <gtest/gtest.h>

#include "MixTestSupport.h"
#include "VQAL/src/Audio_Noise.h"

namespace {

class BusTest : public MixTest {
protected:
    // An emitter with one active sound whose voice is a playing source of value.
    struct Sounding {
        AudioEmitter emitter;
        AudioNoise noise;
        int32_t source = 0;
    };
    void StartOn(Sounding& s, float value)
    {
        AudioEmitter_Init(&s.emitter);
        s.source = Play(ConstantBuffer(value, 10000));
        vqalSourcei(s.source, VQAL_NON_POSITIONAL, 1);
        voices.push_back(s.source);
        AudioVoices_SetTable(voices.data(), static_cast<int32_t>(voices.size()));
        s.noise.voiceIndex = static_cast<int32_t>(voices.size() - 1);
        s.noise.active = true;
        s.noise.emitter = &s.emitter;
        s.emitter.AddNoise(&s.noise);
        vqalSourcePointer(s.source, VQAL_BUS, s.emitter.GetBus());
    }
    std::shared_ptr<AudioEffect> Gain(double gain)
    {
        const double params[2] = {0, gain};
        return mixer->FindEffect(mixer->AddEffect(kEffectGain, params));
    }

    std::vector<int32_t> voices;
};

TEST_F(BusTest, CreatedBusRunsItsEffectsOnlyWithEmittersAndIsSummedIntoMain)
{
    AudioBus* bus = mixer->FindBus(mixer->CreateBus());
    ASSERT_NE(bus, nullptr);
    bus->SetEffect(0, Gain(0.5));
    bus->SetGain(0.5f);

    // A source routed to the bus without any emitter there: the bus passes it on dry.
    int32_t source = Play(ConstantBuffer(0.8f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    vqalSourcePointer(source, VQAL_BUS, bus);
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.8f);

    // With an emitter on it, slot and gain both apply.
    AudioEmitter emitter;
    AudioEmitter_Init(&emitter);
    mixer->RouteEmitter(&emitter, bus);
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.2f);

    // Bypassed: dry again; a bypassed main bus passes its dry sum too.
    bus->SetBypass(true);
    mixer->GetMainBus()->SetGain(0.5f);
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.4f);
    mixer->GetMainBus()->SetBypass(true);
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.8f);
}

TEST_F(BusTest, SlotsOutsideTheChainAreIgnored)
{
    AudioBus* main = mixer->GetMainBus();
    std::shared_ptr<AudioEffect> effect = Gain(0.25);
    main->SetEffect(8, effect);
    main->SetEffect(-1, effect);
    for (int slot = 0; slot < AudioBus::kSlots; ++slot) EXPECT_EQ(main->GetEffect(slot), nullptr);
    EXPECT_EQ(main->GetEffect(8), nullptr);
    EXPECT_EQ(main->GetEffect(-1), nullptr);
    EXPECT_EQ(effect.use_count(), 2);  // the table and this test
    main->SetEffect(7, effect);
    EXPECT_EQ(main->GetEffect(7), effect);
    main->SetEffect(7, nullptr);
    EXPECT_EQ(effect.use_count(), 2);
}

TEST_F(BusTest, RemovedEffectLivesOnInItsSlot)
{
    int32_t source = Play(ConstantBuffer(0.8f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    const double params[2] = {0, 0.5};
    int32_t handle = mixer->AddEffect(kEffectGain, params);
    mixer->GetMainBus()->SetEffect(3, mixer->FindEffect(handle));
    mixer->RemoveEffect(handle);
    EXPECT_EQ(mixer->FindEffect(handle), nullptr);
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.4f);
    EXPECT_EQ(mixer->AddEffect(99, params), -1);
}

TEST_F(BusTest, RoutingMovesEmittersAndTheirSoundsBetweenBuses)
{
    AudioBus* main = mixer->GetMainBus();
    int32_t handle = mixer->CreateBus();
    AudioBus* bus = mixer->FindBus(handle);
    Sounding s;
    StartOn(s, 0.5f);
    EXPECT_EQ(s.emitter.GetBus(), main);
    ASSERT_EQ(main->GetEmitters().size(), 1u);

    mixer->RouteEmitter(&s.emitter, bus);
    EXPECT_EQ(s.emitter.GetBus(), bus);
    EXPECT_TRUE(main->GetEmitters().empty());
    ASSERT_EQ(bus->GetEmitters().size(), 1u);
    EXPECT_EQ(Source(s.source)->bus, bus);  // the playing sound moved along

    mixer->RouteEmitter(&s.emitter, bus);  // already there: nothing
    EXPECT_EQ(bus->GetEmitters().size(), 1u);

    // Destroying the bus sends its emitters' sounds to the main bus without
    // listing the emitters there.
    bus->SetEffect(0, Gain(0.0));
    mixer->DestroyBus(bus);
    EXPECT_EQ(mixer->FindBus(handle), nullptr);
    EXPECT_EQ(s.emitter.GetBus(), main);
    EXPECT_EQ(Source(s.source)->bus, main);
    EXPECT_TRUE(main->GetEmitters().empty());
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.5f);
    EXPECT_EQ(mixer->FindBus(0), main);
}

TEST_F(BusTest, DestroyingABusReroutesSourcesSetOnItDirectly)
{
    AudioBus* bus = mixer->FindBus(mixer->CreateBus());
    int32_t source = Play(ConstantBuffer(0.5f, 10000));
    vqalSourcei(source, VQAL_NON_POSITIONAL, 1);
    vqalSourcePointer(source, VQAL_BUS, bus);
    mixer->DestroyBus(bus);
    EXPECT_EQ(Source(source)->bus, mixer->GetMainBus());
    EXPECT_FLOAT_EQ(Mix(8)[0], 0.5f);
}

TEST_F(BusTest, EmitterSlotsAreReusedAndResetRestoresDefaults)
{
    AudioEmitter emitter;
    AudioEmitter_Init(&emitter);
    AudioNoise a, b, c;
    a.active = b.active = c.active = true;
    EXPECT_EQ(emitter.AddNoise(&a), 0);
    EXPECT_EQ(emitter.AddNoise(&b), 1);
    a.emitter = &emitter;
    emitter.RemoveNoise(&a);
    EXPECT_EQ(a.emitter, nullptr);
    EXPECT_EQ(emitter.AddNoise(&c), 0);  // the emptied slot
    b.active = false;
    EXPECT_EQ(emitter.AddNoise(&a), 1);  // a slot holding an ended sound
    EXPECT_EQ(emitter.AddNoise(&b), 2);

    AudioBus* bus = mixer->FindBus(mixer->CreateBus());
    mixer->RouteEmitter(&emitter, bus);
    emitter.gain = 3;
    emitter.falloffReference = 5;
    AudioEmitter_SetDefaultListenerMask(4);
    emitter.Reset();
    AudioEmitter_SetDefaultListenerMask(1);
    EXPECT_EQ(emitter.gain, 1.0f);
    EXPECT_EQ(emitter.falloffReference, 100.0f);
    EXPECT_EQ(emitter.falloffMax, 100000.0f);
    EXPECT_EQ(emitter.listenerMask, 4);
    EXPECT_TRUE(emitter.noises.empty());
    EXPECT_EQ(emitter.GetBus(), mixer->GetMainBus());
    EXPECT_TRUE(bus->GetEmitters().empty());
}

}  // namespace
