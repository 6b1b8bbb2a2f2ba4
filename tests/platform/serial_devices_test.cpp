// The real serial backends: termios settings and raw bytes on a pseudo-terminal pair, the
// data register kept over reads, and the one-line messages for devices that cannot be used.
#include "platform/serial/serial_devices.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "ports/ports.h"

namespace {

// A pseudo-terminal whose master side the test holds; the slave is what the port opens.
struct PtyPair {
  int master = -1;
  std::string slave;
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) == 0) slave = name;
  }
  ~PtyPair() {
    if (master >= 0) close(master);
  }
  // Up to `want` bytes that reached the master side (fewer if they stop coming).
  std::string drain(size_t want) {
    std::string got;
    pollfd p{master, POLLIN, 0};
    char buf[256];
    while (got.size() < want && poll(&p, 1, 2000) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void send(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
};

// The data register, waiting for a first byte as long as a first reply window of the link.
int16_t read_reply(platform::SerialPort& p) {
  return p.read_data(platform::clock().now_us() + platform::kRegisterWindowUs);
}

std::unique_ptr<platform::SerialPort> open_port(int port, const std::string& device) {
  return platform::make_device_serial_factory()(port, device);
}

// Sets one environment variable for the life of a test and puts the old value back.
struct EnvVar {
  std::string name;
  std::string old;
  bool had;
  EnvVar(const char* n, const std::string& v) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (had) old = o;
    setenv(n, v.c_str(), 1);
  }
  ~EnvVar() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// A scratch folder of the test's own; one that cannot be made fails the test.
std::filesystem::path temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvnserialXXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("no scratch folder " + tmpl);
  return tmpl;
}

TEST(SerialDevice, InitSetsRawLine4800Eight2WithoutFlowControl) {
  // Guards against a misdecoded parameter byte or a line left cooked (echo, CR→NL, XON/XOFF,
  // waiting for carrier) that would corrupt or stall the exchanges.
  PtyPair pty;
  ASSERT_FALSE(pty.slave.empty());
  auto port = open_port(0, pty.slave);
  ASSERT_TRUE(port->init(0xC7)) << port->error();

  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), B4800);
  EXPECT_EQ(cfgetispeed(&t), B4800);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP));
  EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST(SerialDevice, ParameterByteDecodesAsTheBiosDid) {
  // Guards against a misread bit field: speed in bits 7-5, parity 4-3 (00 and 10 none, 01 odd,
  // 11 even), stop bits in bit 2, data bits in 1-0; and against termios not following it.
  struct Case {
    uint8_t params;
    int baud;
    char parity;
    int stop, data;
    speed_t speed;
  };
  const Case cases[] = {
      {0xC7, 4800, 'N', 2, 8, B4800}, {0xE3, 9600, 'N', 1, 8, B9600},
      {0x1A, 110, 'E', 1, 7, B110},   {0x0B, 110, 'O', 1, 8, B110},
      {0x97, 1200, 'N', 2, 8, B1200}, {0x7C, 600, 'E', 2, 5, B600},
  };
  PtyPair pty;
  ASSERT_FALSE(pty.slave.empty());
  auto port = open_port(0, pty.slave);
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.params});
    const platform::LineParams lp = platform::decode_line_params(c.params);
    EXPECT_EQ(lp.baud, c.baud);
    EXPECT_EQ(lp.parity, c.parity);
    EXPECT_EQ(lp.stop_bits, c.stop);
    EXPECT_EQ(lp.data_bits, c.data);

    ASSERT_TRUE(port->init(c.params)) << port->error();
    int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    // A pty keeps the speed and stop bits it is given; it forces 8 bits without parity.
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == 2);
  }
}

// A second descriptor on the slave shows when input waits, without taking it.
struct InputWatch {
  int fd;
  explicit InputWatch(const std::string& slave)
      : fd(open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  InputWatch(const InputWatch&) = delete;
  InputWatch& operator=(const InputWatch&) = delete;
  ~InputWatch() {
    if (fd >= 0) close(fd);
  }
  bool arrived() const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 2000) == 1;
  }
};

