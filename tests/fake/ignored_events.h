// An event sink that lets every event go by: what a test hands the platform where the events are
// not what it checks. A test that watches one kind of event overrides that one alone.
#pragma once

#include "core/keys.h"
#include "platform/platform.h"

namespace fake {

class IgnoredEvents : public platform::EventSink {
 public:
  void KeyDown(core::KeyCode) override {}
  void CloseRequested() override {}
  void SoundDeviceLost() override {}
};

}  // namespace fake
