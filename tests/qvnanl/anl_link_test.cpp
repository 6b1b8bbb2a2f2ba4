// The analyzer over both ways to the receiver: the in-process simulator with its line timing on
// the virtual clock, and qvnsim on a pseudo-terminal through the termios port on the real
// clock, at delays 1, 2, 3 and 7. Each carrier lands in its own column of qvnanl.csv and
// qvnanl.png; a level is never read for another sample. Against a flooding, a silent and a
// broken line ESC is answered within 0.2 s of virtual time; a broken line is said on row 25 and
// nothing from it is plotted; a killed simulator, once started again, is reached again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "anl_fixture.h"
#include "platform/real_backends.h"
#include "sim/band_plan.h"
#include "sim/sim_port.h"

extern char** environ;

using namespace qvnanl;

namespace {

namespace fs = std::filesystem;

// Two narrow carriers (12 kHz wide: the 25 kHz neighbours hear nothing), level "L" (12).
constexpr const char* kPlan =
    "145.0500 N 12000 L\n"
    "2031.9500 N 12000 L\n";

// Keys typed when their condition holds (none: at once); a read waits for it, looking at the
// clock, for at most two minutes of the program's time.
class WhenKeyboard : public platform::Keyboard {
 public:
  struct Key {
    uint16_t code;
    std::function<bool()> when;
  };
  std::deque<Key> keys;

  void type(const std::string& text) {
    for (unsigned char c : text) keys.push_back({platform::key_for_char(c), nullptr});
  }
  void press(uint16_t code, std::function<bool()> when) { keys.push_back({code, std::move(when)}); }
  bool key_waiting() override {
    if (ready()) return true;
    platform::clock().pause_ms(1);
    return false;
  }
  uint16_t read_key() override {
    const uint64_t give_up = platform::clock().now_ms() + 120000;
    while (!ready()) {
      if (keys.empty() || platform::clock().now_ms() > give_up)
        throw platform::ScriptExhausted("no key came at a key read");
      platform::clock().pause_ms(5);
    }
    const uint16_t c = keys.front().code;
    keys.pop_front();
    return c;
  }

 private:
  bool ready() const { return !keys.empty() && (!keys.front().when || keys.front().when()); }
};

// qvnsim serving a pseudo-terminal behind the link `tty`, started again by restart().
class Qvnsim {
 public:
  Qvnsim(fs::path tty, std::vector<std::string> extra) : tty_(std::move(tty)), extra_(std::move(extra)) {
    start();
  }
  ~Qvnsim() { stop(); }
  bool running() const { return pid_ > 0; }
  void kill_hard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void restart() {
    kill_hard();
    start();
  }

 private:
  void start() {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> all{QVNSIM_PATH, "--pty", tty_.string()};
    all.insert(all.end(), extra_.begin(), extra_.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QVNSIM_PATH, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    // The first line (the slave's name) comes once the link is there.
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (pid_ > 0 && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
    }
    close(out[0]);
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  fs::path tty_;
  std::vector<std::string> extra_;
  pid_t pid_ = -1;
};

enum class Via { in_process, pty };

struct Sample {
  std::string mhz;
  int level;
};

std::vector<Sample> read_csv(const std::string& text) {
  std::vector<Sample> out;
  std::istringstream in(text);
  std::string l;
  std::getline(in, l);  // the header
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const size_t comma = l.find(',');
    if (comma == std::string::npos) continue;
    out.push_back({l.substr(0, comma), std::stoi(l.substr(comma + 1))});
  }
  return out;
}

class AnlLinkTest : public AnlTest {
 protected:
  // The receiver on port 0 the given way; the keyboard is `keys` from here on.
  void connect(Via via, std::vector<std::string> sim_args = {}) {
    auto kb = std::make_unique<WhenKeyboard>();
    keys = kb.get();
    platform::set_keyboard(std::move(kb));
    if (via == Via::in_process) {
      sim::SimOptions opt;
      opt.plan = sim::parse_band_plan(kPlan).plan;
      for (size_t i = 0; i + 1 < sim_args.size(); ++i)
        if (sim_args[i] == "--level") opt.receiver.fixed_level = sim_args[i + 1][0];
      sim = &sim::install_sim(0, opt);
      return;
    }
    std::ofstream(cur->dir / "plan.txt") << kPlan;
    sim_args.insert(sim_args.begin(), {"--band", (cur->dir / "plan.txt").string()});
    qvnsim = std::make_unique<Qvnsim>(cur->dir / "qvnsim.tty", sim_args);
    ASSERT_TRUE(qvnsim->running());
    platform::set_clock(std::make_unique<platform::RealClock>());
    platform::set_serial_port(0, platform::make_termios_port(0, (cur->dir / "qvnsim.tty").string()));
  }
  // The forms: MHz, kHz, narrow FM, 25 kHz steps, attenuator off, 100 samples.
  void type_forms(const std::string& mhz, const std::string& khz) {
    keys->type(mhz + "\r" + khz + "\r0\rN\rK\r025\rN\r\r");
  }
  bool csv_written() const { return cur->exists("qvnanl.csv"); }
  int run_at(int delay) { return run({"qvnanl", "0", std::to_string(delay)}); }

