// qvndb import: a CHIRP CSV or a bookmarks list into a database of the suite.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <istream>
#include <ostream>

#include "common/command_string.h"
#include "common/db_format.h"
#include "platform/terminal/cp437.h"
#include "platform/files/files.h"
#include "qvndb/csv.h"
#include "qvndb/letters.h"
#include "qvndb/modes.h"
#include "qvndb/qvndb.h"
#include "qvndb/streams.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

const char* const kHelp =
    "Uso: qvndb import FILE OUT.db [-f|--force] [-r|--round]\n"
    "Legge una lista di frequenze e scrive un Data_Base della suite (prima riga \"0\", poi un\n"
    "record di 73 caratteri per frequenza, righe chiuse da CR LF).\n"
    "FILE e` riconosciuto dal contenuto:\n"
    "  - CSV di CHIRP: colonne trovate per nome nell'intestazione (Frequency in MHz, Mode,\n"
    "    Name, Comment; le altre sono ignorate); BOM e righe che iniziano con # accettate;\n"
    "  - segnalibri \"Frequency; Name; Modulation; Bandwidth; Tags\" con la frequenza in Hz\n"
    "    (il blocco dei tag prima della prima riga vuota e` saltato).\n"
    "FILE \"-\" e` lo standard input. Un testo che non e` UTF-8 e` letto come Windows-1252\n"
    "(con un avviso).\n"
    "Modi: AM/NAM=A  CW/NCW=C  NFM/FM=N  WFM=W  LSB=L  USB=U; \"Demod Off\" e \"Raw I/Q\" di\n"
    "gqrx (nessuna demodulazione) diventano FM (N), segnalati e contati. Attenuatore non\n"
    "inserito (T), salvo una colonna Attenuator con \"on\". Commento: Name e Comment, al piu`\n"
    "59 caratteri in code page 437: una lettera che non vi si trova diventa la piu` vicina\n"
    "(\"Płońsk\" -> \"Plonsk\"), un altro carattere senza glifo \"?\"; entrambi contati e\n"
    "segnalati una volta.\n"
    "Ogni riga saltata e` segnalata su stderr col suo numero, il motivo e il valore con l'unita`:\n"
    "riga vuota, nessuna frequenza (vuota o 0), fuori da 100 kHz .. 2032 MHz, non sulla griglia\n"
    "di 100 Hz, modo sconosciuto, virgolette non chiuse (la lettura riprende alla riga dopo).\n"
    "--round porta sulla griglia di 100 Hz le frequenze che non lo sono (le liste di gqrx hanno\n"
    "valori come 33439999 Hz per 33,44 MHz): ogni arrotondamento e` segnalato e contato.\n"
    "OUT.db esistente non viene sovrascritto senza --force; la scrittura passa da un file\n"
    "temporaneo rinominato alla fine. OUT.db \"-\", una pipe o un dispositivo sono scritti\n"
    "come flusso.\n"
    "Un nome di OUT.db che qvnmain e qvngen non raggiungono (oltre 12 caratteri, o senza\n"
    "estensione .db) e` segnalato: il file viene scritto lo stesso.\n"
    "Uscita: 0 tutto importato, 1 righe saltate, 2 errore d'uso o di file.\n";

// The limits of the command string's count, turned into hertz to compare with parsed values;
// widened before the product.
constexpr int64_t kMinHz = int64_t{cmdstring::kMinCount} * cmdstring::kHzPerCount;
constexpr int64_t kMaxHz = int64_t{cmdstring::kMaxCount} * cmdstring::kHzPerCount;

struct Decimal {
  int64_t hz;   // whole hertz, rounded down
  bool sub_hz;  // digits below one hertz that are not zero
};

// A decimal text in MHz (`scale` 6) or Hz (0); nothing when it is not a number.
std::optional<Decimal> parse_decimal(std::string_view text, int scale, size_t max_whole = 12) {
  std::string t = trim(text);
  // One plus sign is accepted; a minus sign stays in the text and fails the digit test below.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  size_t dot = t.find('.');
  // Without a dot `dot` is npos, and the first substr takes the whole text.
  std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
  // Digits may be missing on one side of the dot (".5", "145.") but not on both.
  if (whole.empty() && frac.empty()) return std::nullopt;
  // Bounds the sum below: 12 whole digits and 6 decimals make 18 digits, which fit in an int64_t.
  if (whole.size() > max_whole) return std::nullopt;
  // A second dot ends up in `frac` and is refused here, as are signs, exponents and thousands
  // separators.
  for (char c : whole + frac)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  bool sub = false;
  // Looks at the digits past the scale before they are cut off. In MHz "145.5000001" sets the
  // mark, while "145.5000000" does not.
  for (size_t i = static_cast<size_t>(scale); i < frac.size(); ++i) sub |= frac[i] != '0';
  if (frac.size() > static_cast<size_t>(scale)) frac.resize(static_cast<size_t>(scale));
  // Padding makes the two parts one whole number of hertz: "145.5" in MHz becomes "145" and
  // "500000", read as 145500000.
  frac.resize(static_cast<size_t>(scale), '0');
  int64_t hz = 0;
  for (char c : whole + frac) hz = hz * 10 + (c - '0');
  return Decimal{hz, sub};
}