TEST(SerialDevice, BytesCrossUnchangedAndAReplyBelongsToTheLastWrite) {
  // Guards against translated bytes (CR, 0xFF), a read that blocks, a read that returns an old
  // byte while newer ones wait, and input from before a write taken as its reply.
  PtyPair pty;
  ASSERT_FALSE(pty.slave.empty());
  auto port = open_port(0, pty.slave);
  ASSERT_TRUE(port->init(0xC7)) << port->error();

  port->write_modem(0x01);  // a pty has no modem lines: must be harmless
  const std::string out = "T0145.500.0N\rY\r\n\xff";
  for (char c : out) port->write_data(static_cast<uint8_t>(c));
  port->write_modem(0x02);
  EXPECT_EQ(pty.drain(out.size()), out);

  EXPECT_EQ(read_reply(*port), platform::kNoReply);  // nothing came within the reply window
  InputWatch watch(pty.slave);
  ASSERT_GE(watch.fd, 0);
  pty.send("AB%");
  ASSERT_TRUE(watch.arrived());
  EXPECT_EQ(read_reply(*port), '%');  // the newest of the three
  EXPECT_EQ(read_reply(*port), '%');  // and again, nothing new
  pty.send("\r");
  ASSERT_TRUE(watch.arrived());
  EXPECT_EQ(read_reply(*port), '\r');

  pty.send("K");  // a late reply, there before the next request is written
  ASSERT_TRUE(watch.arrived());
  port->write_data('Y');
  EXPECT_EQ(pty.drain(1), "Y");
  EXPECT_EQ(read_reply(*port), platform::kNoReply);
  pty.send("M");
  ASSERT_TRUE(watch.arrived());
  EXPECT_EQ(read_reply(*port), 'M');
  EXPECT_EQ(port->line_error(), "");
}

TEST(SerialDevice, WritesKeepToTheLineAndNeverDropAByte) {
  // Guards against bytes written faster than 4800 bit/s being dropped or leaving before the
  // line has sent the previous one (2.29 ms a byte at 8N2).
  PtyPair pty;
  ASSERT_FALSE(pty.slave.empty());
  auto port = open_port(0, pty.slave);
  ASSERT_TRUE(port->init(0xC7)) << port->error();
  std::string out;
  for (int i = 0; i < 40; ++i) out += static_cast<char>('A' + i % 26);
  const auto t0 = std::chrono::steady_clock::now();
  for (char c : out) port->write_data(static_cast<uint8_t>(c));
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(pty.drain(out.size()), out);
  EXPECT_GE(took, std::chrono::microseconds(39 * 11 * 1000000 / 4800));
}

TEST(SerialDevice, AFloodingDeviceNeverHoldsARead) {
  // Guards against a read that drains until the input stops, which never happens here.
  PtyPair pty;
  ASSERT_FALSE(pty.slave.empty());
  auto port = open_port(0, pty.slave);
  ASSERT_TRUE(port->init(0xC7)) << port->error();
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    const std::string junk(4096, 'Z');
    pollfd p{pty.master, POLLOUT, 0};
    while (!stop)
      if (poll(&p, 1, 10) > 0 && write(pty.master, junk.data(), junk.size()) < 0 && errno != EAGAIN) break;
  });
  int replies = 0;
  for (int i = 0; i < 200; ++i) {
    port->write_data('Y');
    replies += read_reply(*port) == 'Z';
  }
  stop = true;
  flood.join();
  EXPECT_GT(replies, 0);
  EXPECT_EQ(port->line_error(), "");
}