  // Every column of qvnanl.csv and qvnanl.png: the carrier's column alone has its level.
  void expect_carrier_alone(size_t columns, size_t carrier, const std::string& mhz) {
    const std::vector<Sample> s = read_csv(cur->read("qvnanl.csv"));
    ASSERT_EQ(s.size(), columns);
    int w = 0, h = 0;
    std::vector<platform::Rgb> px;
    ASSERT_EQ(platform::read_png((cur->dir / "qvnanl.png").string(), w, h, px), "");
    ASSERT_EQ(w, 640);
    for (size_t c = 1; c <= columns; ++c) {
      SCOPED_TRACE("column " + std::to_string(c) + " " + s[c - 1].mhz);
      const bool is_carrier = c == carrier;
      EXPECT_EQ(s[c - 1].level, is_carrier ? 12 : 0);
      // Level 12 reaches up to y 73; y 200 lies on no grid line.
      EXPECT_EQ(px[200 * 640 + c] == platform::kPalette[3], is_carrier);
    }
    EXPECT_EQ(s[carrier - 1].mhz, mhz);
  }

  TestEnv* cur = &env;  // the test's world, or a case's own one
  WhenKeyboard* keys = nullptr;
  sim::SimPort* sim = nullptr;
  std::unique_ptr<Qvnsim> qvnsim;
};

struct CarrierCase {
  const char* name;
  Via via;
  int delay;
  bool loaded = false;  // every core kept busy meanwhile
};

std::string via_name(Via v) { return v == Via::in_process ? "in-process" : "pty"; }

}  // namespace

// Guards against levels read for the previous sample (a line slower than the program, replies
// queued in the kernel): a short sweep ending at 2032 MHz, the carrier in column 3 of 5.
TEST_F(AnlLinkTest, EachCarrierLandsInItsOwnColumnAtEveryDelay) {
  for (Via via : {Via::in_process, Via::pty}) {
    for (int delay : {1, 2, 3, 7}) {
      SCOPED_TRACE(via_name(via) + " delay " + std::to_string(delay));
      TestEnv local;
      cur = &local;
      fresh_graphics();
      connect(via);
      type_forms("2031", "900");
      keys->press(platform::key::Esc, [this] { return csv_written(); });
      EXPECT_EQ(run_at(delay), 0);
      expect_carrier_alone(5, 3, "2031.9500");
      qvnsim.reset();
    }
  }
}

// Guards against the 145.050 MHz carrier plotted three samples late at delay 1, also with
// every core busy: 101 columns from 145.000 MHz, the carrier in column 3.
TEST_F(AnlLinkTest, At145MhzDelay1TheCarrierIsInColumn3) {
  const CarrierCase cases[] = {
      {"in-process", Via::in_process, 1},
      {"pty", Via::pty, 1},
      {"pty, every core busy", Via::pty, 1, true},
  };
  for (const CarrierCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv local;
    cur = &local;
    fresh_graphics();
    connect(c.via);
    type_forms("0145", "000");
    keys->press(platform::key::Esc, [this] { return csv_written(); });
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    if (c.loaded)
      for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&stop] {
          volatile unsigned long n = 0;
          while (!stop.load(std::memory_order_relaxed)) n = n + 1;
        });
    EXPECT_EQ(run_at(c.delay), 0);
    stop = true;
    for (auto& t : load) t.join();
    expect_carrier_alone(101, 3, "145.0500");
    qvnsim.reset();
  }
}

