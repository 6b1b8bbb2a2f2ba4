#include "sdr/sdr_port.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "sdr/levels.h"
#include "sdr/soapy_device.h"

namespace sdr {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kMaxMessage = 12;  // longer messages are no command and are ignored whole
constexpr size_t kRowWidth = 78;
constexpr long long kNsPerS = 1000000000;
constexpr const char* kNotReceived = "Il ricevitore SDR non riceve questa frequenza";

std::string variable(int port) { return port == 0 ? "QVN_COM1" : "QVN_COM2"; }

std::string fit(std::string s) {
  if (s.size() > kRowWidth) s.resize(kRowWidth);
  return s;
}

long long ns_of(double seconds) { return static_cast<long long>(std::llround(seconds * kNsPerS)); }

}  // namespace

SdrPort::SdrPort(int port, std::string name, Settings settings, std::unique_ptr<Device> device,
                 std::string bad_name)
    : port_(port),
      name_(std::move(name)),
      settings_(std::move(settings)),
      bad_name_(std::move(bad_name)),
      device_(std::move(device)) {
  if (!device_) return;
  band_device_ = std::make_unique<BandDevice>(*this);
  band_ = std::make_unique<band::BandPort>(mu_, work_cv_, *band_device_, kSampleRateHz);
  worker_ = std::thread([this] { work(); });
}

SdrPort::~SdrPort() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stop_ = true;
  }
  work_cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::string SdrPort::open_text(const std::string& why) const {
  std::string s = "SDR non apribile (" + variable(port_) + "=" + name_ + "): " + why;
  if (s.size() > kRowWidth) s = "SDR non apribile (" + variable(port_) + "): " + why;
  return fit(s);
}

bool SdrPort::init(uint8_t) {
  std::unique_lock<std::mutex> lk(mu_);
  if (!device_) {
    open_error_ = variable(port_) + "=" + name_ + ": " + bad_name_;
    if (open_error_.size() > kRowWidth) open_error_ = fit(variable(port_) + ": " + bad_name_);
    return false;
  }
  const uint64_t mine = ++open_request_;
  work_cv_.notify_all();
  // A device that takes longer keeps opening, and row 25 says so until the open ends.
  if (!reply_cv_.wait_for(lk, milliseconds(kOpenWaitMs), [&] { return open_done_ >= mine; })) {
    line_ = Line::down;
    line_text_ = open_text("nessuna risposta finora");
    return true;
  }
  return open_ok_;
}

void SdrPort::write_data(uint8_t b) {
  std::lock_guard<std::mutex> lk(mu_);
  ++writes_;
  if (std::optional<std::string> msg = framer_.take(b)) take_message(*msg);
}

void SdrPort::take_message(const std::string& msg) {
  if (msg == "Y") {
    asked_ = writes_;
    if (line_ == Line::up) level_request_ = writes_;
  } else if (msg.size() == kMaxMessage) {
    channel_ = Channel{cmdstring::parse(msg), {}};
    if (!channel_.tuning) channel_.bad = "Comando non valido per il ricevitore SDR: \"" + msg + "\"";
    ++channel_gen_;
  } else {
    return;
  }
  // The note is shown from the first exchange on, while the operator looks at a function.
  if (!note_.empty() && !note_shown_) note_shown_ = Clock::now();
  work_cv_.notify_all();
}

int16_t SdrPort::read_data(uint64_t) {
  std::unique_lock<std::mutex> lk(mu_);
  auto settled = [&] { return reply_for_ == writes_ || line_ != Line::up || asked_ != writes_; };
  if (!settled()) reply_cv_.wait_for(lk, milliseconds(kReplyWindowMs), settled);
  return reply_for_ == writes_ ? reply_ : platform::kNoReply;
}

std::string SdrPort::error() const {
  std::lock_guard<std::mutex> lk(mu_);
  return open_error_;
}

bool SdrPort::line_broken() const {
  std::lock_guard<std::mutex> lk(mu_);
  return !device_ || line_ == Line::down;
}

SdrPort::Counts SdrPort::counts() const { return {retunes_.load(), second_readings_.load()}; }

std::string SdrPort::note_text() const {
  if (note_.empty() || !note_shown_) return {};
  return Clock::now() - *note_shown_ < milliseconds(kNoteMs) ? note_ : std::string();
}

std::string SdrPort::line_error() const {
  std::lock_guard<std::mutex> lk(mu_);
  if (!device_) return open_error_;
  if (line_ == Line::down) return line_text_;
  if (line_ == Line::up) return channel_text_.empty() ? note_text() : channel_text_;
  return {};
}

