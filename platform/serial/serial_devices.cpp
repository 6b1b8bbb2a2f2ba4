// The termios serial backend: a device opened without blocking and without waiting for
// carrier. The holding register is the line's time per character, kept by the monotonic
// clock; the data register is the newest byte of one bounded read, and a write empties it.
// How long a reply may take is the link's to say: a read waits until the time it is given.
#include "platform/serial/serial_devices.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/clock/clock.h"
#include "platform/real_backends.h"

namespace platform {
namespace {

speed_t speed_of(int baud) {
  switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    default: return B9600;
  }
}

// Reasons in the operator's words, by errno.
std::string reason_of(const std::string& device, int err) {
  switch (err) {
    case ENOENT:
      return "file o directory inesistente";
    case ENOTDIR:
      return "percorso non valido: una sua parte non e` una directory";
    case ENXIO:
    case ENODEV:
    case EIO:
      return "nessuna porta presente su questo dispositivo";
    case EACCES:
    case EPERM: {
      std::string owner = "dialout";  // the usual owner of serial devices
      struct stat st;
      if (stat(device.c_str(), &st) == 0)
        if (const struct group* g = getgrgid(st.st_gid); g && g->gr_name) owner = g->gr_name;
      return "permesso negato: aggiungere l'utente al gruppo " + owner;
    }
    case ENOTTY:
    case EISDIR:
    case EINVAL:
      return "non e` una porta seriale";
    case EBUSY:
      return "occupata da un altro programma";
    default:
      return "non apribile (errore " + std::to_string(err) + ")";
  }
}

int64_t mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void sleep_until_ns(int64_t t) {
  for (int64_t now; (now = mono_ns()) < t;) {
    timespec ts{static_cast<time_t>((t - now) / 1000000000LL), static_cast<long>((t - now) % 1000000000LL)};
    nanosleep(&ts, nullptr);
  }
}

// Why a working line stopped, in the operator's words.
std::string broken_reason(int err) {
  switch (err) {
    case 0:
      return "il dispositivo ha chiuso la linea";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "dispositivo scomparso";
    case EIO:
      return "errore di ingresso/uscita";
    case EAGAIN:
      return "la linea non accetta dati";
    default:
      return "errore " + std::to_string(err);
  }
}

constexpr int64_t kRetryNs = 1000000000LL;    // a broken line is tried again once a second
constexpr int64_t kStuckNs = 1000000000LL;    // a line that takes no byte for this long is broken
constexpr size_t kReadChunk = 256;            // the most one read of the register takes

class TermiosPort : public SerialPort {
 public:
  TermiosPort(int port, std::string device) : port_(port), device_(std::move(device)) {}
  ~TermiosPort() override { close_line(); }

  bool init(uint8_t params) override {
    // Opened afresh every time: a device unplugged and plugged back in (a USB adapter, a
    // restarted simulator) is a new line, and the old descriptor would stay dead.
    params_ = params;
    inited_ = true;
    char_ns_ = char_time_ns(params);
    return open_line(false);
  }

  void write_data(uint8_t b) override {
    if (!usable()) return;
    // The holding register: the byte's slot on the line is when the line has sent the previous
    // one, or now if it is idle; a wake-up that comes late moves no slot after it.
    int64_t slot = std::max(mono_ns(), line_free_ns_);
    sleep_until_ns(slot);
    tcflush(fd_, TCIFLUSH);  // what came before this byte answers nothing it asks
    reg_ = kNoReply;
    const int64_t give_up = mono_ns() + kStuckNs;
    for (;;) {
      ssize_t w = ::write(fd_, &b, 1);
      if (w == 1) break;
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) return broken(errno);
      slot = give_up;  // the line held the byte back: its slot is when it went
      pollfd p{fd_, POLLOUT, 0};
      const int64_t left = give_up - mono_ns();
      if (left <= 0) return broken(EAGAIN);
      if (poll(&p, 1, static_cast<int>(left / 1000000 + 1)) > 0 && (p.revents & (POLLHUP | POLLERR)))
        return broken(0);
    }
    line_free_ns_ = std::min(slot, mono_ns()) + char_ns_;
  }

  void write_modem(uint8_t v) override {
    if (!usable()) return;
    int bits = ((v & 1) ? TIOCM_DTR : 0) | ((v & 2) ? TIOCM_RTS : 0);
    ioctl(fd_, TIOCMSET, &bits);  // ptys have no modem lines: ENOTTY/EINVAL are fine
  }

