/*
 * Stands in for a radio dongle by making complex samples at 2.4 MS/s, paced by the real clock.
 * Opening ties sample 0 to the present moment, and from then on the index of the next sample gives
 * both the time a block is due and the time it is stamped with. Tuning sets a moment at which the
 * new centre takes effect, and reading compares its first sample with that moment under the shared
 * mutex. The counters and switches in the shared control block make a read fail, stall or lose
 * samples on demand.
 */
#include "tests/sdr/fake_device.h"

#include <cmath>
#include <random>
#include <thread>

#include "tests/sdr/signals.h"

namespace sdrtest {
namespace {
constexpr double kRate = 2.4e6;
constexpr long long kNsPerS = 1000000000;
constexpr int kBehindMs = 500;
constexpr size_t kTonePeriod = 2400;  // samples of the 1000 Hz tone at 2.4 MS/s
}  // namespace

// An empty string means success, here and in the other setters. An empty serial accepts whatever
// is plugged in, and a refused attempt still counts in opens.
std::string FakeDevice::open(sdr::DeviceFacts& facts, const std::string& serial) {
  ++c_.opens;
  const std::string plugged = "fake" + std::to_string(c_.serial.load());
  if (c_.refuse_open) return "nessun dispositivo trovato";
  if (!serial.empty() && serial != plugged) return "il dispositivo " + serial + " non c'e`";
  facts = sdr::DeviceFacts{};
  facts.serial = plugged;
  facts.rate_hz = kRate;
  facts.ranges = {{24e6, 1766e6}};
  facts.gain_min_db = 0;
  facts.gain_max_db = 49.6;
  facts.has_agc = true;
  facts.has_time = o_.timed;
  t0_ = Clock::now();
  next_ = 0;
  return {};
}

std::string FakeDevice::tune(double centre_hz, double& actual_hz) {
  std::lock_guard<std::mutex> lk(mu_);
  ++c_.retunes;
  old_centre_ = centre_;
  centre_ = actual_hz = centre_hz;
  // Blocks that start before this moment still come from the old centre: a settle_ms of 20 puts
  // the change 20,000,000 ns ahead.
  change_ns_ = now_ns() + o_.settle_ms * 1000000LL;
  return {};
}

std::string FakeDevice::set_gain(bool automatic, double db) {
  c_.auto_gain = automatic;
  if (!automatic) c_.gain_db = db;
  return {};
}

long long FakeDevice::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0_).count();
}

// The crystal error shifts the real centre while tune reports the requested one. At 100 MHz and 10
// ppm, a carrier at 100.1 MHz lands at +99 kHz and its image at -99 kHz.
double FakeDevice::offset(const Voice& voice, double centre) const {
  const double lo = centre * (1 + o_.crystal_ppm * 1e-6);
  return voice.image ? lo - voice.hz : voice.hz - lo;
}

// The carriers went on meanwhile: each turns on by the samples skipped in one step, so a
// reader seconds behind skips ahead at once, as a dongle's driver does.
void FakeDevice::skip(size_t samples) {
  double centre;
  {
    std::lock_guard<std::mutex> lk(mu_);
    centre = static_cast<long long>(next_ * kNsPerS / kRate) >= change_ns_ ? centre_ : old_centre_;
  }
  for (Voice& voice : voices_) {
    const double cycles = offset(voice, centre) / kRate * static_cast<double>(samples);
    // Whole turns change nothing, so the fraction is enough: 125.125 cycles become 0.125, and
    // -125.125 become 0.875.
    voice.turn.set_frequency(cycles - std::floor(cycles));
    sdr::Sample one = 0;
    voice.turn.mix(&one, &one, 1);
  }
  next_ += samples;
}

