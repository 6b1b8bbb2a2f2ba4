// qvngen over the hostile corpus: the viewers (V, VA), ORDINA, RICERCA, INSERISCI into an
// existing database, Copia and the editor line of QVN.EDT, databases with names a shell
// would mangle picked from the directory picker, and FIFOs, sockets, folders and devices as
// sources and targets. No crash, no hang, nothing run, no line lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/badfiles/badfiles.h"
#include "tests/qvngen/gen_test_util.h"

namespace {

using namespace gentest;
using V = std::vector<std::string>;

constexpr const char* kViewer = "<PageUp> & <PageDown>, <Esc> to exit";

void typed(TestEnv& env, const std::string& text) {
  for (unsigned char c : text) env.keys.keys({c == '\r' ? key::Enter : platform::key_for_char(c)});
}

TEST(BadFilesQvngen, EveryCommandTakesHostileContent) {
  for (const badfiles::Content& c : badfiles::contents()) {
    SCOPED_TRACE(c.what);
    const std::string db = badfiles::with_header(c.bytes);
    {
      SCOPED_TRACE("VA");
      TestEnv env;
      env.write("bad.txt", c.bytes);
      ScreenLog log(env);
      env.keys.keys({key::Enter, key::PgDn, key::PgUp, key::Esc});
      run_gen("VA");
      EXPECT_TRUE(log.saw(kViewer));
      EXPECT_EQ(env.keys.remaining(), 0u);
      EXPECT_EQ(env.read("bad.txt"), c.bytes);
    }
    {
      SCOPED_TRACE("V");
      TestEnv env;
      env.write("bad.db", db);
      ScreenLog log(env);
      env.keys.keys({key::Enter, key::PgDn, key::Esc});
      run_gen("V");
      EXPECT_TRUE(log.saw(kViewer));
      EXPECT_EQ(env.keys.remaining(), 0u);
    }
    {
      SCOPED_TRACE("ORDINA");
      TestEnv env;
      env.write("bad.db", db);
      env.keys.keys({key::Enter});
      EXPECT_EQ(run_gen("O"), 0);
      EXPECT_TRUE(badfiles::is_file(env.read("bad.db"), c.sorted));
    }
    {
      SCOPED_TRACE("RICERCA");
      TestEnv env;
      env.write("bad.db", db);
      ScreenLog log(env);
      env.keys.keys({key::Enter});
      typed(env, "0\r");
      env.keys.keys({key::Esc, key::Esc});
      run_gen("R");
      EXPECT_TRUE(log.saw(kViewer));
      EXPECT_FALSE(env.exists("d$$$.txt"));
      EXPECT_EQ(env.read("bad.db"), db);
      EXPECT_EQ(env.keys.remaining(), 0u);
    }
    {
      SCOPED_TRACE("INSERISCI");
      TestEnv env;
      env.write("bad.db", db);
      env.keys.keys({key::Enter, key::Enter});  // not a new database; the picker's only file
      typed(env, "PONTE\r0145\r500\r0\rN\rN\r");
      env.keys.keys({key::Esc});
      run_gen("I");
      std::string after = env.read("bad.db");
      const std::string rec = record("T0145.500.0N", "PONTE") + "\r\n";
      ASSERT_GE(after.size(), rec.size());
      EXPECT_EQ(after.substr(after.size() - rec.size()), rec);
      std::string kept = db;
      if (!kept.empty() && kept.back() == '\x1a') kept.pop_back();
      EXPECT_EQ(after.compare(0, kept.size(), kept), 0) << "the old content was not kept";
      EXPECT_EQ(env.keys.remaining(), 0u);
    }
    {
      SCOPED_TRACE("Copia");
      TestEnv env;
      env.write("bad.txt", c.bytes);
      env.keys.keys({key::Enter});
      typed(env, "copia.txt\r");
      run_gen("C");
      EXPECT_EQ(env.read("copia.txt"), c.bytes);
      EXPECT_EQ(env.keys.remaining(), 0u);
    }
    {
      SCOPED_TRACE("Edit");
      TestEnv env;
      env.write("QVN.EDT", c.bytes);
      run_gen("E");
      ASSERT_LE(env.runner.lines.size(), 1u);
      for (const std::string& l : env.runner.lines) {
        EXPECT_LE(l.size(), 81u);
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
      }
    }
  }
}

// Guards against a picked name being split, quoted away or run: each command works on the
// file of that exact name.
TEST(BadFilesQvngen, HostileNamesFromThePickerAreUsedAsTheyAre) {
  const std::string db = "0\r\nT0430.000.0W  DUE\r\nT0145.500.0N  UNO\r\n";
  const std::string sorted_db = "0\r\nT0145.500.0N  UNO\r\nT0430.000.0W  DUE\r\n";
  for (const std::string& name : badfiles::names()) {
    SCOPED_TRACE(name);
    TestEnv env;
    env.write(name, db);
    {
      ScreenLog log(env);
      env.keys.keys({key::Enter, key::Esc});
      run_gen("V");
      EXPECT_TRUE(log.saw(kViewer));
    }
    env.keys.keys({key::Enter});
    run_gen("O");
    EXPECT_EQ(env.read(name), sorted_db);
    env.keys.keys({key::Enter});
    typed(env, "UNO\r");
    env.keys.keys({key::Esc, key::Esc});
    run_gen("R");
    EXPECT_EQ(env.keys.remaining(), 0u);
    EXPECT_FALSE(env.exists("pwned"));
    EXPECT_FALSE(env.exists("d$$$.txt"));
  }
}

// Guards against a command blocking on a FIFO, reading a device without end, or replacing a
// special file by a plain one: each is refused with the command's own message.
TEST(BadFilesQvngen, SpecialFilesAsSourcesAndTargetsAreRefused) {
  const std::string not_db = "Il file < sp.db > NON e` un Data_Base.  ENTER per proseguire";
  const std::string not_file = " [ sp.db/*.* ]  NON e` un FILE.    ENTER per continuare.";
  const std::string copy_failed = " Copiatura FALLITA.  Enter per continuare ";
  struct Case {
    const char* what;
    const char* sel;
    bool target;       // the special file is the destination dst.db of a copy of a.db
    std::string keys;  // typed; '\r' is Enter; '>' is Right
    std::string message;
    std::string folder_keys, folder_message;  // a folder is listed first, as a folder
  };
  const Case cases[] = {
      {"V", "V", false, "\r\r", not_db, "\r\r", not_file},
      {"ORDINA", "O", false, "\r\r", not_db, "\r\r", not_file},
      {"INSERISCI into it", "I", false, "N\r\r\r", not_db, "N\r\r\r", not_file},
      {"INSERISCI under its name", "I", false, "S\rsp\r\r", not_db, "S\rsp\r\r", not_db},
      {"Copia from it", "C", false, "\rcopia.db\r\r", copy_failed, "\r\r", not_file},
      {"Copia onto it", "C", true, "\rdst.db\r\r", copy_failed, ">\rdst.db\r\r", copy_failed},
      {"the editor line", "E", false, "\r", " NON trovo il file  < QVN.EDT >   ENTER per terminare",
       "\r", " NON trovo il file  < QVN.EDT >   ENTER per terminare"},
  };
  for (const badfiles::Special& sp : badfiles::special_sources()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + sp.what);
      TestEnv env;
      std::string name = c.target ? "dst.db" : c.sel == std::string("E") ? "QVN.EDT" : "sp.db";
      std::string path = (env.dir / name).string();
      if (c.target) env.write("a.db", "0\r\n");
      badfiles::make_special(sp, path, env.files);
      auto kind = badfiles::kind(path);
      const bool folder = sp.make == badfiles::make_folder;
      ScreenLog log(env);
      for (char k : folder ? c.folder_keys : c.keys) {
        if (k == '>') env.keys.keys({key::Right});
        else typed(env, std::string(1, k));
      }
      try {
        run_gen(c.sel);
      } catch (const platform::ScriptExhausted&) {
        ADD_FAILURE() << "qvngen wanted more keys at:\n" << env.rows(1, 25);
      }
      const std::string& want = folder ? c.folder_message : c.message;
      EXPECT_TRUE(log.saw(want)) << want;
      EXPECT_EQ(env.keys.remaining(), 0u);
      EXPECT_EQ(badfiles::kind(path), kind);
      EXPECT_FALSE(env.exists("copia.db"));
      EXPECT_TRUE(env.runner.lines.empty());
    }
  }
}

}  // namespace