TEST(SerialDevice, ABrokenLineIsSaidAnswersNothingAndReopensWhenTheDeviceIsBack) {
  // Guards against a hung-up line read as a silent one or as its last byte, and against a
  // line that stays dead after the device has come back.
  auto dir = temp_dir();
  const std::string link = (dir / "rx").string();
  auto pty = std::make_unique<PtyPair>();
  ASSERT_FALSE(pty->slave.empty());
  std::filesystem::create_symlink(pty->slave, link);
  auto port = open_port(1, link);
  ASSERT_TRUE(port->init(0xC7)) << port->error();
  {
    InputWatch watch(pty->slave);
    pty->send("K");
    ASSERT_TRUE(watch.arrived());
  }
  EXPECT_EQ(read_reply(*port), 'K');

  pty.reset();  // the other end goes: a hang-up
  for (int i = 0; i < 3; ++i) {
    port->write_modem(0x01);
    port->write_data('Y');
    EXPECT_EQ(read_reply(*port), platform::kNoReply);
  }
  const std::string said = port->line_error();
  EXPECT_EQ(said.rfind("Linea COM2 (", 0), 0u) << said;
  EXPECT_NE(said.find("rx) interrotta: "), std::string::npos) << said;
  EXPECT_LE(said.size(), 78u);

  pty = std::make_unique<PtyPair>();  // the device back, under the same name
  ASSERT_FALSE(pty->slave.empty());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(pty->slave, link);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!port->line_error().empty() && std::chrono::steady_clock::now() < end) {
    port->write_data('Y');
    read_reply(*port);
  }
  EXPECT_EQ(port->line_error(), "");
  port->write_data('Y');
  const std::string got = pty->drain(1);  // with the loop's own requests before it
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.find_first_not_of('Y'), std::string::npos) << got;
  std::filesystem::remove_all(dir);
}

TEST(SerialDevice, ABrokenLineIsNotReopenedOnSomeoneElsesDeviceBehindTheSameName) {
  // Guards against a link left behind by a dead receiver leading, once its pseudo-terminal
  // number is given to another program, to that program's line: bytes sent to it, its bytes
  // taken for levels.
  auto dir = temp_dir();
  const std::string name = (dir / "rx").string(), inner = (dir / "inner").string();
  auto old_pty = std::make_unique<PtyPair>();
  PtyPair stranger;
  ASSERT_FALSE(old_pty->slave.empty());
  ASSERT_FALSE(stranger.slave.empty());
  std::filesystem::create_symlink(old_pty->slave, inner);
  std::filesystem::create_symlink(inner, name);  // the name stays; what it leads to changes
  auto port = open_port(0, name);
  ASSERT_TRUE(port->init(0xC7)) << port->error();
  old_pty.reset();
  port->write_data('Y');
  read_reply(*port);
  ASSERT_NE(port->line_error(), "");
  std::filesystem::remove(inner);
  std::filesystem::create_symlink(stranger.slave, inner);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  while (std::chrono::steady_clock::now() < end) {
    port->write_data('Y');
    read_reply(*port);
  }
  EXPECT_NE(port->line_error(), "");
  char b;
  EXPECT_LT(read(stranger.master, &b, 1), 1) << "a byte reached the other program's line";

  std::filesystem::remove(name);  // a name made anew: the receiver back
  std::filesystem::create_symlink(inner, name);
  const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!port->line_error().empty() && std::chrono::steady_clock::now() < end2) {
    port->write_data('Y');
    read_reply(*port);
  }
  EXPECT_EQ(port->line_error(), "");
  std::filesystem::remove_all(dir);
}

