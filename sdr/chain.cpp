/*
 * Turns a stream of complex samples into one channel's power, squelch state and audio. Chain
 * passes each block through ChannelPath, which shifts the channel to 0 Hz, decimates it in two
 * stages and filters it, and then gives the result to Demodulator. The rates and band edges are
 * fixed first by design_path, because the filters, the demodulator's constants and the squelch
 * window are derived from them. Filters, oscillators and leftover samples carry over between
 * pushes, so a stream may be cut into blocks; selecting a channel clears them.
 */
#include "sdr/chain.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sdr {
namespace {

// liquid's estimate of a Kaiser filter's length falls about 8 dB short of the stopband asked.
constexpr double kKaiserShortfallDb = 10;
constexpr double kSilentDbfs = -300;
constexpr double kDeemphasisReferenceHz = 1000;  // de-emphasis leaves this tone's level as it is
constexpr double kAmDcHz = 30;                   // the AM carrier's DC is taken off below this
constexpr float kAmModulation = 0.5f;            // AM at this depth gives kAudioLevel

// Just the width of the transition sets the length: halving `stop - pass` roughly doubles the
// taps.
unsigned lowpass_length(double pass, double stop) {
  return estimate_req_filter_len(static_cast<float>(stop - pass), static_cast<float>(kStopbandDb + kKaiserShortfallDb));
}

// A low-pass of unity gain at 0 Hz, edges normalised to the sample rate.
std::vector<float> lowpass(double pass, double stop) {
  const float as = static_cast<float>(kStopbandDb + kKaiserShortfallDb);
  const unsigned n = lowpass_length(pass, stop);
  std::vector<float> h(n);
  liquid_firdes_kaiser(n, static_cast<float>((pass + stop) / 2), as, 0, h.data());
  // The sum of the taps is the gain at 0 Hz; dividing by it keeps power readings independent of
  // the filter's design.
  double sum = 0;
  for (float v : h) sum += v;
  for (float& v : h) v = static_cast<float>(v / sum);
  return h;
}

}  // namespace

double Power::dbfs() const {
  // An empty block, such as one swallowed while the filters fill, or an all-zero one has no
  // logarithm and takes the floor value.
  if (count == 0 || sum <= 0) return kSilentDbfs;
  return 10 * std::log10(sum / static_cast<double>(count));
}

PathDesign design_path(const ModeFigures& m, double input_rate_hz) {
  PathDesign d{};
  d.input_rate_hz = input_rate_hz;
  // The small epsilon keeps 2.4 MHz / 480 kHz at 5, not 4.999...
  d.decim_a = std::max(1, static_cast<int>(std::floor(input_rate_hz / (kStageFactor * m.channel_rate_hz) + 1e-9)));
  const double stage_rate = input_rate_hz / d.decim_a;
  // Rounding down keeps the channel rate at or above the mode's whenever the input allows it: 480
  // kHz for a wanted 50 kHz gives 9.6, cut to 9, and a channel rate of 53.3 kHz. Later code must
  // therefore use d.channel_rate_hz, not the mode's figure.
  d.decim_b = std::max(1, static_cast<int>(std::floor(stage_rate / m.channel_rate_hz + 1e-9)));
  d.channel_rate_hz = stage_rate / d.decim_b;
  d.pass_hz = bandwidth_hz(m.mode) / 2;
  d.stop_hz = d.pass_hz + m.transition_hz;
  // The second decimation can be the channel filter itself when the transition band does not
  // fold (it stays below half the channel rate); taken when that costs fewer taps a sample.
  const double fc = d.channel_rate_hz, s = d.stop_hz;
  if (d.decim_b > 1 && s <= fc / 2) {
    // A decimator computes its taps once per output sample, and the channel filter runs at that
    // same output rate, so the two lengths can be added and compared directly with the single
    // sharper filter's.
    const unsigned apart = lowpass_length(s / stage_rate, (fc - s) / stage_rate) + lowpass_length(d.pass_hz / fc, s / fc);
    d.filter_in_decimation = lowpass_length(d.pass_hz / stage_rate, s / stage_rate) < apart;
  }
  return d;
}

// Complex samples, decimated by a Kaiser low-pass; a factor 1 passes them through.
class Decimator {
 public:
  Decimator(int factor, double pass, double stop) : factor_(factor) {
    // With factor 1 there is no filter: q_ stays null and length() is 0, so the stage adds nothing
    // to the path's fill time.
    if (factor_ == 1) return;
    h_ = lowpass(pass, stop);
    q_ = firdecim_crcf_create(static_cast<unsigned>(factor_), h_.data(), static_cast<unsigned>(h_.size()));
  }
  ~Decimator() {
    if (q_) firdecim_crcf_destroy(q_);
  }
  Decimator(const Decimator&) = delete;
  Decimator& operator=(const Decimator&) = delete;

