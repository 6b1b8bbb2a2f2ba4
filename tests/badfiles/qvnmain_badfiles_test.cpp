// qvnmain's file readers over the hostile corpus: the parameter files, the database of the
// database scan (by content and by the name typed), and QVNTMP.DB rewritten by manual
// tuning's store; FIFOs, sockets, folders and devices under those names; names that would act
// on the terminal in the database listing. No crash, no hang, the unreadable-file message
// where the file is refused, and nothing of what was in a file lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/rig.h"
#include "qvnmain/sdb.h"
#include "qvnmain/sman.h"
#include "sim/sim_port.h"
#include "tests/badfiles/badfiles.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Enter;
using platform::key::Esc;
using V = std::vector<std::string>;

// Answers every message line that ends in "ENTER per ..." with Enter, once per showing.
struct EnterOnMessages {
  std::vector<std::string> shown;
  bool showing = false;
  EnterOnMessages() {
    platform::set_key_pump([this] {
      std::string r = platform::screen().row_text(25);
      bool now = r.find("ENTER per") != std::string::npos;
      if (now && !showing) {
        shown.push_back(r);
        platform::inject_key(Enter);
      }
      showing = now;
    });
  }
  ~EnterOnMessages() { platform::set_key_pump(nullptr); }
  bool saw(const std::string& text) const {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
};

// The command strings the receiver got (12 characters before a CR).
V tunings(const sim::SimPort& port) {
  V out;
  std::string cur;
  for (char c : port.sent()) {
    if (c != '\r') {
      cur += c;
    } else {
      if (cur.size() == 12) out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

struct Reset {
  Reset() {
    link_reset();
    tuning = TuningState{};
  }
};

// Guards against a parameter file that is not what the forms write sending a wrong frequency
// or step to the receiver, or the reader running past a short or NUL-filled line.
TEST(BadFilesQvnmain, ParameterReadersRefuseEveryHostileFile) {
  for (const badfiles::Content& c : badfiles::contents()) {
    for (const char* name : {"qvn.f1", "qvn.f2", "qvn.stp"}) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      TestEnv env;
      Reset r;
      env.write(name, c.bytes);
      EnterOnMessages answers;
      char freq[15] = "T0001.000.0A", step[2] = "K", step_val[6] = "25";
      int result = std::strcmp(name, "qvn.f1") == 0   ? r_freq(freq)
                   : std::strcmp(name, "qvn.f2") == 0 ? r_freq2(freq)
                                                      : r_step(step, step_val);
      EXPECT_EQ(result, -1);
      EXPECT_STREQ(freq, "T0001.000.0A");
      EXPECT_STREQ(step, "K");
      EXPECT_STREQ(step_val, "25");
      EXPECT_EQ(answers.shown.size(), 1u);
      EXPECT_EQ(env.read(name), c.bytes);
    }
  }
}

// Guards against a hostile database crashing or trapping the scan, or anything but a
// 12-character string reaching the receiver as a tuning.
TEST(BadFilesQvnmain, DatabaseScanRefusesOrScansHostileDatabases) {
  for (const badfiles::Content& c : badfiles::contents()) {
    for (bool header : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (header ? " after the header" : ""));
      TestEnv env;
      Reset r;
      const std::string bytes = header ? badfiles::with_header(c.bytes) : c.bytes;
      env.write("bad.db", bytes);
      sim::SimOptions opt;
      opt.receiver.fixed_level = '%';
      sim::SimPort& port = sim::install_sim(0, opt);
      EnterOnMessages answers;
      env.keys.type("bad.db\r").key_at(3000, Esc);
      scan_db();
      if (!header) {
        EXPECT_TRUE(answers.saw("non e` un Data_Base")) << "a file without the header was scanned";
        EXPECT_TRUE(tunings(port).empty());
      } else {
        EXPECT_EQ(env.keys.remaining(), 0u) << "the scan ended before ESC";
        for (const std::string& t : tunings(port)) EXPECT_EQ(t.size(), 12u);
      }
      EXPECT_EQ(env.read("bad.db"), bytes);
    }
  }
}

// Guards against a typed name reaching a shell or being split: each name opens its own file.
TEST(BadFilesQvnmain, DatabaseScanOpensTheTypedNameAsItIs) {
  for (const std::string& name : badfiles::names()) {
    if (name.size() > 12 || name.find('\n') != std::string::npos) continue;  // cannot be typed
    SCOPED_TRACE(name);
    TestEnv env;
    Reset r;
    env.write(name, "0\r\nT0145.500.0N  QUI\r\n");
    env.write("a", "0\r\nT0430.000.0W  NO\r\n");  // what a split name would open
    sim::SimOptions opt;
    opt.receiver.fixed_level = '%';
    sim::SimPort& port = sim::install_sim(0, opt);
    EnterOnMessages answers;
    env.keys.type(name + "\r").key_at(3000, Esc);
    scan_db();
    EXPECT_TRUE(answers.shown.empty()) << answers.shown.front();
    V t = tunings(port);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front(), "T0145.500.0N");
    EXPECT_FALSE(env.exists("pwned"));
  }
}

// Guards against the store of manual tuning losing or merging lines of a QVNTMP.DB that holds
// what the suite never writes (NUL bytes, a last line without its end, binary).
TEST(BadFilesQvnmain, ManualTuningStoreKeepsEveryLineOfAHostileQvntmpDb) {
  for (const badfiles::Content& c : badfiles::contents()) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    Reset r;
    sim::install_sim(0);
    env.write("QVNTMP.DB", c.bytes);
    env.keys.type("N145\r5000N\rK25\r\rr").keys({Esc});
    s_man();
    const std::string after = env.read("QVNTMP.DB");
    const std::string stored = "T0145.500.0N  DATA 5-3-1994  ORA 14:07 \r\n";  // the virtual clock's
    ASSERT_GE(after.size(), stored.size());
    EXPECT_EQ(after.substr(after.size() - stored.size()), stored) << "the new line is not last";
    EXPECT_TRUE(badfiles::is_file(after.substr(0, after.size() - stored.size()), c.kept));
  }
}