  int16_t read_data(uint64_t until_us) override {
    if (!usable()) return kNoReply;
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
      const int64_t wait_us = reg_ == kNoReply
                                  ? std::max<int64_t>(static_cast<int64_t>(until_us) - static_cast<int64_t>(clock().now_us()), 0)
                                  : 0;
      const timespec ts{static_cast<time_t>(wait_us / 1000000), static_cast<long>(wait_us % 1000000) * 1000};
      r = ppoll(&p, 1, &ts, nullptr);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return reg_;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      broken(0);
      return kNoReply;
    }
    uint8_t buf[kReadChunk];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0)
      reg_ = buf[n - 1];
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      broken(n == 0 ? 0 : errno);
    return reg_;
  }

  int64_t line_char_ns() const override { return char_ns_; }

  std::string error() const override { return err_; }
  std::string line_error() const override { return fd_ >= 0 || !inited_ ? std::string() : err_; }

 private:
  // Opens and sets up the device; `again`: a broken line's own retry, which first makes sure
  // the path still leads to this line's device, before anything touches it.
  bool open_line(bool again) {
    close_line();
    last_try_ns_ = mono_ns();
    const DeviceIdentity now = DeviceIdentity::of(device_);
    if (again && !ident_.admits(now)) {
      err_ = now.known() ? serial_elsewhere_error(port_, device_) : err_;
      return false;
    }
    fd_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    // The device opened must be the one looked at (the name may have moved meanwhile).
    if (again && ident_.known() && !now.is_open_on(fd_)) {
      close_line();
      err_ = serial_elsewhere_error(port_, device_);
      return false;
    }
    if (!configure_line(fd_, params_)) {
      int e = errno;
      close_line();
      return fail(e);
    }
    err_.clear();
    reg_ = kNoReply;
    line_free_ns_ = 0;
    ident_ = now;
    return true;
  }

  void close_line() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Open, or a broken line opened again when its retry is due.
  bool usable() {
    if (fd_ < 0 && inited_ && mono_ns() - last_try_ns_ >= kRetryNs) {
      const std::string why = err_;
      // A device still missing leaves the line said as it was first seen broken.
      if (!open_line(true) && err_ != serial_elsewhere_error(port_, device_)) err_ = why;
    }
    return fd_ >= 0;
  }

  void broken(int e) {
    close_line();
    last_try_ns_ = mono_ns();
    reg_ = kNoReply;
    err_ = serial_broken_error(port_, device_, e);
  }

  bool fail(int e) {
    err_ = serial_open_error(port_, device_, e);
    return false;
  }

  int port_;
  std::string device_;
  uint8_t params_ = 0xC7;
  bool inited_ = false;
  int fd_ = -1;
  int16_t reg_ = kNoReply;
  int64_t char_ns_ = char_time_ns(0xC7);
  int64_t line_free_ns_ = 0;  // when the line has sent the last byte written
  int64_t last_try_ns_ = 0;
  DeviceIdentity ident_;  // of the device last opened
  std::string err_;
};

}  // namespace

namespace {
template <typename Entry>
Entry entry_of(const struct stat& st) {
  return Entry{static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino),
               static_cast<unsigned long>(st.st_rdev), static_cast<long>(st.st_ctim.tv_sec),
               static_cast<long>(st.st_ctim.tv_nsec), static_cast<unsigned>(st.st_mode)};
}
}  // namespace

DeviceIdentity DeviceIdentity::of(const std::string& path) {
  DeviceIdentity id;
  struct stat n, d;
  if (lstat(path.c_str(), &n) != 0 || stat(path.c_str(), &d) != 0) return id;
  auto entry = [](const struct stat& st) { return entry_of<Entry>(st); };
  id.known_ = true;
  id.name_ = entry(n);
  id.device_ = entry(d);
  return id;
}

bool DeviceIdentity::is_open_on(int fd) const {
  struct stat st;
  return known_ && fstat(fd, &st) == 0 && entry_of<Entry>(st) == device_;
}

DeviceHold DeviceHold::of(const std::string& path, const DeviceIdentity& id) {
  DeviceHold h;
  h.fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (h.fd_ >= 0 && !id.is_open_on(h.fd_)) h = DeviceHold{};
  return h;
}

DeviceHold& DeviceHold::operator=(DeviceHold&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

DeviceHold::~DeviceHold() {
  if (fd_ >= 0) close(fd_);
}

bool DeviceIdentity::admits(const DeviceIdentity& now) const {
  if (!known_) return true;
  if (!now.known_) return false;
  if (now.device_ == device_) return true;
  if (now.name_ == name_) return false;
  // A name made anew: a link is the operator's or the simulator's; a device node named directly
  // is new hardware, unless it is a pseudo-terminal (UNIX 98 slaves, majors 136 to 143), whose
  // number any program may be given.
  const unsigned major_number = major(static_cast<dev_t>(now.device_.rdev));
  const bool pty = S_ISCHR(now.device_.mode) && major_number >= 136 && major_number <= 143;
  return S_ISLNK(now.name_.mode) || !pty;
}

bool configure_line(int fd, uint8_t params) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  LineParams lp = decode_line_params(params);
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[lp.data_bits - 5] | CLOCAL | CREAD;
  if (lp.parity != 'N') t.c_cflag |= PARENB | (lp.parity == 'O' ? PARODD : 0);
  if (lp.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed_of(lp.baud));
  cfsetospeed(&t, speed_of(lp.baud));
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  tcflush(fd, TCIOFLUSH);
  return true;
}