sdr::ReadResult FakeDevice::read(sdr::Sample* out, size_t n, int timeout_ms) {
  sdr::ReadResult r;
  if (c_.lost) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    r.kind = sdr::ReadResult::lost;
    r.why = "nessun campione dal dispositivo";
    return r;
  }
  // A reader more than kBehindMs late loses what it missed, as a dongle's full buffers do.
  const auto due = [&](size_t k) { return t0_ + std::chrono::nanoseconds(static_cast<long long>(k * kNsPerS / kRate)); };
  if (Clock::now() - due(next_) > std::chrono::milliseconds(kBehindMs)) {
    // Lands next_ on the present: a first read 0.6 s late skips 1,440,000 samples.
    skip(static_cast<size_t>(std::chrono::duration<double>(Clock::now() - t0_).count() * kRate) - next_);
    r.kind = sdr::ReadResult::overflow;
    return r;
  }
  // The exchange makes each requested drop happen once. Without drop_said the read carries on, and
  // only the time stamp can show the gap.
  if (const int lost = c_.drop.exchange(0); lost > 0) {
    skip(static_cast<size_t>(lost));
    if (c_.drop_said) {
      r.kind = sdr::ReadResult::overflow;
      return r;
    }
  }
  if (timeout_ms == 0 && due(next_ + n) > Clock::now()) return r;
  const long long first_ns = static_cast<long long>(next_ * kNsPerS / kRate);
  std::this_thread::sleep_until(due(next_ + n));
  if (const int hold = c_.hold_ms.exchange(0); hold > 0) {
    c_.holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(hold));
    c_.holding = false;
  }
  double centre;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Looked up after the wait, yet judged by the first sample, so a tune made during the wait
    // leaves this block on the old centre.
    centre = first_ns >= change_ns_ ? centre_ : old_centre_;
  }
  const double gain = c_.auto_gain ? 40.0 : c_.gain_db.load();
  // Each carrier (and its image) as its modulation, one period of the tone held in a table,
  // turned to its place by a rotator: cheap enough to stream on a loaded machine.
  if (voices_.empty()) {
    for (const FakeEmitter& e : o_.emitters) {
      // An image has its spectrum reversed, so an upper sideband shows up as a lower one.
      const char mirrored = e.mode == 'U' ? 'L' : e.mode == 'L' ? 'U' : e.mode;
      voices_.push_back({e.hz, false, e.dbfs, carriers({{e.mode, 0, 0}}, kRate, kTonePeriod), {}});
      voices_.push_back({e.hz, true, e.dbfs + o_.image_db, carriers({{mirrored, 0, 0}}, kRate, kTonePeriod), {}});
    }
  }
  for (size_t i = 0; i < n; ++i) out[i] = 0;
  std::vector<sdr::Sample> v(n);
  for (Voice& voice : voices_) {
    const double d = offset(voice, centre);
    if (std::abs(d) > kRate / 2) continue;
    // Levels hold at 40 dB of gain: -20 dBFS gives amplitude 0.1 there and 0.01 at 20 dB.
    const float amp = static_cast<float>(std::sqrt(std::pow(10.0, (voice.dbfs + gain - 40) / 10)));
    // Indexing by the running sample number keeps the tone continuous across blocks and skips.
    for (size_t i = 0; i < n; ++i) v[i] = voice.table[(next_ + i) % kTonePeriod] * amp;
    voice.turn.set_frequency(d / kRate);
    voice.turn.mix(v.data(), v.data(), n);
    for (size_t i = 0; i < n; ++i) out[i] += v[i];
  }
  const float spur = static_cast<float>(std::sqrt(std::pow(10.0, o_.spur_dbfs / 10)));
  static thread_local std::mt19937 rng(1);
  // Half the noise power goes to each of the real and imaginary parts, so together they reach
  // noise_dbfs.
  std::normal_distribution<float> noise(0, static_cast<float>(std::sqrt(std::pow(10.0, o_.noise_dbfs / 10) / 2)));
  for (size_t i = 0; i < n; ++i) out[i] += sdr::Sample(spur + noise(rng), noise(rng));
  next_ += n;
  c_.samples_read += static_cast<long long>(n);
  r.count = n;
  r.timed = o_.timed;
  r.time_ns = first_ns;
  return r;
}

}  // namespace sdrtest
