/*
 * Runs one SoapySDR receiver behind the Device interface, on receive channel 0. Opening finds the
 * device, settles a sample rate, fills in the facts and starts the stream; reads then draw from
 * that stream until closing releases both. Tuning, gain, correction and clock calls use the
 * pointer that a successful open leaves behind, so open must come first. The calls that return
 * text give an empty string for success and a short reason otherwise, while read tells its outcome
 * by a kind.
 */
#include "sdr/soapy_device.h"

#include <SoapySDR/Constants.h>
#include <SoapySDR/Device.hpp>
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.hpp>
#include <SoapySDR/Logger.hpp>

#include <cmath>
#include <exception>
#include <mutex>

#include "sdr/figures.h"

namespace sdr {
namespace {

constexpr double kLowestRateHz = 1e6;  // the chain's wide FM needs at least this
constexpr int kMaxTextLength = 60;

// SoapySDR's messages would be written over the screens; its calls' own errors say enough.
void drop_log(const SoapySDRLogLevel, const char*) {}

void quiet_log() {
  // The log handler belongs to the whole process, so however many devices are constructed it is
  // registered once.
  static std::once_flag once;
  std::call_once(once, [] { SoapySDR::registerLogHandler(drop_log); });
}

// A reason short enough for row 25, from a library's text.
std::string reason(std::string text) {
  // Tested before the text is cut, so the words count even beyond the sixtieth character.
  if (text.find("no match") != std::string::npos) return "nessun dispositivo trovato";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  // An empty text must be replaced: callers take "" as success, so an exception without a message
  // would otherwise pass for a working device.
  return text.empty() ? "errore del dispositivo" : text;
}

// The rate nearest kSampleRateHz among those the device offers, at least kLowestRateHz.
double choose_rate(SoapySDR::Device& d) {
  // Zero means that no rate has qualified yet; open treats a returned 0 as failure.
  double best = 0;
  auto consider = [&](double r) {
    if (r < kLowestRateHz) return;
    // The comparison is strict, so on a tie the earlier candidate stays. For a target of 2.4 MHz,
    // 2.0 MHz lies 0.4 away and 3.2 MHz lies 0.8 away, so 2.0 is kept.
    if (best == 0 || std::abs(r - kSampleRateHz) < std::abs(best - kSampleRateHz)) best = r;
  };
  for (const SoapySDR::Range& r : d.getSampleRateRange(SOAPY_SDR_RX, 0)) {
    // A range holding the target ends the search. In one that misses it, the nearest point is an
    // end, so the two ends are enough to consider.
    if (r.minimum() <= kSampleRateHz && kSampleRateHz <= r.maximum()) return kSampleRateHz;
    consider(r.minimum());
    consider(r.maximum());
  }
  for (double r : d.listSampleRates(SOAPY_SDR_RX, 0)) consider(r);
  return best;
}

// Owns the device and its stream. Both pointers are null while closed, and stream_ is set only
// while dev_ is.
class SoapyDevice : public Device {
 public:
  explicit SoapyDevice(std::string args) : args_(std::move(args)) { quiet_log(); }
  ~SoapyDevice() override { close(); }