std::string shorten_middle(const std::string& s, size_t width) {
  static constexpr std::string_view kCut = "...";
  width = std::max(width, kCut.size() + 2);
  if (s.size() <= width) return s;
  const size_t keep = width - kCut.size();
  const size_t head = keep / 3;  // the end of a path tells devices apart: it keeps more
  return s.substr(0, head) + std::string(kCut) + s.substr(s.size() - (keep - head));
}

std::string device_message(const std::string& device, std::initializer_list<DeviceForm> forms) {
  const DeviceForm* form = nullptr;
  for (const DeviceForm& f : forms) {
    form = &f;
    if (f.before.size() + device.size() + f.after.size() <= kMessageWidth) break;
  }
  if (!form) return device;
  const size_t around = form->before.size() + form->after.size();
  std::string line = form->before +
                     shorten_middle(device, around < kMessageWidth ? kMessageWidth - around : 0) +
                     form->after;
  if (line.size() > kMessageWidth) line.resize(kMessageWidth);  // only a reason too long to fit
  return line;
}

std::string serial_broken_error(int port, const std::string& device, int err) {
  const std::string var = port == 0 ? "QVN_COM1" : "QVN_COM2";
  const std::string reason = broken_reason(err);
  const std::string line = "Linea COM" + std::to_string(port + 1) + " (";
  return device_message(device, {{line + var + "=", ") interrotta: " + reason}, {line, ") interrotta: " + reason}});
}

std::string serial_elsewhere_error(int port, const std::string& device) {
  const std::string var = port == 0 ? "QVN_COM1" : "QVN_COM2";
  const std::string reason = "ora porta a un altro dispositivo";
  const std::string line = "Linea COM" + std::to_string(port + 1) + " (";
  return device_message(device, {{line + var + "=", ") interrotta: " + reason}, {line, ") interrotta: " + reason}});
}

std::string serial_open_reason(const std::string& device, int err) { return reason_of(device, err); }

std::string serial_open_error(int port, const std::string& device, int err) {
  const std::string var = port == 0 ? "QVN_COM1" : "QVN_COM2";
  const std::string reason = reason_of(device, err);
  return device_message(device, {{"Porta COM" + std::to_string(port + 1) + " (" + var + "=", "): " + reason},
                                 {var + "=", ": " + reason}});
}

std::unique_ptr<SerialPort> make_termios_port(int port, const std::string& device) {
  return std::make_unique<TermiosPort>(port, device);
}

SerialFactory make_device_serial_factory() {
  return [](int port, const std::string& device) -> std::unique_ptr<SerialPort> {
    if (const SerialBackend* make = serial_backend_for(device))
      if (auto p = (*make)(port, device)) return p;
    return make_termios_port(port, device);
  };
}

std::unique_ptr<RawLine> RawLine::open_pty(std::string& slave, std::string& err) {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
    err = "impossibile creare uno pseudo-terminale (errore " + std::to_string(errno) + ")";
    if (m >= 0) close(m);
    return nullptr;
  }
  char name[128];
  if (ptsname_r(m, name, sizeof name) != 0) {
    err = "nome dello pseudo-terminale non disponibile";
    close(m);
    return nullptr;
  }
  int s = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s < 0 || !configure_line(s, 0xC7)) {
    int e = errno;
    err = std::string(name) + ": " + reason_of(name, e);
    if (s >= 0) close(s);
    close(m);
    return nullptr;
  }
  slave = name;
  return std::unique_ptr<RawLine>(new RawLine(m, s));
}

std::unique_ptr<RawLine> RawLine::open_device(const std::string& path, uint8_t params,
                                              std::string& err) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || !configure_line(fd, params)) {
    int e = errno;
    err = path + ": " + reason_of(path, e);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  return std::unique_ptr<RawLine>(new RawLine(fd, -1));
}

RawLine::~RawLine() {
  close(fd_);
  if (keep_ >= 0) close(keep_);
}

int RawLine::read(uint8_t* buf, size_t n, int64_t timeout_ns, const sigset_t* during) {
  pollfd p{fd_, POLLIN, 0};
  timespec ts{static_cast<time_t>(timeout_ns / 1000000000), static_cast<long>(timeout_ns % 1000000000)};
  int r = ppoll(&p, 1, timeout_ns < 0 ? nullptr : &ts, during);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  ssize_t got = ::read(fd_, buf, n);
  if (got > 0) return static_cast<int>(got);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;
}

void RawLine::write(const uint8_t* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd_, buf, n);
    if (w <= 0) return;
    buf += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace platform