namespace {

// A device that sends bytes flat out: every read finds some.
class FloodPort : public platform::SerialPort {
 public:
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t) override {}
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t) override { return static_cast<int16_t>("xK\r%\n"[n_++ % 5]); }

 private:
  unsigned n_ = 0;
};

// A receiver that never answers: every read waits out a reply window of 45 ms.
class SilentPort : public platform::SerialPort {
 public:
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t) override {}
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t) override {
    platform::clock().pause_ms(45);
    return platform::kNoReply;
  }
};

// A line that is broken: nothing comes, and it says so.
class BrokenPort : public SilentPort {
 public:
  int16_t read_data(uint64_t) override { return platform::kNoReply; }
  std::string line_error() const override { return "Linea COM1 (QVN_COM1=prova) interrotta"; }
};

}  // namespace

// Guards against ESC ignored for seconds while the line floods, stays silent or is broken:
// in the forms and in the sweep, at every delay, the program ends within 0.2 s of virtual
// time after ESC is typed.
TEST_F(AnlLinkTest, EscIsAnsweredWithinAFifthOfASecondWhateverTheLineDoes) {
  struct Line {
    const char* name;
    std::function<std::unique_ptr<platform::SerialPort>()> make;
  };
  const Line lines[] = {
      {"flood", [] { return std::make_unique<FloodPort>(); }},
      {"silent", [] { return std::make_unique<SilentPort>(); }},
      {"broken", [] { return std::make_unique<BrokenPort>(); }},
  };
  constexpr uint64_t kEscAt = 3000;
  for (const Line& line : lines) {
    for (int delay : {1, 2, 3, 7}) {
      for (bool in_form : {true, false}) {
        SCOPED_TRACE(std::string(line.name) + " delay " + std::to_string(delay) +
                     (in_form ? " form" : " sweep"));
        TestEnv local;
        fresh_graphics();
        platform::set_serial_port(0, line.make());
        if (!in_form) local.keys.type("0145\r000\r0\rN\rK\r025\rN\r\r");
        local.keys.key_at(kEscAt, platform::key::Esc);
        bool open_at_esc = false;
        platform::set_key_pump([&] {
          if (local.clock.now_ms() < kEscAt) open_at_esc = platform::graphics().is_open();
        });
        try {
          EXPECT_EQ(run_at(delay), 0);
        } catch (const platform::ScriptExhausted& e) {
          ADD_FAILURE() << "ESC did not end the analyzer: " << e.what();
        }
        platform::set_key_pump(nullptr);
        EXPECT_EQ(open_at_esc, !in_form);
        EXPECT_EQ(local.keys.remaining(), 0u);
        EXPECT_LE(local.clock.now_ms(), kEscAt + 200);
      }
    }
  }
}