  size_t length() const { return h_.size(); }
  // The held samples go too; left in place they would put old signal into the next block and shift
  // where it starts.
  void reset() {
    if (q_) firdecim_crcf_reset(q_);
    held_.clear();
  }
  // Replaces `out` with one sample per whole block. With factor 4, 10 samples give 2 outputs and 2
  // are held, to go in front of the next call's input; `out` may come back empty.
  void push(const Sample* in, size_t n, std::vector<Sample>& out) {
    out.clear();
    if (factor_ == 1) {
      out.assign(in, in + n);
      return;
    }
    held_.insert(held_.end(), in, in + n);
    const size_t blocks = held_.size() / static_cast<size_t>(factor_);
    if (blocks == 0) return;
    out.resize(blocks);
    // liquid counts this length in output samples, so `blocks` is passed and blocks * factor_
    // inputs are read.
    firdecim_crcf_execute_block(q_, held_.data(), static_cast<unsigned>(blocks), out.data());
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(blocks * factor_));
  }

 private:
  int factor_;
  std::vector<float> h_;
  firdecim_crcf q_ = nullptr;
  std::vector<Sample> held_;  // fewer than `factor_` samples waiting for their block
};

class ChannelFilter {
 public:
  ChannelFilter(double pass, double stop) : h_(lowpass(pass, stop)) {
    q_ = firfilt_crcf_create(h_.data(), static_cast<unsigned>(h_.size()));
  }
  ~ChannelFilter() { firfilt_crcf_destroy(q_); }
  ChannelFilter(const ChannelFilter&) = delete;
  ChannelFilter& operator=(const ChannelFilter&) = delete;

  size_t length() const { return h_.size(); }
  void reset() { firfilt_crcf_reset(q_); }
  // Works in place: each sample is pushed into the filter before its slot is overwritten.
  void run(Sample* x, size_t n) { firfilt_crcf_execute_block(q_, x, static_cast<unsigned>(n), x); }

 private:
  std::vector<float> h_;
  firfilt_crcf q_;
};

ChannelPath::ChannelPath(const ModeFigures& m, double input_rate_hz) : design_(design_path(m, input_rate_hz)) {
  const double fs = input_rate_hz;
  const double fa = fs / design_.decim_a;
  const double fc = design_.channel_rate_hz;
  const double s = design_.stop_hz;
  // Each decimation keeps the channel's stopband clean: nothing folds back within s of 0 Hz.
  a_ = std::make_unique<Decimator>(design_.decim_a, s / fs, (fa - s) / fs);
  double span_s = a_->length() / fs;
  if (design_.filter_in_decimation) {
    b_ = std::make_unique<Decimator>(design_.decim_b, design_.pass_hz / fa, s / fa);
  } else {
    b_ = std::make_unique<Decimator>(design_.decim_b, s / fa, (fc - s) / fa);
    filter_ = std::make_unique<ChannelFilter>(design_.pass_hz / fc, s / fc);
    span_s += filter_->length() / fc;
  }
  span_s += b_->length() / fa;
  // The filters' lengths in seconds, each taken at the rate it runs at, become channel samples: 1
  // ms at 48 kHz gives 48 + 1 = 49. That many outputs are dropped, as they still mix in the zeros
  // the filters started with.
  fill_ = static_cast<size_t>(std::ceil(span_s * fc)) + 1;
  to_skip_ = fill_;
}

ChannelPath::~ChannelPath() = default;

// The sign is negative because a channel above the centre has to come down to 0 Hz. The filters
// keep their old contents, so a reset must follow, as in Chain::select.
void ChannelPath::set_offset(double hz) { mixer_.set_frequency(-hz / design_.input_rate_hz); }

void ChannelPath::reset() {
  mixer_.reset();
  a_->reset();
  b_->reset();
  if (filter_) filter_->reset();
  to_skip_ = fill_;
}

// Appends to `out`, which the caller clears, while the stage buffers are overwritten.
void ChannelPath::push(const Sample* in, size_t n, std::vector<Sample>& out) {
  mixed_.resize(n);
  mixer_.mix(in, mixed_.data(), n);
  a_->push(mixed_.data(), n, stage_a_);
  b_->push(stage_a_.data(), stage_a_.size(), stage_b_);
  if (filter_) filter_->run(stage_b_.data(), stage_b_.size());
  // The fill may span several calls: with 49 to skip and blocks of 20, the first two give nothing
  // and the third its last 11.
  const size_t skip = std::min(to_skip_, stage_b_.size());
  to_skip_ -= skip;
  out.insert(out.end(), stage_b_.begin() + static_cast<std::ptrdiff_t>(skip), stage_b_.end());
}

