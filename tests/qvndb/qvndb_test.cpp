// qvndb in-process: formats both ways, the reports of skipped rows, "-" for the standard
// streams, the writer rule for outputs, and hostile input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "qvndb/csv.h"
#include "qvndb/qvndb.h"
#include "tests/support/test_env.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result qvndb_cmd(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int rc = qvndb::run(args, in, out, err);
  return {rc, out.str(), err.str()};
}

// No byte of a message may act on a terminal.
bool terminal_safe(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
  return true;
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
  // Receive-only (Duplex "off"); Name up to 16 characters cut at a word's end.
  EXPECT_TRUE(has(env.read("list.csv"), "\r\n0,PONTE  Monte,145.500000,off,0.000000,,88.5,88.5,023,NN,FM,"))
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
  EXPECT_TRUE(has(r.err, "chirp.csv:4: nessuna frequenza (0.000000 MHz): riga saltata"));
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
  // gqrx's "Raw I/Q" demodulates nothing: the row comes in as narrow FM, and says so.
  EXPECT_TRUE(has(r.err, "bookmarks.csv:10: modo \"Raw I/Q\" senza demodulazione: importata in modo FM (N)\n"))
      << r.err;
  EXPECT_TRUE(has(r.err, "qvndb: 4 record scritti in bm.db, 1 riga saltata, 1 riga senza demodulazione in "
                         "modo FM (N)\n")) << r.err;
  EXPECT_EQ(env.read("bm.db"), "0\r\n" + record("T0145.500.0N", "Chiamata") +
                                   record("T0007.050.0L", "Quaranta metri") +
                                   record("T0100.000.0W", "Radio") + record("T0137.100.0N", "Satellite"));
}

// Guards against letters of a list turned into '?' without a word (a Polish list came in as
// "P?o?sk"), gqrx rows without a demodulator lost, and empty rows skipped unsaid.
TEST(Qvndb, GqrxListWithPolishNamesIsTransliteratedAndReported) {
  TestEnv env;
  env.write("polska.csv",
            "# Tag name          ;  color\n"
            "Untagged            ; #c0c0c0\n"
            "\n"
            "# Frequency ;  Name                     ; Modulation          ;  Bandwidth; Tags\n"
            "   145500000; Płońsk przemiennik       ; Narrow FM           ;      10000; Untagged\n"
            "   118100000; Łódź Lublinek            ; AM                  ;      10000; Untagged\n"
            "\n"
            "   137100000; NOAA Świnoujście         ; Raw I/Q             ;      40000; Untagged\n"
            "   433000000; Kraków ☎ 24h             ; Demod Off           ;      10000; Untagged\n"
            "   ;  ;  ;  ; \n");
  Result r = qvndb_cmd({"import", "polska.csv", "pl.db"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(terminal_safe(r.err)) << r.err;
  // ó is in code page 437 (0xA2); ł ń Ł ź Ś ś become their letters, ☎ has no letter.
  EXPECT_EQ(env.read("pl.db"), "0\r\n" + record("T0145.500.0N", "Plonsk przemiennik") +
                                   record("T0118.100.0A", "L\xA2" "dz Lublinek") +
                                   record("T0137.100.0N", "NOAA Swinoujscie") +
                                   record("T0433.000.0N", "Krak\xA2w ? 24h"));
  for (const char* line : {
           "polska.csv:7: riga vuota: riga saltata\n",
           "polska.csv:8: modo \"Raw I/Q\" senza demodulazione: importata in modo FM (N)\n",
           "polska.csv:9: modo \"Demod Off\" senza demodulazione: importata in modo FM (N)\n",
           "polska.csv:10: riga vuota: riga saltata\n",
           "qvndb: polska.csv: 6 lettere che la code page 437 non ha scritte come la piu` vicina "
           "(la prima alla riga 5: \"Płońsk\" -> \"Plonsk\")\n",
           "qvndb: polska.csv: 1 carattere che la code page 437 non ha scritto come \"?\" "
           "(alla riga 9: \"☎\" -> \"?\")\n",
           "qvndb: 4 record scritti in pl.db, 2 righe saltate, 2 righe senza demodulazione in modo FM (N)\n",
       })
    EXPECT_TRUE(has(r.err, line)) << line << "\n" << r.err;
  // Said once each, not once per row.
  EXPECT_EQ(r.err.find("lettere che"), r.err.rfind("lettere che")) << r.err;

  // The singular forms, and a decomposed accent (n and U+0301) dropped onto its letter.
  env.write("uno.csv", "Name,Frequency,Mode\r\nPon\xCC\x81sk,145.5,FM\r\n,,,\r\n");
  Result u = qvndb_cmd({"import", "uno.csv", "uno.db"});
  EXPECT_EQ(env.read("uno.db"), "0\r\n" + record("T0145.500.0N", "Ponsk"));
  for (const char* line : {"uno.csv:3: riga vuota: riga saltata\n",
                           "qvndb: uno.csv: 1 lettera che la code page 437 non ha scritta come la piu` "
                           "vicina (alla riga 2: \"Pon\xCC\x81sk\" -> \"Ponsk\")\n",
                           "qvndb: 1 record scritto in uno.db, 1 riga saltata\n"})
    EXPECT_TRUE(has(u.err, line)) << line << "\n" << u.err;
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

// Guards against "-" taken as a file name: standard input in, standard output out.
TEST(Qvndb, DashIsStandardInputAndOutput) {
  TestEnv env;
  Result i = qvndb_cmd({"import", "-", "-"}, "Name,Frequency,Mode\r\nA,145.5,FM\r\n");
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(i.out, "0\r\n" + record("T0145.500.0N", "A"));
  Result e = qvndb_cmd({"export", "-", "-"}, i.out);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(has(e.out, "0,A,145.500000,off,")) << e.out;
  Result c = qvndb_cmd({"check", "-"}, i.out);
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_FALSE(env.exists("-"));

  // A list too large to hold in memory is kept aside (in TMPDIR, here the test's folder, with
  // no name) and read twice as a file is: Windows-1252 found at its end changes its start too.
  std::string big = "Name,Frequency,Mode\r\n", want = "0\r\n";
  for (int k = 0; k < 60000; ++k) {
    big += "Caf\xe9 " + std::to_string(k) + ",145.5,FM\r\n";
    want += record("T0145.500.0N", "Caf\x82 " + std::to_string(k));
  }
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string saved = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", env.dir.c_str(), 1);
  Result b = qvndb_cmd({"import", "-", "-"}, big);
  if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(b.out == want) << b.out.substr(0, 200);
  EXPECT_TRUE(has(b.err, "Windows-1252")) << b.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.dir), {}), 0) << "nothing left behind";
}