TEST(SerialDevice, UnusableDevicesGiveOneClearLineAndASilentPort) {
  // Guards against a crash, a hang or a silent failure when the device is missing or is not
  // a terminal, and against messages that do not name the device and its variable.
  auto dir = temp_dir();
  std::string file = (dir / "plain.txt").string();
  std::ofstream(file) << "";
  const std::string fifo = (dir / "ttyFIFO").string();  // opens, but is no terminal
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    int port;
    std::string device;
    const char* reason;
  };
  const Row rows[] = {
      {0, (dir / "ttyMISSING").string(), "file o directory inesistente"},
      {1, (dir / "nodir" / "ttyS9").string(), "file o directory inesistente"},
      {0, file, "non e` una porta seriale"},
      {1, fifo, "non e` una porta seriale"},
      {0, dir.string(), "non e` una porta seriale"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.device);
    auto port = open_port(r.port, r.device);
    EXPECT_FALSE(port->init(0xC7));
    std::string e = port->error();
    EXPECT_NE(e.find(r.reason), std::string::npos) << e;
    EXPECT_NE(e.find(r.device), std::string::npos) << e;
    EXPECT_NE(e.find(r.port == 0 ? "QVN_COM1" : "QVN_COM2"), std::string::npos) << e;
    EXPECT_EQ(e.find('\n'), std::string::npos);
    // A receiver that does not answer: writes go nowhere, nothing comes back, and the message
    // stays said as the line's state.
    port->write_modem(0x01);
    port->write_data('Y');
    port->write_data('\r');
    EXPECT_EQ(read_reply(*port), platform::kNoReply);
    EXPECT_EQ(port->line_error(), e);
    EXPECT_FALSE(port->init(0xC7));  // a later port change tries again, and fails again
  }
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  std::filesystem::remove_all(dir);
}

TEST(SerialDevice, PermissionDeniedNamesTheOwningGroup) {
  // Guards against a bare "permission denied" that leaves the operator without the remedy.
  auto dir = temp_dir();
  std::string file = (dir / "ttyLOCKED").string();
  std::ofstream(file) << "";
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  const group* g = getgrgid(st.st_gid);
  ASSERT_NE(g, nullptr);

  std::string e = platform::serial_open_error(0, file, EACCES);
  EXPECT_NE(e.find("permesso negato"), std::string::npos) << e;
  EXPECT_NE(e.find(std::string("gruppo ") + g->gr_name), std::string::npos) << e;
  // A device that cannot even be looked at: the usual owner.
  e = platform::serial_open_error(1, dir / "x" / "ttyUSB0", EACCES);
  EXPECT_NE(e.find("gruppo dialout"), std::string::npos) << e;
  EXPECT_NE(e.find("QVN_COM2"), std::string::npos) << e;

  if (geteuid() != 0) {  // root opens anything; the real refusal needs an ordinary user
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    auto port = open_port(0, file);
    EXPECT_FALSE(port->init(0xC7));
    EXPECT_NE(port->error().find("permesso negato"), std::string::npos) << port->error();
  }
  std::filesystem::remove_all(dir);
}

TEST(SerialDevice, MessagesFitTheMessageLine) {
  // Guards against a message for the usual device names running past the 80-column row.
  for (int err : {ENOENT, EACCES, ENOTTY, EIO, EBUSY, ELOOP})
    for (const char* dev : {"/dev/ttyS0", "/dev/ttyUSB0"}) {
      std::string e = platform::serial_open_error(0, dev, err);
      SCOPED_TRACE(e);
      EXPECT_LE(e.size(), 78u);
      EXPECT_NE(e.find(dev), std::string::npos);
      EXPECT_NE(e.find("QVN_COM1"), std::string::npos);
    }
}

