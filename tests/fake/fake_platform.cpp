// The fake platform's clock, script and sound: time moves only while the game waits.
#include "tests/fake/fake_platform.h"

#include <algorithm>
#include <limits>

#include "core/refuse.h"

namespace fake {

namespace {

using core::Refuse;

// Simulates the window, the sound device and the event loop on a clock that jumps from one due
// moment to the next. The window, device and buffer objects report to the FakePlatform that made
// them and keep a reference to it, so it must outlive them. A buffer's Play opens an entry in the
// shared timeline, where at most one cue sounds at a time, and ProcessEvents closes that entry
// once the clock reaches its end. Operations that a test can make fail ask Fails before they touch
// the window or the sound.
class FakeWindow final : public platform::Window {
 public:
  explicit FakeWindow(FakePlatform& platform) : platform_(platform) { platform_.SetWindowAlive(true); }
  ~FakeWindow() override { platform_.SetWindowAlive(false); }
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  bool Show(std::string& why) override {
    if (platform_.Fails(Failing::kShowWindow)) return Refuse("show refused", why);
    platform_.SetWindowShown();
    return true;
  }
  bool GetHandle(platform::WindowId& handle, std::string& why) override {
    if (platform_.Fails(Failing::kWindowHandle)) return Refuse("no handle", why);
    // An arbitrary id, which SetCooperativeLevel expects back: a caller that passes on any other
    // handle is refused there.
    handle = 7;
    return true;
  }

 private:
  FakePlatform& platform_;
};

class FakeBuffer final : public platform::SoundBuffer {
 public:
  FakeBuffer(FakePlatform& platform, std::string cue) : platform_(platform), cue_(std::move(cue)) {}
  // A buffer destroyed while its cue sounds cuts it off, so the timeline shows an early end and
  // `whole` stays false.
  ~FakeBuffer() override { Silence(); }
  FakeBuffer(const FakeBuffer&) = delete;
  FakeBuffer& operator=(const FakeBuffer&) = delete;

  bool SetVolume(std::int32_t volume, std::string& why) override {
    if (platform_.Fails(Failing::kVolume, cue_)) return Refuse("volume refused", why);
    volume_ = volume;
    return true;
  }
  bool SetPan(std::int32_t pan, std::string& why) override {
    if (platform_.Fails(Failing::kPan, cue_)) return Refuse("pan refused", why);
    pan_ = pan;
    return true;
  }
  bool Play(std::string& why) override {
    if (platform_.Fails(Failing::kPlay, cue_)) return Refuse("play refused", why);
    // Whatever sounds is cut off first, even if another buffer started it; this keeps to one
    // sounding cue. It comes after the failure check, so a refused Play leaves the current cue
    // alone.
    if (platform_.Sounding() >= 0) platform_.EndCue(platform_.Sounding(), false);
    heard_ = platform_.StartCue(cue_);
    return true;
  }
  bool GetStatus(std::int32_t& status, std::string& why) override {
    if (platform_.Fails(Failing::kStatus, cue_)) return Refuse("status refused", why);
    status = IsSounding() ? platform::kStatusPlaying : platform::kStatusStopped;
    return true;
  }
  bool Stop(std::string& why) override {
    if (platform_.Fails(Failing::kStop, cue_)) return Refuse("stop refused", why);
    Silence();
    return true;
  }

 private:
  // The test for >= 0 is needed: before the first Play heard_ is -1, and so is Sounding() in
  // silence, so the comparison alone would call an unplayed buffer sounding.
  bool IsSounding() const { return heard_ >= 0 && platform_.Sounding() == heard_; }
  void Silence() {
    if (IsSounding()) platform_.EndCue(heard_, false);
  }