// The demodulators' liquid objects, those the mode needs.
class DemodulatorState {
 public:
  // Objects the mode doesn't need stay null, and reset, push and the destructor choose their steps
  // by that.
  DemodulatorState(const ModeFigures& m, double rate) {
    const char mode = m.mode;
    const bool fm = mode == 'N' || mode == 'W';
    if (fm) {
      const double dev = mode == 'W' ? kWideDeviationHz : kNarrowDeviationHz;
      // Scaled so that full deviation demodulates to 1: 5 kHz at a 50 kHz rate gives 0.1 cycles a
      // sample.
      freqdem_ = freqdem_create(static_cast<float>(dev / rate));
      const double tau = mode == 'W' ? kWideDeemphasisS : kNarrowDeemphasisS;
      const double a = std::exp(-1 / (tau * rate));
      // A one-pole low-pass, y = (1 - a) x + a * (last y), with unity gain at 0 Hz.
      float b[1] = {static_cast<float>(1 - a)};
      float den[2] = {1, static_cast<float>(-a)};
      deemphasis_ = iirfilt_rrrf_create(b, 1, den, 2);
      // The gain that leaves the reference tone as loud as without de-emphasis.
      const std::complex<double> e = std::polar(1.0, -2 * std::numbers::pi * kDeemphasisReferenceHz / rate);
      gain_ = static_cast<float>(kAudioLevel * std::abs(1.0 - a * e) / (1 - a));
    } else {
      agc_ = agc_crcf_create();
      agc_crcf_set_bandwidth(agc_, static_cast<float>(kAgcBandwidthHz / rate));
      gain_ = kAudioLevel;
      if (mode == 'A') {
        dc_ = iirfilt_rrrf_create_dc_blocker(static_cast<float>(kAmDcHz / rate));
        // The AGC holds the signal near 1, so half modulation swings the envelope by about 0.5;
        // dividing by that brings it to kAudioLevel.
        gain_ = kAudioLevel / kAmModulation;
      }
      // The beat: SSB's carrier back to 0 Hz, CW's carrier up to the beat note.
      const double beat = mode == 'C' ? kCwBeatHz : m.centre_hz;
      beat_.set_frequency(beat / rate);
    }
    const double r = kAudioRateHz / rate;
    // Equal rates need no resampler; the tolerance absorbs rounding in the division.
    if (std::abs(r - 1) > 1e-9) resampler_ = msresamp_rrrf_create(static_cast<float>(r), kAudioStopbandDb);
    ratio_ = r;
  }
  ~DemodulatorState() {
    if (freqdem_) freqdem_destroy(freqdem_);
    if (deemphasis_) iirfilt_rrrf_destroy(deemphasis_);
    if (agc_) agc_crcf_destroy(agc_);
    if (dc_) iirfilt_rrrf_destroy(dc_);
    if (resampler_) msresamp_rrrf_destroy(resampler_);
  }
  DemodulatorState(const DemodulatorState&) = delete;
  DemodulatorState& operator=(const DemodulatorState&) = delete;

  void reset() {
    if (freqdem_) freqdem_reset(freqdem_);
    if (deemphasis_) iirfilt_rrrf_reset(deemphasis_);
    if (agc_) agc_crcf_reset(agc_);
    if (dc_) iirfilt_rrrf_reset(dc_);
    if (resampler_) msresamp_rrrf_reset(resampler_);
    beat_.reset();
  }

  void push(const Sample* in, size_t n, std::vector<float>& audio) {
    demod_.resize(n);
    if (freqdem_) {
      // liquid's parameter is not const, but the input is just read.
      freqdem_demodulate_block(freqdem_, const_cast<Sample*>(in), static_cast<unsigned>(n), demod_.data());
      iirfilt_rrrf_execute_block(deemphasis_, demod_.data(), static_cast<unsigned>(n), demod_.data());
    } else {
      work_.resize(n);
      agc_crcf_execute_block(agc_, const_cast<Sample*>(in), static_cast<unsigned>(n), work_.data());
      if (dc_) {
        // The envelope ignores the carrier's phase, so a slightly mistuned AM station still
        // demodulates; the DC blocker then removes the carrier's level.
        for (size_t i = 0; i < n; ++i) demod_[i] = std::abs(work_[i]);
        iirfilt_rrrf_execute_block(dc_, demod_.data(), static_cast<unsigned>(n), demod_.data());
      } else {
        beat_.mix(work_.data(), work_.data(), n);
        for (size_t i = 0; i < n; ++i) demod_[i] = work_[i].real();
      }
    }
    for (float& v : demod_) v *= gain_;
    if (!resampler_) {
      audio.insert(audio.end(), demod_.begin(), demod_.end());
      return;
    }
    const size_t at = audio.size();
    // The output count varies as the resampler carries its phase between calls, so room is made
    // with a margin and cut back to what was written: 100 samples at ratio 0.5 reserve 75 + 16 and
    // keep about 50.
    audio.resize(at + static_cast<size_t>(std::ceil(n * ratio_ * 1.5)) + 16);
    unsigned written = 0;
    msresamp_rrrf_execute(resampler_, demod_.data(), static_cast<unsigned>(n), audio.data() + at, &written);
    audio.resize(at + written);
  }

