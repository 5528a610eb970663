// Pins the GL driver before the tests run (see PinGLDriver.h).
#include <gtest/gtest.h>

#include "support/PinGLDriver.h"

namespace {

class PinGLDriverEnvironment : public ::testing::Environment {
public:
    void SetUp() override { PinGLDriver(); }
};

[[maybe_unused]] ::testing::Environment* const pinGLDriver =
    ::testing::AddGlobalTestEnvironment(new PinGLDriverEnvironment);

}  // namespace