  FakePlatform& platform_;
  std::string cue_;
  std::int32_t volume_ = -1;
  std::int32_t pan_ = -1;
  // Timeline index of this buffer's latest Play, or -1 before the first. Playing again moves it to
  // a new entry; the old one keeps its recorded end.
  int heard_ = -1;
};

class FakeDevice final : public platform::SoundDevice {
 public:
  explicit FakeDevice(FakePlatform& platform) : platform_(platform) { platform_.SetDeviceOpen(true); }
  ~FakeDevice() override {
    // Closing the device silences whatever still sounds.
    if (platform_.Sounding() >= 0) platform_.EndCue(platform_.Sounding(), false);
    platform_.SetDeviceOpen(false);
  }
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  bool SetCooperativeLevel(platform::WindowId window, std::int32_t level, std::string& why) override {
    if (platform_.Fails(Failing::kCooperativeLevel)) return Refuse("level refused", why);
    // Checks that the caller passes the handle from GetHandle and asks for the priority level;
    // anything else fails like a refusal by the device.
    if (window != 7 || level != platform::kCooperativePriority) return Refuse("wrong window or level", why);
    return true;
  }
  std::unique_ptr<platform::SoundBuffer> CreateBufferFromFile(const std::string& fileName,
                                                              const platform::BufferDesc& desc,
                                                              std::string& why) override {
    // Tested before the description, so a removed cue is reported as "no such file" whatever else
    // was passed.
    if (!platform_.Exists(fileName)) {
      why = "no such file";
      return nullptr;
    }
    if (desc.Flags != 194 || desc.BufferBytes != 44100) {
      why = "unexpected buffer description";
      return nullptr;
    }
    return std::make_unique<FakeBuffer>(platform_, fileName);
  }

 private:
  FakePlatform& platform_;
};

class FakeRoot final : public platform::SoundRoot {
 public:
  explicit FakeRoot(FakePlatform& platform) : platform_(platform) {}
  std::unique_ptr<platform::SoundDevice> CreateSoundDevice(const std::string& deviceId,
                                                           std::string& why) override {
    // Only the empty device id is accepted; a named device is refused just as a scripted failure
    // is.
    if (platform_.Fails(Failing::kSoundDevice) || !deviceId.empty()) {
      why = "no device";
      return nullptr;
    }
    return std::make_unique<FakeDevice>(platform_);
  }