TEST(SerialDevice, ALongDeviceIsShortenedInTheMiddleNeverLeftOut) {
  // Guards against a long device path (a by-id name) dropping the device or the reason from
  // the message, or pushing the message past the row.
  const std::string dev = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const std::string cut = platform::shorten_middle(dev, 40);
  EXPECT_EQ(cut.size(), 40u);
  EXPECT_EQ(cut, dev.substr(0, 12) + "..." + dev.substr(dev.size() - 25));
  const std::string texts[] = {
      platform::serial_open_error(0, dev, ENOENT),
      platform::serial_open_error(1, dev, EACCES),
      platform::serial_broken_error(0, dev, EIO),
      platform::serial_broken_error(1, dev, 0),
  };
  const char* reasons[] = {"file o directory inesistente", "permesso negato: aggiungere",
                           "errore di ingresso/uscita", "il dispositivo ha chiuso la linea"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_LE(texts[i].size(), 78u);
    EXPECT_NE(texts[i].find(reasons[i]), std::string::npos);
    EXPECT_NE(texts[i].find("..."), std::string::npos) << "the device, shortened";
    EXPECT_NE(texts[i].find("/de"), std::string::npos) << "the device's start";
    EXPECT_NE(texts[i].find("-port0"), std::string::npos) << "the device's end";
  }
  EXPECT_EQ(platform::serial_open_error(0, dev, ENOENT),
            "QVN_COM1=/dev/serial/...UART_A50285BI-if00-port0: file o directory inesistente");
}

TEST(SerialDevice, PortsFollowTheirVariablesThroughTheRegisters) {
  // Guards against QVN_COM1/QVN_COM2 being ignored, the "sim" name not reaching the
  // simulator, or a missing device surfacing as anything but init's message.
  auto dir = temp_dir();
  EnvVar com1("QVN_COM1", (dir / "absent").string());
  EnvVar com2("QVN_COM2", "sim");
  ports::register_backends();
  platform::set_serial_factory(platform::make_device_serial_factory());

  std::string e = platform::bios_serial_init(0, 0xC7);
  EXPECT_NE(e.find("QVN_COM1=" + (dir / "absent").string()), std::string::npos) << e;
  platform::outp(0x3FC, 0x01);
  platform::outp(0x3F8, 'Y');
  platform::outp(0x3F8, '\r');
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);

  EXPECT_EQ(platform::bios_serial_init(1, 0xC7), "");
  for (char c : std::string("T0145.500.0N\rY\r")) platform::outp(0x2F8, static_cast<uint8_t>(c));
  EXPECT_EQ(platform::inp(0x2F8), 'N');

  platform::set_serial_factory(nullptr);
  std::filesystem::remove_all(dir);
}

TEST(SerialDevice, APortWithoutABackendNeverAnswers) {
  // Guards against the silent port of a start-up without a factory reading as a zero byte,
  // which a function would take for the receiver's reply.
  platform::set_serial_factory(nullptr);
  EXPECT_EQ(platform::bios_serial_init(0, 0xC7), "");
  for (char c : std::string("Y\r")) platform::outp(0x3F8, static_cast<uint8_t>(c));
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);
}

// A port that only tells which backend made it.
class NamedPort : public platform::SerialPort {
 public:
  explicit NamedPort(std::string who) : who_(std::move(who)) {}
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t) override {}
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t) override { return 0; }
  std::string error() const override { return who_; }

 private:
  std::string who_;
};

TEST(SerialDevice, RegisteredBackendsClaimTheirNamesAndTheRestAreTermiosDevices) {
  // Guards against a shorter prefix beating a longer one, an exact name claiming longer names,
  // or an unclaimed name not reaching termios.
  auto named = [](std::string who) {
    return [who](int, const std::string&) { return std::make_unique<NamedPort>(who); };
  };
  platform::register_serial_backend("test:", named("test"));
  platform::register_serial_backend("test:long:", named("long"));
  platform::register_serial_backend("testexact", named("exact"));
  auto dir = temp_dir();
  const struct {
    std::string device, made_by;
  } cases[] = {
      {"test:x", "test"},
      {"test:long:y", "long"},
      {"testexact", "exact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(open_port(0, c.device)->error(), c.made_by);
  }
  for (std::string device : {std::string("testexact2"), (dir / "testexact").string()}) {
    SCOPED_TRACE(device);
    auto p = open_port(0, device);
    EXPECT_FALSE(p->init(0xC7));
    EXPECT_NE(p->error().find("QVN_COM1=" + device), std::string::npos) << p->error();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
