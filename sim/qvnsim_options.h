// qvnsim's command line and band plan file: what the operator asked for, read into Options,
// and a start-up failure as its one message (exit status 2) with or without the pointer to
// --help.
#pragma once
#include <optional>
#include <string>

#include "sim/band_plan.h"
#include "sim/receiver.h"

namespace qvnsim {

constexpr int kDefaultReplyDelayMs = 3;
constexpr int kMaxReplyDelayMs = 1000;

struct Options {
  std::string pty, device, band, log;
  bool pacing = true;
  int reply_delay_ms = kDefaultReplyDelayMs;
  sim::ReceiverOptions receiver;
};

struct Failure {
  std::string message;
  bool usage = false;  // points to --help
};

// Why a file could not be read, or created (`creating`: then a missing name is its folder).
std::string file_reason(int err, bool creating = false);

enum class Only { serve, help, version };

// Parses the command line; nullopt with `only` set when only the help or the version is
// wanted, or with `fail` set.
std::optional<Options> parse_args(int argc, char** argv, Only& only, Failure& fail);
// The help text --help prints.
const char* help_text();

// The band plan in `path`; nullopt with `fail` set (at most 20 of its faulty lines named).
std::optional<sim::BandPlan> load_plan(const std::string& path, Failure& fail);

}  // namespace qvnsim
