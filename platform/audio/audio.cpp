// The audio service's facade and the recording test backend.
#include "platform/audio/audio.h"

namespace platform {
namespace {
// Never destroyed: a port's worker may still play while the program's statics go at exit.
AudioOut* g_audio = nullptr;
}

std::string RecordingAudio::open() {
  std::lock_guard<std::mutex> lk(mu_);
  open_ = open_error_.empty();
  return open_error_;
}

void RecordingAudio::close() {
  std::lock_guard<std::mutex> lk(mu_);
  open_ = false;
}

void RecordingAudio::play(const int16_t* samples, size_t n) {
  std::lock_guard<std::mutex> lk(mu_);
  if (open_) samples_.insert(samples_.end(), samples, samples + n);
}

void RecordingAudio::set_open_error(std::string why) {
  std::lock_guard<std::mutex> lk(mu_);
  open_error_ = std::move(why);
}

std::vector<int16_t> RecordingAudio::samples() const {
  std::lock_guard<std::mutex> lk(mu_);
  return samples_;
}

bool RecordingAudio::is_open() const {
  std::lock_guard<std::mutex> lk(mu_);
  return open_;
}

AudioOut& audio() {
  if (!g_audio) g_audio = new RecordingAudio;
  return *g_audio;
}

void set_audio(std::unique_ptr<AudioOut> a) {
  delete g_audio;
  g_audio = a.release();
}

}  // namespace platform
