// The audio output: 48,000 samples a second, mono, signed 16-bit, queued behind what is still
// playing. Real backend: SDL2's audio (PulseAudio, PipeWire or ALSA; SDL_AUDIODRIVER=disk
// with SDL_DISKAUDIOFILE writes the raw samples to a file). Test backend: a recording of
// every sample played. Both may be fed from any thread; a queue longer than kMaxQueuedMs
// drops what comes, so the sound never lags far behind the receiver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kAudioRate = 48000;
inline constexpr int kMaxQueuedMs = 300;

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Opens the output (again after close); "" when it plays, else why not, in plain words.
  virtual std::string open() = 0;
  virtual void close() = 0;
  virtual void play(const int16_t* samples, size_t n) = 0;
};

class RecordingAudio : public AudioOut {
 public:
  std::string open() override;
  void close() override;
  void play(const int16_t* samples, size_t n) override;
  // What open() answers ("" opens).
  void set_open_error(std::string why);
  std::vector<int16_t> samples() const;
  bool is_open() const;

 private:
  mutable std::mutex mu_;
  std::string open_error_;
  bool open_ = false;
  std::vector<int16_t> samples_;
};

// The service; replace it only while nothing plays.
AudioOut& audio();
void set_audio(std::unique_ptr<AudioOut> a);

}  // namespace platform
