// The simulated dongle as a SoapySDR device: one receive channel, CF32 samples in real time.
// Time is nanoseconds since the device was made (hardware time adds an offset set by
// setHardwareTime); sample n of an active stream belongs to anchor + n / rate. Every change of
// tuning (frequency, gain, gain mode, correction) is heard from its call + the settle time on;
// a change of sample rate drops the samples not yet read. Made `timed` false, it gives no
// sample times, as some dongles do. One reader at a time.
#pragma once
#include <SoapySDR/Device.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "sdr/dongle/generator.h"

namespace dongle {

class Device final : public SoapySDR::Device {
 public:
  // `band_name`: the file the plan came from, "" for the built-in one.
  Device(sim::BandPlan plan, std::string band_name, int settle_ms, bool timed = true);

  std::string getDriverKey() const override;
  std::string getHardwareKey() const override;
  SoapySDR::Kwargs getHardwareInfo() const override;
  size_t getNumChannels(int direction) const override;
  bool getFullDuplex(int direction, size_t channel) const override;

  std::vector<std::string> getStreamFormats(int direction, size_t channel) const override;
  std::string getNativeStreamFormat(int direction, size_t channel, double& full_scale) const override;
  SoapySDR::Stream* setupStream(int direction, const std::string& format,
                                const std::vector<size_t>& channels,
                                const SoapySDR::Kwargs& args) override;
  void closeStream(SoapySDR::Stream* stream) override;
  size_t getStreamMTU(SoapySDR::Stream* stream) const override;
  int activateStream(SoapySDR::Stream* stream, int flags, long long time_ns, size_t num_elems) override;
  int deactivateStream(SoapySDR::Stream* stream, int flags, long long time_ns) override;
  int readStream(SoapySDR::Stream* stream, void* const* buffs, size_t num_elems, int& flags,
                 long long& time_ns, long timeout_us) override;

  std::vector<std::string> listAntennas(int direction, size_t channel) const override;
  void setAntenna(int direction, size_t channel, const std::string& name) override;
  std::string getAntenna(int direction, size_t channel) const override;

  bool hasFrequencyCorrection(int direction, size_t channel) const override;
  void setFrequencyCorrection(int direction, size_t channel, double ppm) override;
  double getFrequencyCorrection(int direction, size_t channel) const override;

  std::vector<std::string> listGains(int direction, size_t channel) const override;
  bool hasGainMode(int direction, size_t channel) const override;
  void setGainMode(int direction, size_t channel, bool automatic) override;
  bool getGainMode(int direction, size_t channel) const override;
  void setGain(int direction, size_t channel, double db) override;
  void setGain(int direction, size_t channel, const std::string& name, double db) override;
  double getGain(int direction, size_t channel) const override;
  double getGain(int direction, size_t channel, const std::string& name) const override;
  SoapySDR::Range getGainRange(int direction, size_t channel) const override;
  SoapySDR::Range getGainRange(int direction, size_t channel, const std::string& name) const override;

  void setFrequency(int direction, size_t channel, double hz, const SoapySDR::Kwargs& args) override;
  void setFrequency(int direction, size_t channel, const std::string& name, double hz,
                    const SoapySDR::Kwargs& args) override;
  double getFrequency(int direction, size_t channel) const override;
  double getFrequency(int direction, size_t channel, const std::string& name) const override;
  std::vector<std::string> listFrequencies(int direction, size_t channel) const override;
  SoapySDR::RangeList getFrequencyRange(int direction, size_t channel) const override;
  SoapySDR::RangeList getFrequencyRange(int direction, size_t channel, const std::string& name) const override;

  void setSampleRate(int direction, size_t channel, double rate) override;
  double getSampleRate(int direction, size_t channel) const override;
  std::vector<double> listSampleRates(int direction, size_t channel) const override;
  SoapySDR::RangeList getSampleRateRange(int direction, size_t channel) const override;

  bool hasHardwareTime(const std::string& what) const override;
  long long getHardwareTime(const std::string& what) const override;
  void setHardwareTime(long long time_ns, const std::string& what) override;

 private:
  struct Change {
    int64_t from_ns;  // heard from this time on
    Tuning tuning;
  };
  int64_t now_ns() const;
  void check(int direction, size_t channel) const;
  Tuning wanted() const { return changes_.back().tuning; }  // under mu_
  template <class F>
  void retune(F&& edit);
  void prune(int64_t t);  // drops the changes overtaken by time t
  int64_t time_of(int64_t n) const;     // the time of stream sample n
  int64_t first_after(int64_t t) const;  // the first stream sample at or after time t
  void fill(std::complex<float>* out, size_t n);

  const std::string band_name_;
  const int64_t settle_ns_;
  const bool timed_;
  const std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();
  mutable std::mutex mu_;
  int64_t hw_offset_ns_ = 0;
  std::vector<Change> changes_;  // oldest first; the front holds at the next unread sample
  Generator gen_;
  bool set_up_ = false, active_ = false;
  int64_t anchor_n_ = 0, anchor_ns_ = 0, next_ = 0;
};

}  // namespace dongle
