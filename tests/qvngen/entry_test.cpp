// INSERISCI: new and existing databases, the record form and what reaches the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qvngen/gen_test_util.h"

using namespace gentest;

namespace {

const std::string kPonte = record("T0145.500.0N", "PONTE");

struct Form {
  const char *comm, *mhz, *khz, *hz, *modo, *atten;
};

void type_form(TestEnv& env, const Form& f) {
  for (const char* v : {f.comm, f.mhz, f.khz, f.hz, f.modo, f.atten})
    env.keys.type(v).keys({key::Enter});
}

// Answer "S" and a name: the new-database path.
void new_db(TestEnv& env, const char* name) {
  env.keys.type("S").keys({key::Enter}).type(name).keys({key::Enter});
}

}  // namespace

// The file must hold the header and then exactly one 73-character CR LF line per saved
// form, each on disk before the next form is shown.
TEST(QvngenEntry, NewDatabaseGetsHeaderAndOneLinePerForm) {
  TestEnv env;
  std::vector<std::string> on_disk;
  platform::set_key_pump([&] { on_disk.push_back(env.read("test.db")); });
  new_db(env, "test");
  type_form(env, {"PONTE", "0145", "500", "0", "N", "N"});
  type_form(env, {"RADIO", "0430", "000", "5", "W", "S"});
  env.keys.keys({key::Esc});
  EXPECT_EQ(run_gen("I"), 0);
  platform::set_key_pump(nullptr);

  const std::string radio = record("R0430.000.5W", "RADIO");
  EXPECT_EQ(kPonte.size(), 73u);
  EXPECT_EQ(kPonte, "T0145.500.0N  PONTE" + std::string(54, ' '));
  EXPECT_EQ(env.read("test.db"), "0\r\n" + kPonte + "\r\n" + radio + "\r\n");
  EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), "0\r\n" + kPonte + "\r\n"), on_disk.end());
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// ESC on the first form must leave a database holding only its header, with one beep.
TEST(QvngenEntry, EscOnFirstFormLeavesOnlyTheHeader) {
  TestEnv env;
  ScreenLog log(env);
  new_db(env, "test");
  env.keys.keys({key::Esc});
  run_gen("I");
  EXPECT_TRUE(log.saw("[ Data_Base test.db ]    < ESC > per TERMINARE"));
  EXPECT_EQ(env.read("test.db"), "0\r\n");
  EXPECT_EQ(tones(env, 2000), 10);
}

