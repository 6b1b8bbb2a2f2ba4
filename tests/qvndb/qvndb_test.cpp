#include <gtest/gtest.h>

#include <sstream>

#include "qvndb/qvndb.h"
#include "tests/support/test_env.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result qvndb_cmd(std::vector<std::string> args) {
  std::ostringstream out, err;
  int rc = qvndb::run(args, out, err);
  return {rc, out.str(), err.str()};
}

std::string record(const std::string& cmd, const std::string& comment) {
  std::string c = comment;
  c.resize(59, ' ');
  return cmd + "  " + c + "\r\n";
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Qvndb, ParsesFrequenciesExactly) {
  struct Case {
    const char* text;
    int scale;
    std::optional<int64_t> hz;
  };
  const Case cases[] = {
      {"145.500", 6, 145500000},     {" 145.00625 ", 6, 145006250}, {"0.1", 6, 100000},
      {"2032", 6, 2032000000},       {"145.5000001", 6, std::nullopt},
      {"145.50000000", 6, 145500000}, {"abc", 6, std::nullopt},     {"", 6, std::nullopt},
      {"1.2.3", 6, std::nullopt},    {"145500000", 0, 145500000},  {"145500000.5", 0, std::nullopt},
      {"-145.5", 6, std::nullopt},   {"99999999999", 6, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(qvndb::parse_hz(c.text, c.scale), c.hz) << c.text;
  // Every mode name of CHIRP and the bookmark lists that the receiver has; the rest are unknown.
  const std::pair<const char*, char> modes[] = {
      {"AM", 'A'},  {"NAM", 'A'},  {"AM-Sync", 'A'}, {"CW", 'C'},   {"CWR", 'C'},
      {"NCW", 'C'}, {"NCWR", 'C'}, {"CW-U", 'C'},    {"FM", 'N'},   {"nfm", 'N'},
      {"Narrow FM", 'N'}, {"WFM", 'W'}, {"WFM (mono)", 'W'}, {"LSB", 'L'}, {"USB", 'U'},
      {"DV", 0},    {"DMR", 0},    {"Auto", 0},      {"Raw I/Q", 0}, {"", 0},
  };
  for (const auto& [name, letter] : modes) EXPECT_EQ(qvndb::mode_letter(name), letter) << name;
  EXPECT_EQ(qvndb::command_for(145500000, 'T', 'N'), "T0145.500.0N");
  EXPECT_EQ(qvndb::command_for(100000, 'R', 'A'), "R0000.100.0A");
}

// Export then import gives the same records, for both list formats.
TEST(Qvndb, RoundTrip) {
  TestEnv env;
  const std::string db = "0\r\n" + record("R0145.500.0N", "PONTE  Monte  Cucco") +
                         record("T0118.700.0A", "") +
                         record("T1296.200.0U", "RADIOFARO-LUNGO beacon") +
                         record("T0007.050.0L", "Calling \"40m\", net; ore 20");
  env.write("orig.db", db);
  Result e = qvndb_cmd({"export", "orig.db", "list.csv"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(has(env.read("list.csv"), "Attenuator"));
  // Narrow FM goes out as CHIRP's voice "FM", the mode the 2 m lists come in with.
  EXPECT_TRUE(has(env.read("list.csv"), "\r\n0,PONTE,145.500000,,0.000000,,88.5,88.5,023,NN,FM,"))
      << env.read("list.csv");
  Result i = qvndb_cmd({"import", "list.csv", "back.db"});
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(env.read("back.db"), db);

  const std::string plain = "0\r\n" + record("T0145.500.0N", "PONTE  Monte") +
                            record("T0088.100.0W", "Radio; locale");
  env.write("plain.db", plain);
  ASSERT_EQ(qvndb_cmd({"export", "plain.db", "bm.csv", "--format", "bookmarks"}).status, 0);
  Result b = qvndb_cmd({"import", "bm.csv", "bm.db"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(env.read("bm.db"), "0\r\n" + record("T0145.500.0N", "PONTE  Monte") +
                                   record("T0088.100.0W", "Radio, locale"));
}

// A CHIRP file with a BOM, comments, extra and missing columns, and rows that must be
// reported with their line numbers and skipped (never rounded).
TEST(Qvndb, ImportsChirpAndReportsBadRows) {
  TestEnv env;
  env.write("chirp.csv",
            "\xEF\xBB\xBF# esportato a mano\r\n"
            "Location,Name,Frequency,Duplex,Offset,Mode,TStep,Extra\r\n"
            "0,Ponte,145.600000,-,0.600000,FM,12.50,x\r\n"
            "1,Vuoto,0.000000,,0,FM,5,\r\n"
            "2,Fine,145.006250,,0,NFM,6.25,\r\n"
            "3,Digi,145.700000,,0,DV,12.5,\r\n"
            "# commento\r\n"
            "4,Alto,2033.000000,,0,AM,5,\r\n"
            "5,\"Torre, \"\"Nord\"\"\",433.500000,,0,nfm,5,\r\n"
            "6,Corto\r\n");
  Result r = qvndb_cmd({"import", "chirp.csv", "out.db"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "chirp.csv:5:")) << r.err;   // 145.00625: not whole 100 Hz
  EXPECT_TRUE(has(r.err, "chirp.csv:6:"));            // DV
  EXPECT_TRUE(has(r.err, "chirp.csv:8:"));            // 2033 MHz
  EXPECT_TRUE(has(r.err, "chirp.csv:10:"));           // too few columns
  EXPECT_FALSE(has(r.err, "chirp.csv:4:"));           // frequency 0: an empty slot
  EXPECT_EQ(env.read("out.db"), "0\r\n" + record("T0145.600.0N", "Ponte") +
                                    record("T0433.500.0N", "Torre, \"Nord\""));
}

TEST(Qvndb, ImportsBookmarksSkippingTheTagBlock) {
  TestEnv env;
  env.write("bookmarks.csv",
            "# Tag name          ;  color\n"
            "Untagged            ; #c0c0c0\n"
            "2m                  ; #ff0000\n"
            "\n"
            "# Frequency ;  Name                     ; Modulation          ;  Bandwidth; Tags\n"
            "   145500000; Chiamata                 ; Narrow FM           ;      10000; 2m\n"
            "   145506250; Fuori passo              ; Narrow FM           ;      10000; 2m\n"
            "     7050000; Quaranta metri           ; LSB                 ;       2800; Untagged\n"
            "   100000000; Radio                    ; WFM (stereo)        ;     160000; Untagged\n"
            "   137100000; Satellite                ; Raw I/Q             ;      40000; Untagged\n");
  Result r = qvndb_cmd({"import", "bookmarks.csv", "bm.db"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "bookmarks.csv:7:")) << r.err;
  EXPECT_TRUE(has(r.err, "bookmarks.csv:10:")) << r.err;
  EXPECT_EQ(env.read("bm.db"), "0\r\n" + record("T0145.500.0N", "Chiamata") +
                                   record("T0007.050.0L", "Quaranta metri") +
                                   record("T0100.000.0W", "Radio"));
}

TEST(Qvndb, CheckReportsEachProblemWithItsLine) {
  TestEnv env;
  env.write("bad.db", "T0145.500.0N  manca l'intestazione\r\n"
                      "T0145\r\n"
                      "T0145.500.0X  modo\r\n"
                      "T2033.000.0A  troppo alto\r\n" +
                          std::string("T0145.500.0A") + std::string(80, 'x') + "\r\n" +
                          record("T0145.500.0A", "buona"));
  Result r = qvndb_cmd({"check", "bad.db"});
  EXPECT_EQ(r.status, 1);
  for (const char* line : {"bad.db:1: manca l'intestazione", "bad.db:2:", "bad.db:3:",
                           "bad.db:4:", "bad.db:5: riga di oltre 79"})
    EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
  EXPECT_FALSE(has(r.out, "bad.db:6:"));

  env.write("good.db", "0\r\n" + record("R0430.000.0U", "ok"));
  Result g = qvndb_cmd({"check", "good.db"});
  EXPECT_EQ(g.status, 0) << g.out;
  EXPECT_EQ(g.out, "");

  env.write("empty.db", "");
  EXPECT_EQ(qvndb_cmd({"check", "empty.db"}).status, 1);
}

TEST(Qvndb, LogToCsv) {
  TestEnv env;
  env.write("QVNTMP.TMP", "T0145.500.0N  DATA 5-3-1994  ORA 14:07:09 \r\n"
                          "R0145.500.0N  DATA 5-3-1994  ORA 14:07:14    ON\r\n"
                          "T0145.500.0N  DATA 15-12-1994  ORA 09:00:00    OFF\r\n"
                          "rumore\r\n"
                          "T1950.101.0A  DATA 5-3-1994  ORA 14:07 \r\n");
  Result r = qvndb_cmd({"log2csv", "QVNTMP.TMP", "log.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "QVNTMP.TMP:4:")) << r.err;
  EXPECT_EQ(env.read("log.csv"),
            "time,frequency_mhz,mode,attenuator,state\r\n"
            "1994-03-05T14:07:09,145.5000,NFM,off,\r\n"
            "1994-03-05T14:07:14,145.5000,NFM,on,ON\r\n"
            "1994-12-15T09:00:00,145.5000,NFM,off,OFF\r\n"
            "1994-03-05T14:07,1950.1010,AM,off,\r\n");
}

// Hostile input: binary bytes, a 10 MB line, a missing file, a folder: messages, no crash.
TEST(Qvndb, HostileInput) {
  TestEnv env;
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  env.write("bin.csv", binary);
  Result b = qvndb_cmd({"import", "bin.csv", "b.db"});
  EXPECT_NE(b.status, 0);
  EXPECT_FALSE(b.err.empty());
  EXPECT_EQ(qvndb_cmd({"check", "bin.csv"}).status, 1);

  env.write("long.csv", "Location,Name,Frequency,Mode\r\n0," + std::string(10 << 20, 'n') +
                            ",145.500000,FM\r\n");
  Result l = qvndb_cmd({"import", "long.csv", "l.db"});
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(env.read("l.db"), "0\r\n" + record("T0145.500.0N", std::string(59, 'n')));

  env.write("nl.csv", "Name,Frequency,Mode\r\n\"riga\r\nspezzata\",145.5,AM\r\n");
  ASSERT_EQ(qvndb_cmd({"import", "nl.csv", "nl.db"}).status, 0);
  EXPECT_EQ(env.read("nl.db"), "0\r\n" + record("T0145.500.0A", "riga  spezzata"));

  EXPECT_EQ(qvndb_cmd({"import", "manca.csv", "m.db"}).status, 2);
  EXPECT_EQ(qvndb_cmd({"check", "."}).status, 2);
}

TEST(Qvndb, ArgumentsAndOverwrite) {
  TestEnv env;
  env.write("l.csv", "Name,Frequency,Mode\r\nA,145.5,FM\r\n");
  env.write("old.db", "0\r\n");
  Result refuse = qvndb_cmd({"import", "l.csv", "old.db"});
  EXPECT_EQ(refuse.status, 2);
  EXPECT_TRUE(has(refuse.err, "--force"));
  EXPECT_EQ(env.read("old.db"), "0\r\n");
  EXPECT_EQ(qvndb_cmd({"import", "l.csv", "old.db", "--force"}).status, 0);
  EXPECT_EQ(env.read("old.db"), "0\r\n" + record("T0145.500.0N", "A"));

  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frulla"},
      {"import", "l.csv"},
      {"import", "l.csv", "x.db", "--presto"},
      {"export", "old.db"},
      {"export", "old.db", "o.csv", "--format", "xml"},
      {"check"},
      {"log2csv", "a"},
  };
  for (const auto& args : bad) EXPECT_EQ(qvndb_cmd(args).status, 2) << ::testing::PrintToString(args);
  EXPECT_EQ(qvndb_cmd({"export", "l.csv", "o.csv"}).status, 2);  // not a database

  for (const char* sub : {"import", "export", "check", "log2csv"}) {
    Result h = qvndb_cmd({sub, "--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_TRUE(has(h.out, std::string("qvndb ") + sub)) << sub;
  }
  EXPECT_EQ(qvndb_cmd({"--help"}).status, 0);
}

// An imported list whose name the database scan (12 characters) or qvngen's "*.db" pickers
// cannot reach is written, and the operator is told why it will not show up there.
TEST(Qvndb, WarnsAboutNamesTheSuiteCannotReach) {
  TestEnv env;
  env.write("l.csv", "Name,Frequency,Mode\r\nA,145.5,FM\r\n");
  struct Case {
    const char* out;
    bool too_long, not_db;
  };
  const Case cases[] = {
      {"lista.db", false, false},      {"Aria2M.DB", false, false},
      {"abcdefghi.db", false, false},  {"abcdefghij.db", true, false},
      {"lista.csv", false, true},      {"aeroporti_lombardia", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    Result r = qvndb_cmd({"import", "l.csv", c.out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(env.read(c.out), "0\r\n" + record("T0145.500.0N", "A"));
    EXPECT_EQ(has(r.err, "piu` di 12 caratteri: la Scansione automatica Data_Base non lo accetta"),
              c.too_long) << r.err;
    EXPECT_EQ(has(r.err, "non finisce in .db"), c.not_db) << r.err;
  }
}