// Called with the lock held: a reading answers the newest level request if the program has
// sent nothing since and the channel is still the one it was taken on.
void SdrPort::answer(int16_t v, uint64_t channel) {
  if (asked_ != writes_ || channel != channel_gen_) return;
  reply_ = v;
  reply_for_ = writes_;
  level_request_ = 0;
  reply_cv_.notify_all();
}

void SdrPort::lose(const std::string& why) {
  line_ = Line::down;
  line_text_ = fit("SDR non risponde: " + why);
  next_try_ = Clock::now() + milliseconds(kReopenMs);
  level_request_ = 0;
  m_.active = false;
  reply_cv_.notify_all();
}

bool SdrPort::worker_busy() const { return stop_ || open_request_ != open_done_ || band_->pending(); }

void SdrPort::open_device(std::unique_lock<std::mutex>& lk, bool for_init) {
  const uint64_t request = open_request_;
  lk.unlock();
  device_->close();
  DeviceFacts facts;
  // An untimed device's samples are reckoned from before its stream starts, so that none
  // made while it opens is taken for one made later.
  const Clock::time_point opening = Clock::now();
  // The operator's open takes the device the name leads to; one the port makes by itself
  // after a loss, only that same device (another dongle of the kind may be another's).
  std::string why = device_->open(facts, for_init ? std::string() : serial_);
  if (why.empty()) {
    serial_ = facts.serial;
    facts_ = facts;
    reckoning_.start(opening, facts.rate_hz,
                     static_cast<long long>(facts.transfer) + static_cast<long long>(facts.rate_hz * kUntimedLatencyMs / 1000),
                     static_cast<long long>(facts.rate_hz * kUntimedBacklogMs / 1000));
    if (!chain_ || chain_->input_rate_hz() != facts.rate_hz) {
      chain_ = std::make_unique<Chain>(facts.rate_hz);
      mirror_ = std::make_unique<MirrorMeter>(facts.rate_hz);
    }
    chain_->set_audio(settings_.audio);
    chain_->set_squelch_dbfs(kLetterFloorDbfs[settings_.squelch - 'A'] - settings_.calibration_db);
    correction_ = 1;
    if (settings_.ppm != 0) {
      if (facts.corrects_ppm) why = device_->set_ppm(settings_.ppm);
      else correction_ = 1 + settings_.ppm * 1e-6;
    }
    attenuated_.reset();
    centre_known_ = false;
    tuned_.reset();
    stream_ns_ = valid_from_ns_ = 0;
    if (why.empty() && !facts_.has_time) why = catch_up();
    if (why.empty()) why = set_gain(false);
    if (!why.empty()) device_->close();
  }
  std::string note;
  if (why.empty() && settings_.audio && !audio_tried_) {
    audio_tried_ = true;
    const std::string a = platform::audio().open();
    audio_open_ = a.empty();
    if (!audio_open_) note = fit("Audio non disponibile: " + a);
  }
  lk.lock();
  if (!note.empty()) note_ = note;
  if (why.empty()) {
    line_ = Line::up;
    line_text_.clear();
    channel_text_.clear();
    channel_refused_ = false;
    retune_ = true;
  } else {
    line_ = Line::down;
    line_text_ = open_text(why);
    level_request_ = 0;
    next_try_ = Clock::now() + milliseconds(kReopenMs);
  }
  if (for_init) {
    open_done_ = request;
    open_ok_ = why.empty();
    open_error_ = open_ok_ ? std::string() : line_text_;
  }
  reply_cv_.notify_all();
}

std::string SdrPort::set_gain(bool attenuator) {
  if (attenuated_ == attenuator) return {};
  attenuated_ = attenuator;
  // A new gain counts from when the tuner has settled on it, as a retune.
  valid_from_ns_ = std::max(valid_from_ns_, device_now_ns() + ns_of(kSettleMs / 1000.0));
  if (!attenuator) return device_->set_gain(settings_.auto_gain, settings_.gain_db);
  const double base = settings_.auto_gain ? kDefaultGainDb : settings_.gain_db;
  return device_->set_gain(false, std::max(facts_.gain_min_db, base - kAttenuatorDb));
}

