// The open device: its buffers, what it tells the rule of its period, and the move it is told to
// make.
#include "sound_device/sdl_device.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "sound_device/bounded_close.h"
#include "sound_device/event_loop_sound.h"
#include "sound_device/period_move.h"
#include "sound_device/sdl_buffer.h"
#include "sound_device/stream.h"

namespace sound_device {

namespace {

// How long the game's end waits for the device to close, besides the period its audio thread may
// still be waiting out. A close takes that and a word with the server (BENCHMARKS.md, "Stalls and
// losses"); past this the server has stopped answering, and the game ends without it.
constexpr int kCloseBoundMs = 30;

// A device whose callbacks have stopped for this long waits on its server: no other is opened
// meanwhile, which would wait on it too.
constexpr std::int64_t kCallbacksStoppedMs = 250;

// What a device left closing still holds, kept until the process ends.
void KeepUntilTheEnd(std::shared_ptr<Stream> stream) {
  static auto* kept = new std::vector<std::shared_ptr<Stream>>;  // never freed: the process ends
  kept->push_back(std::move(stream));
}

}  // namespace

SdlSoundDevice::SdlSoundDevice(EventLoopSound& loop, const char* name, DeviceHandle device,
                               const SDL_AudioSpec& spec, std::shared_ptr<Stream> stream, int longFrames)
    : loop_(loop),
      probe_(loop.ProbeOrNull()),
      name_(name != nullptr ? std::optional<std::string>(name) : std::nullopt),
      spec_(spec),
      longFrames_(longFrames),
      stream_(std::move(stream)),
      cues_(spec) {
  stream_->device = std::move(device);
  stream_->WatchFromTheStart(spec_.samples);
  Report(PeriodEvent::kOpened, spec_.samples, 0);
  loop_.Opened(*this);
}

SdlSoundDevice::~SdlSoundDevice() {
  LetLastCueOut();
  int late = 0;
  {
    DeviceLock lock(stream_->device.Id());
    late = stream_->mixer.Late().LateCount();
    // Whatever the close does, no buffer left over finds a cue still sounding on this device.
    stream_->mixer.Silence();
  }
  if (!stream_->device.CloseWithin(kCloseBoundMs + PeriodMilliseconds())) KeepUntilTheEnd(stream_);
  Report(PeriodEvent::kClosed, spec_.samples, late);
  loop_.Closed(*this);
}

void SdlSoundDevice::Run() { stream_->Run(); }

std::uint32_t SdlSoundDevice::DeviceId() const { return stream_->device.Id(); }

Mixer& SdlSoundDevice::DeviceMixer() { return stream_->mixer; }

PeriodSigns SdlSoundDevice::SignsForAMove() {
  PeriodSigns signs;
  signs.mayMove = spec_.samples < longFrames_ && !stayShort_;
  if (!signs.mayMove) return signs;
  int late = 0;
  {
    DeviceLock lock(stream_->device.Id());
    const Mixer& mixer = stream_->mixer;
    signs.cueSounding = mixer.MillisecondsLeft() >= 0;
    if (signs.cueSounding) return signs;
    // Opening another device would wait on the server this one waits on.
    if (mixer.MillisecondsSinceCallback() > kCallbacksStoppedMs) {
      signs.mayMove = false;
      return signs;
    }
    signs.sinceCueRanOut = mixer.MillisecondsSinceCueRanOut();
    late = mixer.Late().LateCount();
    signs.callbacksLate = mixer.Late().Tripped();
  }
  if (late != lateSeen_) Report(PeriodEvent::kLateSoFar, spec_.samples, late);
  lateSeen_ = late;
  return signs;
}

void SdlSoundDevice::MoveToLongerPeriod() {
  const int from = spec_.samples;
  if (!MoveStream(*stream_, name_ ? name_->c_str() : nullptr, spec_, longFrames_)) {
    std::fprintf(stderr, "The sound device stays at its period of %d frames: SDL_OpenAudioDevice: %s\n", from,
                 SDL_GetError());
    std::fflush(stderr);
    stayShort_ = true;
    return;
  }
  Report(PeriodEvent::kMoved, from, lateSeen_);
}

bool SdlSoundDevice::SetCooperativeLevel(platform::WindowId window, std::int32_t level, std::string& why) {
  // SDL shares the device with every other program; only the arguments can be wrong.
  if (window == 0) {
    why = "no window to attach the sound device to";
    return false;
  }
  if (level < 1 || level > 3) {
    why = "unknown cooperative level " + std::to_string(level);
    return false;
  }
  return true;
}

std::unique_ptr<platform::SoundBuffer> SdlSoundDevice::CreateBufferFromFile(const std::string& fileName,
                                                                            const platform::BufferDesc& desc,
                                                                            std::string& why) {
  auto samples = cues_.Load(fileName, why);
  if (!samples) return nullptr;
  return std::make_unique<SdlSoundBuffer>(stream_, desc, std::move(samples));
}

void SdlSoundDevice::LetLastCueOut() {
  std::int64_t since = -1;
  {
    DeviceLock lock(stream_->device.Id());
    since = stream_->mixer.MillisecondsSinceCueRanOut();
  }
  if (const int stillGoingOut = MillisecondsStillGoingOut(since); stillGoingOut > 0)
    SDL_Delay(static_cast<Uint32>(stillGoingOut));
}

void SdlSoundDevice::Report(PeriodEvent what, int frames, int lateCallbacks) {
  if (probe_ != nullptr) probe_->Period(what, frames, lateCallbacks);
}

}  // namespace sound_device
