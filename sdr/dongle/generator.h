// The simulated dongle's samples: every band-plan emitter inside the capture at its offset from
// the local oscillator, modulated with one tone in its mode, switched by its on/off pattern,
// plus white noise, the image of the whole capture about the centre and the centre spur.
// Sample n of a stream is at time_ns + (n - index) / rate; times are nanoseconds since the
// device was made, the clock the on/off patterns run on. Not thread-safe: its owner locks.
#pragma once
#include <complex>
#include <cstdint>
#include <vector>

#include "sdr/dongle/figures.h"
#include "sim/band_plan.h"

namespace dongle {

// What the tuner is set to; a stream applies each change from a given sample on.
struct Tuning {
  double centre_hz = 100e6;
  double gain_db = kDefaultGainDb;
  bool agc = false;
  double ppm = 0;  // frequency correction: the oscillator runs this many ppm low
  double gain_in_use() const { return agc ? kReferenceGainDb : gain_db; }
  bool operator==(const Tuning&) const = default;
};

class Generator {
 public:
  // `rate` in S/s, a whole number of kHz (the tone then repeats in a whole number of samples).
  Generator(sim::BandPlan plan, double rate);
  double rate() const { return rate_; }
  const sim::BandPlan& plan() const { return plan_; }
  // Samples index .. index + n - 1, the first at time_ns, all under tuning `t`.
  void fill(std::complex<float>* out, size_t n, int64_t index, int64_t time_ns, const Tuning& t);

  // Samples made in one pass; a tuning's rotator tables are this long.
  static constexpr size_t kBlock = 4096;

 private:
  enum class Shape { carrier, real_envelope, phase };  // CW/SSB, AM, FM
  struct Source {                                      // an emitter inside the capture
    float amplitude;
    double cycles_per_sample;
    Shape shape;
    bool wide;                         // phase: wide FM, else narrow
    int64_t on_ns, period_ns;          // period 0: always on
    std::vector<float> rot_re, rot_im;  // e^(j 2 pi c i), i < kBlock
  };

  void prepare(const Tuning& t);
  void add_source(const Source& s, size_t from, size_t to, int64_t index);
  void block(std::complex<float>* out, size_t n, int64_t index, int64_t time_ns);

  sim::BandPlan plan_;
  double rate_;
  int64_t period_;  // samples of one tone period
  std::vector<float> am_env_, nfm_re_, nfm_im_, wfm_re_, wfm_im_;  // period + kBlock long
  std::vector<float> noise_re_, noise_im_;
  uint64_t noise_state_ = 0x9E3779B97F4A7C15ull;
  std::vector<float> re_, im_;  // the block being made
  Tuning prepared_{};
  bool have_prepared_ = false;
  std::vector<Source> sources_;
};

}  // namespace dongle
