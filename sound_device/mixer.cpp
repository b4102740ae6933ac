// Mixes the one sounding cue into the device stream and announces its end.
#include "sound_device/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound_device {

namespace {

// Clamps before narrowing, so a loud sample saturates instead of wrapping: 30000 at gain 1.5 is
// 45000 and becomes 32767.
std::int16_t Scaled(std::int16_t sample, float gain) {
  const long scaled = std::lrint(static_cast<float>(sample) * gain);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
}

std::size_t StereoSamplesIn(int ms, int rate) {
  return static_cast<std::size_t>(std::max(ms, 0)) * static_cast<std::size_t>(rate) / 1000 * 2;
}

}  // namespace

Mixer::Mixer(int rate, Uint32 cueEndedEvent, int silenceMs)
    : rate_(rate), cueEnded_(cueEndedEvent), silenceLeft_(StereoSamplesIn(silenceMs, rate)) {}

void Mixer::Fill(std::int16_t* out, std::size_t samples) {
  callbacks_.Called();
  std::memset(out, 0, samples * sizeof *out);
  if (silenceLeft_ > 0) {  // in whole periods: the voice's samples stay where they are
    silenceLeft_ -= std::min(silenceLeft_, samples);
    return;
  }
  Voice* voice = current_;
  if (voice == nullptr || !voice->playing) return;

  // A mono voice's one sample is its left and its right: the same index serves both.
  const std::size_t channels = voice->channels;
  const std::size_t right = channels - 1;
  const std::size_t frames = std::min(samples / 2, (voice->samples.size() - voice->position) / channels);
  const std::int16_t* in = voice->samples.data() + voice->position;
  for (std::size_t f = 0; f < frames; ++f) {
    out[2 * f] = Scaled(in[f * channels], voice->gainLeft);
    out[2 * f + 1] = Scaled(in[f * channels + right], voice->gainRight);
  }
  const std::size_t from = voice->position;
  voice->position += frames * channels;
  if (probe_ != nullptr) probe_->SamplesOut(*voice, from, voice->position);

  if (voice->samples.size() - voice->position < channels) {
    // The last sample is out: the cue's status turns to stopped now, and the main thread,
    // asleep in its event wait, is woken to notice.
    voice->playing = false;
    current_ = nullptr;
    ranOut_ = true;
    ranOutAt_ = SDL_GetTicks64();
    cueEnded_.PostEvent();
    if (probe_ != nullptr) probe_->CueEndPosted();
    cueEnded_.PostSemaphore();
  }
}

void Mixer::NewStream(int periodFrames) {
  callbacks_.NewStream(static_cast<std::int64_t>(periodFrames) * 1'000'000 / rate_);
}

void Mixer::Start(Voice& voice) {
  // A cue cut off by another must read as stopped; the same voice started again just rewinds.
  if (current_ != nullptr && current_ != &voice) current_->playing = false;
  voice.position = 0;
  // An empty cue never becomes current, so no end is posted for it.
  voice.playing = !voice.samples.empty();
  ranOut_ = false;
  current_ = voice.playing ? &voice : nullptr;
  startedAt_ = SDL_GetTicks64();
}

void Mixer::Detach(const Voice& voice) {
  // A voice that already ran out is no longer current, so detaching it keeps ranOut_, and the
  // closing device can still wait for its tail.
  if (current_ == &voice) {
    current_->playing = false;
    current_ = nullptr;
    ranOut_ = false;
  }
}

void Mixer::Silence() {
  if (current_ != nullptr) Detach(*current_);
}

int Mixer::MillisecondsLeft() const {
  if (current_ == nullptr) return -1;
  const std::size_t framesLeft = (current_->samples.size() - current_->position) / current_->channels +
                                 silenceLeft_ / 2;  // the silence is in stereo samples
  return static_cast<int>(framesLeft * 1000 / static_cast<std::size_t>(rate_));
}

std::int64_t Mixer::MillisecondsWithoutProgress() const {
  if (current_ == nullptr) return -1;
  return static_cast<std::int64_t>(SDL_GetTicks64() - std::max(callbacks_.LastAt(), startedAt_));
}

std::int64_t Mixer::MillisecondsSinceCallback() const {
  return static_cast<std::int64_t>(SDL_GetTicks64() - callbacks_.LastAt());
}

std::int64_t Mixer::MillisecondsSinceCueRanOut() const {
  if (!ranOut_) return -1;
  return static_cast<std::int64_t>(SDL_GetTicks64() - ranOutAt_);
}

}  // namespace sound_device
