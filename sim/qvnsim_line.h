// The line qvnsim serves on: a pseudo-terminal whose slave a symbolic link names, or a real
// serial device at 4800 bit/s 8N2; and the stop signals INT, TERM and HUP, blocked except
// while the server waits on the line, so that a stop is never missed.
#pragma once
#include <signal.h>

#include <iterator>
#include <memory>
#include <string>

#include "platform/serial/serial_devices.h"
#include "sim/qvnsim_options.h"

namespace qvnsim {

// The link PATH -> slave, replaced atomically if PATH is an old link, removed at the end only
// while it still points to this program's slave.
class PtyLink {
 public:
  PtyLink() = default;
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;
  bool make(const std::string& path, const std::string& slave, Failure& fail);

 private:
  std::string path_, slave_;
};

// The line `o` asks for: on a pty its slave's name in `slave` and the link made. nullptr with
// `fail` set.
std::unique_ptr<platform::RawLine> open_line(const Options& o, PtyLink& link, std::string& slave,
                                             Failure& fail);

// While it lives: INT, TERM and HUP ask for a stop, and PIPE is ignored so that a reader of
// the slave's name that went away cannot end the program with the link left behind. The old
// dispositions and mask come back when it goes.
class StopSignals {
 public:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // The mask to wait with: the stop signals let through.
  const sigset_t* waiting() const { return &waiting_; }
  bool asked() const;

 private:
  sigset_t old_mask_, waiting_;
  struct sigaction old_[std::size(kSignals)], old_pipe_;
};

}  // namespace qvnsim
