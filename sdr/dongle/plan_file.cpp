// Reads a band plan file with plain POSIX calls: open without blocking and without becoming
// the controlling terminal, fstat for a regular file and its size, then read it whole.
#include "sdr/dongle/plan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "sdr/dongle/figures.h"

namespace dongle {
namespace {

constexpr size_t kMaxReportedErrors = 5;

std::string reason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "file inesistente";
    case EACCES:
    case EPERM:
      return "permesso negato";
    case EISDIR:
      return "e` una cartella";
    default:
      return "errore di sistema " + std::to_string(err);
  }
}

// 0 with the whole file in `text`, or a message.
std::string read_whole(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return reason(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return reason(errno);
  if (S_ISDIR(st.st_mode)) return reason(EISDIR);
  if (!S_ISREG(st.st_mode)) return "non e` un file normale";
  if (static_cast<uint64_t>(st.st_size) > kMaxPlanBytes) return "file troppo grande (al piu` 1 MB)";
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return reason(errno);
    if (r == 0) break;  // shorter than it was: what is there
    got += static_cast<size_t>(r);
  }
  text.resize(got);
  return {};
}

}  // namespace

std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

sim::BandPlan load_plan(const std::string& path) {
  std::string text;
  if (std::string why = read_whole(path, text); !why.empty())
    throw std::runtime_error("piano di banda " + shown(path) + ": " + why);
  sim::PlanResult r = sim::parse_band_plan(text);
  if (!r.errors.empty()) {
    std::string m = "piano di banda " + shown(path) + " malformato:";
    for (size_t i = 0; i < r.errors.size(); ++i) {
      if (i == kMaxReportedErrors) {
        m += "\n  ... e altre " + std::to_string(r.errors.size() - i) + " righe";
        break;
      }
      m += "\n  " + r.errors[i].text();
    }
    throw std::runtime_error(m);
  }
  return std::move(r.plan);
}

}  // namespace dongle
