// What the game's shell and cue player ask of the system: one window, its keys, a message box
// and a sound device that plays one decoded WAV file at a time.
//
// Every call that can fail returns false and puts the reason, in words, into `why`; the caller
// decides that the failure is fatal. Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/keys.h"

namespace platform {

// Whoever handles the window's events. Any handler may end the program by throwing; the
// platform lets that pass through untouched.
class EventSink {
 public:
  virtual void KeyDown(core::KeyCode key) = 0;  // a virtual-key code (core/keys.h)
  virtual void CloseRequested() = 0;            // the window manager's close button or the session ending
  virtual void SoundDeviceLost() = 0;           // the output device we opened went away

 protected:
  ~EventSink() = default;
};

// SDL's id of the window, which names it to the sound device as the native handle would.
using WindowId = std::uint32_t;

struct WindowSpec {
  std::string caption;
  int width = 0;   // client area, pixels
  int height = 0;  // client area, pixels
  // The name the desktop knows the program by (its desktop entry's): the window's class on X11,
  // its app id on Wayland. Empty: the system's own default.
  std::string appId;
};

class Window {
 public:
  virtual ~Window() = default;  // removes the window
  // Shows the window centred on the screen and gives it the keyboard focus.
  [[nodiscard]] virtual bool Show(std::string& why) = 0;
  [[nodiscard]] virtual bool GetHandle(WindowId& handle, std::string& why) = 0;
};

// What a cue asks of its buffer, in the units of the sound API the game was written for.
struct BufferDesc {
  std::uint32_t Flags = 0;
  std::uint32_t BufferBytes = 0;
};
inline constexpr std::uint32_t kBufferCtrlVolume = 0x80;
inline constexpr std::uint32_t kBufferCtrlPan = 0x40;
inline constexpr std::uint32_t kBufferStatic = 0x02;

inline constexpr std::int32_t kStatusStopped = 0;
inline constexpr std::int32_t kStatusPlaying = 1;

inline constexpr std::int32_t kVolumeMin = -10000;  // hundredths of a decibel of attenuation
inline constexpr std::int32_t kVolumeMax = 0;       // full level
inline constexpr std::int32_t kPanLeft = -10000;    // right channel silent
inline constexpr std::int32_t kPanRight = 10000;    // left channel silent

// One cue, decoded whole into the device's format. Destroying it silences it at once.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  [[nodiscard]] virtual bool SetVolume(std::int32_t hundredthsOfDb, std::string& why) = 0;
  [[nodiscard]] virtual bool SetPan(std::int32_t pan, std::string& why) = 0;
  // Plays once from the start, without looping.
  [[nodiscard]] virtual bool Play(std::string& why) = 0;
  // kStatusPlaying from Play until the last sample has been handed to the device or Stop.
  [[nodiscard]] virtual bool GetStatus(std::int32_t& status, std::string& why) = 0;
  [[nodiscard]] virtual bool Stop(std::string& why) = 0;
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;  // closes the device
  [[nodiscard]] virtual bool SetCooperativeLevel(WindowId window, std::int32_t level, std::string& why) = 0;
  // Reads the named file from the working directory; null on failure.
  [[nodiscard]] virtual std::unique_ptr<SoundBuffer> CreateBufferFromFile(const std::string& fileName,
                                                                          const BufferDesc& desc,
                                                                          std::string& why) = 0;
};

inline constexpr std::int32_t kCooperativePriority = 2;

// The audio subsystem; lives longer than every device it opens.
class SoundRoot {
 public:
  virtual ~SoundRoot() = default;
  // An empty identifier means the default output device.
  [[nodiscard]] virtual std::unique_ptr<SoundDevice> CreateSoundDevice(const std::string& deviceId,
                                                                       std::string& why) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The window exists, hidden, once this returns; null on failure.
  [[nodiscard]] virtual std::unique_ptr<Window> CreateMainWindow(const WindowSpec& spec,
                                                                 std::string& why) = 0;
  // Null when the audio subsystem cannot be started.
  [[nodiscard]] virtual std::unique_ptr<SoundRoot> CreateSoundRoot(std::string& why) = 0;

  // A modal box with an OK button and no icon; the text also goes to standard error, so that
  // it reaches a person where no box can be shown. A detail, when there is one, goes to standard
  // error alone, on a line of its own after the text.
  virtual void ShowMessage(const std::string& title, const std::string& text, const std::string& detail) = 0;

  // Handles every pending event, sleeping until at least one has arrived. The end of a cue is
  // an event too, so a wait for a cue never sleeps past it.
  [[nodiscard]] virtual bool ProcessEvents(EventSink& sink, std::string& why) = 0;

  // The idle event loop's turn, when the game waits for the player: the same as ProcessEvents.
  [[nodiscard]] virtual bool WaitForInput(EventSink& sink, std::string& why) {
    return ProcessEvents(sink, why);
  }
};

}  // namespace platform
