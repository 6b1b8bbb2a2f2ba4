// The termios serial backend: a device opened without blocking and without waiting for
// carrier. The data register is emulated by draining all input on each read and keeping the
// newest byte.
#include "platform/serial_devices.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/real_backends.h"

namespace platform {
namespace {

// Any rate not listed falls to 9600, so the default case serves 9600 itself as well.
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
    case ENOTDIR:
      return "dispositivo inesistente";
    case ENXIO:
    case ENODEV:
    case EIO:
      return "nessuna porta presente su questo dispositivo";
    case EACCES:
    case EPERM: {
      std::string owner = "dialout";  // the usual owner of serial devices
      struct stat st;
      // The group comes from the device node itself, so the advice names the one that owns it;
      // "dialout" stays when stat or the group lookup fails.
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

// fd_ is -1 while the port is not open, and the data and modem calls tolerate that: writes are
// dropped and reads repeat reg_. Only init opens the device, and it may be called again to reopen
// it.
class TermiosPort : public SerialPort {
 public:
  TermiosPort(int port, std::string device) : port_(port), device_(std::move(device)) {}
  ~TermiosPort() override {
    if (fd_ >= 0) close(fd_);
  }

  bool init(uint8_t params) override {
    // Opened afresh every time: a device unplugged and plugged back in (a USB adapter, a
    // restarted simulator) is a new line, and the old descriptor would stay dead.
    if (fd_ >= 0) close(fd_);
    fd_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    if (!configure_line(fd_, params)) {
      // errno is saved first because close may overwrite the reason configure_line left.
      int e = errno;
      close(fd_);
      fd_ = -1;
      return fail(e);
    }
    err_.clear();
    return true;
  }

  void write_data(uint8_t b) override {
    if (fd_ >= 0 && ::write(fd_, &b, 1) < 0) {
      // A full output queue drops the byte, as an overrun UART would.
    }
  }

  void write_modem(uint8_t v) override {
    if (fd_ < 0) return;
    // TIOCMSET sets the whole modem state at once, so a clear bit lowers its line: 3 raises DTR
    // and RTS, 1 raises DTR alone, 0 lowers both.
    int bits = ((v & 1) ? TIOCM_DTR : 0) | ((v & 2) ? TIOCM_RTS : 0);
    ioctl(fd_, TIOCMSET, &bits);  // ptys have no modem lines: ENOTTY/EINVAL are fine
  }

  int16_t read_data() override {
    if (fd_ < 0) return reg_;
    uint8_t buf[256];
    // Stops when the queue is empty or the read fails; either way reg_ keeps its last byte. With
    // 41 42 43 waiting the result is 43, and a later call with nothing new returns 43 again.
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) reg_ = buf[n - 1];
    return reg_;
  }

  std::string error() const override { return err_; }

 private:
  bool fail(int e) {
    err_ = serial_open_error(port_, device_, e);
    return false;
  }

  int port_;
  std::string device_;
  int fd_ = -1;
  uint8_t reg_ = 0;
  std::string err_;
};

}  // namespace

bool configure_line(int fd, uint8_t params) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  LineParams lp = decode_line_params(params);
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // The old framing must be cleared first: CSIZE is a field of several bits, and a new size or-ed
  // over an old one would mix the two.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
  // data_bits must be 5 to 8, since it picks the table entry directly: 8 gives entry 3, CS8.
  t.c_cflag |= sizes[lp.data_bits - 5] | CLOCAL | CREAD;
  if (lp.parity != 'N') t.c_cflag |= PARENB | (lp.parity == 'O' ? PARODD : 0);
  if (lp.stop_bits == 2) t.c_cflag |= CSTOPB;
  // With both at zero a read returns at once, even on a descriptor opened without O_NONBLOCK.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed_of(lp.baud));
  cfsetospeed(&t, speed_of(lp.baud));
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  tcflush(fd, TCIOFLUSH);
  return true;
}

std::string serial_open_error(int port, const std::string& device, int err) {
  std::string var = port == 0 ? "QVN_COM1" : "QVN_COM2";
  std::string reason = reason_of(device, err);
  std::string line = "Porta COM" + std::to_string(port + 1) + " (" + var + "=" + device + "): " + reason;
  // A line over 78 characters falls back to the form without the port name. For /dev/ttyUSB0 on
  // port 0 the prefix takes 36 characters: the 30 of the "occupata" reason fit (66), the 44 of
  // "nessuna porta" do not (80), and the short form gives 67.
  if (line.size() > 78) line = var + "=" + device + ": " + reason;
  return line;
}

std::unique_ptr<SerialPort> make_termios_port(int port, const std::string& device) {
  return std::make_unique<TermiosPort>(port, device);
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
  // The slave can be opened only after grantpt and unlockpt. It is kept open because on Linux the
  // master reports a hang-up once the last slave descriptor closes, which read would return as a
  // dead line.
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

int RawLine::read(uint8_t* buf, size_t n, int timeout_ms, const sigset_t* during) {
  pollfd p{fd_, POLLIN, 0};
  timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  int r = ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, during);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  // A hang-up also wakes ppoll, though only POLLIN was asked for, so this read tells data from a
  // dead line. End of file and errors other than EAGAIN and EINTR give -1.
  ssize_t got = ::read(fd_, buf, n);
  if (got > 0) return static_cast<int>(got);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;
}

void RawLine::write(const uint8_t* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd_, buf, n);
    // A full queue or an error ends the loop and drops the rest; a partial write goes on from the
    // first unsent byte.
    if (w <= 0) return;
    buf += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace platform
