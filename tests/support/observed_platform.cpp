// The pass-through sound root, device and buffer, and the sink that counts the events.
#include "tests/support/observed_platform.h"

namespace support {

// Wraps a real platform's sound root, device and buffers so that a test can watch the program
// without changing what it does. Each wrapper forwards to the real object and passes the same
// observer on to whatever it creates, down to the buffer, which records every successful start.
// Events take a similar path: ProcessEvents and WaitForInput put a counting sink in front of the
// program's own. All records are kept in the one ObservedPlatform, which must outlive the
// wrappers, as they hold plain references to it.
class ObservedBuffer final : public platform::SoundBuffer {
 public:
  ObservedBuffer(ObservedPlatform& observer, std::unique_ptr<platform::SoundBuffer> real, std::string name)
      : observer_(observer), real_(std::move(real)), name_(std::move(name)) {}
  ~ObservedBuffer() override {
    // Keeps CueSounding from calling a destroyed buffer. The comparison matters when a newer cue
    // has already started: destroying the older buffer must not clear the pointer to the newer
    // one.
    if (observer_.lastStarted_ == this) observer_.lastStarted_ = nullptr;
  }
  bool SetVolume(std::int32_t volume, std::string& why) override { return real_->SetVolume(volume, why); }
  bool SetPan(std::int32_t pan, std::string& why) override { return real_->SetPan(pan, why); }
  bool Play(std::string& why) override {
    // A refused start leaves no trace, so the names and times recorded are those of cues that did
    // start.
    if (!real_->Play(why)) return false;
    observer_.cuesStarted.push_back(name_);
    // Pushed together with the name, so the two lists stay the same length and entry i of each
    // describes the same start.
    observer_.cueStartTimes.push_back(ObservedPlatform::Clock::now());
    observer_.lastStarted_ = this;
    // The cue has started but is not being waited for yet; ProcessEvents sets the flag again when
    // the wait begins.
    observer_.waitingForCue = false;
    return true;
  }
  bool GetStatus(std::int32_t& status, std::string& why) override { return real_->GetStatus(status, why); }
  bool Stop(std::string& why) override { return real_->Stop(why); }

 private:
  ObservedPlatform& observer_;
  std::unique_ptr<platform::SoundBuffer> real_;
  std::string name_;
};

namespace {

class ObservedDevice final : public platform::SoundDevice {
 public:
  ObservedDevice(ObservedPlatform& observer, std::unique_ptr<platform::SoundDevice> real)
      : observer_(observer), real_(std::move(real)) {}
  bool SetCooperativeLevel(platform::WindowId window, std::int32_t level, std::string& why) override {
    return real_->SetCooperativeLevel(window, level, why);
  }
  std::unique_ptr<platform::SoundBuffer> CreateBufferFromFile(const std::string& fileName,
                                                              const platform::BufferDesc& desc,
                                                              std::string& why) override {
    auto buffer = real_->CreateBufferFromFile(fileName, desc, why);
    // A failure is passed on as null, with the reason the real device left in why, and never as a
    // wrapper around nothing.
    if (!buffer) return nullptr;
    return std::make_unique<ObservedBuffer>(observer_, std::move(buffer), fileName);
  }

 private:
  ObservedPlatform& observer_;
  std::unique_ptr<platform::SoundDevice> real_;
};

class ObservedRoot final : public platform::SoundRoot {
 public:
  ObservedRoot(ObservedPlatform& observer, std::unique_ptr<platform::SoundRoot> real)
      : observer_(observer), real_(std::move(real)) {}
  std::unique_ptr<platform::SoundDevice> CreateSoundDevice(const std::string& deviceId,
                                                           std::string& why) override {
    auto device = real_->CreateSoundDevice(deviceId, why);
    if (!device) return nullptr;
    return std::make_unique<ObservedDevice>(observer_, std::move(device));
  }

 private:
  ObservedPlatform& observer_;
  std::unique_ptr<platform::SoundRoot> real_;
};

}  // namespace

// Counts each event on its way to the program's own sink.
class CountingSink final : public platform::EventSink {
 public:
  // The waiting flag is fixed for the sink's lifetime, since a new sink is made for each call that
  // handles events.
  CountingSink(ObservedPlatform& observer, platform::EventSink& sink, bool waiting)
      : observer_(observer), sink_(sink), waiting_(waiting) {}
  void KeyDown(core::KeyCode key) override {
    // The frame address, not a local's: AddressSanitizer may move locals to a heap-held stack.
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // The lowest and highest frames together show how far the stack depth varied between keys;
    // handling one key inside another would widen the span.
    if (frame < observer_.lowestKeyFrame) observer_.lowestKeyFrame = frame;
    if (frame > observer_.highestKeyFrame) observer_.highestKeyFrame = frame;
    // Counted before the key is forwarded, so a key whose handling ends the program or throws is
    // still included.
    ++observer_.keys;
    if (waiting_) ++observer_.keysWhileWaiting;
    sink_.KeyDown(key);
  }
  void CloseRequested() override {
    ++observer_.closes;
    sink_.CloseRequested();
  }
  void SoundDeviceLost() override {
    ++observer_.devicesLost;
    sink_.SoundDeviceLost();
  }

 private:
  ObservedPlatform& observer_;
  platform::EventSink& sink_;
  bool waiting_;
};

std::unique_ptr<platform::SoundRoot> ObservedPlatform::CreateSoundRoot(std::string& why) {
  auto root = real_.CreateSoundRoot(why);
  if (!root) return nullptr;
  return std::make_unique<ObservedRoot>(*this, std::move(root));
}

void ObservedPlatform::ShowMessage(const std::string& title, const std::string& text,
                                   const std::string& detail) {
  // Recorded even when the real message is suppressed, so tests can read it either way; the detail
  // is only forwarded, not recorded.
  messages.push_back(title + ": " + text);
  if (showMessages_) real_.ShowMessage(title, text, detail);
}

bool ObservedPlatform::ProcessEvents(platform::EventSink& sink, std::string& why) {
  // Stays set after the call returns, until the next cue starts or WaitForInput is called.
  waitingForCue = true;
  // The sink lives only for this call, so the real platform must not keep a reference to it.
  CountingSink counting(*this, sink, true);
  return real_.ProcessEvents(counting, why);
}

bool ObservedPlatform::WaitForInput(platform::EventSink& sink, std::string& why) {
  // Waiting for input is idle time, so keys delivered here add to keys but not to
  // keysWhileWaiting.
  waitingForCue = false;
  CountingSink counting(*this, sink, false);
  return real_.WaitForInput(counting, why);
}

bool ObservedPlatform::CueSounding() {
  // Null before the first cue starts and again once the last started buffer is destroyed.
  if (lastStarted_ == nullptr) return false;
  std::int32_t status = platform::kStatusStopped;
  std::string why;
  // A status that cannot be read counts as not sounding, and its reason is dropped.
  return lastStarted_->GetStatus(status, why) && status == platform::kStatusPlaying;
}

}  // namespace support
