// qvndb export: a database as CHIRP's CSV or as a bookmarks list.
#include <cstdio>
#include <ostream>

#include "common/command_string.h"
#include "platform/terminal/cp437.h"
#include "qvndb/csv.h"
#include "qvndb/modes.h"
#include "qvndb/streams.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

const char* const kHelp =
    "Uso: qvndb export IN.db OUT.csv [-F|--format chirp|bookmarks] [-f|--force]\n"
    "Scrive i record di un Data_Base come CSV di CHIRP (predefinito) o come file di segnalibri.\n"
    "CHIRP: Location da 0; Name = quanto del commento sta in 16 caratteri, tagliato alla fine\n"
    "di una parola, Comment = il resto (import li riunisce: lo stesso record); ogni canale e`\n"
    "di sola ricezione (Duplex \"off\"): il Data_Base non ha dati di trasmissione. Se qualche\n"
    "record ha l'attenuatore inserito si aggiunge la colonna Attenuator.\n"
    "Il modo N (FM stretta) diventa \"FM\" di CHIRP, il modo dei canali in fonia.\n"
    "Segnalibri: frequenza in Hz, nome = commento, modulazione e larghezza di banda dal modo.\n"
    "IN.db \"-\" e` lo standard input, OUT.csv \"-\" lo standard output; una pipe o un\n"
    "dispositivo sono scritti come flusso. OUT.csv esistente non viene sovrascritto senza\n"
    "--force.\n"
    "Uscita: 0 fatto, 1 record non validi saltati, 2 errore d'uso o di file.\n";

constexpr size_t kNameMax = 16;

// Name: the longest start of the comment that ends at a word's end within kNameMax
// characters; Comment: what follows the one blank after it. Import joins them with one blank,
// so the record comes back the same.
void split_name(const std::string& comment, std::string& name, std::string& rest) {
  // The result when no cut is found, as with a first word of more than 16 characters: no name, the
  // whole text in Comment.
  name.clear();
  rest = comment;
  // Import trims Name on both sides but Comment just at its end, so a comment with leading blanks
  // goes whole into Comment to keep them.
  if (comment.empty() || comment[0] == ' ') return;
  // Tries the longest cut first. "Torre di controllo Nord" fails from 16 down to 9 and is cut at
  // 8: "Torre di" and "controllo Nord". The character before the cut must not be a blank, because
  // import would trim it from Name; with two blanks in a row, the second one stays at the start of
  // Comment.
  for (size_t k = std::min(kNameMax, comment.size()); k > 0; --k) {
    if ((k == comment.size() || comment[k] == ' ') && comment[k - 1] != ' ') {
      name = comment.substr(0, k);
      rest = k == comment.size() ? "" : comment.substr(k + 1);
      return;
    }
  }
}

std::string chirp_header(bool attenuator) {
  return std::string("Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
                     "DtcsPolarity,Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE") +
         (attenuator ? ",Attenuator\r\n" : "\r\n");
}

// The order and number of the values must match chirp_header, called with the same `attenuator`.
// The name is split before the change to UTF-8, so the 16 characters are counted in code page 437
// bytes, one per glyph, and the written field may take more bytes than that.
std::string chirp_row(const DbRecord& r, int location, bool attenuator) {
  std::string name, rest;
  split_name(r.comment, name, rest);
  const Mode* m = modes::find(r.cmd[11]);
  std::string row = std::to_string(location) + "," + csv_field(platform::cp437_to_utf8(name), ',') + "," +
                    mhz_text(cmdstring::leading_count(r.cmd)) + ",off,0.000000,,88.5,88.5,023,NN," +
                    (m ? m->chirp : "") + ",5.00,," + csv_field(platform::cp437_to_utf8(rest), ',') + ",,,,";
  if (attenuator) row += r.cmd[0] == cmdstring::kAttenuatorIn ? ",on" : ",off";
  return row + "\r\n";
}

