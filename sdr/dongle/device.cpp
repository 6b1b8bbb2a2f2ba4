// The simulated dongle's controls and its stream clock. A read waits, with the lock let go,
// until the samples it asks for are due by the wall clock, then makes them under the tunings
// that held at their times; a reader more than kOverflowLagNs behind is told once and resumes
// at the present, as a real driver's full buffers would have it.
#include "sdr/dongle/device.h"

#include <SoapySDR/Constants.h>
#include <SoapySDR/Errors.h>
#include <SoapySDR/Formats.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "sdr/dongle/plan_file.h"

namespace dongle {
namespace {

// Runs the stream on one timeline, nanoseconds since construction, and ties sample numbers to it
// by an anchor: one sample number and the time it is due. The tuning setters check their value,
// then queue an edited copy of the newest tuning that starts after the settle time; the matching
// getters report that newest tuning even before it is heard. Reads turn sample numbers into due
// times, and fill cuts each block where a queued change begins. A stream gives samples only after
// setupStream and then activateStream. Reader and controls share the anchor, the next sample, the
// changes and the generator under one mutex.
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr long kMaxTimeoutUs = 3'600'000'000L;  // a longer wait is taken as an hour

// The stream handle is the device itself: it has one stream.
SoapySDR::Stream* handle(Device* d) { return reinterpret_cast<SoapySDR::Stream*>(d); }

std::string hz_text(double hz) { return std::to_string(hz / 1e6) + " MHz"; }

}  // namespace

// Widening settle_ms before the product matters: 10,000 ms is 10,000,000,000 ns, beyond a 32-bit
// int. The first change starts at time 0, so changes_ has an entry from the start, which wanted()
// and prune rely on.
Device::Device(sim::BandPlan plan, std::string band_name, int settle_ms, bool timed)
    : band_name_(std::move(band_name)),
      settle_ns_(int64_t{settle_ms} * 1'000'000),
      timed_(timed),
      changes_{{0, Tuning{}}},
      gen_(std::move(plan), kDefaultRate) {}

// Uses the steady clock, so setting the computer's clock does not disturb the stream. It leaves
// out hw_offset_ns_, which is added only where a time goes out to the caller.
int64_t Device::now_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - made_)
      .count();
}

// Throws before the callers take the lock or change anything, so a refused call leaves the device
// as it was.
void Device::check(int direction, size_t channel) const {
  if (direction != SOAPY_SDR_RX || channel != 0)
    throw std::invalid_argument("qvnsim: un solo canale, in ricezione (RX 0)");
}

std::string Device::getDriverKey() const { return kDriver; }
std::string Device::getHardwareKey() const { return kDriver; }

SoapySDR::Kwargs Device::getHardwareInfo() const {
  return {{"band", band_name_.empty() ? "interno" : shown(band_name_)},
          {"settle_ms", std::to_string(settle_ns_ / 1'000'000)},
          {"time", timed_ ? "on" : "off"}};
}

size_t Device::getNumChannels(int direction) const { return direction == SOAPY_SDR_RX ? 1 : 0; }
bool Device::getFullDuplex(int, size_t) const { return false; }

std::vector<std::string> Device::getStreamFormats(int direction, size_t channel) const {
  check(direction, channel);
  return {SOAPY_SDR_CF32};
}

std::string Device::getNativeStreamFormat(int direction, size_t channel, double& full_scale) const {
  check(direction, channel);
  full_scale = 1.0;
  return SOAPY_SDR_CF32;
}

// An empty channel list is taken as channel 0. A second setup throws until closeStream has cleared
// set_up_.
SoapySDR::Stream* Device::setupStream(int direction, const std::string& format,
                                      const std::vector<size_t>& channels, const SoapySDR::Kwargs&) {
  if (direction != SOAPY_SDR_RX) throw std::invalid_argument("qvnsim: riceve soltanto (RX)");
  if (format != SOAPY_SDR_CF32)
    throw std::invalid_argument("qvnsim: formato " + format + " non offerto, soltanto CF32");
  if (channels.size() > 1 || (channels.size() == 1 && channels[0] != 0))
    throw std::invalid_argument("qvnsim: un solo canale (0)");
  std::lock_guard lock(mu_);
  if (set_up_) throw std::runtime_error("qvnsim: il flusso e` gia` aperto");
  set_up_ = true, active_ = false;
  return handle(this);
}

// A handle that is not this device's is ignored. Closing also ends activity, so no separate
// deactivation is needed first.
void Device::closeStream(SoapySDR::Stream* stream) {
  std::lock_guard lock(mu_);
  if (stream == handle(this)) set_up_ = active_ = false;
}

size_t Device::getStreamMTU(SoapySDR::Stream*) const { return kStreamMtu; }