 private:
  float gain_ = 1;
  double ratio_ = 1;
  freqdem freqdem_ = nullptr;
  iirfilt_rrrf deemphasis_ = nullptr, dc_ = nullptr;
  agc_crcf agc_ = nullptr;
  msresamp_rrrf resampler_ = nullptr;
  Rotator beat_;
  std::vector<float> demod_;
  std::vector<Sample> work_;
};

Demodulator::Demodulator(const ModeFigures& m, double channel_rate_hz)
    : s_(std::make_unique<DemodulatorState>(m, channel_rate_hz)) {}
Demodulator::~Demodulator() = default;
void Demodulator::reset() { s_->reset(); }
void Demodulator::push(const Sample* in, size_t n, std::vector<float>& audio) { s_->push(in, n, audio); }

Chain::Chain(double input_rate_hz) : rate_(input_rate_hz), mode_(&mode_figures('N')) { select('N', 0); }

Chain::~Chain() = default;

void Chain::select(char mode, double offset_hz) {
  const ModeFigures& m = mode_figures(mode);
  // Retuning within a mode keeps the filters and just moves the mixer. The window has at least one
  // entry, so push can index it.
  if (!main_ || m.mode != mode_->mode) {
    mode_ = &m;
    main_ = std::make_unique<ChannelPath>(m, rate_);
    demod_ = std::make_unique<Demodulator>(m, main_->design().channel_rate_hz);
    recent_.assign(std::max<size_t>(1, static_cast<size_t>(kSquelchMs / 1000 * main_->design().channel_rate_hz)), 0);
  }
  main_->set_offset(offset_hz);
  // Needed even when nothing was rebuilt: samples from the old offset would otherwise count
  // towards the new channel's power and squelch.
  reset();
}

void Chain::reset() {
  main_->reset();
  demod_->reset();
  std::fill(recent_.begin(), recent_.end(), 0.0);
  recent_at_ = recent_filled_ = 0;
  recent_sum_ = 0;
}

void Chain::push(const Sample* in, size_t n, Output& out) {
  out.channel = Power{};
  out.audio.clear();
  channel_.clear();
  main_->push(in, n, channel_);
  for (const Sample& s : channel_) {
    const double p = std::norm(s);
    out.channel.sum += p;
    // The slot about to be overwritten holds the oldest power, or 0 after a reset, so the window's
    // sum follows without adding it all up for each sample.
    recent_sum_ += p - recent_[recent_at_];
    recent_[recent_at_] = p;
    if (++recent_at_ == recent_.size()) {
      recent_at_ = 0;
      // The running sum is taken afresh once a round, so rounding never piles up.
      recent_sum_ = 0;
      for (double v : recent_) recent_sum_ += v;
    }
    recent_filled_ = std::min(recent_filled_ + 1, recent_.size());
  }
  out.channel.count = channel_.size();
  // Until the window is full its zeros would pull the average down, so the squelch stays shut
  // after a reset.
  const bool full = recent_filled_ == recent_.size();
  // The lower bound keeps the logarithm finite for silence, or when rounding takes the sum to 0 or
  // below. An average of 0.001 is -30 dBFS and opens a squelch set at -30 or lower.
  out.squelch_open = full && 10 * std::log10(std::max(recent_sum_, 1e-300) / recent_.size()) >= squelch_dbfs_;
  if (!audio_on_) return;
  demod_->push(channel_.data(), channel_.size(), out.audio);
  // The demodulator runs behind a closed squelch as well, so its AGC and filters follow the signal
  // and the audio keeps its length. The state at the block's end decides for the whole block.
  if (!out.squelch_open) std::fill(out.audio.begin(), out.audio.end(), 0.0f);
}

}  // namespace sdr