// A value in hertz written in the unit of the list it came from.
std::string in_unit(int64_t hz, int scale) {
  if (scale == 0) return std::to_string(hz) + " Hz";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%06lld MHz", static_cast<long long>(hz / 1000000),
                static_cast<long long>(hz % 1000000));
  return buf;
}

// gqrx's modulations that demodulate nothing: the receiver has no such mode.
constexpr std::string_view kNoDemodulation[] = {"DEMOD OFF", "RAW I/Q"};
constexpr char kDefaultMode = 'N';

// "1 riga saltata", "2 righe saltate".
std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The running state of one import, shared by both list readers. They split rows into texts and
// hand them to add(), which refuses the line or writes its record; the counters then give the
// closing summary and the exit status. The tool and the output are held by reference and must
// outlive it.
struct Import {
  Import(Tool& tool, const std::string& list, bool round_off, Output& output)
      : t(tool), name(list), round(round_off), out(output) {}
  Tool& t;
  std::string name;  // of the list
  bool round;
  Output& out;
  // Initialized from `name`, so it has to stay declared after it.
  std::string file = shown(name);  // as messages show it
  int records = 0, skipped = 0, rounded = 0, defaulted = 0;
  Replacements replaced;

  void note(int line, const std::string& what) { t.err << file << ":" << line << ": " << what << "\n"; }
  // The one place that counts a skipped line, so that every such line has its message and makes
  // the exit status 1.
  void problem(int line, const std::string& what) {
    note(line, what + ": riga saltata");
    ++skipped;
  }

  // All refusals come before the first note and the write, so a line is either skipped with one
  // reason or imported, not both. `scale` is the list's unit: 6 for MHz, 0 for Hz.
  void add(int line, const std::string& freq_text, int scale, const std::string& mode_text,
           char attenuator, const std::string& comment) {
    const std::string unit = scale == 0 ? " Hz" : " MHz";
    const std::string value = shown(trim(freq_text));
    if (value.empty()) return problem(line, "nessuna frequenza");
    auto d = parse_decimal(freq_text, scale);
    if (!d) return problem(line, "frequenza \"" + value + "\" non valida");
    // A plain zero means that no frequency was given. A value such as 0.0000001 MHz is not zero:
    // it goes on and fails the range test.
    if (d->hz == 0 && !d->sub_hz) return problem(line, "nessuna frequenza (" + value + unit + ")");
    int64_t hz = d->hz;
    bool off_grid = hz % cmdstring::kHzPerCount != 0 || d->sub_hz;
    // Rounds to the nearest 100 Hz, halves up: 33439999 + 50 = 33440049, which gives 33440000. The
    // digits below one hertz, already dropped, cannot change the result, since the halfway point
    // is a whole hertz.
    if (off_grid && round) hz = (hz + cmdstring::kHzPerCount / 2) / cmdstring::kHzPerCount * cmdstring::kHzPerCount;
    // Tested after the rounding, so with --round 99960 Hz becomes 100000 and is accepted. Without
    // it, a value both out of range and off the grid gets this message.
    if (hz < kMinHz || hz > kMaxHz)
      return problem(line, value + unit + " fuori da 100 kHz .. 2032 MHz");
    if (off_grid && !round)
      return problem(line, value + unit + " non e` sulla griglia di 100 Hz (--round la arrotonda)");
    const Mode* m = mode_named(mode_text);
    // Looked up just when the name is no known mode; these two names are then imported as N
    // instead of being refused.
    const bool no_demodulation =
        !m && std::find(std::begin(kNoDemodulation), std::end(kNoDemodulation), upper(trim(mode_text))) !=
                  std::end(kNoDemodulation);
    if (!m && !no_demodulation) return problem(line, "modo \"" + shown(trim(mode_text)) + "\" sconosciuto");
    // Off the grid and still here means that --round was given: without it the line was refused
    // above.
    if (off_grid) {
      note(line, value + unit + " arrotondata a " + in_unit(hz, scale));
      ++rounded;
    }
    if (no_demodulation) {
      note(line, "modo \"" + shown(trim(mode_text)) + "\" senza demodulazione: importata in modo FM (N)");
      ++defaulted;
    }
    std::string c = comment_cp437(comment, dbformat::kCommentLen, line, replaced);
    // Short comments are padded with blanks to the fixed width: 12 characters of command, 2 blanks
    // and 59 of comment make the 73 of a record.
    c.resize(dbformat::kCommentLen, ' ');
    out.put(command_for(hz, attenuator, m ? m->letter : kDefaultMode) + "  " + c + "\r\n");
    ++records;
  }

