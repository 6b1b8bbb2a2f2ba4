// The sample generator. Each emitter is amplitude * e^(j 2 pi c n) * m(n mod period): the
// carrier from a rotator table made once per tuning and a phase taken exactly at each block's
// start, the tone's modulation from a table of one period; structures of arrays so the inner
// loops vectorise. The noise is a fixed table of Gaussian samples read from a random place
// for each block, which keeps it white without a generator call per sample.
#include "sdr/dongle/generator.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "common/command_string.h"
#include "sdr/levels.h"

namespace dongle {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr size_t kNoiseTable = size_t{1} << 16;
constexpr double kAmPower = 1 + kAmDepth * kAmDepth / 2;  // carrier 1 plus two sidebands

double from_db(double db) { return std::pow(10.0, db / 10); }

// The signal's frequency for an emitter on `f_hz`: an SSB tone is beside its carrier.
double signal_hz(char mode, double f_hz) {
  if (mode == 'U') return f_hz + kSidebandToneHz;
  if (mode == 'L') return f_hz - kSidebandToneHz;
  return f_hz;
}

}  // namespace

Generator::Generator(sim::BandPlan plan, double rate)
    : plan_(std::move(plan)), rate_(rate), period_(std::llround(rate / kToneHz)) {
  const size_t len = static_cast<size_t>(period_) + kBlock;
  am_env_.resize(len);
  nfm_re_.resize(len), nfm_im_.resize(len), wfm_re_.resize(len), wfm_im_.resize(len);
  for (size_t i = 0; i < len; ++i) {
    const double x = kTwoPi * static_cast<double>(i % period_) / static_cast<double>(period_);
    am_env_[i] = static_cast<float>(1 + kAmDepth * std::cos(x));
    const double n = kNarrowFmDeviationHz / kToneHz * std::sin(x);
    const double w = kWideFmDeviationHz / kToneHz * std::sin(x);
    nfm_re_[i] = static_cast<float>(std::cos(n)), nfm_im_[i] = static_cast<float>(std::sin(n));
    wfm_re_[i] = static_cast<float>(std::cos(w)), wfm_im_[i] = static_cast<float>(std::sin(w));
  }
  // Complex Gaussian noise: each of I and Q carries half the power.
  const double sigma = std::sqrt(from_db(kNoiseDbfsPerHz) * rate_ / 2);
  std::mt19937_64 rng(20240601);
  std::normal_distribution<double> gauss(0, sigma);
  noise_re_.resize(kNoiseTable + kBlock), noise_im_.resize(kNoiseTable + kBlock);
  for (size_t i = 0; i < kNoiseTable + kBlock; ++i) {
    noise_re_[i] = static_cast<float>(gauss(rng));
    noise_im_[i] = static_cast<float>(gauss(rng));
  }
  re_.resize(kBlock), im_.resize(kBlock);
}

void Generator::prepare(const Tuning& t) {
  if (have_prepared_ && t == prepared_) return;
  prepared_ = t, have_prepared_ = true;
  sources_.clear();
  const double lo_hz = t.centre_hz * (1 - t.ppm * 1e-6);
  const double gain_db = t.gain_in_use() - kReferenceGainDb;
  for (const sim::Emitter& e : plan_.emitters) {
    const double offset = signal_hz(e.mode, static_cast<double>(e.freq) * cmdstring::kHzPerCount) - lo_hz;
    if (std::abs(offset) >= rate_ / 2) continue;
    const double power = from_db(sdr::emitter_dbfs(e.level) + gain_db);
    Source s{};
    s.cycles_per_sample = offset / rate_;
    switch (e.mode) {
      case 'A':
        s.shape = Shape::real_envelope;
        s.amplitude = static_cast<float>(std::sqrt(power / kAmPower));
        break;
      case 'N':
      case 'W':
        s.shape = Shape::phase, s.wide = e.mode == 'W';
        s.amplitude = static_cast<float>(std::sqrt(power));
        break;
      default:  // C, L, U: a plain tone
        s.shape = Shape::carrier;
        s.amplitude = static_cast<float>(std::sqrt(power));
    }
    s.on_ns = int64_t{e.on_ms} * 1'000'000;
    s.period_ns = (int64_t{e.on_ms} + e.off_ms) * 1'000'000;
    // The rotator's powers by a recursion in double: exact enough over one block, and cheap
    // at every retune.
    s.rot_re.resize(kBlock), s.rot_im.resize(kBlock);
    const std::complex<double> step = std::polar(1.0, kTwoPi * s.cycles_per_sample);
    std::complex<double> p = 1;
    for (size_t i = 0; i < kBlock; ++i, p *= step) {
      s.rot_re[i] = static_cast<float>(p.real()), s.rot_im[i] = static_cast<float>(p.imag());
    }
    sources_.push_back(std::move(s));
  }
}

