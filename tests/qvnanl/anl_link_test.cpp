// The analyzer against lines that misbehave, in-process on the virtual clock: against a
// flooding, a silent and a broken line ESC is answered within 0.2 s of virtual time; a broken
// line is said on row 25 and nothing from it is plotted. The cases over both ways to the
// receiver (each carrier in its own column, a killed simulator reached again) are the link
// suite's (tests/link).
#include <deque>
#include <functional>
#include <sstream>

#include "anl_fixture.h"
#include "sim/band_plan.h"
#include "sim/sim_port.h"

using namespace qvnanl;

namespace {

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
  // The simulator on port 0, in-process; the keyboard is `keys` from here on.
  void connect(std::vector<std::string> sim_args = {}) {
    auto kb = std::make_unique<WhenKeyboard>();
    keys = kb.get();
    platform::set_keyboard(std::move(kb));
    sim::SimOptions opt;
    opt.plan = sim::parse_band_plan(kPlan).plan;
    for (size_t i = 0; i + 1 < sim_args.size(); ++i)
      if (sim_args[i] == "--level") opt.receiver.fixed_level = sim_args[i + 1][0];
    sim = &sim::install_sim(0, opt);
  }
  // The forms: MHz, kHz, narrow FM, 25 kHz steps, attenuator off, 100 samples.
  void type_forms(const std::string& mhz, const std::string& khz) {
    keys->type(mhz + "\r" + khz + "\r0\rN\rK\r025\rN\r\r");
  }
  bool csv_written() const { return cur->exists("qvnanl.csv"); }
  int run_at(int delay) { return run({"qvnanl", "0", std::to_string(delay)}); }

  TestEnv* cur = &env;  // the test's world, or a case's own one
  WhenKeyboard* keys = nullptr;
  sim::SimPort* sim = nullptr;
};

}  // namespace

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
// time after ESC is typed; also when one look at the keyboard in the sweep was held up for
// 0.1 s just before (a loaded machine, the window's events), which once put the next look
// twenty times that away.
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
      for (int kind = 0; kind < 3; ++kind) {
        const bool in_form = kind == 0, held = kind == 2;
        SCOPED_TRACE(std::string(line.name) + " delay " + std::to_string(delay) +
                     (in_form ? " form" : held ? " sweep, one look held up" : " sweep"));
        TestEnv local;
        fresh_graphics();
        platform::set_serial_port(0, line.make());
        if (!in_form) local.keys.type("0145\r000\r0\rN\rK\r025\rN\r\r");
        local.keys.key_at(kEscAt, platform::key::Esc);
        bool open_at_esc = false, held_up = false;
        platform::set_key_pump([&] {
          if (local.clock.now_ms() < kEscAt) open_at_esc = platform::graphics().is_open();
          if (held && !held_up && local.clock.now_ms() >= kEscAt - 300) {
            local.clock.advance(100);
            held_up = true;
          }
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
  connect({"--level", "H"});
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