  // The letters and characters replaced in comments, once each.
  void report_replacements() {
    // Says nothing for a count of zero; otherwise gives the total and the first case as an
    // example. The written text is turned back from code page 437 for the message.
    auto say = [&](const Replacements::Seen& s, const char* one, const char* many, const char* first) {
      if (s.count == 0) return;
      t.say(name, counted(s.count, one, many) + " (" + (s.count == 1 ? "" : first) + "alla riga " +
                      std::to_string(s.line) + ": \"" + shown(s.word) + "\" -> \"" +
                      shown(platform::cp437_to_utf8(s.written)) + "\")");
    };
    say(replaced.letters, "lettera che la code page 437 non ha scritta come la piu` vicina",
        "lettere che la code page 437 non ha scritte come la piu` vicina", "la prima ");
    say(replaced.unknown, "carattere che la code page 437 non ha scritto come \"?\"",
        "caratteri che la code page 437 non ha scritti come \"?\"", "il primo ");
  }
};

// Compares without regard to case or outer blanks; of two columns with the same name the first one
// wins. -1 when there is none.
int find_column(const std::vector<std::string>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (upper(trim(header[i])) == upper(name)) return static_cast<int>(i);
  return -1;
}

// An absent column (-1) and a row shorter than the header both read as an empty text, so optional
// columns need no test by the caller.
std::string field(const CsvRow& row, int index) {
  if (index < 0 || static_cast<size_t>(index) >= row.fields.size()) return "";
  return row.fields[static_cast<size_t>(index)];
}

// Any value outside this list, the empty one included, means that the attenuator is out.
char attenuator_letter(const std::string& value) {
  std::string v = upper(trim(value));
  bool on = v == "ON" || v == "S" || v == "SI" || v == "YES" || v == "1" || v == "R";
  return on ? cmdstring::kAttenuatorIn : cmdstring::kAttenuatorOut;
}

bool is_comment(const CsvRow& row) {
  std::string first = row.fields.empty() ? "" : trim(row.fields[0]);
  return !row.unterminated && !first.empty() && first[0] == '#';
}

bool is_blank(const CsvRow& row) {
  // An unterminated row has no fields and would pass for blank; it must stay apart to be reported
  // with its own reason.
  if (row.unterminated) return false;
  for (const auto& f : row.fields)
    if (!trim(f).empty()) return false;
  return true;
}

bool is_comment_or_blank(const CsvRow& row) { return is_comment(row) || is_blank(row); }

void import_chirp(Input& in, bool windows1252, Import& st) {
  CsvReader reader(in.from(0, windows1252), ',');
  CsvRow row;
  std::vector<std::string> header;
  while (reader.next(row)) {
    // Skips what detect() skipped, so the row taken as the header is the one where it found the
    // Frequency column.
    if (is_comment_or_blank(row) || row.unterminated) continue;
    header = row.fields;
    break;
  }
  int freq = find_column(header, "Frequency"), mode = find_column(header, "Mode");
  int name = find_column(header, "Name"), comment = find_column(header, "Comment");
  int att = find_column(header, "Attenuator");
  if (mode < 0) st.t.err << st.file << ": nessuna colonna Mode: modo FM (N) per tutte le righe\n";
  while (st.out.ok() && reader.next(row)) {
    if (row.unterminated) {
      st.problem(row.line, "virgolette non chiuse");
      continue;
    }
    // Comments are passed over without a message, while blank rows below count as skipped lines.
    if (is_comment(row)) continue;
    if (is_blank(row)) {
      st.problem(row.line, "riga vuota");
      continue;
    }
    // A row may end before the Frequency column. The cast also turns a -1 into a huge index, which
    // is caught here.
    if (static_cast<size_t>(freq) >= row.fields.size()) {
      st.problem(row.line, "manca la colonna Frequency");
      continue;
    }
    // Name is trimmed on both sides, Comment at its end alone: blanks at its start belong to the
    // text as export split it.
    std::string n = trim(field(row, name)), c = field(row, comment);
    while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back()))) c.pop_back();
    // Undoes export's split: "Torre di" and "controllo Nord" are joined with one blank. When one
    // of the two is empty no blank is added.
    std::string all = n.empty() ? c : (c.empty() ? n : n + " " + c);
    st.add(row.line, field(row, freq), 6, mode < 0 ? "FM" : field(row, mode),
           att < 0 ? cmdstring::kAttenuatorOut : attenuator_letter(field(row, att)), all);
  }
}

