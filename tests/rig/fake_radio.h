// A radio for the port's own tests: scripted outcomes, a record of the calls in order, and a
// gate that holds every call while it is shut, as a slow rig holds the worker.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "rig/radio.h"

class FakeRadio : public radio::Radio {
 public:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool shut = false;
    int held = 0;                    // calls waiting at the gate
    std::vector<std::string> calls;  // "open", "tune T0145.500.0N", "level", ...
    std::deque<radio::Outcome> open_outcomes, tune_outcomes, level_outcomes, keep_outcomes;  // then ok
    std::deque<char> levels;         // replies in order, then 'C'
    bool gone = false;               // the radio has been destroyed


    // Changes the script while the worker may be calling.
    template <class F>
    void script(F f) {
      std::lock_guard<std::mutex> lk(mu);
      f(*this);
    }

    void set_shut(bool s) {
      std::lock_guard<std::mutex> lk(mu);
      shut = s;
      cv.notify_all();
    }
    // Waits (generously) until `n` calls are held at the gate.
    bool wait_held(int n) {
      std::unique_lock<std::mutex> lk(mu);
      return cv.wait_for(lk, std::chrono::seconds(20), [&] { return held >= n; });
    }
    // Waits (generously) until the radio has been destroyed.
    bool wait_gone() {
      std::unique_lock<std::mutex> lk(mu);
      return cv.wait_for(lk, std::chrono::seconds(20), [&] { return gone; });
    }
    std::vector<std::string> snapshot() {
      std::lock_guard<std::mutex> lk(mu);
      return calls;
    }
  };

  explicit FakeRadio(Shared& s) : s_(s) {}
  ~FakeRadio() override {
    std::lock_guard<std::mutex> lk(s_.mu);
    s_.gone = true;
    s_.cv.notify_all();
  }

  radio::Outcome open() override { return call("open", s_.open_outcomes); }
  void close() override {}
  radio::Outcome tune(const radio::Tuning& t) override {
    char buf[24];
    std::snprintf(buf, sizeof buf, "tune %c%08d%c", t.attenuator ? 'R' : 'T', t.count, t.mode);
    return call(buf, s_.tune_outcomes);
  }
  radio::Outcome keep(const radio::Tuning& t) override {
    char buf[24];
    std::snprintf(buf, sizeof buf, "keep %c%08d%c", t.attenuator ? 'R' : 'T', t.count, t.mode);
    return call(buf, s_.keep_outcomes);
  }
  // The reply is taken from the script when the call starts, as a rig measures then.
  radio::Outcome level(char& reply) override {
    {
      std::lock_guard<std::mutex> lk(s_.mu);
      reply = 'C';
      if (!s_.levels.empty()) {
        reply = s_.levels.front();
        s_.levels.pop_front();
      }
    }
    return call("level", s_.level_outcomes);
  }

 private:
  radio::Outcome call(const std::string& name, std::deque<radio::Outcome>& outcomes) {
    std::unique_lock<std::mutex> lk(s_.mu);
    ++s_.held;
    s_.cv.notify_all();
    s_.cv.wait(lk, [&] { return !s_.shut; });
    --s_.held;
    s_.calls.push_back(name);
    radio::Outcome o;
    if (!outcomes.empty()) {
      o = outcomes.front();
      outcomes.pop_front();
    }
    return o;
  }
  Shared& s_;
};
