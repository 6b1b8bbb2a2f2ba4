// Reading files. Every reader opens without blocking (a FIFO or a device never hangs it) and
// takes regular files only: kNotRegular otherwise (EISDIR for a folder). Names go through
// resolve_name; functions return 0 or an errno value.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/files/file_system.h"

namespace platform {

// An open descriptor of `name` for reading; close it with files().close.
int open_input(const std::string& name, int& fd);
// The whole file; kTooBig beyond `limit` bytes (checked before loading), ENOMEM when memory
// runs out.
int read_file(const std::string& name, std::string& out, size_t limit = kReadLimit);
// At most the first `n` bytes (a header check).
int read_head(const std::string& name, size_t n, std::string& out);
// A stdio stream over open_input: its reads go through files(). nullptr with `err` set.
std::FILE* open_input_stream(const std::string& name, int& err);

}  // namespace platform
