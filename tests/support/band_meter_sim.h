// A band meter on the in-process simulated receiver, for tests: each channel of a run gets the
// level the receiver would answer for it at that moment (its band plan, or its fixed level),
// `per_hop` channels a hop, each hop taking `hop_ms` on the platform clock after asking `stop`;
// `on_hop` is called after each hop. WithBandMeter<Port> is a SimPort (or a test port made from one) that offers it; the
// programs' own ports never do.
#pragma once
#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/serial/band_meter.h"
#include "platform/serial/serial.h"
#include "sim/receiver.h"
#include "sim/sim_port.h"

class SimBandMeter : public platform::BandMeter {
 public:
  explicit SimBandMeter(sim::SimPort& port) : port_(port) {}

  int channels_per_capture(int32_t, char) const override { return per_capture; }

  bool measure(const platform::BandRun& run, std::span<int16_t> levels, const Stop& stop) override {
    runs.push_back(run);
    std::fill(levels.begin(), levels.end(), platform::kNoReply);
    const int n = std::min<int>(run.count, static_cast<int>(levels.size()));
    const int hop = per_hop > 0 ? per_hop : per_capture;
    for (int i = 0; i < n; i += hop) {
      ++stops_asked;
      if (stop && stop()) return false;
      if (port_.line_broken()) return false;
      platform::pause_ms(hop_ms);
      ++hops;
      for (int j = i; j < std::min(n, i + hop); ++j) levels[j] = level(run, j);
      if (on_hop) on_hop(*this);
    }
    return true;
  }

  int per_capture = 80;  // what channels_per_capture says
  int per_hop = 0;       // channels a hop; 0: per_capture
  int hop_ms = 25;
  std::function<void(SimBandMeter&)> on_hop;
  std::vector<platform::BandRun> runs;  // every run asked for, in order
  int hops = 0, stops_asked = 0;

 private:
  int16_t level(const platform::BandRun& run, int j) {
    sim::Receiver& rx = port_.receiver();
    if (const char fixed = rx.options().fixed_level) return fixed;
    return sim::level_at(rx.plan(), run.first + j * run.step, run.mode, run.attenuator,
                         platform::clock().now_ms());
  }

  sim::SimPort& port_;
};

template <class Port>
class WithBandMeter : public Port {
 public:
  template <class... A>
  explicit WithBandMeter(A&&... a) : Port(std::forward<A>(a)...), meter_(*this) {}
  platform::BandMeter* band_meter() override { return &meter_; }
  SimBandMeter& meter() { return meter_; }

 private:
  SimBandMeter meter_;
};