// Reads, without sample times, what the device made while it opened, until it has nothing
// waiting; "" or why the device is lost.
std::string SdrPort::catch_up() {
  block_.resize(static_cast<size_t>(facts_.rate_hz * kReadBlockMs / 1000));
  const auto end = Clock::now() + milliseconds(kReadTimeoutMs);
  while (Clock::now() < end) {
    const Clock::time_point t = Clock::now();
    const ReadResult r = device_->read(block_.data(), block_.size(), 0);
    if (r.kind == ReadResult::lost) return r.why;
    if (r.kind == ReadResult::ok && r.count == 0) {
      reckoning_.nothing_waiting(t);
      break;
    }
    reckoning_.read(r.count, Clock::now());
  }
  return {};
}

long long SdrPort::device_now_ns() {
  if (facts_.has_time) return device_->now_ns();
  const long long made = reckoning_.made_by(Clock::now());
  return static_cast<long long>(std::llround(static_cast<double>(made) * kNsPerS / facts_.rate_hz));
}

bool SdrPort::in_range(double hz) const {
  for (const FrequencyRange& r : facts_.ranges)
    if (hz >= r.lo_hz && hz <= r.hi_hz) return true;
  return false;
}

bool SdrPort::retune(double centre_hz) {
  double actual = 0;
  if (!device_->tune(centre_hz / correction_, actual).empty()) return false;
  centre_hz_ = actual * correction_;
  centre_known_ = true;
  ++retunes_;
  valid_from_ns_ = std::max(valid_from_ns_, device_now_ns() + ns_of(kSettleMs / 1000.0));
  return true;
}

// Selects the channel whose filter is centred at `filter_centre_hz`: in the current capture
// when it fits there, else with the device retuned so that the channel sits `side_hz` from the
// new centre (0: where the scan's direction leaves most of the capture ahead of it).
bool SdrPort::place(double filter_centre_hz, double side_hz) {
  const char mode = tuned_->mode;
  const double s = bandwidth_hz(mode) / 2 + mode_figures(mode).transition_hz;
  const double nearest = kCentreGuardHz + s;
  const double farthest = facts_.rate_hz * kUsableFraction / 2 - s;
  auto fits = [&](double d) { return std::abs(d) >= nearest && std::abs(d) <= farthest; };
  double d = filter_centre_hz - centre_hz_;
  if (side_hz == 0 && centre_known_ && fits(d)) {
    // The same capture: only the samples from now on are the new channel's.
    valid_from_ns_ = std::max(valid_from_ns_, stream_ns_);
  } else {
    std::vector<double> sides;
    if (side_hz != 0) {
      sides = {side_hz};
    } else {
      const double up = static_cast<double>(tuned_->count) * cmdstring::kHzPerCount - last_hz_;
      const double first = up > 0 ? -farthest : up < 0 ? farthest : -(nearest + farthest) / 2;
      sides = {first, -first};
    }
    bool done = false;
    for (double side : sides) {
      const double centre = filter_centre_hz - side;
      if (!in_range(centre)) continue;
      if (!retune(centre)) return false;
      done = true;
      break;
    }
    if (!done) return false;
    d = filter_centre_hz - centre_hz_;
  }
  offset_hz_ = d;
  chain_->select(mode, d / correction_);
  return true;
}

// Listens to the channel `c`; the text for row 25 ("" when it is received).
std::string SdrPort::apply(const Channel& c) {
  if (!c.tuning) {
    tuned_.reset();
    return c.bad;
  }
  const cmdstring::CommandString t = *c.tuning;
  const double hz = static_cast<double>(t.count) * cmdstring::kHzPerCount;
  if (!in_range(hz)) {
    tuned_.reset();
    return kNotReceived;
  }
  if (std::string why = set_gain(t.attenuator == cmdstring::kAttenuatorIn); !why.empty())
    return "Guadagno rifiutato: " + why;
  const double filter_centre = hz + mode_figures(t.mode).centre_hz;
  tuned_ = t;
  const bool placed = place(filter_centre, 0);
  last_hz_ = hz;
  if (!placed) {
    tuned_.reset();
    return kNotReceived;
  }
  return {};
}

void SdrPort::play(const std::vector<float>& audio) {
  if (!audio_open_ || audio.empty()) return;
  pcm_.resize(audio.size());
  for (size_t i = 0; i < audio.size(); ++i)
    pcm_[i] = static_cast<int16_t>(std::lround(std::clamp(audio[i], -1.0f, 1.0f) * 32767));
  platform::audio().play(pcm_.data(), pcm_.size());
}