// A tag line such as "Untagged ; #c0c0c0" has two fields and fails; a bookmark needs three, the
// first starting with a digit.
bool looks_like_bookmark(const CsvRow& row) {
  if (row.fields.size() < 3) return false;
  std::string f = trim(row.fields[0]);
  return !f.empty() && std::isdigit(static_cast<unsigned char>(f[0]));
}

// Where the list of a bookmarks file starts: past the first empty line (LF LF or LF CR LF),
// with the count of the lines before; 0 when there is none.
uint64_t past_first_empty_line(Input& in, int& lines) {
  // Read without the Windows-1252 conversion: the result is a position in the input itself, and
  // converted text could have a different length.
  Input::Source part = in.from(0);
  std::string text;
  uint64_t base = 0;
  // Kept from one part to the next, so that an empty line split between two parts is still found.
  int after_lf = 0;  // 1 just after a LF, 2 after a LF and a CR
  lines = 0;
  while (part(text)) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++lines;
        if (after_lf) return base + i + 1;
        after_lf = 1;
      } else {
        // A CR counts just when it directly follows a LF; any other character means that the line
        // is not empty.
        after_lf = text[i] == '\r' && after_lf == 1 ? 2 : 0;
      }
    }
    base += text.size();
    text.clear();
  }
  // With no empty line the list is read from the start, so its line numbers need no offset.
  lines = 0;
  return 0;
}

void import_bookmarks(Input& in, bool windows1252, Import& st) {
  // The tag block (names and colours) comes first and ends at the first empty line.
  uint64_t start = 0;
  int line_offset = 0;
  {
    // A trial reading up to the first row that is neither comment nor blank. If that is already a
    // bookmark there is no tag block to skip, and an empty line further on must not cut off the
    // bookmarks before it.
    CsvReader probe(in.from(0, windows1252), ';');
    CsvRow row;
    while (probe.next(row) && is_comment_or_blank(row)) {
    }
    if (!looks_like_bookmark(row)) start = past_first_empty_line(in, line_offset);
  }
  CsvReader reader(in.from(start, windows1252), ';');
  CsvRow row;
  while (st.out.ok() && reader.next(row)) {
    // The reader counts from where it started; the offset restores the line number of the whole
    // file.
    int line = row.line + line_offset;
    if (row.unterminated) {
      st.problem(line, "virgolette non chiuse");
      continue;
    }
    if (is_comment(row)) continue;
    if (is_blank(row)) {
      st.problem(line, "riga vuota");
      continue;
    }
    // Fields 0 to 2 are used below without further tests, so this check must come first.
    if (row.fields.size() < 3) {
      st.problem(line, "segnalibro incompleto (servono Frequency; Name; Modulation)");
      continue;
    }
    // Bandwidth and tags are not used, and a bookmark says nothing of the attenuator, which is
    // therefore out.
    st.add(line, row.fields[0], 0, row.fields[2], cmdstring::kAttenuatorOut, trim(row.fields[1]));
  }
}

// The database scan takes a name of at most 12 characters and qvngen's pickers offer only
// "*.db": a list written under another name would be out of both programs' reach.
void warn_unreachable_name(const std::string& path, std::ostream& err) {
  constexpr size_t kScanNameMax = 12;
  std::string name = shown(std::filesystem::path(path).filename().string());
  // The length test comes first because `size() - 3` would wrap around on a shorter name.
  if (name.size() < 3 || upper(name.substr(name.size() - 3)) != ".DB")
    err << "qvndb: attenzione: " << name
        << " non finisce in .db: i comandi Data_Base di qvngen non lo propongono\n";
  if (name.size() > kScanNameMax)
    err << "qvndb: attenzione: " << name << " ha piu` di " << kScanNameMax
        << " caratteri: la Scansione automatica Data_Base non lo accetta\n";
}