int Device::activateStream(SoapySDR::Stream* stream, int flags, long long, size_t num_elems) {
  if (stream != handle(this)) return SOAPY_SDR_STREAM_ERROR;
  if (flags != 0 || num_elems != 0) return SOAPY_SDR_NOT_SUPPORTED;
  std::lock_guard lock(mu_);
  if (!set_up_) return SOAPY_SDR_STREAM_ERROR;
  // Sample numbers carry on from next_ across a pause; only the anchor moves, making the next
  // unread sample due now. Without it, the pause would count as reader lag and could end in an
  // overflow.
  anchor_n_ = next_, anchor_ns_ = now_ns(), active_ = true;
  return 0;
}

int Device::deactivateStream(SoapySDR::Stream* stream, int flags, long long) {
  if (stream != handle(this)) return SOAPY_SDR_STREAM_ERROR;
  if (flags != 0) return SOAPY_SDR_NOT_SUPPORTED;
  std::lock_guard lock(mu_);
  // The stream stays set up and next_ stays put, so it can be activated again. A reader asleep in
  // readStream sees the flag when it wakes.
  active_ = false;
  return 0;
}

int64_t Device::time_of(int64_t n) const {
  // Call with mu_ held. Whole seconds and the rest are scaled apart, since d * 1e9 would overflow
  // 64 bits after about 9.2 billion samples, roughly 64 minutes at 2.4 MS/s. The result is rounded
  // down: 2,400,001 samples past the anchor at that rate give 1 s + 416 ns.
  const int64_t rate = std::llround(gen_.rate()), d = n - anchor_n_;
  return anchor_ns_ + d / rate * kNsPerSecond + d % rate * kNsPerSecond / rate;
}

// The inverse of time_of, also under mu_: it rounds up, so first_after(time_of(n)) gives n again.
// At 2.4 MS/s, 416 ns past the anchor gives sample 1 and 417 ns gives sample 2. Times at or before
// the anchor give the anchor's sample.
int64_t Device::first_after(int64_t t) const {
  const int64_t rate = std::llround(gen_.rate()), d = t - anchor_ns_;
  if (d <= 0) return anchor_n_;
  const int64_t whole = d / kNsPerSecond, part = d % kNsPerSecond;
  // ceil(part * rate / 1e9)
  return anchor_n_ + whole * rate + (part * rate + kNsPerSecond - 1) / kNsPerSecond;
}

int Device::readStream(SoapySDR::Stream* stream, void* const* buffs, size_t num_elems, int& flags,
                       long long& time_ns, long timeout_us) {
  flags = 0;
  if (stream != handle(this)) return SOAPY_SDR_STREAM_ERROR;
  const size_t want = std::min({num_elems, kStreamMtu, size_t{INT_MAX}});
  // The clamp makes a negative timeout a poll and keeps a huge one from overflowing when it is
  // added to the clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(std::clamp(timeout_us, 0L, kMaxTimeoutUs));
  std::unique_lock lock(mu_);
  if (!active_) {
    lock.unlock();
    // Waits out the timeout without the lock, so a caller that polls an inactive stream does not
    // spin and activateStream can get in.
    std::this_thread::sleep_until(deadline);
    return SOAPY_SDR_TIMEOUT;
  }
  if (want == 0) return 0;
  if (now_ns() - time_of(next_) > kOverflowLagNs) {
    // The skipped samples are never made. A reader 0.6 s behind at 2.4 MS/s loses 1,440,000 of
    // them, and its next call starts from the present.
    next_ = first_after(now_ns());
    return SOAPY_SDR_OVERFLOW;
  }
  // Wait until the last sample asked for is due, or the timeout.
  const auto due = made_ + std::chrono::nanoseconds(time_of(next_ + static_cast<int64_t>(want) - 1));
  // A full 16,384 samples at 2.4 MS/s are due about 6.8 ms after the first. If the deadline comes
  // sooner, the read goes on with what is due by then.
  if (due > std::chrono::steady_clock::now()) {
    lock.unlock();
    std::this_thread::sleep_until(std::min(due, deadline));
    lock.lock();
    // The lock was free during the sleep, so the stream may have been stopped or closed meanwhile.
    if (!active_) return SOAPY_SDR_TIMEOUT;
  }
  // Computed afresh after the sleep, because a change of sample rate may have moved the anchor.
  const int64_t ready = first_after(now_ns() + 1) - next_;  // samples at or before now
  if (ready <= 0) return SOAPY_SDR_TIMEOUT;
  // The bound here is the caller's buffer, not the MTU: a reader that is behind gets its backlog
  // in one larger read. INT_MAX keeps the count within the return type.
  const size_t n = std::min({num_elems, static_cast<size_t>(ready), size_t{INT_MAX}});
  if (timed_) {
    // Must come before fill, which moves next_ past this block.
    time_ns = time_of(next_) + hw_offset_ns_;
    flags = SOAPY_SDR_HAS_TIME;
  }
  fill(static_cast<std::complex<float>*>(buffs[0]), n);
  return static_cast<int>(n);
}

