// qvnsim: one receiver engine on one line, put together from its options, its log, its line
// and its server. Times are counted from the program's start (the band plan's on/off patterns
// too).
#include "sim/qvnsim.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/version.h"
#include "platform/clock/clock.h"
#include "sim/qvnsim_line.h"
#include "sim/qvnsim_log.h"
#include "sim/qvnsim_options.h"
#include "sim/qvnsim_server.h"

int qvnsim_run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  using namespace qvnsim;
  const auto start = std::chrono::steady_clock::now();
  Only only = Only::serve;
  Failure fail;
  auto report = [&] {
    err << "qvnsim: " << fail.message << '\n';
    if (fail.usage) err << "Vedi 'qvnsim --help'.\n";
    return 2;
  };

  std::optional<Options> opt = parse_args(argc, argv, only, fail);
  if (only == Only::help) {
    out << help_text() << std::flush;
    return 0;
  }
  if (only == Only::version) {
    out << "qvnsim " << qvn::kVersione << '\n' << std::flush;
    return 0;
  }
  if (!opt) return report();

  sim::BandPlan plan = sim::default_band_plan();
  if (!opt->band.empty()) {
    auto loaded = load_plan(opt->band, fail);
    if (!loaded) return report();
    plan = std::move(*loaded);
  }
  Log log;
  if (!opt->log.empty() && !log.open(opt->log, fail)) return report();

  // Stop signals are held from before the link exists until it is gone again.
  StopSignals signals;
  std::string slave;
  PtyLink link;
  std::unique_ptr<platform::RawLine> line = open_line(*opt, link, slave, fail);
  if (!line) return report();

  sim::Receiver rx(
      std::move(plan),
      [start] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
      },
      opt->receiver);
  if (!slave.empty()) out << slave << '\n' << std::flush;
  // A real device is paced by its UART; only the pty needs the wire modelled, and its replies
  // are due to the microsecond.
  platform::precise_wakeups();
  Server server(*line, rx, log, opt->pacing && !opt->pty.empty(), opt->reply_delay_ms, start);
  return server.serve(signals, err);
}
