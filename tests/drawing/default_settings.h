#pragma once
// Settings and the tolerance of SnapToInteger are process-wide: a test starts from the
// defaults and leaves them as it found them.

#include <gtest/gtest.h>

#include "core/numtext.h"
#include "core/settings.h"

class DefaultSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings;
    savedTolerance_ = SnapTolerance;
    Settings = TSettings{};
    SnapTolerance = Settings.Grenzwert;
  }
  void TearDown() override {
    Settings = saved_;
    SnapTolerance = savedTolerance_;
  }

 private:
  TSettings saved_;
  Real savedTolerance_ = 0;
};