// Guards against qvnmain blocking on a FIFO or reading a device where a parameter file, the
// scanned database or QVNTMP.DB is meant, and against replacing one by a plain file.
TEST(BadFilesQvnmain, SpecialFilesAreRefusedAsSourcesAndTargets) {
  for (const badfiles::Special& sp : badfiles::special_sources()) {
    SCOPED_TRACE(sp.what);
    for (const char* name : {"qvn.f1", "qvn.f2", "qvn.stp"}) {
      SCOPED_TRACE(name);
      TestEnv env;
      Reset r;
      badfiles::make_special(sp, (env.dir / name).string(), env.files);
      EnterOnMessages answers;
      char freq[15] = "T0001.000.0A", step[2] = "K", step_val[6] = "25";
      int result = std::strcmp(name, "qvn.f1") == 0   ? r_freq(freq)
                   : std::strcmp(name, "qvn.f2") == 0 ? r_freq2(freq)
                                                      : r_step(step, step_val);
      EXPECT_EQ(result, -1);
      EXPECT_STREQ(freq, "T0001.000.0A");
      EXPECT_EQ(answers.shown.size(), 1u);
    }
    {
      TestEnv env;
      Reset r;
      const std::string path = (env.dir / "qvn.f1").string();
      badfiles::make_special(sp, path, env.files);
      const auto kind = badfiles::kind(path);
      std::snprintf(tuning.Freq, sizeof tuning.Freq, "%s", "T0145.500.0N");
      EnterOnMessages answers;
      EXPECT_EQ(salva("qvn.f1"), -1);
      EXPECT_TRUE(answers.saw("NON posso creare il file  < qvn.f1 >")) << answers.shown.size();
      EXPECT_EQ(badfiles::kind(path), kind);
    }
    {
      TestEnv env;
      Reset r;
      badfiles::make_special(sp, (env.dir / "sp.db").string(), env.files);
      sim::SimPort& port = sim::install_sim(0);
      EnterOnMessages answers;
      env.keys.type("sp.db\r");
      scan_db();
      EXPECT_TRUE(answers.saw("non e` un Data_Base")) << answers.shown.size();
      EXPECT_TRUE(tunings(port).empty());
    }
    {
      TestEnv env;
      Reset r;
      sim::install_sim(0);
      const std::string path = (env.dir / "QVNTMP.DB").string();
      badfiles::make_special(sp, path, env.files);
      const auto kind = badfiles::kind(path);
      EnterOnMessages answers;
      env.keys.type("N145\r5000N\rK25\r\rr").keys({Esc});
      s_man();
      EXPECT_TRUE(answers.saw("ERRORE non posso aprire il file QVNTMP.DB")) << answers.shown.size();
      EXPECT_EQ(badfiles::kind(path), kind);
      EXPECT_EQ(env.keys.remaining(), 0u);
    }
  }
}

// Guards against a file name acting on the terminal in the database listing:
// "secret_list\rponti.db" shown as "ponti.db", a BS hiding letters.
TEST(BadFilesQvnmain, DatabaseListingShowsControlCharactersAsQuestionMarks) {
  TestEnv env;
  Reset r;
  env.write("secret_list\rponti.db", "0\r\n");
  env.write("campana\a\b\bX.db", "0\r\n");
  std::string listing;
  platform::set_key_pump([&] {
    if (listing.empty()) listing = env.rows(1, 3);
  });
  env.keys.keys({Esc, Enter});
  scan_db();
  platform::set_key_pump(nullptr);
  EXPECT_NE(listing.find("campana???X.db  secret_list?ponti.db"), std::string::npos) << listing;
}

}  // namespace