// Guards against a broken line going unsaid, or its replies plotted: row 25 says it while it
// lasts and gives the sweep's text back afterwards; the columns swept meanwhile have no level.
TEST_F(AnlLinkTest, ABrokenLineIsSaidAndNothingFromItIsPlotted) {
  connect(Via::in_process, {"--level", "H"});
  type_forms("0145", "000");
  keys->press(platform::key::Esc, [this] { return csv_written(); });
  // Cut at column 20, mended at column 40; row 25 looked at 10 columns after each.
  auto column = [] { return (freq_int - 1450000) / 250 + 1; };
  const std::string kWhy = "Linea COM1 (QVN_COM1=sim) interrotta: prova";
  bool cut = false, mended = false;
  std::string row_while_cut, row_after;
  platform::set_key_pump([&] {
    if (!cut && column() >= 20) {
      sim->cut(kWhy);
      cut = true;
    } else if (cut && !mended && column() >= 30) {
      row_while_cut = platform::screen().row_text(25);
    }
    if (!mended && column() >= 40) {
      sim->mend();
      mended = true;
    } else if (mended && row_after.empty() && column() >= 50) {
      row_after = platform::screen().row_text(25);
    }
  });
  EXPECT_EQ(run_at(1), 0);
  platform::set_key_pump(nullptr);
  EXPECT_EQ(row_while_cut.substr(0, kWhy.size()), kWhy);
  EXPECT_EQ(row_after, std::string(29, ' ') + "P pausa. ESC esci." + std::string(33, ' '));
  const std::vector<Sample> s = read_csv(env.read("qvnanl.csv"));
  ASSERT_EQ(s.size(), 101u);
  // Level "H" (8) before and after, nothing in between; never any other level.
  size_t first_gap = 0, last_gap = 0;
  for (size_t c = 0; c < s.size(); ++c) {
    ASSERT_TRUE(s[c].level == 8 || s[c].level == 0) << s[c].mhz << " " << s[c].level;
    if (s[c].level == 0) {
      if (first_gap == 0) first_gap = c + 1;
      last_gap = c + 1;
    }
  }
  ASSERT_GT(first_gap, 1u) << cur->read("qvnanl.csv");
  EXPECT_LT(last_gap, 101u);
  for (size_t c = first_gap; c <= last_gap; ++c) EXPECT_EQ(s[c - 1].level, 0) << s[c - 1].mhz;
}

// Guards against a killed simulator leaving the analyzer plotting nothing for good, or
// plotting the dead line's bytes: the line is said broken, the columns meanwhile are empty,
// and once qvnsim serves again the next sweep (ENTER) has every level.
TEST_F(AnlLinkTest, AKilledSimulatorStartedAgainIsReachedAgain) {
  connect(Via::pty, {"--level", "H"});
  type_forms("0145", "000");
  std::string first_sweep, row_broken;
  bool killed = false, restarted = false;
  // ENTER once the first sweep's file is there and the line works again; ESC after the second.
  keys->press(platform::key::Enter, [&] {
    if (first_sweep.empty() && csv_written() && platform::serial_line_error(0).empty()) {
      first_sweep = env.read("qvnanl.csv");
      std::filesystem::remove(env.dir / "qvnanl.csv");
    }
    return !first_sweep.empty();
  });
  keys->press(platform::key::Esc, [this] { return csv_written(); });
  platform::set_key_pump([&] {
    if (!killed && freq_int >= 1450000 + 10 * 250) {
      qvnsim->kill_hard();
      killed = true;
    }
    if (killed && !restarted && !platform::serial_line_error(0).empty()) {
      row_broken = platform::screen().row_text(25);
      if (freq_int >= 1450000 + 20 * 250) {
        qvnsim->restart();
        restarted = true;
      }
    }
  });
  EXPECT_EQ(run_at(3), 0);
  platform::set_key_pump(nullptr);
  ASSERT_TRUE(restarted);
  EXPECT_NE(row_broken.find("Linea COM1"), std::string::npos) << row_broken;
  EXPECT_NE(row_broken.find("interrotta"), std::string::npos) << row_broken;
  const std::vector<Sample> before = read_csv(first_sweep), after = read_csv(env.read("qvnanl.csv"));
  ASSERT_EQ(before.size(), 101u);
  ASSERT_EQ(after.size(), 101u);
  int empty = 0;
  for (const Sample& s : before) {
    EXPECT_TRUE(s.level == 8 || s.level == 0) << s.mhz << " " << s.level;
    empty += s.level == 0;
  }
  EXPECT_GT(empty, 0);
  for (size_t c = 0; c < 10; ++c) EXPECT_EQ(before[c].level, 8) << before[c].mhz;
  for (const Sample& s : after) EXPECT_EQ(s.level, 8) << s.mhz;
}
