// qvndb log2csv: the frequencies found by the scans as CSV.
#include <cstdio>
#include <ostream>

#include "common/command_string.h"
#include "common/db_format.h"
#include "qvndb/modes.h"
#include "qvndb/streams.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

// Turns a log of found frequencies into CSV one line at a time. The command opens Input and then
// Output, writes the column names, and passes each line to csv_row, which either fills a row or
// refuses the line. A refused line is reported with its number and the work goes on, changing only
// the exit status.
const char* const kHelp =
    "Uso: qvndb log2csv QVNTMP.TMP|QVNTMP.DB OUT.csv [-f|--force]\n"
    "Scrive le frequenze trovate come CSV: time (ISO 8601), frequency_mhz, mode, attenuator,\n"
    "state (ON/OFF del monitor, vuoto altrimenti).\n"
    "\"-\" e` lo standard input o output; OUT.csv esistente non viene sovrascritto senza --force.\n"
    "Uscita: 0 fatto, 1 righe non riconosciute saltate, 2 errore d'uso o di file.\n";

// One line of the log as a CSV row; false when it is not one.
bool csv_row(const std::string& line, std::string& row) {
  // The command string fills the first 12 characters, so a longer line is needed before line[11]
  // and substr(12) are used.
  if (dbformat::command_error(line) != nullptr || line.size() <= 12) return false;
  int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = -1, used = 0;
  std::string rest = line.substr(12);
  // %n stores how much was read and is not counted in the result: 5 means no seconds, 6 means
  // seconds. After "ORA 14:07" the first %n sets `used`; a following ":30" moves it past the
  // seconds.
  int got = std::sscanf(rest.c_str(), "  DATA %d-%d-%d  ORA %d:%d%n:%d%n", &d, &m, &y, &hh, &mm,
                        &used, &ss, &used);
  bool ok = got >= 5 && d >= 1 && d <= 31 && m >= 1 && m <= 12 && y >= 1 && y <= 9999 &&
            hh >= 0 && hh <= 23 && mm >= 0 && mm <= 59 && (got == 5 || (ss >= 0 && ss <= 60));
  if (!ok) return false;
  if (got == 5) ss = -1;
  // Text after the time other than ON or OFF refuses the whole line.
  std::string state = trim(rest.substr(static_cast<size_t>(used)));
  if (!state.empty() && state != "ON" && state != "OFF") return false;
  char stamp[40];
  if (ss >= 0)
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mm, ss);
  else
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d", y, m, d, hh, mm);
  int32_t count = cmdstring::leading_count(line);
  char mhz[24];
  // 10000 counts make one MHz, so 1450125 gives 145.0125; without the zero padding it would read
  // 145.125.
  std::snprintf(mhz, sizeof mhz, "%d.%04d", count / 10000, count % 10000);
  const Mode* mode = modes::find(line[11]);
  row = std::string(stamp) + "," + mhz + "," + (mode ? mode->short_name : "") + "," +
        (line[0] == cmdstring::kAttenuatorIn ? "on" : "off") + "," + state + "\r\n";
  return true;
}

}  // namespace

int cmd_log2csv(const std::vector<std::string>& args, Tool& t) {
  static constexpr options::Option kOptions[] = {{'f', "force", false}, {'h', "help", false}};
  bool force = false;
  std::vector<std::string> files;
  auto take = [&](const options::Item&) { force = true; };
  if (auto end = read_args(t, "log2csv", kOptions, args, kHelp, files, take)) return *end;
  if (files.size() != 2)
    return t.usage("qvndb log2csv: servono il file delle frequenze trovate e OUT.csv");
  if (t.refuses_existing(files[1], force)) return kBadUse;
  Input in(t, files[0]);
  Output out(t, files[1]);
  // The input is opened first, so one that cannot be read leaves the output untouched.
  if (!in.open() || !out.open()) return kBadUse;
  out.put("time,frequency_mhz,mode,attenuator,state\r\n");
  int bad = 0;
  dbformat::LineReader reader(in.from(0));
  std::string line, row;
  while (out.ok() && reader.next(line)) {
    int n = reader.line_number();
    if (line.empty() || (n == 1 && dbformat::header_scan(line) && line.size() < 12)) continue;
    if (csv_row(line, row)) {
      out.put(row);
    } else {
      t.err << shown(files[0]) << ":" << n << ": riga non riconosciuta: saltata\n";
      ++bad;
    }
  }
  // A read error ends the loop just as the end of the text does. Asking for it first keeps
  // finish() from putting a partial CSV in place of a file.
  if (in.report_failure() || !out.finish()) return kBadUse;
  return bad ? kProblems : kDone;
}

}  // namespace qvndb