enum class Format { Chirp, Bookmarks, Unknown };

// The first row that has text and is no comment decides; the comments before it can just reveal a
// bookmarks file. Gives up as Unknown after 200 rows.
Format detect(Input& in, bool windows1252) {
  CsvReader reader(in.from(0, windows1252), ',');
  CsvRow row;
  size_t seen = 0;
  while (reader.next(row) && seen < 200) {
    ++seen;
    if (row.fields.empty()) continue;
    std::string first = trim(row.fields[0]);
    if (!first.empty() && first[0] == '#') {
      // The bookmarks file names its columns in a comment.
      if (upper(first).find("FREQUENCY") != std::string::npos && first.find(';') != std::string::npos)
        return Format::Bookmarks;
      continue;
    }
    // Rows are split at commas here, so a header with semicolons is a single field and does not
    // match this test.
    if (find_column(row.fields, "Frequency") >= 0) return Format::Chirp;
    // A bookmark name may hold commas, which split its row here; joining the fields again finds
    // the semicolon wherever it fell.
    std::string joined;
    for (const auto& f : row.fields) joined += f;
    if (joined.find(';') != std::string::npos) return Format::Bookmarks;
    if (!trim(joined).empty()) return Format::Unknown;
  }
  return Format::Unknown;
}

}  // namespace

int cmd_import(const std::vector<std::string>& args, Tool& t) {
  static constexpr options::Option kOptions[] = {
      {'f', "force", false}, {'r', "round", false}, {'h', "help", false}};
  bool force = false, round = false;
  std::vector<std::string> files;
  auto take = [&](const options::Item& it) { (it.option->short_name == 'f' ? force : round) = true; };
  if (auto end = read_args(t, "import", kOptions, args, kHelp, files, take)) return *end;
  if (files.size() != 2) return t.usage("qvndb import: servono FILE e OUT.db");
  const std::string &in = files[0], &outname = files[1];
  if (t.refuses_existing(outname, force)) return kBadUse;
  Input input(t, in);
  if (!input.open()) return kBadUse;
  const bool windows1252 = !input.utf8();
  // Asked after each pass over the input: a read that failed halfway also ends the text, and the
  // answer just obtained would rest on a part of it.
  if (input.report_failure()) return kBadUse;
  if (windows1252) t.say(in, "attenzione: il testo non e` UTF-8: letto come Windows-1252");
  const Format format = detect(input, windows1252);
  if (input.report_failure()) return kBadUse;
  if (format == Format::Unknown) {
    t.say(in, "formato non riconosciuto (ne' CSV di CHIRP con colonna Frequency, ne' segnalibri)");
    return kBadUse;
  }
  // Opened once the format is known, so that an unrecognized list leaves the target unopened.
  Output out(t, outname);
  if (!out.open()) return kBadUse;
  Import st(t, in, round, out);
  out.put("0\r\n");
  if (format == Format::Chirp) import_chirp(input, windows1252, st);
  else import_bookmarks(input, windows1252, st);
  // A read failure returns before finish(), because the records written so far are not the whole
  // list.
  if (input.report_failure() || !out.finish()) return kBadUse;
  st.report_replacements();
  // A pipe, a device or "-" has no file name for the other programs to find.
  if (!platform::is_stream_target(outname)) warn_unreachable_name(outname, t.err);
  t.err << "qvndb: " << counted(st.records, "record scritto", "record scritti") << " in " << shown(outname);
  if (st.skipped) t.err << ", " << counted(st.skipped, "riga saltata", "righe saltate");
  if (st.rounded) t.err << ", " << counted(st.rounded, "frequenza arrotondata", "frequenze arrotondate");
  if (st.defaulted)
    t.err << ", " << counted(st.defaulted, "riga senza demodulazione in modo FM (N)",
                             "righe senza demodulazione in modo FM (N)");
  t.err << "\n";
  // Rounded frequencies and modes replaced by N do not change the exit status; skipped lines do.
  return st.skipped ? kProblems : kDone;
}

// Stricter than the import: at most 10 whole digits, and a value with a part below one hertz is
// refused instead of cut. With scale 0, "100.0" gives 100 and "100.5" gives nothing.
std::optional<int64_t> parse_hz(std::string_view text, int scale) {
  auto d = parse_decimal(text, scale, 10);
  if (!d || d->sub_hz) return std::nullopt;
  return d->hz;
}

}  // namespace qvndb
