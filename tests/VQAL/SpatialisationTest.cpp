// Distance, cone, Doppler and panning gains of a source, and the listener.
#include <gtest/gtest.h>

#include <cmath>

#include "MixTestSupport.h"
#include "VQAL/src/Audio_Listener.h"

namespace {

class SpatialTest : public MixTest {
protected:
    SourceObject* NewSource()
    {
        SourceObject* source = Source(GenSource());
        source->relative = true;
        return source;
    }
    MixParameters Params(const SourceObject* source, float gain = 1.0f)
    {
        MixParameters out;
        CalcSourceParams(source, context, device.get(), gain, &out, true);
        return out;
    }
    // The dry gain, read through a non-positional source (every channel gets it).
    float DryGain(SourceObject* source)
    {
        source->nonPositional = true;
        float gain = Params(source).gains[0];
        source->nonPositional = false;
        return gain;
    }
};

TEST_F(SpatialTest, DistanceModelsAttenuate)
{
    struct Case {
        int32_t model;
        float reference, maximum, rolloff, distance, expected;
    };
    const Case cases[] = {
        {0xD001, 1, 1000, 1, 10, 0.1f},     {0xD002, 1, 5, 1, 10, 0.2f},   {0xD002, 6, 5, 1, 10, 1.0f},
        {0xD003, 1, 100, 2, 100, 0.0f},    // A = -1: the minimum gain turns it into silence
        {0xD003, 5, 5, 1, 100, 1.0f},       {0xD004, 1, 10, 1, 20, 0.0f},  {0xD005, 2, 1000, 1, 8, 0.25f},
        {0xD006, 2, 4, 1, 8, 0.5f},         {0xD007, 1, 100, 1, 100, 0.0f}, {0xD007, 1, 100, 1, 1, 1.0f},
        {0xD008, 1, 100, 1, 1, 1.0f},       {0xD008, 1, 100, 1, 100, 0.0f}, {0, 1, 100, 1, 50, 1.0f},
        {0xD001, 0, 100, 1, 50, 1.0f},
    };
    for (const Case& c : cases) {
        SourceObject* source = NewSource();
        source->distanceModel = c.model;
        source->referenceDistance = c.reference;
        source->maxDistance = c.maximum;
        source->rolloffFactor = c.rolloff;
        source->position[2] = -c.distance;
        EXPECT_NEAR(DryGain(source), c.expected, 1e-6f) << std::hex << c.model << std::dec << " at " << c.distance;
    }
}

TEST_F(SpatialTest, PannedByDirectionBeyondTheReferenceAndSpreadInsideIt)
{
    SourceObject* source = NewSource();
    source->position[0] = 10;  // to the right
    MixParameters p = Params(source, 0.5f);
    EXPECT_NEAR(p.gains[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p.gains[1], 0.1f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(p.pitchFactor, 1.0f);

    // At the listener: pure ambient share on both channels.
    source->position[0] = 0;
    p = Params(source);
    EXPECT_NEAR(p.gains[0], 0.70710678f, 1e-6f);
    EXPECT_NEAR(p.gains[1], 0.70710678f, 1e-6f);

    // Half the reference distance to the right: half direction, half ambient.
    source->referenceDistance = 2;
    source->position[0] = 1;
    p = Params(source);
    EXPECT_NEAR(p.gains[1], 0.5f * 1.0f + 0.70710678f * 0.5f, 1e-6f);
    EXPECT_NEAR(p.gains[0], 0.70710678f * 0.5f, 1e-6f);
    for (int k = 2; k < 9; ++k) EXPECT_EQ(p.gains[k], 0.0f);
}

TEST_F(SpatialTest, ConeGainInterpolatesAndEqualAnglesAreAStep)
{
    struct Case {
        float inner, outer;
        float direction[3];
        float expected;
    };
    // The source sits ahead of the listener; direction (0, 0, -1) points away (180 degrees).
    const Case cases[] = {
        {90, 180, {0, 0, -1}, 0.25f},  {90, 180, {1, 0, -1}, 0.625f}, {90, 180, {0, 0, 1}, 1.0f},
        {360, 360, {0, 0, -1}, 1.0f},  {90, 90, {1, 0, 0}, 1.0f},     {90, 90, {0, 0, -1}, 0.25f},
        {90, 90, {1, 0, 1}, 1.0f},     {90, 180, {0, 0, 0}, 1.0f},  // no direction: 90 degrees
    };
    for (const Case& c : cases) {
        SourceObject* source = NewSource();
        source->distanceModel = 0;
        source->position[2] = -10;
        source->coneInnerAngle = c.inner;
        source->coneOuterAngle = c.outer;
        source->coneOuterGain = 0.25f;
        for (int i = 0; i < 3; ++i) source->direction[i] = c.direction[i];
        float gain = DryGain(source);
        EXPECT_FALSE(std::isnan(gain));
        EXPECT_NEAR(gain, c.expected, 1e-5f) << c.inner << "/" << c.outer;
    }
}

TEST_F(SpatialTest, DopplerFactorFollowsTheApproachSpeed)
{
    const float speed = 343.3f;
    struct Case {
        float velocity;  // towards the listener
        float expected;
    };
    for (Case c : {Case{speed / 2, 2.0f}, Case{-speed / 2, 2.0f / 3.0f}, Case{speed * 2, speed}, Case{0, 1.0f}}) {
        SourceObject* source = NewSource();
        source->position[2] = -10;  // ahead; towards the listener is +z
        source->velocity[2] = c.velocity;
        EXPECT_NEAR(Params(source).pitchFactor, c.expected, c.expected * 1e-5f) << c.velocity;
        source->dopplerFactor = 0;
        EXPECT_FLOAT_EQ(Params(source).pitchFactor, 1.0f);
    }
}

TEST_F(SpatialTest, LowFrequencyChannelAlwaysGetsTheDryGain)
{
    SetDeviceFormat(0x120C);
    SourceObject* source = NewSource();
    source->position[0] = -10;  // hard left, -90 degrees: between back left (-110) and front left (-30)
    MixParameters p = Params(source);
    const float dry = 0.1f;
    const double alpha = (3.14159265358979323846 / 2) * 20.0 / 80.0;
    // front left, front right, front centre, low frequency, back left, back right
    const float expected[6] = {static_cast<float>(std::sin(alpha)) * dry, 0, 0, dry,
                               static_cast<float>(std::cos(alpha)) * dry, 0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(p.gains[k], expected[k], 1e-6f) << k;
}

TEST_F(SpatialTest, PanningPositionsOfDirections)
{
    struct Case {
        float re, im;
        int32_t expected;
    };
    for (Case c : {Case{1, 0, 0}, Case{0, 1, 128}, Case{-1, 0, 256}, Case{0, -1, 384}, Case{1, 1, 64},
                   Case{-1, -1, 320}, Case{0, 0, 0}}) {
        EXPECT_EQ(Cart2LutPos(c.re, c.im), c.expected) << c.re << "," << c.im;
    }
    float zero[3] = {0, 0, 0};
    NormaliseVec3(zero);
    EXPECT_EQ(zero[0], 0.0f);
}

TEST_F(SpatialTest, StartUpListenerOrientationHearsPositiveXOnTheLeft)
{
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    vqalListenerfv(VQAL_ORIENTATION, orientation);
    SourceObject* source = Source(GenSource());
    source->position[0] = 10;
    MixParameters p = Params(source);
    EXPECT_NEAR(p.gains[0], 0.1f, 1e-6f);
    EXPECT_NEAR(p.gains[1], 0.0f, 1e-6f);

    // A zero at-vector puts every non-relative source at the listener: ambient only.
    const float flat[6] = {0, 0, 0, 0, 1, 0};
    vqalListenerfv(VQAL_ORIENTATION, flat);
    EXPECT_EQ(vqalGetError(), 0u);
    p = Params(source);
    EXPECT_NEAR(p.gains[0], 0.70710678f, 1e-6f);
    EXPECT_NEAR(p.gains[1], 0.70710678f, 1e-6f);
}

TEST_F(SpatialTest, ListenerEntryPointsCheckCodesAndValues)
{
    vqalListenerf(VQAL_GAIN, 0.5f);
    vqalListenerf(VQAL_GAIN, -1.0f);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_VALUE);
    EXPECT_EQ(context->listenerGain, 0.5f);
    vqalListener3f(VQAL_GAIN, 1, 2, 3);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
    vqalListenerf(VQAL_POSITION, 1);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
    const float values[3] = {4, 5, 6};
    vqalListenerfv(VQAL_VELOCITY, values);
    EXPECT_EQ(context->listenerVelocity[2], 6.0f);
    vqalListenerfv(VQAL_GAIN, values);
    EXPECT_EQ(context->listenerGain, 4.0f);
    vqalListenerfv(VQAL_PITCH, values);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
}

TEST_F(SpatialTest, ListenerStatePushesItsValuesOnUpdate)
{
    ListenerState state;
    ListenerState_Init(&state);
    EXPECT_EQ(state.at[2], -1.0f);
    EXPECT_EQ(state.up[2], 1.0f);
    state.SetPosition(1, 2, 3);
    state.SetVelocity(4, 5, 6);
    state.SetOrientation(0, 0, 1, 0, 1, 0);
    EXPECT_EQ(context->listenerPosition[0], 0.0f);  // stored only
    state.Update();
    EXPECT_EQ(context->listenerPosition[2], 3.0f);
    EXPECT_EQ(context->listenerVelocity[1], 5.0f);
    EXPECT_EQ(context->listenerAt[2], 1.0f);
    EXPECT_EQ(context->listenerUp[1], 1.0f);
    state.SetGain(0.25f);  // at once
    EXPECT_EQ(context->listenerGain, 0.25f);
    EXPECT_EQ(state.GetGain(), 0.25f);

    LogCapture log;
    state.SetGain(-1.0f);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_NE(LogCapture::lines()[0].text.find("After: Setting listener gain"), std::string::npos);

    vqalSetCurrentContext(nullptr);
    state.SetPosition(9, 9, 9);
    state.Update();  // no context: nothing
    vqalSetCurrentContext(context);
    EXPECT_EQ(context->listenerPosition[0], 1.0f);
}

}  // namespace