void SdrPort::measure(const Sample* x, size_t n, const Chain::Output& out) {
  if (!m_.active) return;
  m_.power.add(out.channel);
  if (!m_.mirror_done) {
    const size_t take = std::min(n, kMirrorSamples - m_.raw.size());
    m_.raw.insert(m_.raw.end(), x, x + take);
    if (m_.raw.size() == kMirrorSamples) {
      const double s = bandwidth_hz(tuned_->mode) / 2 + mode_figures(tuned_->mode).transition_hz;
      m_.mirror_dbfs = mirror_->mirror_dbfs(m_.raw.data(), offset_hz_ / correction_, s);
      m_.mirror_done = true;
    }
  }
}

// Whether the measurement is over, with its reading; a suspect image is measured again from
// the centre's other side first.
bool SdrPort::measurement_done(double& dbfs) {
  const double rate = chain_->design().channel_rate_hz;
  const size_t needed = static_cast<size_t>(std::ceil(kMeasureMs / 1000.0 * rate));
  if (!m_.active || !m_.mirror_done || m_.power.count < needed) return false;
  const double reading = m_.power.dbfs();
  if (!m_.other_side && m_.mirror_dbfs - reading > kImageSuspectDb) {
    const double filter_centre = centre_hz_ + offset_hz_;
    m_.other_side = true;
    m_.first_dbfs = reading;
    // No room on the other side (or no retune): the reading stands.
    if (place(filter_centre, -offset_hz_)) {
      ++second_readings_;
      m_.power = Power{};
      m_.raw.clear();
      m_.mirror_done = false;
      return false;
    }
  }
  dbfs = m_.other_side ? std::min(m_.first_dbfs, reading) : reading;
  return true;
}

// One block of the stream into block_ (at most `most` samples when that is fewer): its
// `count` samples, of which those from `first` on count (taken after valid_from_ns_; first ==
// count when none do). "" or why the device is lost.
std::string SdrPort::read_stream(size_t& first, size_t& count, size_t most) {
  first = count = 0;
  const size_t n = std::min(static_cast<size_t>(facts_.rate_hz * kReadBlockMs / 1000), most);
  block_.resize(n);
  ReadResult r;
  if (!facts_.has_time && reckoning_.lowers(Clock::now())) {
    // Without sample times, a look at what is waiting first: when nothing is, the reckoning
    // of samples made is bounded there.
    const Clock::time_point t = Clock::now();
    r = device_->read(block_.data(), n, 0);
    if (r.kind == ReadResult::ok && r.count == 0) {
      reckoning_.nothing_waiting(t);
      r = device_->read(block_.data(), n, kReadTimeoutMs);
    }
  } else {
    r = device_->read(block_.data(), n, kReadTimeoutMs);
  }
  if (r.kind == ReadResult::lost) return r.why;
  const double ns_per_sample = kNsPerS / facts_.rate_hz;
  if (r.kind == ReadResult::overflow) {
    // The device dropped samples: its buffers may be full behind the next ones.
    gap_ = true;
    reckoning_.dropped(Clock::now());
    return {};
  }
  if (r.count == 0) return {};
  const long long t0 = r.timed ? r.time_ns : static_cast<long long>(std::llround(static_cast<double>(reckoning_.count()) * ns_per_sample));
  // Samples missing between the last block and this one, by the device's own times.
  if (r.timed && reckoning_.count() > 0 && t0 - stream_ns_ > ns_of(kGapMs / 1000.0)) gap_ = true;
  reckoning_.read(r.count, Clock::now());
  stream_ns_ = t0 + static_cast<long long>(std::llround(static_cast<double>(r.count) * ns_per_sample));
  count = r.count;
  first = stream_ns_ <= valid_from_ns_ ? count
          : t0 >= valid_from_ns_
              ? 0
              : std::min(count, static_cast<size_t>(std::ceil(static_cast<double>(valid_from_ns_ - t0) / ns_per_sample)));
  return {};
}

// One block of the stream through the chain; "" or why the device is lost.
std::string SdrPort::read_block() {
  size_t first = 0, count = 0;
  if (std::string lost = read_stream(first, count); !lost.empty()) return lost;
  if (!tuned_ || first >= count) return {};
  // Samples after a gap are no continuation of those before: the filters start again, rather
  // than ring with the jump (a strong carrier's splatter read in the channel beside it).
  if (gap_) chain_->reset();
  gap_ = false;
  chain_->push(block_.data() + first, count - first, out_);
  measure(block_.data() + first, count - first, out_);
  play(out_.audio);
  return {};
}

