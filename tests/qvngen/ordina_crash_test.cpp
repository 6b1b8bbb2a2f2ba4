// ORDINA killed with SIGKILL at random moments: the database must every time hold either
// its old lines or the sorted ones, never be missing, empty or half written. The seed of the
// records and of the moments is printed; QVN_TEST_SEED=<seed> runs with that one again (the
// moments then repeat, what the sort reaches by each moment depends on the machine's load).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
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

// The seed from QVN_TEST_SEED when it is set, else a fresh one; false when the variable
// holds no number.
bool choose_seed(uint32_t& seed) {
  const char* v = std::getenv("QVN_TEST_SEED");
  if (v == nullptr || *v == '\0') {
    seed = std::random_device{}();
    return true;
  }
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (*end != '\0' || n > UINT32_MAX) return false;
  seed = static_cast<uint32_t>(n);
  return true;
}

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
  uint32_t seed = 0;
  ASSERT_TRUE(choose_seed(seed)) << "QVN_TEST_SEED is not a number: "
                                 << std::getenv("QVN_TEST_SEED");
  std::cout << "seed " << seed << " (QVN_TEST_SEED=" << seed << " to run with it again)\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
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