  std::string open(DeviceFacts& facts, const std::string& serial) override {
    // Opening again on the same object first lets go of the device it holds, before the search for
    // one begins.
    close();
    try {
      // The device the arguments name first, or the one of `serial`; its serial is kept so
      // that it alone is opened again.
      SoapySDR::Kwargs args = SoapySDR::KwargsFromString(args_);
      if (!serial.empty()) args["serial"] = serial;
      const SoapySDR::KwargsList found = SoapySDR::Device::enumerate(args);
      if (found.empty()) return serial.empty() ? "nessun dispositivo trovato" : "il dispositivo " + serial + " non c'e`";
      std::string own;
      // A device that lists no serial leaves `own` empty and the arguments as they were, so make
      // chooses by those alone.
      if (const auto s = found.front().find("serial"); s != found.front().end()) own = args["serial"] = s->second;
      dev_ = SoapySDR::Device::make(args);
      const double rate = choose_rate(*dev_);
      if (rate == 0) return fail("nessuna frequenza di campionamento di almeno 1 MHz");
      dev_->setSampleRate(SOAPY_SDR_RX, 0, rate);
      // Cleared only once the device is open and its rate set: earlier failures leave the caller's
      // facts alone, and the ranges appended below do not pile up on old ones.
      facts = DeviceFacts{};
      facts.serial = own;
      // Read back from the device, which may settle on a slightly different rate from the one
      // asked.
      facts.rate_hz = dev_->getSampleRate(SOAPY_SDR_RX, 0);
      for (const SoapySDR::Range& r : dev_->getFrequencyRange(SOAPY_SDR_RX, 0))
        facts.ranges.push_back({r.minimum(), r.maximum()});
      const SoapySDR::Range g = dev_->getGainRange(SOAPY_SDR_RX, 0);
      facts.gain_min_db = g.minimum();
      facts.gain_max_db = g.maximum();
      facts.has_agc = dev_->hasGainMode(SOAPY_SDR_RX, 0);
      facts.corrects_ppm = dev_->hasFrequencyCorrection(SOAPY_SDR_RX, 0);
      facts.has_time = dev_->hasHardwareTime();
      stream_ = dev_->setupStream(SOAPY_SDR_RX, SOAPY_SDR_CF32, {0});
      if (!stream_) return fail("flusso di campioni non disponibile");
      facts.transfer = dev_->getStreamMTU(stream_);
      if (int r = dev_->activateStream(stream_); r != 0) return fail(SoapySDR::errToStr(r));
      has_time_ = facts.has_time;
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    return {};
  }

  void close() override {
    if (!dev_) return;
    try {
      // The stream is still null when open failed between make and setupStream. It has to go
      // before the device it belongs to.
      if (stream_) {
        dev_->deactivateStream(stream_);
        dev_->closeStream(stream_);
      }
      SoapySDR::Device::unmake(dev_);
    } catch (const std::exception&) {
      // A device gone from the bus may refuse to be closed; it is let go all the same.
    }
    // Cleared outside the try, so that even after an exception a second close, such as the
    // destructor's, finds nothing to release twice.
    stream_ = nullptr;
    dev_ = nullptr;
  }

  std::string tune(double centre_hz, double& actual_hz) override {
    try {
      dev_->setFrequency(SOAPY_SDR_RX, 0, centre_hz);
      actual_hz = dev_->getFrequency(SOAPY_SDR_RX, 0);
    } catch (const std::exception& e) {
      return reason(e.what());
    }
    return {};
  }

  std::string set_gain(bool automatic, double db) override {
    try {
      // The mode is set before the gain so that a manual value is not given while automatic
      // control is still on. In automatic mode `db` is ignored.
      if (dev_->hasGainMode(SOAPY_SDR_RX, 0)) dev_->setGainMode(SOAPY_SDR_RX, 0, automatic);
      if (!automatic) dev_->setGain(SOAPY_SDR_RX, 0, db);
    } catch (const std::exception& e) {
      return reason(e.what());
    }
    return {};
  }

  std::string set_ppm(double ppm) override {
    try {
      dev_->setFrequencyCorrection(SOAPY_SDR_RX, 0, ppm);
    } catch (const std::exception& e) {
      return reason(e.what());
    }
    return {};
  }

  long long now_ns() override {
    try {
      return dev_->getHardwareTime();
    } catch (const std::exception&) {
      return 0;
    }
  }

  ReadResult read(Sample* out, size_t n, int timeout_ms) override {
    ReadResult r;
    void* buffs[] = {out};
    int flags = 0;
    long long time_ns = 0;
    int got = 0;
    try {
      // SoapySDR counts the timeout in microseconds: 20 ms becomes 20000.
      got = dev_->readStream(stream_, buffs, n, flags, time_ns, static_cast<long>(timeout_ms) * 1000);
    } catch (const std::exception& e) {
      r.kind = ReadResult::lost;
      r.why = reason(e.what());
      return r;
    }
    if (got == SOAPY_SDR_OVERFLOW) {
      r.kind = ReadResult::overflow;
      return r;
    }
    // With a zero timeout the caller is only polling, so a timeout is no fault. With a longer one,
    // the same code falls through and is reported as lost.
    if (got == SOAPY_SDR_TIMEOUT && timeout_ms == 0) return r;  // nothing waiting
    if (got < 0) {
      r.kind = ReadResult::lost;
      r.why = got == SOAPY_SDR_TIMEOUT ? "nessun campione dal dispositivo" : reason(SoapySDR::errToStr(got));
      return r;
    }
    r.count = static_cast<size_t>(got);
    // The time counts only if the device has a clock and this very read was stamped; otherwise
    // time_ns carries no meaning.
    r.timed = has_time_ && (flags & SOAPY_SDR_HAS_TIME) != 0;
    r.time_ns = time_ns;
    return r;
  }

 private:
  // For failures inside open: the half-opened device is released first, so a failed open leaves
  // the object closed and ready for another try.
  std::string fail(const std::string& why) {
    close();
    return reason(why);
  }

  std::string args_;
  SoapySDR::Device* dev_ = nullptr;
  SoapySDR::Stream* stream_ = nullptr;
  bool has_time_ = false;
};

}  // namespace

std::unique_ptr<Device> make_soapy_device(const std::string& device_args) {
  return std::make_unique<SoapyDevice>(device_args);
}

}  // namespace sdr
