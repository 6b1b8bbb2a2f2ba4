// Writing to a stream: standard output for "-", or a target that is not a regular file (a
// pipe, a terminal, a device, /dev/stdout). Such a target is written where it is, never
// replaced. Functions return 0 or an errno value.
#pragma once
#include <string>

namespace platform {

// True for "-" and for a name that leads to such a target.
bool is_stream_target(const std::string& name);
// A stream target opened for writing: without blocking (a FIFO with no reader is ENXIO at
// once), then set to blocking writes. Close it with files().close.
int open_stream(const std::string& name, int& fd);
// Writes all of `data` to the stream (open_stream; "-" is standard output).
int write_stream(const std::string& name, const std::string& data);

}  // namespace platform
