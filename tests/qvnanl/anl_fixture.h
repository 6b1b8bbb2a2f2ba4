// What the analyzer tests share: a receiver stand-in whose level follows a rule of the tuned
// frequency and that counts the level requests after each tuning, the graphics screen on the
// framebuffer alone, and runs of the whole program with the parameter forms typed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/graphics.h"
#include "platform/platform.h"
#include "platform/serial/serial.h"
#include "qvnanl/anl.h"
#include "tests/support/test_env.h"

// Tunes on a 12-character command string and CR; "Y" and CR loads the data register with
// the level of the tuned frequency.
class LevelPort : public platform::SerialPort {
 public:
  std::function<char(long)> level = [](long f) { return static_cast<char>('A' + f / 250 % 16); };
  std::vector<std::string> tunes;      // command strings, in order
  std::vector<int> requests;           // level requests after each tuning
  std::vector<uint64_t> data_times;    // virtual time of every data byte
  std::vector<uint8_t> inits;          // parameter bytes of the BIOS initialisations

  bool init(uint8_t params) override {
    inits.push_back(params);
    return true;
  }
  void write_data(uint8_t b) override {
    data_times.push_back(platform::clock().now_ms());
    if (b != 13) {
      msg_ += static_cast<char>(b);
      return;
    }
    if (msg_ == "Y") {
      if (!requests.empty()) ++requests.back();
      reg_ = static_cast<uint8_t>(level(freq_));
    } else if (msg_.size() == 12) {
      tunes.push_back(msg_);
      requests.push_back(0);
      freq_ = std::stol(msg_.substr(1, 4) + msg_.substr(6, 3) + msg_.substr(10, 1));
    }
    msg_.clear();
  }
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t) override { return reg_; }

 private:
  std::string msg_;
  long freq_ = 0;
  uint8_t reg_ = 0;
};

// The framebuffer alone, keeping the text screen as it stood when the graphics screen closed:
// the program blanks it right after, as the switch back to text mode did.
class TextAtClose : public platform::FramebufferOnly {
 public:
  explicit TextAtClose(platform::Screen& keep) : keep_(keep) {}
  void close() override { keep_ = platform::screen(); }

 private:
  platform::Screen& keep_;
};

// A backend that cannot show anything, as on a machine without a display.
class NoDisplay : public platform::GraphicsBackend {
 public:
  std::string open() override { return "nessun display grafico: prova"; }
  void update(platform::Framebuffer&, bool) override {}
  void close() override {}
};

struct Form {
  std::string mhz = "0145", khz = "000", hz = "0", modo = "N", unita = "K", step = "025", att = "N";
  std::string campioni = "";  // typed into the sample-count field (which starts as "100")
};

class AnlTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kAfterSweep = 100000;  // virtual ms: every test sweep is over by then

  AnlTest() {
    fresh_graphics();
    auto p = std::make_unique<LevelPort>();
    port = p.get();
    platform::set_serial_port(0, std::move(p));
  }
  ~AnlTest() override { platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>()); }

  // Both forms typed at once; Enter after every field.
  void type_form(const Form& f) {
    env.keys.type(f.mhz + "\r" + f.khz + "\r" + f.hz + "\r" + f.modo + "\r" + f.unita + "\r" +
                  f.step + "\r" + f.att + "\r" + f.campioni + "\r");
  }
  // Keys typed from virtual time `at` on, 10 ms apart, so the sweep does not see them.
  uint64_t type_at(uint64_t at, const std::string& text) {
    for (unsigned char c : text) {
      env.keys.key_at(at, platform::key_for_char(c));
      at += 10;
    }
    return at;
  }
  int run(std::vector<std::string> args = {"qvnanl", "0", "1"}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return qvnanl_run(static_cast<int>(argv.size()), argv.data());
  }
  const platform::Framebuffer& fb() const { return platform::graphics().framebuffer(); }
  void fresh_graphics() { platform::set_graphics_backend(std::make_unique<TextAtClose>(at_close)); }
  // Text of the text screen as the graphics screen showed it last.
  std::string shown(int x, int y, int len) const { return at_close.text(x, y, len); }
  std::string shown_row(int y) const { return at_close.row_text(y); }

  TestEnv env;
  platform::Screen at_close;
  LevelPort* port;
};
