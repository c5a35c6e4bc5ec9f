// A test that starts from a fresh simulation.
#ifndef BRENNIK_TESTS_SIM_FIXTURE_H
#define BRENNIK_TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include "tests/native/fresh_simulation.h"

class FreshSimulationTest : public ::testing::Test {
protected:
    void SetUp() override { FreshSimulation(); }
};

#endif
