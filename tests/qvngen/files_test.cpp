// The file commands: delete with confirmation, copy with its refusals and the overwrite
// question, the pickers' refusal of folders, and the editor line of QVN.EDT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/names.h"
#include "tests/qvngen/gen_test_util.h"

using namespace gentest;

namespace {

std::vector<uint16_t> typed(const std::string& s) {
  std::vector<uint16_t> v;
  for (unsigned char ch : s) v.push_back(platform::key_for_char(ch));
  return v;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void script(TestEnv& env, const std::vector<uint16_t>& keys) {
  for (uint16_t k : keys) env.keys.keys({k});
}

}  // namespace

// Only "S" confirmed with ENTER may delete; the shown "N", an emptied answer or ESC keep
// the file.
TEST(QvngenCancella, DeletesOnlyOnSAndEnter) {
  struct Case {
    const char* what;
    std::vector<uint16_t> answer;
    bool deleted;
  };
  const Case cases[] = {
      {"ENTER on the shown N", {key::Enter}, false},
      {"S and ENTER", typed("S") + std::vector<uint16_t>{key::Enter}, true},
      {"emptied answer", {key::CtrlBackspace, key::Enter}, false},
      {"S and ESC", typed("S") + std::vector<uint16_t>{key::Esc}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    ScreenLog log(env);
    env.write("note.txt", "testo\r\n");
    script(env, std::vector<uint16_t>{key::Enter} + c.answer);
    run_gen("A");
    EXPECT_TRUE(log.saw("CANCELLO  note.txt "));
    EXPECT_EQ(env.exists("note.txt"), !c.deleted);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// The copy must refuse a target that is the source in another case, ask before
// overwriting, and report a copy that could not be made.
TEST(QvngenCopia, RefusalsQuestionAndCopy) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // name=content; the source A.DB is always there
    std::vector<uint16_t> keys;      // after picking A.DB
    const char* shows;
    std::vector<std::string> after;  // name=content expected
  };
  const std::vector<uint16_t> E = {key::Enter};
  const Case cases[] = {
      {"same name in lower case", {}, typed("a.db") + E + E, "Nome file SORGENTE = DESTINAZIONE.  ENTER per continuare",
       {"A.DB=sorgente"}},
      {"new name", {}, typed("copia.db") + E, "Inserisci un nome file", {"A.DB=sorgente", "copia.db=sorgente"}},
      {"ESC on the name", {}, typed("copia.db") + std::vector<uint16_t>{key::Esc}, "Inserisci un nome file",
       {"A.DB=sorgente"}},
      {"overwrite: ENTER keeps S", {"b.db=vecchio"}, typed("b.db") + E + E, " Il file esite. Sovrascrivo ? ",
       {"A.DB=sorgente", "b.db=sorgente"}},
      {"overwrite: N and ENTER", {"b.db=vecchio"}, typed("b.db") + E + typed("N") + E,
       " Il file esite. Sovrascrivo ? ", {"A.DB=sorgente", "b.db=vecchio"}},
      {"overwrite: ESC", {"b.db=vecchio"}, typed("b.db") + E + std::vector<uint16_t>{key::Esc},
       " Il file esite. Sovrascrivo ? ", {"A.DB=sorgente", "b.db=vecchio"}},
      {"overwrite a name in another case", {"B.DB=vecchio"}, typed("b.db") + E + E,
       " Il file esite. Sovrascrivo ? ", {"A.DB=sorgente", "B.DB=sorgente"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    ScreenLog log(env);
    env.write("A.DB", "sorgente");
    for (const auto& f : c.files) env.write(f.substr(0, f.find('=')), f.substr(f.find('=') + 1));
    script(env, E + c.keys);
    run_gen("C");
    EXPECT_TRUE(log.saw(c.shows));
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(env.dir)) {
      std::string n = e.path().filename().string();
      after.push_back(n + "=" + env.read(n));
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// A copy that cannot be made is reported with the file at fault and the reason (a bare
// "FALLITA" leaves the operator guessing), beeped, and acknowledged with a key.
TEST(QvngenCopia, FailedCopyIsReportedWithItsReason) {
  struct Case {
    const char* what;
    const char* target;
    platform::FileOp op;  // the call made to fail with EACCES; Close for none
    const char* name_part;
    const char* why;
  };
  const Case cases[] = {
      {"a folder as the target", "zz", platform::FileOp::Close, "", " zz: non e` un file normale"},
      {"an unreadable source", "copia.db", platform::FileOp::Open, "A.DB", " A.DB: permesso negato"},
      {"a target with another name (a hard link)", "legato.db", platform::FileOp::Close, "",
       " legato.db: ha altri nomi (link fisici)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    ScreenLog log(env);
    env.write("A.DB", "sorgente");
    std::filesystem::create_directory(env.dir / "zz");
    env.write("legato.db", "vecchio");
    std::filesystem::create_hard_link(env.dir / "legato.db", env.dir / "altro.db");
    if (c.op != platform::FileOp::Close) env.files.fail(c.op, EACCES, c.name_part);
    // A.DB is right of the folder; no question to overwrite: neither a folder nor a file
    // with other names is ever replaced.
    script(env, std::vector<uint16_t>{key::Right, key::Enter} + typed(c.target) +
                    std::vector<uint16_t>{key::Enter, key::Enter});
    run_gen("C");
    const std::string shown = log.screen_with(" Copiatura FALLITA.  Enter per continuare ");
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_TRUE(std::filesystem::is_directory(env.dir / "zz"));
    EXPECT_FALSE(env.exists("copia.db"));
    EXPECT_EQ(env.read("legato.db"), "vecchio");
    EXPECT_EQ(tones(env, 2000), 10);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// A folder chosen in a picker is not a file: every command refuses it with its report.
TEST(QvngenPicker, FolderIsNotAFile) {
  for (const char* sel : {"A", "C", "VA"}) {
    SCOPED_TRACE(sel);
    TestEnv env;
    ScreenLog log(env);
    std::filesystem::create_directory(env.dir / "sub");
    env.write("sub/dentro.txt", "x");
    env.keys.keys({key::Enter, key::Enter});
    run_gen(sel);
    EXPECT_TRUE(log.saw(" [ sub/*.* ]  NON e` un FILE.    ENTER per continuare. "));
    EXPECT_TRUE(env.exists("sub/dentro.txt"));
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Edit runs the first line of QVN.EDT, and only that line, through the shell runner;
// without the file it reports and runs nothing.
TEST(QvngenEdit, RunsTheFirstLineOfQvnEdt) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::vector<std::string> run;
  };
  const Case cases[] = {
      {"CR LF lines", "QVN.EDT", "vi radio.db\r\nnano altro\r\n", {"vi radio.db"}},
      {"LF lines", "QVN.EDT", "nano radio.db\nvi altro\n", {"nano radio.db"}},
      {"name in lower case, Ctrl-Z end mark", "qvn.edt", "ed radio.db\x1a", {"ed radio.db"}},
      {"missing", nullptr, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An installed copy stands in for a missing one (scripts/check-fresh-clone.sh runs that).
    if (!c.file && !platform::installed_data_file("QVN.EDT").empty()) continue;
    TestEnv env;
    ScreenLog log(env);
    if (c.file) env.write(c.file, c.content);
    else env.keys.keys({key::Enter});
    run_gen("E");
    EXPECT_EQ(env.runner.lines, c.run);
    EXPECT_EQ(log.saw(" NON trovo il file  < QVN.EDT >   ENTER per terminare"), c.file == nullptr);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Modifica warns that the database must be sorted afterwards, waits for a key, then runs
// the editor.
TEST(QvngenModifica, WarnsThenRunsTheEditor) {
  TestEnv env;
  ScreenLog log(env);
  env.write("QVN.EDT", "vi radio.db\r\n");
  env.keys.keys({key::Enter});
  run_gen("M");
  std::string s = log.screen_with("ATTENZIONE");
  EXPECT_NE(s.find("\n                ATTENZIONE ......\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\n        Dopo aver modificato il file DEVI usare l'opzione ORDINA\n"), std::string::npos);
  EXPECT_NE(s.find("\n        nel file ti verranno inseriti anche dei caratteri strani.\n"), std::string::npos);
  EXPECT_NE(s.find(" ENTER per continuare ...."), std::string::npos);
  EXPECT_EQ(env.runner.lines, std::vector<std::string>{"vi radio.db"});
}

// Dir only shows the picker: nothing is changed whatever is chosen.
TEST(QvngenDir, ShowsThePicker) {
  TestEnv env;
  ScreenLog log(env);
  env.write("uno.db", "0\r\n");
  env.write("due.txt", "x");
  env.keys.keys({key::Right, key::Enter});
  run_gen("D");
  EXPECT_TRUE(log.saw("Directory of *.*    2 files"));
  EXPECT_TRUE(log.saw("due.txt"));
  EXPECT_EQ(env.read("uno.db"), "0\r\n");
  EXPECT_EQ(env.read("due.txt"), "x");
}
