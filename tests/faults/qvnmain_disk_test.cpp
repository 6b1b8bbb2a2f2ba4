// qvnmain's writes on a full disk and on a read-only medium (the test file system):
// the parameter files of the forms, QVNTMP.TMP from the storing scanner, QVNTMP.DB from
// manual tuning. Each failure gets qvnmain's own message and a key, and nothing that was on
// disk is lost or left half-written.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/sman.h"
#include "sim/sim_port.h"
#include "tests/faults/test_disk.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Enter;
using platform::key::Esc;
using V = std::vector<std::string>;

const std::string kOldDb = "T0145.500.0N  DATA 1-1-1990  ORA 00:00 \r\n";
// The storing scanner over 145.000 .. 145.100 by 5 kHz, narrow FM.
const std::string kScanForms = "\rN01450000N\r0145100\rK5\r\r";
const char* kScanning = "SCANNER da F1/F2 e memorizza";

// Answers each message line that holds `text` with Enter; after `esc_after` of them, ESC.
struct Answers {
  std::string text;
  int esc_after;
  int seen = 0;
  bool showing = false;
  void look() {
    bool now = platform::screen().row_text(25).find(text) != std::string::npos;
    if (now && !showing) {
      ++seen;
      platform::inject_key(Enter);
      if (seen == esc_after) platform::inject_key(Esc);
    }
    showing = now;
  }
};

struct QvnmainDisk : ::testing::Test {
  TestEnv env;
  TestDisk disk{env.dir, env.files};
  void SetUp() override {
    link_reset();
    tuning = TuningState{};
  }
  void TearDown() override { platform::set_key_pump(nullptr); }
  // Calls `at_scan` once when the scanner's information block shows, then `each` always.
  void pump(std::function<void()> at_scan, std::function<void()> each) {
    platform::set_key_pump([this, at_scan, each, done = false]() mutable {
      if (!done && env.row(9).find(kScanning) != std::string::npos) {
        done = true;
        at_scan();
      }
      each();
    });
  }
  V lines(const std::string& name) const {
    V out;
    std::istringstream in(env.read(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// Guards against a failed form write replacing the old parameter file with a cut or empty
// one, leaving its temporary file behind, or passing without a word.
TEST_F(QvnmainDisk, FormFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "full");
    env.write("qvn.f1", "T0430.000.0W");
    if (read_only) disk.read_only();
    else disk.fill();
    Answers a{" NON posso creare il file  < qvn.f1 > .  ENTER per continuare.", 0};
    platform::set_key_pump([&] { a.look(); });
    env.keys.type("N01450000N\r");
    in_freq(" F1 ", 0);
    EXPECT_EQ(a.seen, 1);
    EXPECT_EQ(env.read("qvn.f1"), "T0430.000.0W");
    EXPECT_EQ(disk.names(), V{"qvn.f1"});
    if (read_only) break;  // the last case: the disk stays read-only
    disk.free_pages(16);
  }
}

// Guards against a line of QVNTMP.TMP cut where the disk filled up, which the next line
// written would then run into.
TEST_F(QvnmainDisk, ScanThatFillsTheDiskKeepsEveryLineOfQvntmpTmpWhole) {
  sim::SimOptions opt;
  opt.receiver.fixed_level = 'P';  // a hit on every channel
  sim::install_sim(0, opt);
  Answers a{"ERRORE non posso aprire il file QVNTMP.TMP     ENTER per terminare.", 3};
  pump([&] {
    disk.fill();
    disk.free_pages(1);  // a page: some lines fit, then one does not
  }, [&] { a.look(); });
  env.keys.type(kScanForms);
  f1f2('M');
  EXPECT_EQ(a.seen, 3);
  const std::regex whole(R"(T0145\.\d{3}\.0N  DATA 5-3-1994  ORA \d\d:\d\d:\d\d \r)");
  V l = lines("QVNTMP.TMP");
  EXPECT_GT(l.size(), 20u);
  for (const std::string& s : l) EXPECT_TRUE(std::regex_match(s, whole)) << s;
  EXPECT_EQ(env.read("QVNTMP.TMP").back(), '\n');
}

// Guards against findings being lost or spoilt when the folder turns read-only: during the
// scan every append fails with a message and the lines written stay; from the start, the
// warning cannot delete the old file and says so, and the forms cannot be written.
TEST_F(QvnmainDisk, ReadOnlyFolderKeepsQvntmpTmp) {
  sim::SimOptions opt;
  opt.receiver.fixed_level = 'P';
  sim::install_sim(0, opt);
  Answers a{"ERRORE non posso aprire il file QVNTMP.TMP     ENTER per terminare.", 2};
  std::string written;
  platform::set_key_pump([&] {
    if (written.empty() && env.row(9).find(kScanning) != std::string::npos &&
        lines("QVNTMP.TMP").size() >= 3) {
      written = env.read("QVNTMP.TMP");
      disk.read_only();
    }
    a.look();
  });
  env.keys.type(kScanForms);
  f1f2('M');
  EXPECT_EQ(a.seen, 2);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(env.read("QVNTMP.TMP"), written);

  // Read-only from the start: the warning cannot delete the old file, the F1 form cannot be
  // saved, and the scan does not start on the parameter files already there.
  link_reset();
  tuning = TuningState{};
  Answers del{" NON posso cancellare il file  < QVNTMP.TMP >.  ENTER per continuare ", 0};
  Answers form{" NON posso creare il file  < qvn.", 0};
  Answers append{"ERRORE non posso aprire il file QVNTMP.TMP     ENTER per terminare.", 1};
  platform::set_key_pump([&] {
    del.look();
    form.look();
    append.look();
  });
  env.keys.type(kScanForms);
  f1f2('M');
  EXPECT_EQ(del.seen, 1);
  EXPECT_EQ(form.seen, 1);
  EXPECT_EQ(append.seen, 0);
  EXPECT_EQ(env.read("QVNTMP.TMP"), written);
}

// Guards against a failed QVNTMP.DB rewrite losing the lines already in it.
TEST_F(QvnmainDisk, ManualTuningStoreOnAFullOrReadOnlyDiskKeepsQvntmpDb) {
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "full");
    link_reset();
    tuning = TuningState{};
    sim::install_sim(0);
    env.write("QVNTMP.DB", kOldDb);
    // The forms, then "r" once the disk is full or read-only.
    env.keys.type("N145\r0500N\rK25\r\r");
    Answers a{"ERRORE non posso aprire il file QVNTMP.DB     ENTER per terminare.", 1};
    platform::set_key_pump([&, done = false]() mutable {
      if (!done && env.row(25).find("ESC per terminare") != std::string::npos) {
        done = true;
        if (read_only) disk.read_only();
        else disk.fill();
        platform::inject_key(platform::key_for_char('r'));
      }
      a.look();
    });
    s_man();
    platform::set_key_pump(nullptr);
    EXPECT_EQ(a.seen, 1);
    EXPECT_EQ(env.read("QVNTMP.DB"), kOldDb);
    V names = disk.names();
    std::erase_if(names, [](const std::string& n) { return n.rfind("qvn.", 0) == 0; });
    EXPECT_EQ(names, V{"QVNTMP.DB"}) << "a temporary file was left behind";
    if (read_only) break;
    disk.free_pages(16);
  }
}

}  // namespace
