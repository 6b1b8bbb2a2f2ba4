// The module's entry: SoapySDR finds the simulated dongle under driver=qvnsim. It is listed only
// when asked for by that driver name, so installing the suite adds no device to other
// programs' lists. Device arguments: band=FILE (a band plan; default the built-in one),
// settle_ms=N (0..10000, default 10) and time=off (no sample times, as some dongles stream).
#include <SoapySDR/Modules.hpp>
#include <SoapySDR/Registry.hpp>

#include <memory>
#include <stdexcept>

#include "common/version.h"
#include "sdr/dongle/device.h"
#include "sdr/dongle/figures.h"
#include "sdr/dongle/plan_file.h"

namespace dongle {
namespace {

constexpr const char* kSerial = "qvnsim0";

SoapySDR::KwargsList find(const SoapySDR::Kwargs& args) {
  const auto driver = args.find("driver");
  if (driver == args.end() || driver->second != kDriver) return {};
  if (const auto s = args.find("serial"); s != args.end() && s->second != kSerial) return {};
  return {{{"driver", kDriver}, {"label", "qvnsim: dongle simulato"}, {"serial", kSerial}}};
}

int settle_ms(const SoapySDR::Kwargs& args) {
  const auto it = args.find("settle_ms");
  if (it == args.end()) return kDefaultSettleMs;
  const std::string& v = it->second;
  int ms = 0;
  bool ok = !v.empty() && v.size() <= 5;
  for (char c : v) ok = ok && c >= '0' && c <= '9';
  if (ok) ms = std::stoi(v);
  if (!ok || ms > kMaxSettleMs)
    throw std::invalid_argument("qvnsim: settle_ms=" + shown(v) + " non valido (millisecondi, da 0 a 10000)");
  return ms;
}

bool timed(const SoapySDR::Kwargs& args) {
  const auto it = args.find("time");
  if (it == args.end() || it->second == "on") return true;
  if (it->second == "off") return false;
  throw std::invalid_argument("qvnsim: time=" + shown(it->second) + " non valido (on oppure off)");
}

SoapySDR::Device* make(const SoapySDR::Kwargs& args) {
  const int settle = settle_ms(args);
  const bool t = timed(args);
  const auto band = args.find("band");
  if (band == args.end()) return new Device(sim::default_band_plan(), "", settle, t);
  return new Device(load_plan(band->second), band->second, settle, t);
}

const SoapySDR::Registry kRegistry(kDriver, &find, &make, SOAPY_SDR_ABI_VERSION);
const SoapySDR::ModuleVersion kVersion(qvn::kVersione);

}  // namespace
}  // namespace dongle
