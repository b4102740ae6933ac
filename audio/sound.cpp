// Starts the sound device once and plays cues through it, every failure ending the program.
#include "audio/sound.h"

#include <string>

#include "core/program_end.h"

namespace audio {

namespace {

constexpr std::uint32_t kCueFlags =
    platform::kBufferCtrlVolume | platform::kBufferCtrlPan | platform::kBufferStatic;  // 194
constexpr std::uint32_t kCueRate = 22050;
constexpr std::uint32_t kCueFrameBytes = 2;  // 16-bit mono
constexpr std::int32_t kFullVolume = 0;

// Builds the report from its parts: action "play" and name "2.wav" give: Cannot play cue "2.wav":
// followed by the reason. Being noreturn, it lets callers carry on without a return of their own.
[[noreturn]] void CueFailed(const char* action, const core::CueName& name, const std::string& why) {
  core::Fatal(std::string("Cannot ") + action + " cue \"" + name + "\": " + why);
}

}  // namespace

Sound::Sound(platform::Platform& platform, platform::EventSink& events)
    : platform_(platform), events_(events) {}

Sound::~Sound() = default;

// Must run before the first PlayCue, which uses SoundDevice without checking it.
void Sound::InitSound(platform::Window& form) {
  std::string why;
  SoundRoot = platform_.CreateSoundRoot(why);
  if (SoundRoot) SoundDevice = SoundRoot->CreateSoundDevice("", why);
  // One test covers both steps: without a root the device stays null too, and why holds the reason
  // of whichever step failed.
  if (!SoundDevice) core::Fatal("Sound driver error.", why);

  platform::WindowId handle = 0;
  if (!form.GetHandle(handle, why)) core::Fatal("Cannot read the window's handle: " + why);
  if (!SoundDevice->SetCooperativeLevel(handle, platform::kCooperativePriority, why))
    core::Fatal("Cannot set the sound device's cooperative level: " + why);
}

void Sound::PlayCue(const core::CueName& name, std::int32_t pan, bool wait) {
  // Set before anything else so that handlers run by ProcessEvents during a wait already see
  // Playing() as true.
  playing_ = true;

  BufferDesc.Flags = kCueFlags;
  // One second of sound: 2 * 22050 = 44100 bytes.
  BufferDesc.BufferBytes = kCueFrameBytes * kCueRate;

  std::string why;
  // Loaded into a local first, so the previous cue is kept until the new one is ready.
  auto buffer = SoundDevice->CreateBufferFromFile(name, BufferDesc, why);
  if (!buffer) CueFailed("play", name, why);
  CueBuffer = std::move(buffer);  // releasing the previous cue silences it
  cueName_ = name;

  // Volume and pan are set before Play so that the cue's first samples already have them.
  if (!CueBuffer->SetVolume(kFullVolume, why)) CueFailed("set the volume of", name, why);
  if (!CueBuffer->SetPan(pan, why)) CueFailed("set the pan of", name, why);
  if (!CueBuffer->Play(why)) CueFailed("start", name, why);

  if (wait) {
    for (;;) {
      std::int32_t status = platform::kStatusStopped;
      // Status is read before events are handled, so a cue that has already ended returns without
      // handling any.
      if (!CueBuffer->GetStatus(status, why)) CueFailed("follow", name, why);
      if (status != platform::kStatusPlaying) break;
      if (!platform_.ProcessEvents(events_, why)) core::Fatal("Cannot handle window events: " + why);
    }
  }

  playing_ = false;
}

// Keeps CueBuffer and leaves playing_ alone, which only PlayCue changes.
void Sound::StopCue() {
  if (!CueBuffer) return;  // no cue has been played yet
  std::string why;
  if (!CueBuffer->Stop(why)) CueFailed("stop", cueName_, why);
}

}  // namespace audio
