// A port's measurement of a whole band at once, beside the byte protocol: the levels of a run of
// channels as the replies to level requests would give them ("A".."P", or "%" for no signal).
// A channel is a count of 100 Hz, as in the command string; a run is first, first + step, ...
// Only ports that can hear many channels at once offer it (SerialPort::band_meter()).
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "platform/serial/serial.h"  // kNoReply

namespace platform {

struct BandRun {
  int32_t first = 0;  // count of 100 Hz
  int32_t step = 1;   // counts of 100 Hz between channels, at least 1
  int count = 0;      // channels
  char mode = 'N';    // the command string's mode letter
  bool attenuator = false;
};

// A meter asks its stop callback at least this often while it works (once per hop of the
// device or sooner), so ESC typed meanwhile ends a measurement well within 0.2 s.
inline constexpr int kBandStopPollMs = 50;

class BandMeter {
 public:
  using Stop = std::function<bool()>;
  virtual ~BandMeter() = default;
  // Channels of this step and mode that one capture holds (at least 1): a scanner judges that
  // many from one measurement.
  virtual int channels_per_capture(int32_t step, char mode) const = 0;
  // Measures `run` into `levels` (run.count of them): each "A".."P" or "%". Returns false, with
  // kNoReply in every channel not measured, when `stop` said true or the line broke meanwhile
  // (the port's line_error() says why).
  virtual bool measure(const BandRun& run, std::span<int16_t> levels, const Stop& stop) = 0;
};

}  // namespace platform
