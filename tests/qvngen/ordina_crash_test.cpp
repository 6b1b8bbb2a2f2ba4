// ORDINA killed with SIGKILL at random moments: the database must every time hold either
// its old lines or the sorted ones, never be missing, empty or half written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/qvngen/gen_test_util.h"

using namespace gentest;

namespace {

constexpr int kRecords = 150000;
constexpr int kKills = 50;

// Runs "qvngen O" in a child that picks the only database with ENTER; returns its pid.
pid_t start_ordina(TestEnv& env) {
  env.keys.keys({key::Enter});
  std::cout.flush();
  pid_t pid = ::fork();
  if (pid == 0) {
    int rc = run_gen("O");
    ::_exit(rc);
  }
  return pid;
}

}  // namespace

// The sorted copy is renamed over the database only once it is complete and synced, so no
// moment of the sort may leave the database lost or partial.
TEST(OrdinaCrash, KilledAtRandomMomentsTheDatabaseIsOldOrSorted) {
  TestEnv env;
  std::mt19937 rng(std::random_device{}());
  std::vector<std::string> recs;
  const char* modes = "ACNWLU";
  for (int i = 0; i < kRecords; ++i) {
    char cmd[13];
    std::snprintf(cmd, sizeof cmd, "%c%04d.%03d.%d%c", "RT"[rng() % 2], int(rng() % 2033),
                  int(rng() % 1000), int(rng() % 10), modes[rng() % 6]);
    recs.push_back(record(cmd, "voce " + std::to_string(i)));
  }
  std::string old_db = "0\r\n";
  for (const auto& r : recs) old_db += r + "\r\n";
  std::sort(recs.begin(), recs.end());
  std::string sorted_db = "0\r\n";
  for (const auto& r : recs) sorted_db += r + "\r\n";
  ASSERT_NE(old_db, sorted_db);

  // One whole run gives the span over which the kills are spread.
  env.write("radio.db", old_db);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = start_ordina(env);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  auto span = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(env.read("radio.db"), sorted_db);

  int interrupted = 0, old_seen = 0;
  std::uniform_int_distribution<long long> when(
      0, std::chrono::duration_cast<std::chrono::microseconds>(span).count() * 11 / 10);
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE(i);
    env.write("radio.db", old_db);
    pid = start_ordina(env);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(when(rng)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) ++interrupted;
    std::string now = env.read("radio.db");
    bool is_old = now == old_db;
    old_seen += is_old;
    ASSERT_TRUE(is_old || now == sorted_db) << "size " << now.size();
    // What a killed sort leaves behind is a hidden file, never offered by the pickers.
    for (const auto& e : std::filesystem::directory_iterator(env.dir)) {
      std::string n = e.path().filename().string();
      if (n == "radio.db") continue;
      EXPECT_EQ(n[0], '.') << n;
      std::filesystem::remove(e.path());
    }
  }
  std::cout << interrupted << " of " << kKills << " runs killed, " << old_seen
            << " of them before the rename\n";
  EXPECT_GT(interrupted, 0);  // otherwise no kill landed inside a sort
}
