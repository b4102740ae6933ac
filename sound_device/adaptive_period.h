// The device's period, and the rule that moves it, in one place: which period a device opens at
// on each driver, which one it moves to, when its callbacks count as late, and when, between
// cues, it moves. Pure: the device (sdl_device.cpp) gathers the signs and does the move.
#pragma once

#include <array>
#include <cstdint>

#include "sound_device/device_format.h"

namespace sound_device {

// A key's cue can sound no sooner than the next callback, so the period is as short as a busy
// machine allows: the sound server holds about one period of the game's output, and a period
// that passes without the game being scheduled is a dropout the player hears as a crackle.
// On the Linux sound servers the device opens at kShortPeriodFrames, quick on an idle machine,
// and moves for the rest of the session to kDevicePeriodFrames, between cues, once its callbacks
// come late (LateCallbacks): no single period was both quick and free of gaps on a busy machine
// (BENCHMARKS.md, decisions: "The adaptive period" and "The long period").
// On Windows, SDL's WASAPI driver hands the device the device's own period whatever is asked,
// but calls the game back at the period asked, through a buffer of its own in between: a period
// asked beyond the device's adds to the wait (BENCHMARKS.md, "WASAPI at 256 frames"). DirectSound plays a
// ring of periods and replays stale pieces of it when the game falls behind: under Wine, a longer period
// there dropped out less often and repeated fewer pieces. Both keep one period.
#ifdef _WIN32
inline constexpr int kDevicePeriodFrames = 256;
#else
inline constexpr int kDevicePeriodFrames = 384;
#endif
inline constexpr int kShortPeriodFrames = 192;        // at kBaseRate, as kDevicePeriodFrames
inline constexpr int kDirectSoundPeriodFrames = 512;  // at kBaseRate, as kDevicePeriodFrames

static_assert(kShortPeriodFrames < kDevicePeriodFrames,
              "the device moves from the short period to the long one");
static_assert(kDirectSoundPeriodFrames > kDevicePeriodFrames,
              "DirectSound's ring replays stale pieces at a period as short as the other drivers'");

// SDL_AudioSpec counts a period in 16 bits, at whatever rate the device opens.
static_assert(static_cast<long long>(kDirectSoundPeriodFrames) * kHighestDeviceRate / kBaseRate <= 0xFFFF &&
                  static_cast<long long>(kDevicePeriodFrames) * kHighestDeviceRate / kBaseRate <= 0xFFFF,
              "a period at the highest rate must fit SDL_AudioSpec::samples");

// The device period in frames at that rate: as long in time as framesAtBaseRate at
// kBaseRate, so that a key waits as long for the next callback whatever the rate.
int PeriodFramesAt(int rate, int framesAtBaseRate = kDevicePeriodFrames);

// The period for SDL's audio driver of that name (SDL_GetCurrentAudioDriver()):
// kDirectSoundPeriodFrames on DirectSound, kDevicePeriodFrames elsewhere, at the rate. PipeWire runs
// its graph in cycles of a power of two frames, and SDL 2.26's pipewire driver hands over one
// period per cycle: a period off that grid leaves part of many cycles empty, heard as gaps
// (BENCHMARKS.md, "SDL's pipewire driver"). There it is the power of two at or below PeriodFramesAt,
// so that a key never waits longer than elsewhere.
int PeriodFramesFor(int rate, const char* driver);

// The period the device opens at: on SDL's pulseaudio and pipewire drivers kShortPeriodFrames,
// on the same grid as PeriodFramesFor, from which the device moves to PeriodFramesFor once its
// callbacks come late; on every other driver PeriodFramesFor itself. With onEveryDriver (for the
// tests of the move, DeviceProbe) every driver starts at kShortPeriodFrames at the rate.
int StartPeriodFramesFor(int rate, const char* driver, bool onEveryDriver = false);

// Whether the audio callback comes late often enough that the machine cannot keep a short period
// fed. The sound server holds about one period of the game's output, so a callback more than one
// and a half periods after the one before is about where a gap begins; a burst of them shows a
// machine that is busy now, where a lone one is a hiccup an idle machine has too.
class LateCallbacks {
 public:
  // The first callbacks of a fresh stream come as the sound server settles, at intervals of
  // their own: they are not counted.
  static constexpr int kFreshCallbacks = 16;
  // This many late callbacks within kWindowUs trip it (the reason: BENCHMARKS.md, "When callbacks
  // count as late").
  static constexpr int kLateToTrip = 3;
  static constexpr std::int64_t kWindowUs = 2'000'000;

  // A fresh stream whose callbacks are due every periodUs.
  void Restart(std::int64_t periodUs);
  // A callback at nowUs, on a clock that never steps back.
  void Called(std::int64_t nowUs);
  // Whether a burst was seen since the stream started; it stays tripped until Restart.
  bool Tripped() const { return tripped_; }
  int LateCount() const { return lateCount_; }

 private:
  std::int64_t periodUs_ = 0;
  std::int64_t lastUs_ = 0;
  int seen_ = 0;  // callbacks since Restart, counted up to kFreshCallbacks
  int lateCount_ = 0;
  std::array<std::int64_t, kLateToTrip> recent_{};  // the latest late callbacks, a ring
  int next_ = 0;
  bool tripped_ = false;
};

// A cue that ran out just now is still in the system's output buffer, longest under Windows'
// shared drivers, which closing the device would throw away: a farewell would lose its end. Both
// a move and the device's close wait it out. How much longer a cue that ran out sinceMs ago
// (Mixer::MillisecondsSinceCueRanOut, -1 for none) is still going out; 0 once it is out.
inline constexpr std::int64_t kOutputBufferMs = 150;
int MillisecondsStillGoingOut(std::int64_t sinceMs);

// What the device knows, at an idle turn of the event loop, for a move to its longer period.
struct PeriodSigns {
  bool mayMove = false;              // at its short period, and no move to the longer one failed
  bool cueSounding = false;          // a cue is still sounding: a move would cut it
  bool callbacksLate = false;        // LateCallbacks::Tripped
  std::int64_t sinceCueRanOut = -1;  // Mixer::MillisecondsSinceCueRanOut
};

// What the device does about its period now.
struct PeriodStep {
  enum class Kind {
    kStay,          // not before the next cue, if ever
    kAskAgainInMs,  // the last cue is still going out: ask again in ms
    kMove,          // open the device anew at the longer period, now
  };
  Kind kind = Kind::kStay;
  int ms = 0;  // with kAskAgainInMs
};

PeriodStep NextPeriodStep(const PeriodSigns& signs);

}  // namespace sound_device