// Samples next_ .. next_ + n - 1, each under the tuning that held at its time.
void Device::fill(std::complex<float>* out, size_t n) {
  const int64_t end = next_ + static_cast<int64_t>(n);
  while (next_ < end) {
    // After this the front change holds at next_ and the second, if there is one, starts at a
    // later sample. So stop is beyond next_ and every pass makes at least one sample.
    prune(time_of(next_));
    const int64_t stop = changes_.size() > 1 ? std::min(end, first_after(changes_[1].from_ns)) : end;
    gen_.fill(out, static_cast<size_t>(stop - next_), next_, time_of(next_), changes_.front().tuning);
    out += stop - next_;
    next_ = stop;
  }
}

// Compares by sample number, as fill does, so when several changes fall on the same sample the
// latest wins. The change that holds at t is kept, so the list never becomes empty.
void Device::prune(int64_t t) {
  auto held = changes_.begin();  // the last change heard by time t
  while (held + 1 != changes_.end() && first_after((held + 1)->from_ns) <= first_after(t)) ++held;
  changes_.erase(changes_.begin(), held);
}

// Runs edit with mu_ held, so edit must not call a method that locks.
template <class F>
void Device::retune(F&& edit) {
  std::lock_guard lock(mu_);
  Tuning t = wanted();
  edit(t);
  // Setting a value again adds no change and starts no new settle time.
  if (t == wanted()) return;
  const int64_t now = now_ns();
  // What no read can reach any more goes: before the next sample, or before now when idle or
  // so far behind that the next read overflows.
  prune(active_ ? std::max(time_of(next_), now - kOverflowLagNs) : now);
  // One settle time for all changes and a steady clock keep the list in time order. With 10 ms at
  // 2.4 MS/s, the next 24,000 samples still have the old tuning.
  changes_.push_back({now + settle_ns_, t});
}

std::vector<std::string> Device::listAntennas(int direction, size_t channel) const {
  check(direction, channel);
  return {"RX"};
}
void Device::setAntenna(int direction, size_t channel, const std::string& name) {
  check(direction, channel);
  if (name != "RX") throw std::invalid_argument("qvnsim: antenna " + shown(name) + " inesistente (RX)");
}
std::string Device::getAntenna(int direction, size_t channel) const {
  check(direction, channel);
  return "RX";
}

bool Device::hasFrequencyCorrection(int, size_t) const { return true; }
void Device::setFrequencyCorrection(int direction, size_t channel, double ppm) {
  check(direction, channel);
  // NaN needs its own test, as it would pass the comparison with 1000.
  if (!std::isfinite(ppm) || std::abs(ppm) > 1000)
    throw std::invalid_argument("qvnsim: correzione non valida (ppm, da -1000 a 1000)");
  retune([&](Tuning& t) { t.ppm = ppm; });
}
double Device::getFrequencyCorrection(int direction, size_t channel) const {
  check(direction, channel);
  std::lock_guard lock(mu_);
  return wanted().ppm;
}

std::vector<std::string> Device::listGains(int direction, size_t channel) const {
  check(direction, channel);
  return {kGainName};
}
bool Device::hasGainMode(int, size_t) const { return true; }
void Device::setGainMode(int direction, size_t channel, bool automatic) {
  check(direction, channel);
  retune([&](Tuning& t) { t.agc = automatic; });
}
bool Device::getGainMode(int direction, size_t channel) const {
  check(direction, channel);
  std::lock_guard lock(mu_);
  return wanted().agc;
}
void Device::setGain(int direction, size_t channel, double db) {
  check(direction, channel);
  // std::clamp would let NaN through. Other values are pulled into range rather than refused: 60
  // dB becomes 49.6, and getGain reports that.
  if (std::isnan(db)) throw std::invalid_argument("qvnsim: guadagno non valido");
  retune([&](Tuning& t) { t.gain_db = std::clamp(db, kMinGainDb, kMaxGainDb); });
}
void Device::setGain(int direction, size_t channel, const std::string& name, double db) {
  if (name != kGainName) throw std::invalid_argument("qvnsim: guadagno " + shown(name) + " inesistente (TUNER)");
  setGain(direction, channel, db);
}
double Device::getGain(int direction, size_t channel) const {
  check(direction, channel);
  std::lock_guard lock(mu_);
  return wanted().gain_db;
}
double Device::getGain(int direction, size_t channel, const std::string& name) const {
  if (name != kGainName) throw std::invalid_argument("qvnsim: guadagno " + shown(name) + " inesistente (TUNER)");
  return getGain(direction, channel);
}
SoapySDR::Range Device::getGainRange(int direction, size_t channel) const {
  check(direction, channel);
  return {kMinGainDb, kMaxGainDb};
}
SoapySDR::Range Device::getGainRange(int direction, size_t channel, const std::string& name) const {
  if (name != kGainName) throw std::invalid_argument("qvnsim: guadagno " + shown(name) + " inesistente (TUNER)");
  return getGainRange(direction, channel);
}

