// The database format helpers: line reading, the two header rules, command-string checks,
// the frequency count and the composed record.
#include "common/db_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of `testo`, given whole (parte 0) or `parte` bytes at a time.
std::vector<std::string> righe(std::string_view testo, size_t parte = 0) {
  size_t at = 0;
  dbformat::LineReader r = parte == 0 ? dbformat::LineReader(testo)
                                      : dbformat::LineReader([&](std::string& out) {
                                          if (at >= testo.size()) return false;
                                          out.append(testo.substr(at, parte));
                                          at += parte;
                                          return true;
                                        });
  std::vector<std::string> out;
  std::string l;
  while (r.next(l)) out.push_back(l);
  return out;
}

using V = std::vector<std::string>;

// Guards against line ends leaking into records or lines being merged or invented, also where
// a part of the text given in parts ends.
TEST(DbFormatLines, LineEndsCtrlZAndLength) {
  struct Caso {
    const char* nome;
    std::string testo;
    V attese;
  } casi[] = {
      {"CR LF", "0\r\nT0145.500.0N  PONTE\r\n", {"0", "T0145.500.0N  PONTE"}},
      {"LF only", "0\nT0145.500.0N\n", {"0", "T0145.500.0N"}},
      {"lone CR", "0\rT0145.500.0N", {"0", "T0145.500.0N"}},
      {"no final line end", "0\r\nR0001.000.0A", {"0", "R0001.000.0A"}},
      {"empty line kept", "0\r\n\r\nT0145.500.0N\r\n", {"0", "", "T0145.500.0N"}},
      {"Ctrl-Z ends the text", "0\r\nT0145.500.0N\r\n\x1AT9999", {"0", "T0145.500.0N"}},
      {"Ctrl-Z inside a line", "0\r\nT0145\x1A.500.0N\r\n", {"0", "T0145"}},
      {"empty text", "", {}},
      {"long line cut, rest dropped", "0\r\n" + std::string(79, 'x') + "yyy\r\nT0145.500.0N\r\n",
       {"0", std::string(79, 'x'), "T0145.500.0N"}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(righe(c.testo), c.attese);
    // The same lines whichever byte a part of the text ends at (a CR and its LF apart).
    for (size_t parte : {1, 2, 3, 80})
      EXPECT_EQ(righe(c.testo, parte), c.attese) << "parts of " << parte;
  }
}

// Guards against a cut line passing unnoticed, or line numbers that skip.
TEST(DbFormatLines, NumbersAndTruncation) {
  dbformat::LineReader r("0\r\n" + std::string(80, 'a') + "\r\n" + std::string(79, 'b') + "\n");
  std::string l;
  ASSERT_TRUE(r.next(l));
  EXPECT_EQ(r.line_number(), 1);
  EXPECT_FALSE(r.truncated());
  ASSERT_TRUE(r.next(l));
  EXPECT_EQ(r.line_number(), 2);
  EXPECT_TRUE(r.truncated());
  ASSERT_TRUE(r.next(l));
  EXPECT_FALSE(r.truncated());
  EXPECT_FALSE(r.next(l));
}

// Guards against the two programs sharing one rule: "0 " is a database for the scan only.
TEST(DbFormatHeader, ExactAndScanRules) {
  struct Caso {
    const char* riga;
    bool esatta, scansione;
  } casi[] = {
      {"0", true, true},    {"0 ", false, true}, {"00", false, true},
      {"", false, false},   {" 0", false, false}, {"T0145.500.0N", false, false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.riga);
    EXPECT_EQ(dbformat::header_exact(c.riga), c.esatta);
    EXPECT_EQ(dbformat::header_scan(c.riga), c.scansione);
  }
}

// Guards against malformed records being taken as frequencies, and good ones refused.
TEST(DbFormatCommand, ChecksEveryFieldAndTheRange) {
  struct Caso {
    const char* cmd;
    const char* motivo;  // nullptr: valid
  } casi[] = {
      {"T0145.500.0N", nullptr},
      {"R2032.000.0U  commento", nullptr},
      {"T0000.100.0A", nullptr},
      {"T0145.500.0", "riga piu` corta di 12 caratteri"},
      {"X0145.500.0N", "lettera dell'attenuatore non valida (R o T)"},
      {"t0145.500.0N", "lettera dell'attenuatore non valida (R o T)"},
      {"T01a5.500.0N", "cifre dei MHz non valide"},
      {"T0145,500.0N", "manca il punto dopo i MHz"},
      {"T0145.5 0.0N", "cifre dei KHz non valide"},
      {"T0145.500:0N", "manca il punto dopo i KHz"},
      {"T0145.500.xN", "cifra delle centinaia di Hz non valida"},
      {"T0145.500.0n", "lettera del modo non valida (A C N W L U)"},
      {"T0145.500.0F", "lettera del modo non valida (A C N W L U)"},
      {"T0000.099.9A", "frequenza sotto 100 KHz"},
      {"T2033.000.0A", "frequenza sopra 2032 MHz"},
      {"T2032.000.1A", "frequenza sopra 2032 MHz"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cmd);
    const char* m = dbformat::command_error(c.cmd);
    if (c.motivo == nullptr) {
      EXPECT_EQ(m, nullptr) << m;
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ(m, c.motivo);
    }
  }
}

// Guards against records that are not 73 characters or put the attenuator letter wrong.
TEST(DbFormatRecord, Compose) {
  std::string r = dbformat::compose_record("0145", "500", "0", "N", "N", "PONTE");
  EXPECT_EQ(r, "T0145.500.0N  PONTE" + std::string(54, ' '));
  EXPECT_EQ(r.size(), 73u);
  EXPECT_EQ(dbformat::command_error(r), nullptr);

  std::string vuoto = dbformat::compose_record("2032", "000", "0", "U", "S", "");
  EXPECT_EQ(vuoto, "R2032.000.0U" + std::string(61, ' '));

  std::string lungo = dbformat::compose_record("0001", "000", "0", "A", "N", std::string(70, 'c'));
  EXPECT_EQ(lungo.size(), 73u);
  EXPECT_EQ(lungo.substr(14), std::string(59, 'c'));
}

}  // namespace
