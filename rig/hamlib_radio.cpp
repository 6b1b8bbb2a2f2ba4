/*
 * Drives a receiver through Hamlib's C library. Opening the rig settles which signal reading it
 * can give and whether it has an attenuator, and later calls rely on both. Tuning sends the
 * frequency, then the mode and attenuator only where they differ from the values last accepted;
 * the periodic check reads the rig and forgets a remembered value that no longer holds, so the
 * same sending step repeats it. Result codes of calls on the open rig are sorted into good,
 * refused (the line still works) or lost.
 */
#include "rig/hamlib_radio.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <iterator>

#include "common/modes.h"
#include "platform/serial/serial_devices.h"

// Exported by libhamlib for its backends; its declaration is in Hamlib's private cal.h.
extern "C" float rig_raw2val(int rawval, const cal_table_t* cal);

namespace radio {
namespace {

// The mode table states Hamlib's bits as numbers, so common/ needs no Hamlib header.
constexpr bool bit_is(char letter, rmode_t mode) { return modes::find(letter)->hamlib_bit == mode; }
// hamlib_mode casts the table's number straight to Hamlib's type, so a number that disagreed with
// rig.h would set the wrong mode; here it stops the build instead.
static_assert(bit_is('A', RIG_MODE_AM) && bit_is('C', RIG_MODE_CW) && bit_is('N', RIG_MODE_FM) &&
              bit_is('W', RIG_MODE_WFM) && bit_is('L', RIG_MODE_LSB) && bit_is('U', RIG_MODE_USB));

// Hamlib traces its calls on stderr by default, which would land on the programs' screens.
const bool g_quiet = (rig_set_debug(RIG_DEBUG_NONE), true);

// False both when the model has no parameter of this name and when it rejects the value; callers
// cannot tell the two apart.
bool set_conf(RIG* r, const char* name, const std::string& value) {
  token_t tok = rig_token_lookup(r, name);
  return tok != RIG_CONF_END && rig_set_conf(r, tok, value.c_str()) == RIG_OK;
}

}  // namespace

// Best reading first: a calibrated strength, then a raw meter value that a table can convert, then
// the squelch, which tells only open from closed.
LevelSource choose_level_source(bool has_strength, bool has_calibrated_rawstr, bool has_dcd) {
  if (has_strength) return LevelSource::strength;
  if (has_calibrated_rawstr) return LevelSource::rawstr;
  if (has_dcd) return LevelSource::dcd;
  return LevelSource::none;
}

// The calibrated value is a float and may be negative. floor rounds it down on both sides of zero:
// -0.5 becomes -1, where a bare cast would give 0.
char level_from_raw(int raw, const cal_table_t& cal) {
  return level_for_strength(static_cast<int>(std::floor(rig_raw2val(raw, &cal))));
}

char level_from_dcd(dcd_t dcd) { return dcd == RIG_DCD_ON ? 'I' : '%'; }

rmode_t hamlib_mode(char letter) {
  const modes::Mode* m = modes::find(letter);
  return m ? static_cast<rmode_t>(m->hamlib_bit) : RIG_MODE_NONE;
}

// Empty when there is no objection. Two look-ups separate the causes: the first accepts a range
// with any mode, so failing it means the frequency itself is out; the second asks for this mode at
// that frequency.
std::string range_problem(const freq_range_t* ranges, const Tuning& t) {
  if (RIG_IS_FRNG_END(ranges[0])) return {};  // a backend that states no ranges is not judged
  const auto hz = static_cast<freq_t>(t.hz());
  if (!rig_get_range(ranges, hz, RIG_MODE_ALL))
    return "La radio non riceve questa frequenza";
  if (!rig_get_range(ranges, hz, hamlib_mode(t.mode)))
    return std::string("La radio non riceve in ") + mode_name(t.mode) + " a questa frequenza";
  return {};
}

std::string hamlib_reason(int code) {
  // Hamlib's error codes (rig.h, enum rig_errcode_e) in the operator's words.
  static constexpr const char* kReasons[] = {
      "nessun errore",                  // RIG_OK
      "parametro non valido",           // RIG_EINVAL
      "configurazione non valida",      // RIG_ECONF
      "memoria insufficiente",          // RIG_ENOMEM
      "funzione non realizzata",        // RIG_ENIMPL
      "nessuna risposta in tempo",      // RIG_ETIMEOUT
      "errore di ingresso/uscita",      // RIG_EIO
      "errore interno di Hamlib",       // RIG_EINTERNAL
      "risposta non compresa",          // RIG_EPROTO
      "comando rifiutato dalla radio",  // RIG_ERJCTED
      "valore troncato",                // RIG_ETRUNC
      "funzione non disponibile",       // RIG_ENAVAIL
      "VFO non selezionabile",          // RIG_ENTARGET
      "errore sul bus",                 // RIG_BUSERROR
      "bus occupato",                   // RIG_BUSBUSY
      "argomento non valido",           // RIG_EARG
      "VFO non valido",                 // RIG_EVFO
      "valore fuori dal campo ammesso", // RIG_EDOM
      "funzione superata",              // RIG_EDEPRECATED
      "errore di sicurezza",            // RIG_ESECURITY
      "radio spenta",                   // RIG_EPOWER
  };
  // The texts are indexed by error code, so a Hamlib with more or fewer codes must fail to build
  // until the table is matched to it.
  static_assert(std::size(kReasons) == RIG_EEND);
  // Hamlib returns errors as negative numbers while its constants are positive; both signs are
  // taken, so -5 and 5 both read as a timeout.
  const int e = code < 0 ? -code : code;
  if (e < static_cast<int>(std::size(kReasons))) return kReasons[e];
  return "errore di Hamlib " + std::to_string(e);
}

// Why a port could not be opened, as the system says it: Hamlib gives only "I/O error" for a
// serial device that is missing, refused or no port, and for a rigctld that is not there.
std::string open_reason(const RigAddress& a, int code, int err) {
  // err counts only for the network model. With 0 or an unlisted value the switch falls through to
  // Hamlib's own reason.
  if (a.model == kNetworkModel) {
    switch (err) {
      case ECONNREFUSED: return "connessione rifiutata: nessun rigctld a quell'indirizzo";
      case EHOSTUNREACH:
      case ENETUNREACH: return "indirizzo non raggiungibile";
      case ETIMEDOUT: return "nessuna risposta dall'indirizzo";
      default: break;
    }
  } else if (a.path.starts_with('/')) {
    // The path is examined afresh instead of trusting err: does it exist, is it a character
    // device, may we read and write it. ENOTTY is given by hand because a successful stat leaves
    // no error for a file of the wrong kind.
    struct stat st;
    if (stat(a.path.c_str(), &st) != 0) return platform::serial_open_reason(a.path, errno);
    if (!S_ISCHR(st.st_mode)) return platform::serial_open_reason(a.path, ENOTTY);
    if (access(a.path.c_str(), R_OK | W_OK) != 0) return platform::serial_open_reason(a.path, errno);
  }
  return hamlib_reason(code);
}

// `what` goes only in front of a refusal. For example -RIG_ERJCTED gives refused with "what:
// comando rifiutato dalla radio", while -RIG_ETIMEOUT gives lost with the bare reason.
Outcome outcome_of(int code, const std::string& what) {
  if (code == RIG_OK) return Outcome::good();
  const int e = code < 0 ? -code : code;
  // Rejections of the request leave the line usable; a rig switched off is as good as gone.
  const bool soft = RIG_IS_SOFT_ERRCODE(e) && e != RIG_EPOWER;
  if (!soft) return {Outcome::lost, hamlib_reason(code)};
  return {Outcome::refused, what + ": " + hamlib_reason(code)};
}

// Can be called again to reconnect, since it closes first. Each failure leaves rig_ null, so the
// other methods answer lost until an open succeeds.
Outcome HamlibRadio::open() {
  close();
  rig_ = rig_init(static_cast<rig_model_t>(address_.model));
  if (!rig_) return {Outcome::lost, "modello " + std::to_string(address_.model) + " sconosciuto a Hamlib (rigctl -l)"};
  // Path and speed must be set between rig_init and rig_open, because opening the port uses them.
  if (!address_.path.empty() && !set_conf(rig_, "rig_pathname", address_.path)) {
    close();
    return {Outcome::lost, "questo modello non accetta un dispositivo"};
  }
  if (address_.baud && !set_conf(rig_, "serial_speed", std::to_string(address_.baud))) {
    close();
    return {Outcome::lost, "velocita` " + std::to_string(address_.baud) + " rifiutata dal modello"};
  }
  // Cleared so that an error left by some earlier call is not reported as the reason for this one.
  errno = 0;
  if (int e = rig_open(rig_); e != RIG_OK) {
    // Saved before rig_cleanup, which may change errno.
    const int err = errno;  // the system's reason, where Hamlib's open leaves it
    rig_cleanup(rig_);
    rig_ = nullptr;
    return {Outcome::lost, open_reason(address_, e, err)};
  }
  const rig_state& st = rig_->state;
  // A raw meter value counts only if the rig has a calibration table, which level_from_raw needs
  // to convert it.
  source_ = choose_level_source(rig_has_get_level(rig_, RIG_LEVEL_STRENGTH),
                                rig_has_get_level(rig_, RIG_LEVEL_RAWSTR) && st.str_cal.size > 0,
                                rig_->caps->dcd_type != RIG_DCD_NONE);
  // The first step in the rig's attenuator list, in dB; 0 means no usable attenuator, and later
  // methods then skip it.
  att_step_ = rig_has_set_level(rig_, RIG_LEVEL_ATT) ? st.attenuator[0] : 0;
  // With Hamlib's cache on, keep() could read back the value last set and miss a change made on
  // the radio itself.
  rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_ALL, 0);
  // Nothing is known of a freshly opened rig, so the first tune sends the mode and, where there is
  // a step, the attenuator.
  mode_sent_.reset();
  att_sent_.reset();
  return Outcome::good();
}

