// The audio output through SDL2: one device opened at 48 kHz, mono, S16, fed with
// SDL_QueueAudio. While SDL looks for a device its sound libraries may write to standard
// error, which is the terminal the screens are drawn on: that is sent to /dev/null meanwhile.
// SDL's "dummy" driver, which plays nothing, counts as no device unless SDL_AUDIODRIVER asked
// for it. SDL frees its state for a thread (the error text) only for threads it made; these
// calls come from any thread, so each gives that state back before it returns.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/real_backends.h"

#include <SDL.h>

namespace platform {
namespace {

// Standard error into /dev/null for the life of the object.
class QuietStderr {
 public:
  QuietStderr() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = dup(2);
    if (saved_ >= 0) dup2(null, 2);
    ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// For the life of the object, then SDL's state for the calling thread freed.
class ThreadStateRelease {
 public:
  ThreadStateRelease() = default;
  ~ThreadStateRelease() { SDL_TLSCleanup(); }
  ThreadStateRelease(const ThreadStateRelease&) = delete;
  ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
};

class SdlAudio : public AudioOut {
 public:
  ~SdlAudio() override { close(); }

  std::string open() override {
    ThreadStateRelease release;  // after the texts returned are made
    std::lock_guard<std::mutex> lk(mu_);
    if (device_ != 0) return {};
    QuietStderr quiet;
    // The platform's own INT/TERM/HUP handlers restore the terminal; SDL must keep off them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!subsystem_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("SDL: ") + SDL_GetError();
      subsystem_ = true;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (!driver) return "nessun driver audio";
    if (std::strcmp(driver, "dummy") == 0 && !(asked && std::strcmp(asked, "dummy") == 0))
      return "nessun dispositivo audio";
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return std::string("SDL: ") + SDL_GetError();
    SDL_PauseAudioDevice(device_, 0);
    return {};
  }

  void close() override {
    ThreadStateRelease release;
    std::lock_guard<std::mutex> lk(mu_);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }

  void play(const int16_t* samples, size_t n) override {
    ThreadStateRelease release;
    std::lock_guard<std::mutex> lk(mu_);
    if (device_ == 0) return;
    constexpr Uint32 kMaxBytes = kAudioRate / 1000 * kMaxQueuedMs * sizeof(int16_t);
    if (SDL_GetQueuedAudioSize(device_) > kMaxBytes) return;
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(n * sizeof(int16_t)));
  }

 private:
  std::mutex mu_;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
};


}  // namespace

std::unique_ptr<AudioOut> make_sdl_audio() { return std::make_unique<SdlAudio>(); }

}  // namespace platform
