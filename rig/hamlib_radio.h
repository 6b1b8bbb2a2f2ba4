// A radio through Hamlib's API. The level comes from the best meter the rig offers: STRENGTH
// (dB relative to S9, by the table of protocol.h), else RAWSTR through the rig's calibration
// table, else the squelch (DCD open "I", closed "%"). A tuning sends the mode and attenuator
// only when they differ from what was last sent (a scan within one mode costs one command a
// channel); keep() reads them back and sends again what another program changed. Opening
// again forgets what was sent. Hamlib's own cache is off, so a reading is the rig's (or its
// rigctld's) and not the last value set here. Hamlib's debug output is off, so nothing reaches
// the terminal.
#pragma once
#include <hamlib/rig.h>

#include <optional>
#include <string>

#include "rig/device_name.h"
#include "rig/radio.h"

namespace radio {

enum class LevelSource { strength, rawstr, dcd, none };
LevelSource choose_level_source(bool has_strength, bool has_calibrated_rawstr, bool has_dcd);
// The level byte for a raw S-meter reading through a calibration table (dB relative to S9).
char level_from_raw(int raw, const cal_table_t& cal);
char level_from_dcd(dcd_t dcd);
// Hamlib's mode for a mode letter; RIG_MODE_NONE for another byte.
rmode_t hamlib_mode(char letter);
// "" when one of the receive ranges covers the tuning's frequency in its mode, else why not
// (without the frequency, which the screens show: a scan across a band the rig lacks keeps
// one text on row 25 instead of a new one, and a bell, a channel).
std::string range_problem(const freq_range_t* ranges, const Tuning& t);
// The outcome of a Hamlib call's code: ok, refused (the rig cannot do it) or lost (the rig
// does not answer); a refusal's text is `what` and Hamlib's reason, a loss's the reason alone.
Outcome outcome_of(int code, const std::string& what);
// Hamlib's reason for an error code, in Italian.
std::string hamlib_reason(int code);
// Why the open of `a` failed with Hamlib's `code`: for a serial device, what the system says
// of its path (missing, refused, no port), for rigctld what the connection met (errno `err`,
// as rig_open left it); Hamlib's reason when neither tells more.
std::string open_reason(const RigAddress& a, int code, int err);

class HamlibRadio : public Radio {
 public:
  explicit HamlibRadio(RigAddress address) : address_(std::move(address)) {}
  ~HamlibRadio() override { close(); }
  HamlibRadio(const HamlibRadio&) = delete;
  HamlibRadio& operator=(const HamlibRadio&) = delete;

  Outcome open() override;
  void close() override;
  Outcome tune(const Tuning& t) override;
  Outcome level(char& reply) override;
  // Two readings, the mode and the attenuator; a rig that cannot tell its mode is sent it again.
  Outcome keep(const Tuning& t) override;

  // What the rig reports it is on (tests compare it with what was sent).
  struct State {
    freq_t hz = 0;
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    int attenuator_db = 0;
  };
  Outcome read_back(State& s);
  LevelSource level_source() const { return source_; }
  int attenuator_step() const { return att_step_; }

 private:
  // The mode and attenuator of `t`, each only if it differs from what was last sent.
  Outcome send_mode_att(const Tuning& t);

  RigAddress address_;
  RIG* rig_ = nullptr;
  LevelSource source_ = LevelSource::none;
  int att_step_ = 0;  // the first attenuator step in dB; 0: the rig has none to set
  std::optional<char> mode_sent_;
  std::optional<bool> att_sent_;
};

}  // namespace radio
