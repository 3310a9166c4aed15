// Devices a test opens and closes while it runs, from statements translated by the real loader.
#include <algorithm>

#include <gtest/gtest.h>

#include "DataDizSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using Lines = std::vector<std::string>;

std::size_t Calls(const FakeDeviceState& fake, const std::string& call) {
  return static_cast<std::size_t>(std::count(fake.calls.begin(), fake.calls.end(), call));
}

class DeviceCommandsTest : public DataDizTest {};

TEST_F(DeviceCommandsTest, OpenedDeviceIsClosedOnceAndLeavesTheManager) {
  fake->adapters = 2;  // the fixture's tester holds slot 0
  DeviceManager& devices = Register::Instance().devices;
  const std::size_t before = devices.Devices().size();
  RunDiz(R"(<VARIABLE_DECL type="INT" var="E"/>
      <OPEN_DEVICE type="Tester" enable="E" handle="H"/><DEBUG var="E"/><DEBUG var="H" hex="YES"/>
      <CLOSE_DEVICE handle="H"/><DEBUG var="H"/>)");
  EXPECT_TRUE(ended);
  EXPECT_EQ(boxes.Count(), 0u);
  // The handle holds the tester's type with instance 1; closing deletes the variable.
  EXPECT_EQ(Shown(), (Lines{"E=1", "H=" + std::to_string(0x00141101), "H?"}));
  EXPECT_EQ(Calls(*fake, "CloseDevice(1)"), 1u);
  EXPECT_EQ(devices.Devices().size(), before) << "the closed device is no longer listed";
  devices.Clear();
  EXPECT_EQ(Calls(*fake, "CloseDevice(1)"), 1u) << "the project's clear does not close it again";
  EXPECT_EQ(Calls(*fake, "ResetDevice(15)"), 0u) << "nor reset the closed slot";
  EXPECT_EQ(Calls(*fake, "CloseDevice(0)"), 1u);
}

TEST_F(DeviceCommandsTest, FailedOpenGivesInstanceFifteenAndNothingToClose) {
  fake->adapters = 1;  // no slot left for a second tester
  DeviceManager& devices = Register::Instance().devices;
  const std::size_t before = devices.Devices().size();
  RunDiz(R"(<VARIABLE_DECL type="INT" var="E" value="1"/>
      <OPEN_DEVICE type="Tester" enable="E" handle="H"/><DEBUG var="E"/><DEBUG var="H"/>
      <CLOSE_DEVICE handle="H"/><DEBUG var="H"/>)");
  EXPECT_EQ(Shown(), (Lines{"E=0", "H=" + std::to_string(0x0014F101), "H?"}));
  EXPECT_EQ(devices.Devices().size(), before);
  EXPECT_EQ(Calls(*fake, "CloseDevice(0)"), 0u) << "the fixture's tester stays open";
}

}  // namespace

}  // namespace kengine