// The numeric fields take exactly their digits, and the kHz range follows the MHz typed:
// a frequency outside 100 kHz .. 2032.000 MHz must not be accepted.
TEST(QvngenEntry, FieldsRefuseWhatDoesNotFit) {
  struct Case {
    const char* what;
    const char* mhz_typed;  // first try of the MHz field
    const char* mhz;
    const char* khz_typed;  // first try of the kHz field
    const char* khz;
    const char* message;
    const char* cmd;
  };
  const Case cases[] = {
      {"three MHz digits", "145", "0145", "500", "500", "Error, entry must fit the pattern 'DDDD'.",
       "T0145.500.0N"},
      {"MHz beyond 2032", "2033", "2032", "000", "000", "Error, number must be between 0 and 2032.",
       "T2032.000.0N"},
      {"MHz 2032 allows kHz 000 only", "2032", "2032", "001", "000",
       "Error, number must be between 0 and 0.", "T2032.000.0N"},
      {"MHz 0000 needs kHz from 100", "0000", "0000", "099", "100",
       "Error, number must be between 100 and 999.", "T0000.100.0N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    ScreenLog log(env);
    new_db(env, "test");
    env.keys.type("PONTE").keys({key::Enter});
    env.keys.type(c.mhz_typed).keys({key::Enter});
    if (std::string(c.mhz_typed) != c.mhz) env.keys.keys({key::CtrlBackspace}).type(c.mhz).keys({key::Enter});
    env.keys.type(c.khz_typed).keys({key::Enter});
    if (std::string(c.khz_typed) != c.khz) env.keys.keys({key::CtrlBackspace}).type(c.khz).keys({key::Enter});
    env.keys.type("0").keys({key::Enter}).type("N").keys({key::Enter}).type("N").keys({key::Enter});
    env.keys.keys({key::Esc});
    run_gen("I");
    EXPECT_TRUE(log.saw(c.message));
    EXPECT_EQ(env.read("test.db"), "0\r\n" + record(c.cmd, "PONTE") + "\r\n");
  }
}

// A form finished with a required field empty (or blank) writes nothing, beeps, and is
// offered again; a kHz left behind by a later MHz change is refused the same way.
TEST(QvngenEntry, IncompleteFormIsNotWritten) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
  };
  auto k = [](const std::string& s) {
    std::vector<uint16_t> v;
    for (unsigned char ch : s) v.push_back(platform::key_for_char(ch));
    return v;
  };
  auto join = [](std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  const std::vector<uint16_t> E = {key::Enter};
  const Case cases[] = {
      {"all empty", join({E, E, E, E, E, E})},
      {"mode left blank", join({k("X"), E, k("0145"), E, k("500"), E, k("0"), E, E, k("N"), E})},
      {"PgDn past the fields", join({k("X"), {key::PgDn}, k("N"), E})},
      {"MHz raised to 2032 after kHz 500",
       join({k("X"), E, k("0145"), E, k("500"), E, k("0"), E, k("N"), E,
             {key::Up, key::Up, key::Up, key::Up, key::CtrlBackspace}, k("2032"), {key::PgDn},
             k("N"), E})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    new_db(env, "test");
    for (uint16_t code : c.keys) env.keys.keys({code});
    env.keys.keys({key::Esc});
    run_gen("I");
    EXPECT_EQ(env.read("test.db"), "0\r\n");
    EXPECT_EQ(tones(env, 2000), 20);  // the refused form, then ESC on the next
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Answer "N": records go after the last line of the picked database; a file without the
// header is refused and left as it was.
TEST(QvngenEntry, ExistingDatabase) {
  const std::string old_rec = record("T0100.000.0A", "VECCHIO");
  {
    TestEnv env;
    env.write("radio.db", "0\r\n" + old_rec + "\r\n");
    env.keys.keys({key::Enter, key::Enter});  // "N" as shown, the only name in the picker
    type_form(env, {"PONTE", "0145", "500", "0", "N", "N"});
    env.keys.keys({key::Esc});
    run_gen("I");
    EXPECT_EQ(env.read("radio.db"), "0\r\n" + old_rec + "\r\n" + kPonte + "\r\n");
  }
  {
    TestEnv env;
    ScreenLog log(env);
    env.write("qvntmp.db", old_rec + "\r\n");
    env.keys.keys({key::Enter, key::Enter, key::Enter});
    run_gen("I");
    EXPECT_TRUE(log.saw("Il file < qvntmp.db > NON e` un Data_Base.  ENTER per proseguire"));
    EXPECT_EQ(env.read("qvntmp.db"), old_rec + "\r\n");
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// A database left by an editor without a last line end, or with a Ctrl-Z end mark, must
// get the new record on a line of its own.
TEST(QvngenEntry, EditedDatabaseEndIsMended) {
  for (const std::string tail : {"", "\x1a", "\r\n\x1a"}) {
    TestEnv env;
    env.write("radio.db", "0\r\nT1" + tail);
    env.keys.keys({key::Enter, key::Enter});
    type_form(env, {"PONTE", "0145", "500", "0", "N", "N"});
    env.keys.keys({key::Esc});
    run_gen("I");
    EXPECT_EQ(env.read("radio.db"), "0\r\nT1\r\n" + kPonte + "\r\n");
  }
}

// A new name that is already a file: nothing is added unless the operator says "S"; a
// database gets no second header; an empty file gets one; any other file is refused as not
// a database before the question (its text would stand before the records); the file is
// found whatever the case of its name.
TEST(QvngenEntry, NewNameOfAnExistingFileAsksFirst) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    bool yes;
    std::string after;
  };
  const Case cases[] = {
      {"database in upper case, S", "TEST.DB", "0\r\nR1\r\n", true, "0\r\nR1\r\n" + kPonte + "\r\n"},
      {"database, N", "test.db", "0\r\n", false, "0\r\n"},
      {"empty file, S", "test.db", "", true, "0\r\n" + kPonte + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    ScreenLog log(env);
    env.write(c.file, c.content);
    new_db(env, "test");
    if (c.yes) {
      env.keys.type("S").keys({key::Enter});
      type_form(env, {"PONTE", "0145", "500", "0", "N", "N"});
      env.keys.keys({key::Esc});
    } else {
      env.keys.keys({key::Enter});
    }
    run_gen("I");
    EXPECT_TRUE(log.saw(std::string("Il file < ") + c.file + " > esiste."));
    EXPECT_EQ(env.read(c.file), c.after);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.dir), {}), 1);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Guards against records appended to a text file that is not a database (a "0" header
// mid-file, then records after the text): refused with the check's own report.
TEST(QvngenEntry, NewNameOfAFileThatIsNotADatabaseIsRefused) {
  TestEnv env;
  ScreenLog log(env);
  env.write("test.db", "appunti\r\n");
  new_db(env, "test");
  env.keys.keys({key::Enter});
  run_gen("I");
  EXPECT_TRUE(log.saw("Il file < test.db > NON e` un Data_Base.  ENTER per proseguire"));
  EXPECT_FALSE(log.saw("Il file < test.db > esiste."));
  EXPECT_EQ(env.read("test.db"), "appunti\r\n");
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// The first answer and the name: an emptied answer is "new", ESC ends at once, an empty
// name is refused with its report and creates nothing, ESC after a name takes it.
TEST(QvngenEntry, AnswerAndName) {
  {
    TestEnv env;
    ScreenLog log(env);
    env.keys.keys({key::CtrlBackspace, key::Enter, key::Enter, key::Enter});
    run_gen("I");
    EXPECT_TRUE(log.saw("Nome Data_Base ?"));
    EXPECT_TRUE(log.saw("DEVI specificare un nome per il Data_Base.  ENTER per terminare."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.dir), {}), 0);
  }
  {
    TestEnv env;
    ScreenLog log(env);
    env.keys.keys({key::Esc});
    run_gen("I");
    EXPECT_FALSE(log.saw("Nome Data_Base ?"));
    EXPECT_FALSE(log.saw("Seleziona"));
  }
  {
    TestEnv env;
    env.keys.type("S").keys({key::Enter}).type("log_1").keys({key::Esc, key::Esc});
    run_gen("I");
    EXPECT_EQ(env.read("log_1.db"), "0\r\n");
  }
}
