// The server buffer the game asks PulseAudio for: set for the opening of the device on SDL's
// pulseaudio driver alone, never over the player's own setting, and gone again afterwards.
#include "sound_device/server_buffer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace {

std::optional<std::string> Latency() {
  const char* value = ::getenv("PULSE_LATENCY_MSEC");
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

TEST(PulseServerBuffer, SetsTheBufferOnPulseAudioAloneAndNeverOverThePlayersOwn) {
  const std::string ours = std::to_string(platform::kPulseServerBufferMs);
  const struct {
    const char* driver;
    std::optional<std::string> players;
    std::optional<std::string> whileOpening;
  } cases[] = {
      {"pulseaudio", std::nullopt, ours},
      {"pulseaudio", "40", "40"},
      {"pulseaudio", "", ""},  // set, if empty: the player's, and libpulse ignores it
      {"pipewire", std::nullopt, std::nullopt},
      {"alsa", std::nullopt, std::nullopt},
      {nullptr, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driver ? c.driver : "no driver") + ", player's " +
                 c.players.value_or("unset"));
    if (c.players)
      ::setenv("PULSE_LATENCY_MSEC", c.players->c_str(), 1);
    else
      ::unsetenv("PULSE_LATENCY_MSEC");
    {
      const platform::PulseServerBuffer buffer(c.driver);
      EXPECT_EQ(Latency(), c.whileOpening);
    }
    EXPECT_EQ(Latency(), c.players) << "afterwards";
  }
  ::unsetenv("PULSE_LATENCY_MSEC");
}

}  // namespace