// Adds the source's samples `from`..`to` - 1 of the block starting at stream sample `index`.
void Generator::add_source(const Source& s, size_t from, size_t to, int64_t index) {
  const double turns = s.cycles_per_sample * static_cast<double>(index);
  const std::complex<float> base = std::polar(s.amplitude, static_cast<float>(kTwoPi * (turns - std::floor(turns))));
  const float br = base.real(), bi = base.imag();
  float* __restrict re = re_.data();
  float* __restrict im = im_.data();
  const float* __restrict rr = s.rot_re.data();
  const float* __restrict ri = s.rot_im.data();
  const size_t j0 = static_cast<size_t>(index % period_);
  switch (s.shape) {
    case Shape::carrier:
      for (size_t i = from; i < to; ++i) {
        re[i] += br * rr[i] - bi * ri[i];
        im[i] += br * ri[i] + bi * rr[i];
      }
      break;
    case Shape::real_envelope: {
      const float* __restrict m = am_env_.data() + j0;
      for (size_t i = from; i < to; ++i) {
        re[i] += (br * rr[i] - bi * ri[i]) * m[i];
        im[i] += (br * ri[i] + bi * rr[i]) * m[i];
      }
      break;
    }
    case Shape::phase: {
      const float* __restrict mr = (s.wide ? wfm_re_ : nfm_re_).data() + j0;
      const float* __restrict mi = (s.wide ? wfm_im_ : nfm_im_).data() + j0;
      for (size_t i = from; i < to; ++i) {
        const float cr = br * rr[i] - bi * ri[i], ci = br * ri[i] + bi * rr[i];
        re[i] += cr * mr[i] - ci * mi[i];
        im[i] += cr * mi[i] + ci * mr[i];
      }
      break;
    }
  }
}

void Generator::block(std::complex<float>* out, size_t n, int64_t index, int64_t time_ns) {
  noise_state_ ^= noise_state_ << 13, noise_state_ ^= noise_state_ >> 7, noise_state_ ^= noise_state_ << 17;
  const size_t at = noise_state_ % kNoiseTable;
  std::copy_n(noise_re_.begin() + at, n, re_.begin());
  std::copy_n(noise_im_.begin() + at, n, im_.begin());
  const double ns_per_sample = 1e9 / rate_;
  // The first sample of the block at or after time t.
  auto first_at = [&](double t) {
    const double i = std::ceil((t - static_cast<double>(time_ns)) / ns_per_sample);
    return static_cast<size_t>(std::clamp(i, 0.0, static_cast<double>(n)));
  };
  for (const Source& s : sources_) {
    if (s.period_ns == 0) {
      add_source(s, 0, n, index);
      continue;
    }
    // Walk the pattern's periods across the block: on from a period's start for on_ns.
    double start = static_cast<double>(time_ns - time_ns % s.period_ns);
    for (size_t i = 0; i < n; start += static_cast<double>(s.period_ns)) {
      const size_t off = first_at(start + static_cast<double>(s.on_ns));
      if (off > i) add_source(s, i, off, index);
      i = std::max(off, first_at(start + static_cast<double>(s.period_ns)));
    }
  }
  const float gain_i = static_cast<float>(1 + std::pow(10.0, -kImageDownDb / 20));
  const float gain_q = static_cast<float>(1 - std::pow(10.0, -kImageDownDb / 20));
  const float dc = static_cast<float>(std::pow(10.0, kDcSpurDbfs / 20));
  for (size_t i = 0; i < n; ++i) out[i] = {gain_i * re_[i] + dc, gain_q * im_[i]};
}

void Generator::fill(std::complex<float>* out, size_t n, int64_t index, int64_t time_ns, const Tuning& t) {
  prepare(t);
  const double ns_per_sample = 1e9 / rate_;
  for (size_t done = 0; done < n;) {
    const size_t len = std::min(kBlock, n - done);
    block(out + done, len, index + static_cast<int64_t>(done),
          time_ns + std::llround(static_cast<double>(done) * ns_per_sample));
    done += len;
  }
}

}  // namespace dongle
