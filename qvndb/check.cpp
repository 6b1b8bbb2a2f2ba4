// qvndb check: a database as the suite's programs read it.
#include <ostream>

#include "common/command_string.h"
#include "common/db_format.h"
#include "qvndb/streams.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

const char* const kHelp =
    "Uso: qvndb check FILE.db\n"
    "Controlla un Data_Base come lo leggono i programmi della suite: la prima riga \"0\", la\n"
    "stringa di comando di ogni record (lettere, cifre, punti, frequenza 100 KHz .. 2032 MHz),\n"
    "le righe oltre i 79 caratteri. Una riga su stdout per problema, col numero di riga.\n"
    "FILE.db \"-\" e` lo standard input.\n"
    "Uscita: 0 nessun problema, 1 problemi trovati, 2 errore d'uso o di file.\n";

}  // namespace

int cmd_check(const std::vector<std::string>& args, Tool& t) {
  static constexpr options::Option kOptions[] = {{'h', "help", false}};
  std::vector<std::string> files;
  if (auto end = read_args(t, "check", kOptions, args, kHelp, files)) return *end;
  if (files.size() != 1) return t.usage("qvndb check: serve un solo FILE.db");
  const std::string& name = files[0];
  Input in(t, name);
  if (!in.open()) return kBadUse;
  int problems = 0;
  const std::string label = shown(name);
  // Prints a problem as file, line and text, and counts it; the count decides the exit status at
  // the end.
  auto report = [&](int line, const std::string& what) {
    t.out << label << ":" << line << ": " << what << "\n";
    ++problems;
  };
  dbformat::LineReader reader(in.from(0));
  std::string line;
  // No first line means either an empty input or a failed read. The failure is asked about first,
  // so that an unreadable file ends as 2 and not as an empty database.
  if (!reader.next(line)) {
    if (in.report_failure()) return kBadUse;
    report(1, "file vuoto: manca l'intestazione \"0\"");
    return kProblems;
  }
  bool record_on_first = false;
  if (reader.truncated()) report(1, "riga di oltre 79 caratteri");
  // Two tests of different strictness: a line the scan takes but the exact test refuses is
  // reported, yet still counts as the header.
  if (!dbformat::header_exact(line)) {
    if (dbformat::header_scan(line)) {
      report(1, "l'intestazione non e` esattamente \"0\" (la scansione la accetta, qvngen no)");
    } else {
      report(1, "manca l'intestazione \"0\"");
      record_on_first = true;
    }
  }
  auto check_record = [&](const std::string& l, int n) {
    // The length goes first: a line too short to hold a command string gets this one report and is
    // not parsed further.
    if (l.size() < static_cast<size_t>(cmdstring::kLength)) {
      report(n, "riga piu` corta di 12 caratteri");
    } else if (const char* why = dbformat::command_error(l)) {
      report(n, why);
    }
  };
  if (record_on_first) check_record(line, 1);
  while (reader.next(line)) {
    int n = reader.line_number();
    if (reader.truncated()) report(n, "riga di oltre 79 caratteri");
    check_record(line, n);
  }
  // The loop also ends when reading fails. That result outranks the problems already printed,
  // since the rest of the file was not checked.
  if (in.report_failure()) return kBadUse;
  return problems ? kProblems : kDone;
}

}  // namespace qvndb