void HamlibRadio::close() {
  if (!rig_) return;
  rig_close(rig_);
  rig_cleanup(rig_);
  rig_ = nullptr;
}

// The range check comes before any command, so a tuning it refuses leaves the radio as it was. The
// frequency is sent on each call; a refused one stops before mode and attenuator.
Outcome HamlibRadio::tune(const Tuning& t) {
  if (!rig_) return {Outcome::lost, "La radio non e` aperta"};
  if (std::string why = range_problem(rig_->state.rx_range_list, t); !why.empty())
    return {Outcome::refused, why};
  Outcome o = outcome_of(rig_set_freq(rig_, RIG_VFO_CURR, static_cast<freq_t>(t.hz())),
                         "La radio rifiuta questa frequenza");
  if (o.kind != Outcome::ok) return o;
  return send_mode_att(t);
}

// A value is remembered only after the radio accepts it, so a failed one is tried again on the
// next call. An emptied memory differs from any value and forces a send.
Outcome HamlibRadio::send_mode_att(const Tuning& t) {
  if (mode_sent_ != t.mode) {
    const rmode_t m = hamlib_mode(t.mode);
    Outcome o = outcome_of(rig_set_mode(rig_, RIG_VFO_CURR, m, rig_passband_normal(rig_, m)),
                           std::string("La radio rifiuta il modo ") + mode_name(t.mode));
    if (o.kind != Outcome::ok) return o;
    mode_sent_ = t.mode;
  }
  if (att_step_ && att_sent_ != t.attenuator) {
    value_t v;
    // The setting is on or off, the level is in dB: with a first step of 20 this sends 20 or 0.
    v.i = t.attenuator ? att_step_ : 0;
    Outcome o = outcome_of(rig_set_level(rig_, RIG_VFO_CURR, RIG_LEVEL_ATT, v),
                           "La radio rifiuta l'attenuatore");
    if (o.kind != Outcome::ok) return o;
    att_sent_ = t.attenuator;
  }
  return Outcome::good();
}

