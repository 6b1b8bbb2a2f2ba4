// Processor time of the simulated dongle's generator: a reader takes its 2.4 MS/s stream through
// SoapySDR for SECONDS at each tuning, and the reading thread's processor time (the module
// makes the samples in the reader's own call) per second of stream is the fraction of a core.
// Each row beside the goal of 0.1 of a core, with the overflows a slow reader got; the 2 m row, with the most emitters of the
// built-in plan in one capture, is the worst case.
//
//   bench_dongle_rate [SECONDS]   (default 3)
#include <SoapySDR/Device.hpp>
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.h>
#include <time.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/command_string.h"
#include "sim/band_plan.h"

namespace {

constexpr double kRate = 2.4e6, kGoal = 0.1;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int emitters_inside(double centre) {
  int n = 0;
  for (const sim::Emitter& e : sim::default_band_plan().emitters)
    n += std::abs(static_cast<double>(e.freq) * cmdstring::kHzPerCount - centre) < kRate / 2;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "uso: bench_dongle_rate [SECONDI]\n");
    return 2;
  }
  std::string path = QVN_DONGLE_MODULE_DIR;
  if (const char* old = std::getenv("SOAPY_SDR_PLUGIN_PATH"); old && *old) path += ":" + std::string(old);
  setenv("SOAPY_SDR_PLUGIN_PATH", path.c_str(), 1);

  const struct {
    const char* what;
    double centre;
  } rows[] = {{"empty, 400 MHz", 400e6},
              {"air band, 119.8 MHz", 119.8e6},
              {"FM broadcast, 98 MHz", 98e6},
              {"2 m, 145.3 MHz (worst)", 145.3e6}};
  std::printf("%-24s %9s %9s %8s %11s %10s\n", "capture", "emitters", "stream s", "core", "core / 0.1",
              "overflows");
  SoapySDR::Device* dev = SoapySDR::Device::make("driver=qvnsim");
  dev->setSampleRate(SOAPY_SDR_RX, 0, kRate);
  SoapySDR::Stream* stream = dev->setupStream(SOAPY_SDR_RX, SOAPY_SDR_CF32);
  dev->activateStream(stream);
  std::vector<std::complex<float>> buf(dev->getStreamMTU(stream));
  void* buffs[] = {buf.data()};
  int status = 0;
  for (const auto& r : rows) {
    dev->setFrequency(SOAPY_SDR_RX, 0, r.centre);
    size_t samples = 0, overflows = 0;
    double cpu = 0;
    // The first 0.1 s settles the tuning and is not counted.
    for (size_t warm = 0; warm < kRate / 10;) {
      int flags = 0;
      long long t = 0;
      const int n = dev->readStream(stream, buffs, buf.size(), flags, t, 1000000);
      if (n > 0) warm += static_cast<size_t>(n);
    }
    while (static_cast<double>(samples) < seconds * kRate) {
      int flags = 0;
      long long t = 0;
      const double before = thread_cpu_seconds();
      const int n = dev->readStream(stream, buffs, buf.size(), flags, t, 1000000);
      cpu += thread_cpu_seconds() - before;
      if (n == SOAPY_SDR_OVERFLOW) ++overflows;
      if (n < 0 && n != SOAPY_SDR_OVERFLOW) {
        std::fprintf(stderr, "readStream: %s\n", SoapySDR::errToStr(n));
        status = 1;
        break;
      }
      if (n > 0) samples += static_cast<size_t>(n);
    }
    const double stream_s = static_cast<double>(samples) / kRate, core = cpu / stream_s;
    std::printf("%-24s %9d %9.2f %8.4f %11.3f %10zu\n", r.what, emitters_inside(r.centre), stream_s, core,
                core / kGoal, overflows);
  }
  dev->deactivateStream(stream);
  dev->closeStream(stream);
  SoapySDR::Device::unmake(dev);
  return status;
}
