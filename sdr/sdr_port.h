// A serial port whose far end is an SDR dongle. The bytes the programs write are read as the
// receiver reads them: a message ends with CR (line feeds are dropped); a 12-character command
// string tunes, "Y" asks for the level, anything else is ignored. One worker thread owns the
// device, its stream and the signal chain; the program's thread only hands over the newest
// tuning and level request, and waits for the reading (figures in sdr/figures.h).
//
// Tuning: the device's centre is put off the channel, so that neither the centre spur nor the
// capture's edges come near it; a channel that fits in the current capture is selected by the
// chain alone, with no retune. After a retune (or a gain change) samples count from the
// device's time of it plus kSettleMs; the chain's filters then fill with samples of the new
// tuning before any is measured, and start again after samples the device lost. A level is the channel's mean power over kMeasureMs after the
// request, through the level table (sdr/levels.h) with the calibration. When the channel's
// mirror image about the centre is kImageSuspectDb stronger, the reading may be that image:
// the device is tuned with the channel on the other side and the lower reading counts.
// A channel outside the device's range is refused: "%" at once, row 25 says why. A device that
// stops streaming is a broken line, opened again about once a second. A band measurement
// (band_meter()) hops the device on the worker and leaves the channel to be placed again.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/serial.h"
#include "common/command_string.h"
#include "common/message_framer.h"
#include "sdr/band_port.h"
#include "sdr/chain.h"
#include "sdr/device.h"
#include "sdr/mirror.h"
#include "sdr/sample_reckoning.h"
#include "sdr/settings.h"

namespace sdr {

class SdrPort : public platform::SerialPort {
 public:
  // `device` is null with `bad_name` when the name is malformed.
  SdrPort(int port, std::string name, Settings settings, std::unique_ptr<Device> device,
          std::string bad_name = {});
  ~SdrPort() override;
  SdrPort(const SdrPort&) = delete;
  SdrPort& operator=(const SdrPort&) = delete;

  // Opens the device (again); the line parameters do not apply.
  bool init(uint8_t params) override;
  void write_data(uint8_t b) override;
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t until_us) override;  // waits within kReplyWindowMs, its own
  std::string error() const override;
  std::string line_error() const override;
  bool line_broken() const override;
  // Whole messages are taken at once: no pacing between the bytes.
  bool paced() const override { return false; }

  // What the port has done since it was made: the device's retunes, and the levels measured a
  // second time with the channel on the centre's other side (a suspect image).
  struct Counts {
    uint64_t retunes = 0, second_readings = 0;
  };
  Counts counts() const;
  // Many channels at once by hopping the device (sdr/band_port.h); null for a malformed name.
  platform::BandMeter* band_meter() override;

 private:
  enum class Line { unopened, up, down };
  struct Channel {
    std::optional<cmdstring::CommandString> tuning;
    std::string bad;  // why an invalid command string tunes nothing
  };
  // A level being measured for the newest request on channel `channel`.
  struct Measurement {
    bool active = false;
    uint64_t channel = 0;
    Power power;
    std::vector<Sample> raw;  // for the mirror's FFT
    double mirror_dbfs = 0;
    bool mirror_done = false;
    bool other_side = false;  // measured again with the channel beside the centre's other side
    double first_dbfs = 0;
  };

  // Program's side.
  void take_message(const std::string& msg);
  std::string note_text() const;

  // Worker's side; those taking the lock are called with it held.
  void work();
  void open_device(std::unique_lock<std::mutex>& lk, bool for_init);
  void lose(const std::string& why);
  void answer(int16_t v, uint64_t channel);
  bool worker_busy() const;
  // Without the lock.
  std::string apply(const Channel& c);
  bool place(double filter_centre_hz, double side_hz);
  bool retune(double centre_hz);
  std::string set_gain(bool attenuator);
  bool in_range(double hz) const;
  std::string catch_up();
  long long device_now_ns();
  std::string read_stream(size_t& first, size_t& count, size_t most = SIZE_MAX);
  std::string read_block();
  void measure(const Sample* x, size_t n, const Chain::Output& out);
  bool measurement_done(double& dbfs);
  void play(const std::vector<float>& audio);
  std::string open_text(const std::string& why) const;

  const int port_;
  const std::string name_;
  const Settings settings_;
  const std::string bad_name_;
  std::unique_ptr<Device> device_;

  mutable std::mutex mu_;
  std::condition_variable work_cv_;
  std::condition_variable reply_cv_;
  bool stop_ = false;

  // Written by the program's thread.
  MessageFramer framer_{12};  // a command string is the longest message
  uint64_t writes_ = 0;
  uint64_t asked_ = 0;          // writes_ at the CR of the last level request
  uint64_t level_request_ = 0;  // a request the worker has still to take (0: none)
  Channel channel_;
  uint64_t channel_gen_ = 0;
  uint64_t open_request_ = 0;
  std::optional<std::chrono::steady_clock::time_point> note_shown_;

  // Written by the worker, read by both.
  Line line_ = Line::unopened;
  std::string line_text_;
  std::string open_error_;
  std::string channel_text_;
  bool channel_refused_ = false;
  uint64_t channel_done_ = 0;
  bool retune_ = false;  // opened again: the channel is applied once more
  uint64_t open_done_ = 0;
  bool open_ok_ = false;
  std::chrono::steady_clock::time_point next_try_;
  int16_t reply_ = platform::kNoReply;
  uint64_t reply_for_ = 0;
  std::string note_;  // said once on row 25: the audio cannot be played

  // The worker's own.
  DeviceFacts facts_;
  std::string serial_;  // of the device opened, opened again alone
  std::unique_ptr<Chain> chain_;
  std::unique_ptr<MirrorMeter> mirror_;
  bool audio_open_ = false, audio_tried_ = false;
  std::optional<cmdstring::CommandString> tuned_;  // the channel the chain listens to
  double centre_hz_ = 0;                // the device's centre (true Hz)
  bool centre_known_ = false;
  double offset_hz_ = 0;                // the channel filter's centre from the device's centre
  double last_hz_ = 0;                  // the last channel's frequency, for the scan's direction
  std::optional<bool> attenuated_;      // the gain as last set
  double correction_ = 1;               // crystal's factor the device does not correct itself
  long long stream_ns_ = 0;             // the time of the next sample
  SampleReckoning reckoning_;           // samples read; those made, without sample times
  long long valid_from_ns_ = 0;         // samples before this are not the channel's
  bool gap_ = false;                    // samples were lost before the next block
  Measurement m_;
  std::atomic<uint64_t> retunes_{0}, second_readings_{0};
  std::vector<Sample> block_;
  Chain::Output out_;
  std::vector<int16_t> pcm_;

  class BandDevice;
  std::unique_ptr<BandDevice> band_device_;
  std::unique_ptr<band::BandPort> band_;

  std::thread worker_;
};

// The backend for device names "sdr:...".
std::unique_ptr<platform::SerialPort> make_sdr_port(int port, const std::string& name);

}  // namespace sdr