const char* const kBookmarksHeader =
    "# Tag name          ;  color\nUntagged            ; #c0c0c0\n\n"
    "# Frequency ;  Name                     ; Modulation          ;  Bandwidth; Tags\n";

std::string bookmark_row(const DbRecord& r) {
  std::string name = platform::cp437_to_utf8(r.comment);
  // The separator of this format is replaced, not quoted: a semicolon left in the name would move
  // the modulation and the bandwidth one field along.
  for (char& c : name)
    if (c == ';') c = ',';
  const Mode* m = modes::find(r.cmd[11]);
  char buf[64];
  // The count becomes hertz, right-aligned in 12 places: 1455000 counts of 100 Hz are written as
  // 145500000. The widening comes before the product.
  std::snprintf(buf, sizeof buf, "%12lld; ",
                static_cast<long long>(cmdstring::leading_count(r.cmd)) * cmdstring::kHzPerCount);
  // A mode letter missing from the table is written as USB with 2800 Hz, so the row keeps its five
  // fields.
  return buf + name + "; " + (m ? m->bookmark : "USB") + "; " +
         std::to_string(m ? m->bookmark_hz : 2800) + "; Untagged\n";
}

// A first pass for CHIRP's header: whether a record has the attenuator in. -1 when the input
// is no database or could not be read (reported).
int any_attenuator(Tool& t, Input& in) {
  DbReader first(t, in, false);
  if (!first.open()) return -1;
  DbRecord r;
  // The first record with the attenuator in settles the answer, and the rest of this pass is not
  // read.
  while (first.next(r))
    if (r.cmd[0] == cmdstring::kAttenuatorIn) return 1;
  // The records also end when a read fails, so "none found" holds just after that has been ruled
  // out.
  return in.report_failure() ? -1 : 0;
}

}  // namespace

int cmd_export(const std::vector<std::string>& args, Tool& t) {
  static constexpr options::Option kOptions[] = {
      {'F', "format", true}, {'f', "force", false}, {'h', "help", false}};
  std::string format = "chirp";
  bool force = false;
  std::vector<std::string> files;
  auto take = [&](const options::Item& it) {
    if (it.option->short_name == 'F') format = it.value;
    else force = true;
  };
  if (auto end = read_args(t, "export", kOptions, args, kHelp, files, take)) return *end;
  if (format != "chirp" && format != "bookmarks")
    return t.usage("qvndb export: formato \"" + format + "\" sconosciuto (chirp o bookmarks)");
  if (files.size() != 2) return t.usage("qvndb export: servono IN.db e OUT.csv");
  // Asked before the input is opened, so that an existing target is refused before any reading.
  if (t.refuses_existing(files[1], force)) return kBadUse;
  Input in(t, files[0]);
  if (!in.open()) return kBadUse;
  const bool chirp = format == "chirp";
  // The header goes out before the rows, yet its last column depends on all of them: hence a
  // separate pass over the input. Bookmarks have no such column and skip it.
  const int attenuator = chirp ? any_attenuator(t, in) : 0;
  if (attenuator < 0) return kBadUse;
  DbReader db(t, in, true);
  Output out(t, files[1]);
  // The order matters: the output is opened after the database has been accepted, so a refused
  // input does not get that far.
  if (!db.open() || !out.open()) return kBadUse;
  out.put(chirp ? chirp_header(attenuator == 1) : kBookmarksHeader);
  DbRecord r;
  // The location grows with the records handed over by the reader, so the numbers run from 0
  // without gaps. A failed write stops the loop.
  for (int location = 0; out.ok() && db.next(r); ++location)
    out.put(chirp ? chirp_row(r, location, attenuator == 1) : bookmark_row(r));
  // After a read failure the output is not finished: the records written so far are not the whole
  // database.
  if (in.report_failure() || !out.finish()) return kBadUse;
  return db.bad ? kProblems : kDone;
}

}  // namespace qvndb
