// The device name of an SDR as QVN_COM1 / QVN_COM2 give it: "sdr:ARGS", ARGS being SoapySDR's
// device arguments (key=value, comma-separated: "driver=rtlsdr,serial=00000001") with the
// suite's own settings among them, taken out before SoapySDR sees the rest:
//   gain=DB | gain=auto   tuner gain in dB (default 40), or the device's automatic gain
//   ppm=N                 frequency correction of the device's crystal, parts per million
//   cal=DB                added to every channel power before the level table (default 0)
//   squelch=L             the audio plays from level L ("A".."P", default "A") up
//   audio=on | audio=off  the demodulated channel played (default on)
#pragma once
#include <string>

#include "sdr/figures.h"

namespace sdr {

inline constexpr const char* kPrefix = "sdr:";

struct Settings {
  std::string device_args;  // what SoapySDR gets
  bool auto_gain = false;
  double gain_db = kDefaultGainDb;
  double ppm = 0;
  double calibration_db = 0;
  char squelch = 'A';
  bool audio = true;
};

// The settings a device name stands for; false with the reason in `why` (plain Italian words,
// without the name) when a setting of the suite's is malformed.
bool parse_settings(const std::string& name, Settings& out, std::string& why);

}  // namespace sdr
