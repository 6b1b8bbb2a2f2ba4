// The scratch folder: mkdtemp's, or an exception that names why.
#include "tests/support/scratch.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

// Gives each object a new folder of its own and deletes it with its contents when the object goes.
ScratchDir::ScratchDir(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no temporary folder for a scratch folder: " + ec.message());
  std::string tmpl = (tmp / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data()))
    throw std::runtime_error("the scratch folder " + tmpl + " cannot be made: " + std::strerror(errno));
  // mkdtemp has replaced the six X's in place, so tmpl now holds the real name.
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
