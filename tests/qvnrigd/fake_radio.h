// A receiver for the protocol tests: records every command string, answers level requests
// from a script (then a fixed reply), and can hold a command until the test lets it go, so
// a test can act while a command is with the line. Safe to use from the server's worker.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "qvnrigd/radio.h"

class FakeRadio : public qvnrigd::Radio {
 public:
  void tune(const std::string& command) override {
    std::unique_lock lock(mu_);
    sent_.push_back(command);
    ++started_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !hold_; });
  }
  int16_t level() override {
    std::lock_guard lock(mu_);
    if (replies_.empty()) return fixed_;
    int16_t r = replies_.front();
    replies_.pop_front();
    return r;
  }
  std::string line_error() override {
    std::lock_guard lock(mu_);
    return broken_;
  }

  std::vector<std::string> sent() {
    std::lock_guard lock(mu_);
    return sent_;
  }
  void script(std::deque<int16_t> replies, int16_t then) {
    std::lock_guard lock(mu_);
    replies_ = std::move(replies);
    fixed_ = then;
  }
  void break_line(std::string why) {
    std::lock_guard lock(mu_);
    broken_ = std::move(why);
  }
  // While held, tune() waits; wait_started(n) returns once n commands have reached tune().
  void hold() {
    std::lock_guard lock(mu_);
    hold_ = true;
  }
  void release() {
    std::lock_guard lock(mu_);
    hold_ = false;
    cv_.notify_all();
  }
  bool wait_started(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return started_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> sent_;
  std::deque<int16_t> replies_;
  int16_t fixed_ = 'I';
  std::string broken_;
  bool hold_ = false;
  int started_ = 0;
};