void Device::setFrequency(int direction, size_t channel, double hz, const SoapySDR::Kwargs&) {
  check(direction, channel);
  // Written as a negated range test so that NaN is refused too.
  if (!(hz >= kMinCentreHz && hz <= kMaxCentreHz))
    throw std::out_of_range("qvnsim: frequenza " + hz_text(hz) + " fuori dalla gamma (24-1766 MHz)");
  retune([&](Tuning& t) { t.centre_hz = hz; });
}
void Device::setFrequency(int direction, size_t channel, const std::string& name, double hz,
                          const SoapySDR::Kwargs& args) {
  if (name != "RF") throw std::invalid_argument("qvnsim: elemento " + shown(name) + " inesistente (RF)");
  setFrequency(direction, channel, hz, args);
}
double Device::getFrequency(int direction, size_t channel) const {
  check(direction, channel);
  std::lock_guard lock(mu_);
  return wanted().centre_hz;
}
double Device::getFrequency(int direction, size_t channel, const std::string& name) const {
  if (name != "RF") throw std::invalid_argument("qvnsim: elemento " + shown(name) + " inesistente (RF)");
  return getFrequency(direction, channel);
}
std::vector<std::string> Device::listFrequencies(int direction, size_t channel) const {
  check(direction, channel);
  return {"RF"};
}
SoapySDR::RangeList Device::getFrequencyRange(int direction, size_t channel) const {
  check(direction, channel);
  return {SoapySDR::Range(kMinCentreHz, kMaxCentreHz)};
}
SoapySDR::RangeList Device::getFrequencyRange(int direction, size_t channel, const std::string& name) const {
  if (name != "RF") throw std::invalid_argument("qvnsim: elemento " + shown(name) + " inesistente (RF)");
  return getFrequencyRange(direction, channel);
}

void Device::setSampleRate(int direction, size_t channel, double rate) {
  check(direction, channel);
  // Rounds to whole kHz before the range test: 2,400,400 becomes 2,400,000 and is accepted,
  // 300,600 becomes 301,000 and is refused.
  const double khz = std::round(rate / 1e3) * 1e3;
  const bool ok = std::any_of(kRateRanges.begin(), kRateRanges.end(),
                              [&](const RateRange& r) { return khz >= r.lo && khz <= r.hi; });
  if (!ok)
    throw std::out_of_range("qvnsim: frequenza di campionamento " + std::to_string(rate) +
                            " non offerta (da 225 a 300 kS/s o da 900 a 2400 kS/s)");
  std::lock_guard lock(mu_);
  // Asking for the current rate leaves the unread samples in place.
  if (khz == gen_.rate()) return;
  // The samples not read yet belong to the old rate: they are dropped, the stream goes on now.
  gen_ = Generator(gen_.plan(), khz);
  anchor_n_ = next_, anchor_ns_ = now_ns();
  // Keeps the newest tuning, as wanted() needs at least one entry.
  changes_.erase(changes_.begin(), changes_.end() - 1);
}
double Device::getSampleRate(int direction, size_t channel) const {
  check(direction, channel);
  std::lock_guard lock(mu_);
  return gen_.rate();
}
std::vector<double> Device::listSampleRates(int direction, size_t channel) const {
  check(direction, channel);
  return {kUsualRates.begin(), kUsualRates.end()};
}
SoapySDR::RangeList Device::getSampleRateRange(int direction, size_t channel) const {
  check(direction, channel);
  SoapySDR::RangeList out;
  for (const RateRange& r : kRateRanges) out.emplace_back(r.lo, r.hi, 1e3);
  return out;
}

bool Device::hasHardwareTime(const std::string& what) const { return timed_ && what.empty(); }
long long Device::getHardwareTime(const std::string&) const {
  std::lock_guard lock(mu_);
  return now_ns() + hw_offset_ns_;
}
void Device::setHardwareTime(long long time_ns, const std::string&) {
  std::lock_guard lock(mu_);
  // Only the reported times shift; when samples are due does not change. Setting 0 at 5 s makes
  // the offset -5 s, so a sample due at 5.2 s is reported as 0.2 s.
  hw_offset_ns_ = time_ns - now_ns();
}

}  // namespace dongle