// Guards against bytes of a downloaded list (an OSC 52 clipboard write, a title, a reset)
// reaching the terminal through the messages.
TEST(Qvndb, TextFromTheListReachesStandardErrorAsGlyphs) {
  TestEnv env;
  const std::string payload = "\x1b]52;c;cHduZWQ=\x07\x1b]0;titolo\x07\x1b" "c\xc2\x9b" "2J";  // C1 CSI as UTF-8
  env.write("list.csv", "Name,Frequency,Mode\r\nA,145.5," + payload + "\r\nB," + payload +
                            ",FM\r\n");
  Result r = qvndb_cmd({"import", "list.csv", "out.db"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(terminal_safe(r.err)) << r.err;
  EXPECT_TRUE(has(r.err, "list.csv:2: modo \"?]52;c;cHduZWQ=??]0;titolo??c?2J\" sconosciuto"))
      << r.err;
  EXPECT_TRUE(has(r.err, "list.csv:3: frequenza \"?]52;c;cHduZWQ=??]0;titolo??c?2J\" non valida"))
      << r.err;
  // A file name of the same kind.
  const std::string name = "x\x1b]0;t\x07.csv";
  env.write(name, "Name,Frequency,Mode\r\nA,abc,FM\r\n");
  Result n = qvndb_cmd({"import", name, "n.db"});
  EXPECT_TRUE(terminal_safe(n.err)) << n.err;
  EXPECT_TRUE(has(n.err, "x?]0;t?.csv:2:")) << n.err;
}

// Guards against a list read in parts giving other rows than the whole text: a quote, a CR and
// its LF or the byte-order mark cut by the end of a part.
TEST(Qvndb, CsvRowsAreTheSameWhereverAPartEnds) {
  const std::string texts[] = {
      "\xEF\xBB\xBFName,Frequency\r\n\"Torre, \"\"Nord\"\"\",145.5\r\nB,\"riga\r\nspezzata\"\n",
      "a;b\rc;d\r\n\"e\nf\";g\n\n;\n",
      "x,\"mai chiusa\r\ny,1\r\nz,\"chiusa\"dopo\nw,2",
      "\"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\",x\ny,3\r",
      "\"a\nb\" c,d\ne,f",
  };
  auto rows = [](const std::string& text, size_t part) {
    size_t at = 0;
    qvndb::CsvReader r = part == 0 ? qvndb::CsvReader(text, ',')
                                   : qvndb::CsvReader(
                                         [&](std::string& out) {
                                           if (at >= text.size()) return false;
                                           out.append(text.substr(at, part));
                                           at += part;
                                           return true;
                                         },
                                         ',');
    std::vector<std::string> all;
    for (qvndb::CsvRow row; r.next(row);) {
      std::string one = std::to_string(row.line) + (row.unterminated ? "!" : ":");
      for (const auto& f : row.fields) one += "[" + f + "]";
      all.push_back(one);
    }
    return all;
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto whole = rows(text, 0);
    for (size_t part : {1, 2, 5}) EXPECT_EQ(rows(text, part), whole) << "parts of " << part;
  }
}

// Guards against a stray quote swallowing the rows after it without a word.
TEST(Qvndb, AnUnterminatedQuoteCostsItsRowOnly) {
  TestEnv env;
  std::string csv = "Name,Frequency,Mode\r\nA,145.5,FM\r\n\"Ponte,145.6,FM\r\n";
  std::string want = "0\r\n" + record("T0145.500.0N", "A");
  for (int i = 0; i < 16; ++i) {
    csv += "R" + std::to_string(i) + ",14" + std::to_string(i % 10) + ".7,FM\r\n";
    want += record("T014" + std::to_string(i % 10) + ".700.0N", "R" + std::to_string(i));
  }
  csv += "\"Torre\",433.5,FM\r\n";
  want += record("T0433.500.0N", "Torre");
  env.write("list.csv", csv);
  Result r = qvndb_cmd({"import", "list.csv", "out.db"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "list.csv:3: virgolette non chiuse: riga saltata")) << r.err;
  EXPECT_TRUE(has(r.err, "18 record scritti in out.db, 1 riga saltata\n")) << r.err;
  EXPECT_EQ(env.read("out.db"), want);
  // The same at the end of the text, and in a bookmarks list.
  env.write("end.csv", "Name,Frequency,Mode\r\nA,145.5,FM\r\nB,\"145.6,FM");
  Result e = qvndb_cmd({"import", "end.csv", "end.db"});
  EXPECT_TRUE(has(e.err, "end.csv:3: virgolette non chiuse")) << e.err;
  EXPECT_EQ(env.read("end.db"), "0\r\n" + record("T0145.500.0N", "A"));
}

// Guards against rows skipped without a count, a reason or a unit, and against an
// out-of-range value called "not a multiple of 100 Hz".
TEST(Qvndb, EverySkippedRowIsCountedWithItsReasonAndValue) {
  TestEnv env;
  env.write("chirp.csv", "Name,Frequency,Mode\r\n"
                         "Vuota,,FM\r\n"
                         "Zero,0,FM\r\n"
                         "Satellite,10489.5,USB\r\n"
                         "Fuori,145.00625,FM\r\n"
                         "Testo,abc,FM\r\n"
                         "Buona,145.5,FM\r\n");
  Result c = qvndb_cmd({"import", "chirp.csv", "c.db"});
  EXPECT_EQ(c.status, 1);
  for (const char* line : {
           "chirp.csv:2: nessuna frequenza: riga saltata",
           "chirp.csv:3: nessuna frequenza (0 MHz): riga saltata",
           "chirp.csv:4: 10489.5 MHz fuori da 100 kHz .. 2032 MHz: riga saltata",
           "chirp.csv:5: 145.00625 MHz non e` sulla griglia di 100 Hz (--round la arrotonda): riga saltata",
           "chirp.csv:6: frequenza \"abc\" non valida: riga saltata",
           "qvndb: 1 record scritto in c.db, 5 righe saltate\n",
       })
    EXPECT_TRUE(has(c.err, line)) << line << "\n" << c.err;
  env.write("bm.csv", "# Frequency ;  Name ; Modulation ;  Bandwidth; Tags\n"
                      "99999; Basso; AM; 10000; Untagged\n"
                      "33439999; gqrx; Narrow FM; 10000; Untagged\n");
  Result b = qvndb_cmd({"import", "bm.csv", "b.db"});
  EXPECT_TRUE(has(b.err, "bm.csv:2: 99999 Hz fuori da 100 kHz .. 2032 MHz")) << b.err;
  EXPECT_TRUE(has(b.err, "bm.csv:3: 33439999 Hz non e` sulla griglia di 100 Hz")) << b.err;
}

// Guards against --round moving values silently, or moving a value onto the grid outside
// the receiver's range.
TEST(Qvndb, RoundPutsValuesOnTheGridAndSaysSo) {
  TestEnv env;
  env.write("bm.csv", "# Frequency ;  Name ; Modulation ;  Bandwidth; Tags\n"
                      "33439999; gqrx; Narrow FM; 10000; Untagged\n"
                      "145500049; sotto; AM; 10000; Untagged\n"
                      "145500050; sopra; AM; 10000; Untagged\n"
                      "145500000; esatta; AM; 10000; Untagged\n"
                      "99949; fuori; AM; 10000; Untagged\n");
  Result r = qvndb_cmd({"import", "bm.csv", "out.db", "--round"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(has(r.err, "bm.csv:2: 33439999 Hz arrotondata a 33440000 Hz")) << r.err;
  EXPECT_TRUE(has(r.err, "bm.csv:6: 99949 Hz fuori da 100 kHz .. 2032 MHz")) << r.err;
  EXPECT_TRUE(has(r.err, "4 record scritti in out.db, 1 riga saltata, 3 frequenze arrotondate\n"))
      << r.err;
  EXPECT_EQ(env.read("out.db"), "0\r\n" + record("T0033.440.0N", "gqrx") +
                                    record("T0145.500.0A", "sotto") +
                                    record("T0145.500.1A", "sopra") +
                                    record("T0145.500.0A", "esatta"));
  env.write("c.csv", "Name,Frequency,Mode\r\nX,145.0062501,FM\r\n");
  Result m = qvndb_cmd({"import", "-r", "c.csv", "c.db"});
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_TRUE(has(m.err, "145.0062501 MHz arrotondata a 145.006300 MHz")) << m.err;
}

// Guards against Latin-1 bytes swallowing the letters after them ("Caf\xe9 Z\xfcrich" read as
// "Caf??h").
TEST(Qvndb, TextThatIsNotUtf8IsReadAsWindows1252WithOneWarning) {
  TestEnv env;
  env.write("l.csv", "Name,Frequency,Mode\r\nCaf\xe9 Z\xfcrich,145.5,FM\r\n\x93Nord\x94,145.6,FM\r\n");
  Result r = qvndb_cmd({"import", "l.csv", "out.db"});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t warn = r.err.find("Windows-1252");
  EXPECT_NE(warn, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Windows-1252", warn + 1), std::string::npos) << "one warning";
  // In the database, code page 437: e acute 0x82, u diaeresis 0x81; curly quotes have no
  // glyph there.
  EXPECT_EQ(env.read("out.db"), "0\r\n" + record("T0145.500.0N", "Caf\x82 Z\x81rich") +
                                    record("T0145.600.0N", "?Nord?"));
}

// Guards against export and import treating an existing output differently, and against a
// stream output (a pipe) replaced by a file.
TEST(Qvndb, ExistingOutputsAndStreams) {
  TestEnv env;
  env.write("radio.db", "0\r\n" + record("T0145.500.0N", "A"));
  env.write("l.csv", "Name,Frequency,Mode\r\nA,145.5,FM\r\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"import", "l.csv", "old.txt"},
                                             {"export", "radio.db", "old.txt"},
                                             {"log2csv", "radio.db", "old.txt"}}) {
    SCOPED_TRACE(args[0]);
    env.write("old.txt", "old\r\n");
    Result r = qvndb_cmd(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "qvndb: old.txt: esiste gia`: usa --force per sostituirlo")) << r.err;
    EXPECT_EQ(env.read("old.txt"), "old\r\n");
    std::vector<std::string> forced = args;
    forced.push_back("-f");
    EXPECT_NE(qvndb_cmd(forced).status, 2);
    EXPECT_NE(env.read("old.txt"), "old\r\n");
  }
  // A FIFO with a reader is written as a stream and stays a FIFO.
  ASSERT_EQ(::mkfifo((env.dir / "pipe").c_str(), 0644), 0);
  std::string got;
  std::thread reader([&] {
    int fd = ::open((env.dir / "pipe").c_str(), O_RDONLY);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
  });
  Result p{2, "", ""};
  for (int i = 0; i < 20000; ++i) {
    p = qvndb_cmd({"export", "radio.db", "pipe"});
    if (!has(p.err, "nessuno legge")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reader.join();
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_TRUE(has(got, "0,A,145.500000,off,")) << got;
  EXPECT_TRUE(std::filesystem::is_fifo(env.dir / "pipe"));
  // No reader: a message at once, no hang, no file.
  Result none = qvndb_cmd({"export", "radio.db", "pipe"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(has(none.err, "qvndb: pipe: non posso scrivere: nessuno legge")) << none.err;
  EXPECT_TRUE(std::filesystem::is_fifo(env.dir / "pipe"));
}

// Guards against reading without end from a device or blocking on a FIFO, and against an
// abort on a file too large to hold.
TEST(Qvndb, DevicesFifosAndHugeInputsAreRefusedWithAMessage) {
  TestEnv env;
  ASSERT_EQ(::mkfifo((env.dir / "pipe.csv").c_str(), 0644), 0);
  env.write("zero.csv", "");
  env.files.fake_device("zero.csv");  // shown as a character device
  for (const char* in : {"zero.csv", "pipe.csv"}) {
    SCOPED_TRACE(in);
    for (const char* sub : {"import", "export", "log2csv"}) {
      Result r = qvndb_cmd({sub, in, "out.db"});
      EXPECT_EQ(r.status, 2);
      EXPECT_TRUE(has(r.err, std::string("qvndb: ") + in + ": non e` un file normale")) << r.err;
    }
    EXPECT_EQ(qvndb_cmd({"check", in}).status, 2);
  }
  EXPECT_FALSE(env.exists("out.db"));
  env.write("big.csv", "Name,Frequency,Mode\r\nA,145.5,FM\r\n");
  env.files.fake_size("big.csv", off_t{1} << 40);
  Result b = qvndb_cmd({"import", "big.csv", "out.db"});
  EXPECT_EQ(b.status, 2);
  EXPECT_TRUE(has(b.err, "qvndb: big.csv: file troppo grande")) << b.err;
}

// Guards against CHIRP export making repeaters simplex, splitting names at the first blank,
// or an export that does not import back to the same records.
TEST(Qvndb, ChirpNamesAreCutAtAWordsEndAndTheRoundTripHolds) {
  TestEnv env;
  struct Case {
    const char* comment;
    const char* name;
    const char* rest;
  };
  const Case cases[] = {
      {"SEA 01", "SEA 01", ""},
      {"RADIOFARO-LUNGO beacon", "RADIOFARO-LUNGO", "beacon"},
      {"Ponte Monte Cucco ripetitore", "Ponte Monte", "Cucco ripetitore"},
      {"ABCDEFGHIJKLMNOPQRSTU x", "", "ABCDEFGHIJKLMNOPQRSTU x"},
      {"  due blank davanti", "", "  due blank davanti"},
      {"A  B", "A  B", ""},
  };
  std::string db = "0\r\n";
  for (const Case& c : cases) db += record("T0145.500.0N", c.comment);
  env.write("radio.db", db);
  Result e = qvndb_cmd({"export", "radio.db", "-"});
  ASSERT_EQ(e.status, 0) << e.err;
  int location = 0;
  for (const Case& c : cases) {
    std::string row = std::to_string(location++) + "," + c.name + ",145.500000,off,";
    EXPECT_TRUE(has(e.out, "\r\n" + row)) << row << "\n" << e.out;
    EXPECT_TRUE(has(e.out, std::string(",5.00,,") + c.rest + ",,,,\r\n")) << c.rest;
  }
  Result i = qvndb_cmd({"import", "-", "-"}, e.out);
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(i.out, db);
}

// Guards against a usage error burying its one line under the whole help.
TEST(Qvndb, UsageErrorsAreOneLineAndVersionAndShortForms) {
  TestEnv env;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"frulla"}, {"import", "x"}, {"export", "-F", "xml", "a", "b"}, {"check"},
           {"log2csv", "--presto", "a", "b"}}) {
    Result r = qvndb_cmd(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_TRUE(has(r.err, "\nVedi 'qvndb --help'.\n")) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  for (const char* v : {"--version", "-V"}) {
    Result r = qvndb_cmd({v});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "qvndb 3.01\n");
  }
  Result h = qvndb_cmd({"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_TRUE(has(h.out, "qvndb import"));
  env.write("radio.db", "0\r\n" + record("T0145.500.0N", "A"));
  EXPECT_EQ(qvndb_cmd({"export", "-F", "bookmarks", "radio.db", "bm.csv"}).status, 0);
  EXPECT_TRUE(has(env.read("bm.csv"), "Narrow FM"));
}
