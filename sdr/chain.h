// The signal chain of the tuned channel, as small blocks with their rates: a ChannelPath takes
// the device's complex samples (full scale: a complex tone of amplitude 1 is 0 dBFS) and gives
// the channel at baseband at its channel rate (mixed to 0 Hz, decimated in two stages, then
// filtered to the mode's bandwidth, unity gain in the passband); a Demodulator turns that into
// audio at 48,000 samples a second; a Chain holds the channel's path, the demodulator and the
// squelch. Figures are in sdr/figures.h. Filters, decimators, resamplers,
// AGC and FM demodulators are liquid-dsp's.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "sdr/figures.h"
#include "sdr/rotator.h"

namespace sdr {

// Mean power of a run of samples.
struct Power {
  double sum = 0;  // of |x|^2
  size_t count = 0;

  void add(const Power& p) {
    sum += p.sum;
    count += p.count;
  }
  double dbfs() const;  // -inf... as -300 when empty or silent
};

// The design of one channel at one device rate: the two decimations and the channel filter.
struct PathDesign {
  double input_rate_hz;
  int decim_a, decim_b;  // device rate / decim_a / decim_b = channel rate
  double channel_rate_hz;
  double pass_hz, stop_hz;  // the channel filter's edges, from its centre
  bool filter_in_decimation = false;  // the second decimation is the channel filter
};
PathDesign design_path(const ModeFigures& m, double input_rate_hz);

class Decimator;
class ChannelFilter;

// Device rate -> channel rate.
class ChannelPath {
 public:
  ChannelPath(const ModeFigures& m, double input_rate_hz);
  ~ChannelPath();
  ChannelPath(const ChannelPath&) = delete;
  ChannelPath& operator=(const ChannelPath&) = delete;

  const PathDesign& design() const { return design_; }
  // The filter's centre relative to the capture's centre, Hz.
  void set_offset(double hz);
  // Forgets the filters' memory: what comes out next is from samples pushed after this.
  void reset();
  // Feeds device samples; appends the channel's samples (none from before a reset's fill).
  void push(const Sample* in, size_t n, std::vector<Sample>& out);
  // Channel samples a reset leaves out: the filters' memory, filled again.
  size_t fill() const { return fill_; }

 private:
  PathDesign design_;
  Rotator mixer_;
  std::vector<Sample> mixed_, stage_a_, stage_b_;
  std::unique_ptr<Decimator> a_, b_;
  std::unique_ptr<ChannelFilter> filter_;
  size_t fill_ = 0, to_skip_ = 0;
};

class DemodulatorState;

// Channel rate -> audio rate: the mode's demodulation, its AGC or de-emphasis, then the
// resampling to 48,000 a second; audio in -1..1.
class Demodulator {
 public:
  Demodulator(const ModeFigures& m, double channel_rate_hz);
  ~Demodulator();
  Demodulator(const Demodulator&) = delete;
  Demodulator& operator=(const Demodulator&) = delete;

  void reset();
  void push(const Sample* in, size_t n, std::vector<float>& audio);

 private:
  std::unique_ptr<DemodulatorState> s_;
};

// The whole chain of the tuned channel.
class Chain {
 public:
  explicit Chain(double input_rate_hz);
  ~Chain();

  double input_rate_hz() const { return rate_; }
  // The channel: its mode, and its filter's centre relative to the capture's centre (Hz).
  // Every filter starts empty.
  void select(char mode, double offset_hz);
  // Every filter starts empty (the samples before a retune are not the channel's).
  void reset();
  // The squelch opens at this channel power, dBFS; audio off: no demodulation at all.
  void set_squelch_dbfs(double dbfs) { squelch_dbfs_ = dbfs; }
  void set_audio(bool on) { audio_on_ = on; }
  const PathDesign& design() const { return main_->design(); }
  // How long the filters take to fill after select() or reset(), s of the stream.
  double fill_s() const { return static_cast<double>(main_->fill()) / main_->design().channel_rate_hz; }

  struct Output {
    Power channel;  // this block's channel samples past the fill
    std::vector<float> audio;  // 48,000 a second; silence while the squelch is closed
    bool squelch_open = false;
  };
  // Feeds a block of device samples; `out` is cleared first.
  void push(const Sample* in, size_t n, Output& out);

 private:
  double rate_;
  const ModeFigures* mode_;
  std::unique_ptr<ChannelPath> main_;
  std::unique_ptr<Demodulator> demod_;
  std::vector<Sample> channel_;
  double squelch_dbfs_ = -1e9;
  bool audio_on_ = true;
  // The squelch's view: the power of the last kSquelchMs of channel samples.
  std::vector<double> recent_;  // |x|^2 of the newest samples, a ring
  size_t recent_at_ = 0, recent_filled_ = 0;
  double recent_sum_ = 0;
};

}  // namespace sdr