// Restores mode and attenuator if they were changed on the radio; the frequency is neither read
// nor sent.
Outcome HamlibRadio::keep(const Tuning& t) {
  if (!rig_) return {Outcome::lost, "La radio non e` aperta"};
  rmode_t mode = RIG_MODE_NONE;
  pbwidth_t width = 0;
  Outcome o = outcome_of(rig_get_mode(rig_, RIG_VFO_CURR, &mode, &width), "modo");
  if (o.kind == Outcome::lost) return o;
  // A refused read proves nothing about the mode, so it is treated like a mismatch and the mode is
  // sent again.
  if (o.kind == Outcome::refused || mode != hamlib_mode(t.mode)) mode_sent_.reset();
  if (att_step_) {
    value_t v;
    v.i = 0;
    o = outcome_of(rig_get_level(rig_, RIG_VFO_CURR, RIG_LEVEL_ATT, &v), "attenuatore");
    if (o.kind == Outcome::lost) return o;
    if (o.kind == Outcome::refused || v.i != (t.attenuator ? att_step_ : 0)) att_sent_.reset();
  }
  return send_mode_att(t);
}

// `reply` is written only when the outcome is ok; otherwise the caller's value stays.
Outcome HamlibRadio::level(char& reply) {
  if (!rig_) return {Outcome::lost, "La radio non e` aperta"};
  const char* what = "La radio non da` il livello del segnale";
  value_t v;
  switch (source_) {
    case LevelSource::strength: {
      Outcome o = outcome_of(rig_get_level(rig_, RIG_VFO_CURR, RIG_LEVEL_STRENGTH, &v), what);
      if (o.kind == Outcome::ok) reply = level_for_strength(v.i);
      return o;
    }
    case LevelSource::rawstr: {
      Outcome o = outcome_of(rig_get_level(rig_, RIG_VFO_CURR, RIG_LEVEL_RAWSTR, &v), what);
      if (o.kind == Outcome::ok) reply = level_from_raw(v.i, rig_->state.str_cal);
      return o;
    }
    case LevelSource::dcd: {
      dcd_t d = RIG_DCD_OFF;
      Outcome o = outcome_of(rig_get_dcd(rig_, RIG_VFO_CURR, &d), what);
      if (o.kind == Outcome::ok) reply = level_from_dcd(d);
      return o;
    }
    case LevelSource::none:
      break;
  }
  return {Outcome::refused, "La radio non misura il segnale: ne' S-meter ne' squelch"};
}

// Stops at the first read that fails, so fields of `s` beyond it keep their old content. Without
// an attenuator step, attenuator_db is not touched.
Outcome HamlibRadio::read_back(State& s) {
  if (!rig_) return {Outcome::lost, "La radio non e` aperta"};
  Outcome o = outcome_of(rig_get_freq(rig_, RIG_VFO_CURR, &s.hz), "frequenza");
  if (o.kind == Outcome::ok) o = outcome_of(rig_get_mode(rig_, RIG_VFO_CURR, &s.mode, &s.width), "modo");
  if (o.kind == Outcome::ok && att_step_) {
    value_t v;
    v.i = 0;
    o = outcome_of(rig_get_level(rig_, RIG_VFO_CURR, RIG_LEVEL_ATT, &v), "attenuatore");
    s.attenuator_db = v.i;
  }
  return o;
}

}  // namespace radio
