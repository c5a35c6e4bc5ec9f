// A fresh simulation on a fresh stand-in window system.
#ifndef BRENNIK_TESTS_STANDIN_FIXTURE_H
#define BRENNIK_TESTS_STANDIN_FIXTURE_H

#include <string>
#include <vector>

#include "tests/native/sim_fixture.h"
#include "tests/standin/standin.h"

class StandInTest : public ::testing::Test {
protected:
    // The world is reset after the simulation, so the call record is empty when the test body
    // starts, whatever the simulation's reset may have called.
    void SetUp() override {
        FreshSimulation();
        standin::ResetWorld();
        hwnd = standin::MainWindow();
    }
    standin::World& world() { return standin::TheWorld(); }
    // Writes the boxes directly, so typing adds nothing to world().calls.
    void TypeAltitudes(const std::string& apogee, const std::string& perigee) {
        world().boxTexts[1011] = apogee;
        world().boxTexts[1012] = perigee;
    }
    HWND hwnd = nullptr;
};

#endif