// The band measurement's way to the device, on the worker: a retune with the gain for the
// attenuator, whose samples count once settled; then the samples from there on, unfiltered.
class SdrPort::BandDevice : public band::Capturer {
 public:
  explicit BandDevice(SdrPort& p) : p_(p) {}
  double rate_hz() const override { return p_.facts_.rate_hz; }
  double min_centre_hz() const override {
    double lo = 0;
    for (const FrequencyRange& r : p_.facts_.ranges) lo = lo == 0 ? r.lo_hz : std::min(lo, r.lo_hz);
    return lo;
  }
  double max_centre_hz() const override {
    double hi = 0;
    for (const FrequencyRange& r : p_.facts_.ranges) hi = std::max(hi, r.hi_hz);
    return hi;
  }
  double calibration_db() const override { return p_.settings_.calibration_db; }
  bool tune(double centre_hz, bool attenuator) override {
    std::string why = p_.set_gain(attenuator);
    if (why.empty() && !p_.retune(centre_hz)) why = "sintonia rifiutata";
    return why.empty() || lost(why);
  }
  bool read(std::span<Sample> out) override {
    for (size_t got = 0; got < out.size();) {
      size_t first = 0, count = 0;
      // No more than the samples still wanted, so the last read waits for no others.
      if (std::string why = p_.read_stream(first, count, out.size() - got); !why.empty()) return lost(why);
      // A capture's samples follow each other: after a gap it starts again.
      if (p_.gap_) got = 0;
      p_.gap_ = false;
      const size_t take = std::min(count - first, out.size() - got);
      std::copy_n(p_.block_.begin() + static_cast<ptrdiff_t>(first), take, out.begin() + static_cast<ptrdiff_t>(got));
      got += take;
    }
    return true;
  }

 private:
  bool lost(const std::string& why) {
    std::lock_guard<std::mutex> lk(p_.mu_);
    p_.lose(why);
    return false;
  }
  SdrPort& p_;
};

platform::BandMeter* SdrPort::band_meter() { return band_.get(); }

void SdrPort::work() {
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    if (stop_) break;
    if (open_request_ != open_done_) {
      open_device(lk, true);
      continue;
    }
    if (band_->pending()) {
      band_->work(lk, line_ == Line::up);
      // The device went elsewhere meanwhile: the channel is placed again.
      retune_ = true;
      m_.active = false;
      continue;
    }
    if (line_ == Line::unopened) {
      work_cv_.wait(lk, [&] { return worker_busy(); });
      continue;
    }
    if (line_ == Line::down) {
      work_cv_.wait_until(lk, next_try_, [&] { return worker_busy(); });
      if (!worker_busy() && Clock::now() >= next_try_) open_device(lk, false);
      continue;
    }
    if (channel_gen_ != channel_done_ || retune_) {
      const Channel c = channel_;
      const uint64_t gen = channel_gen_;
      retune_ = false;
      m_.active = false;
      lk.unlock();
      const std::string text = apply(c);
      lk.lock();
      channel_done_ = gen;
      channel_text_ = fit(text);
      channel_refused_ = !text.empty();
      continue;
    }
    if (level_request_ != 0) {
      level_request_ = 0;
      // No signal: the programs' scans take it and go on, while row 25 says why.
      if (channel_refused_ || !tuned_) {
        answer('%', channel_gen_);
        continue;
      }
      if (!m_.active || m_.channel != channel_gen_) {
        m_ = Measurement{};
        m_.active = true;
        m_.channel = channel_gen_;
      }
    }
    lk.unlock();
    const std::string lost = read_block();
    double dbfs = 0;
    const bool done = lost.empty() && measurement_done(dbfs);
    lk.lock();
    if (!lost.empty()) {
      lose(lost);
      continue;
    }
    if (done) {
      m_.active = false;
      answer(static_cast<uint8_t>(level_letter(dbfs + settings_.calibration_db)), m_.channel);
    }
  }
  lk.unlock();
  device_->close();
  if (audio_open_) platform::audio().close();
}

std::unique_ptr<platform::SerialPort> make_sdr_port(int port, const std::string& name) {
  Settings s;
  std::string why;
  if (!parse_settings(name, s, why)) return std::make_unique<SdrPort>(port, name, s, nullptr, why);
  return std::make_unique<SdrPort>(port, name, s, make_soapy_device(s.device_args));
}

}  // namespace sdr
