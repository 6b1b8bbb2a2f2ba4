// The band meter of an SDR port: a run of channels measured by hopping the device across it
// (band_hops), each hop's capture made a spectrum (band_spectrum) and each channel's power a
// letter by the level table (levels.h). The device is reached through one primitive of the
// port's worker, Capturer: tune the centre, then hand over samples from after the settle. The
// next hop is tuned before the last one's spectrum is made, which thus takes none of its time.
#pragma once
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/serial/band_meter.h"
#include "sdr/band_hops.h"
#include "sdr/band_spectrum.h"

namespace sdr::band {

class Capturer {
 public:
  virtual ~Capturer() = default;
  virtual double rate_hz() const = 0;
  virtual double min_centre_hz() const = 0;
  virtual double max_centre_hz() const = 0;
  // The operator's calibration: dB added to a channel's power before its letter.
  virtual double calibration_db() const = 0;
  // Tunes the device's centre to `centre_hz` with the gain for the attenuator; samples count
  // once it has settled. False when the device failed.
  virtual bool tune(double centre_hz, bool attenuator) = 0;
  // Fills `out` with samples all taken after the last tuning settled; false when the device
  // failed.
  virtual bool read(std::span<std::complex<float>> out) = 0;
};

class SdrBandMeter : public platform::BandMeter {
 public:
  explicit SdrBandMeter(Capturer& device) : device_(device) {}

  int channels_per_capture(int32_t step, char mode) const override;
  // Channels the device cannot reach cleanly (beyond its range) read "%".
  bool measure(const platform::BandRun& run, std::span<int16_t> levels, const Stop& stop) override;

  // The centres of the last measurement's hops, in order.
  const std::vector<double>& centres() const { return centres_; }

 private:
  Geometry geometry() const;

  Capturer& device_;
  HopSpectrum spectrum_;
  std::vector<std::complex<float>> samples_;
  std::vector<double> centres_;
  // channels_per_capture's last answer, for its step, mode and rate.
  mutable struct {
    int32_t step = 0;
    char mode = 0;
    double rate = 0;
    int channels = 0;
  } per_capture_;
};

}  // namespace sdr::band