 private:
  FakePlatform& platform_;
};

}  // namespace

void FakePlatform::Schedule(Scheduled event) {
  // upper_bound places the event after those of the same moment, so ties are delivered in the
  // order they were scheduled. With events at 10 and 20, a new one at 20 goes last.
  const auto later = std::upper_bound(script_.begin(), script_.end(), event.at,
                                      [](Millis at, const Scheduled& s) { return at < s.at; });
  script_.insert(later, event);
}

void FakePlatform::PressAt(Millis at, core::KeyCode key) { Schedule({at, Kind::kKey, key}); }
void FakePlatform::PressWhenIdle(std::initializer_list<core::KeyCode> keys) {
  // Appends, so keys from several calls form one queue.
  idleKeys_.insert(idleKeys_.end(), keys);
}

void FakePlatform::CloseAt(Millis at) { Schedule({at, Kind::kClose, 0}); }
void FakePlatform::LoseDeviceAt(Millis at) { Schedule({at, Kind::kDeviceLost, 0}); }

std::vector<std::string> FakePlatform::CuesHeard() const {
  std::vector<std::string> cues;
  for (const Heard& heard : timeline_) cues.push_back(heard.cue);
  return cues;
}

bool FakePlatform::Fails(Failing operation, const std::string& cue) const {
  const auto it = failing_.find(operation);
  // A failure stored with an empty name matches every call of that operation; one stored for
  // "high.wav" matches only calls that pass that cue.
  return it != failing_.end() && (it->second.empty() || it->second == cue);
}

Millis FakePlatform::LengthOf(const std::string& cue) const {
  const auto it = lengths_.find(cue);
  return it == lengths_.end() ? kDefaultCueMillis : it->second;
}

int FakePlatform::StartCue(const std::string& cue) {
  timeline_.push_back({cue, now_, -1, false});
  sounding_ = static_cast<int>(timeline_.size()) - 1;
  soundingEnd_ = now_ + LengthOf(cue);
  // EndCue resets sounding_ to -1, which is why the return below counts from the timeline again
  // instead of using sounding_.
  if (soundingEnd_ == now_) EndCue(sounding_, true);  // an empty cue is over as it starts
  return static_cast<int>(timeline_.size()) - 1;
}

void FakePlatform::EndCue(int heard, bool whole) {
  timeline_[static_cast<std::size_t>(heard)].end = now_;
  timeline_[static_cast<std::size_t>(heard)].whole = whole;
  // Only the cue that sounds now clears the marker; closing an older entry must not silence a
  // newer one.
  if (sounding_ == heard) sounding_ = -1;
}

std::unique_ptr<platform::Window> FakePlatform::CreateMainWindow(const platform::WindowSpec& spec,
                                                                 std::string& why) {
  if (Fails(Failing::kCreateWindow)) {
    why = "no window";
    return nullptr;
  }
  windowSpec_ = spec;
  windowCreated_ = true;
  return std::make_unique<FakeWindow>(*this);
}

std::unique_ptr<platform::SoundRoot> FakePlatform::CreateSoundRoot(std::string& why) {
  if (Fails(Failing::kSoundRoot)) {
    why = "no audio";
    return nullptr;
  }
  return std::make_unique<FakeRoot>(*this);
}

void FakePlatform::ShowMessage(const std::string& title, const std::string& text, const std::string& detail) {
  messages_.push_back(title + ": " + text);
  details_.push_back(detail);
}

bool FakePlatform::ProcessEvents(platform::EventSink& sink, std::string& why) {
  ++eventWaits_;
  if (Fails(Failing::kEvents)) return Refuse("events refused", why);

  // Sleep until the sounding cue ends or the next scripted event, whichever comes first.
  Millis next = std::numeric_limits<Millis>::max();
  // The maximum means that nothing is due. With a cue ending at 3000 and a key at 2500, `next`
  // becomes 2500.
  if (sounding_ >= 0) next = soundingEnd_;
  if (!script_.empty()) next = std::min(next, script_.front().at);
  // With silence and an empty script the wait would never end, so it is broken off by an
  // exception, which RunGame turns into an outcome without a status.
  if (next == std::numeric_limits<Millis>::max()) throw ScriptEnded{};
  // The clock never runs backwards: an event scheduled for a moment already past is delivered at
  // the present time.
  now_ = std::max(now_, next);
  // A cue that ends at the moment of a key is closed as whole before the key is delivered, so the
  // key cannot cut it off.
  if (sounding_ >= 0 && soundingEnd_ <= now_) EndCue(sounding_, true);

  // Everything due is handled now; a handler may wait for a cue and take later events itself.
  while (!script_.empty() && script_.front().at <= now_) {
    // Copied and removed before the sink is called, because the handler may enter ProcessEvents
    // again and would otherwise be given the same event twice.
    const Scheduled event = script_.front();
    script_.pop_front();
    switch (event.kind) {
      case Kind::kKey:
        ++keysDelivered_;
        sink.KeyDown(event.key);
        break;
      case Kind::kClose: sink.CloseRequested(); break;
      case Kind::kDeviceLost: sink.SoundDeviceLost(); break;
    }
  }
  return true;
}

bool FakePlatform::WaitForInput(platform::EventSink& sink, std::string& why) {
  // Idle keys go first and cost no time: the clock stands still and scripted events stay queued
  // until a later ProcessEvents. Only without idle keys does this become an ordinary wait.
  if (idleKeys_.empty()) return ProcessEvents(sink, why);
  const core::KeyCode key = idleKeys_.front();
  idleKeys_.pop_front();
  ++keysDelivered_;
  sink.KeyDown(key);
  return true;
}

}  // namespace fake
