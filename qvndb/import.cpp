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
#include "qvndb/modes.h"
#include "qvndb/qvndb.h"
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
    "Modi: AM/NAM=A  CW/NCW=C  NFM/FM=N  WFM=W  LSB=L  USB=U; attenuatore non inserito (T),\n"
    "salvo una colonna Attenuator con \"on\". Commento: Name e Comment, al piu` 59 caratteri.\n"
    "Ogni riga saltata e` segnalata su stderr col suo numero, il motivo e il valore con l'unita`:\n"
    "nessuna frequenza (vuota o 0), fuori da 100 kHz .. 2032 MHz, non sulla griglia di 100 Hz,\n"
    "modo sconosciuto, virgolette non chiuse (la lettura riprende alla riga dopo).\n"
    "--round porta sulla griglia di 100 Hz le frequenze che non lo sono (le liste di gqrx hanno\n"
    "valori come 33439999 Hz per 33,44 MHz): ogni arrotondamento e` segnalato e contato.\n"
    "OUT.db esistente non viene sovrascritto senza --force; la scrittura passa da un file\n"
    "temporaneo rinominato alla fine. OUT.db \"-\", una pipe o un dispositivo sono scritti\n"
    "come flusso.\n"
    "Un nome di OUT.db che qvnmain e qvngen non raggiungono (oltre 12 caratteri, o senza\n"
    "estensione .db) e` segnalato: il file viene scritto lo stesso.\n"
    "Uscita: 0 tutto importato, 1 righe saltate, 2 errore d'uso o di file.\n";

constexpr int64_t kMinHz = int64_t{cmdstring::kMinCount} * cmdstring::kHzPerCount;
constexpr int64_t kMaxHz = int64_t{cmdstring::kMaxCount} * cmdstring::kHzPerCount;

struct Decimal {
  int64_t hz;   // whole hertz, rounded down
  bool sub_hz;  // digits below one hertz that are not zero
};

// A decimal text in MHz (`scale` 6) or Hz (0); nothing when it is not a number.
std::optional<Decimal> parse_decimal(std::string_view text, int scale, size_t max_whole = 12) {
  std::string t = trim(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  size_t dot = t.find('.');
  std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (whole.size() > max_whole) return std::nullopt;
  for (char c : whole + frac)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  bool sub = false;
  for (size_t i = static_cast<size_t>(scale); i < frac.size(); ++i) sub |= frac[i] != '0';
  if (frac.size() > static_cast<size_t>(scale)) frac.resize(static_cast<size_t>(scale));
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

// Comment text of a record: CP437, no control characters (they would break the line).
std::string db_comment(std::string utf8) {
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return platform::utf8_to_cp437(utf8);
}

struct Import {
  Tool& t;
  std::string file;  // as shown in messages
  bool round;
  std::string db = "0\r\n";
  int records = 0, skipped = 0, rounded = 0;

  void note(int line, const std::string& what) { t.err << file << ":" << line << ": " << what << "\n"; }
  void problem(int line, const std::string& what) {
    note(line, what + ": riga saltata");
    ++skipped;
  }

  void add(int line, const std::string& freq_text, int scale, const std::string& mode_text,
           char attenuator, const std::string& comment) {
    const std::string unit = scale == 0 ? " Hz" : " MHz";
    const std::string value = shown(trim(freq_text));
    if (value.empty()) return problem(line, "nessuna frequenza");
    auto d = parse_decimal(freq_text, scale);
    if (!d) return problem(line, "frequenza \"" + value + "\" non valida");
    if (d->hz == 0 && !d->sub_hz) return problem(line, "nessuna frequenza (" + value + unit + ")");
    int64_t hz = d->hz;
    bool off_grid = hz % cmdstring::kHzPerCount != 0 || d->sub_hz;
    if (off_grid && round) hz = (hz + cmdstring::kHzPerCount / 2) / cmdstring::kHzPerCount * cmdstring::kHzPerCount;
    if (hz < kMinHz || hz > kMaxHz)
      return problem(line, value + unit + " fuori da 100 kHz .. 2032 MHz");
    if (off_grid && !round)
      return problem(line, value + unit + " non e` sulla griglia di 100 Hz (--round la arrotonda)");
    const Mode* m = mode_named(mode_text);
    if (!m) return problem(line, "modo \"" + shown(trim(mode_text)) + "\" sconosciuto");
    if (off_grid) {
      note(line, value + unit + " arrotondata a " + in_unit(hz, scale));
      ++rounded;
    }
    std::string c = db_comment(comment);
    c.resize(dbformat::kCommentLen, ' ');
    db += command_for(hz, attenuator, m->letter) + "  " + c + "\r\n";
    ++records;
  }
};

int find_column(const std::vector<std::string>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (upper(trim(header[i])) == upper(name)) return static_cast<int>(i);
  return -1;
}

std::string field(const CsvRow& row, int index) {
  if (index < 0 || static_cast<size_t>(index) >= row.fields.size()) return "";
  return row.fields[static_cast<size_t>(index)];
}

char attenuator_letter(const std::string& value) {
  std::string v = upper(trim(value));
  bool on = v == "ON" || v == "S" || v == "SI" || v == "YES" || v == "1" || v == "R";
  return on ? cmdstring::kAttenuatorIn : cmdstring::kAttenuatorOut;
}

bool is_comment_or_blank(const CsvRow& row) {
  if (row.unterminated) return false;
  if (row.fields.empty()) return true;
  std::string first = trim(row.fields[0]);
  if (!first.empty() && first[0] == '#') return true;
  for (const auto& f : row.fields)
    if (!trim(f).empty()) return false;
  return true;
}

void import_chirp(std::string_view text, Import& st) {
  CsvReader reader(text, ',');
  CsvRow row;
  std::vector<std::string> header;
  while (reader.next(row)) {
    if (is_comment_or_blank(row) || row.unterminated) continue;
    header = row.fields;
    break;
  }
  int freq = find_column(header, "Frequency"), mode = find_column(header, "Mode");
  int name = find_column(header, "Name"), comment = find_column(header, "Comment");
  int att = find_column(header, "Attenuator");
  if (mode < 0) st.t.err << st.file << ": nessuna colonna Mode: modo FM (N) per tutte le righe\n";
  while (reader.next(row)) {
    if (row.unterminated) {
      st.problem(row.line, "virgolette non chiuse");
      continue;
    }
    if (is_comment_or_blank(row)) continue;
    if (static_cast<size_t>(freq) >= row.fields.size()) {
      st.problem(row.line, "manca la colonna Frequency");
      continue;
    }
    std::string n = trim(field(row, name)), c = field(row, comment);
    while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back()))) c.pop_back();
    std::string all = n.empty() ? c : (c.empty() ? n : n + " " + c);
    st.add(row.line, field(row, freq), 6, mode < 0 ? "FM" : field(row, mode),
           att < 0 ? cmdstring::kAttenuatorOut : attenuator_letter(field(row, att)), all);
  }
}

bool looks_like_bookmark(const CsvRow& row) {
  if (row.fields.size() < 3) return false;
  std::string f = trim(row.fields[0]);
  return !f.empty() && std::isdigit(static_cast<unsigned char>(f[0]));
}

void import_bookmarks(std::string_view text, Import& st) {
  // The tag block (names and colours) comes first and ends at the first empty line.
  size_t start = 0;
  {
    CsvReader probe(text, ';');
    CsvRow row;
    while (probe.next(row) && is_comment_or_blank(row)) {
    }
    if (!looks_like_bookmark(row)) {
      size_t blank = text.find("\n\n");
      size_t blank_crlf = text.find("\n\r\n");
      size_t at = std::min(blank, blank_crlf);
      if (at != std::string_view::npos) start = at + 1;
    }
  }
  int line_offset = 0;
  for (size_t i = 0; i < start; ++i)
    if (text[i] == '\n') ++line_offset;
  CsvReader reader(text.substr(start), ';');
  CsvRow row;
  while (reader.next(row)) {
    int line = row.line + line_offset;
    if (row.unterminated) {
      st.problem(line, "virgolette non chiuse");
      continue;
    }
    if (is_comment_or_blank(row)) continue;
    if (row.fields.size() < 3) {
      st.problem(line, "segnalibro incompleto (servono Frequency; Name; Modulation)");
      continue;
    }
    st.add(line, row.fields[0], 0, row.fields[2], cmdstring::kAttenuatorOut, trim(row.fields[1]));
  }
}

// The database scan takes a name of at most 12 characters and qvngen's pickers offer only
// "*.db": a list written under another name would be out of both programs' reach.
void warn_unreachable_name(const std::string& path, std::ostream& err) {
  constexpr size_t kScanNameMax = 12;
  std::string name = shown(std::filesystem::path(path).filename().string());
  if (name.size() < 3 || upper(name.substr(name.size() - 3)) != ".DB")
    err << "qvndb: attenzione: " << name
        << " non finisce in .db: i comandi Data_Base di qvngen non lo propongono\n";
  if (name.size() > kScanNameMax)
    err << "qvndb: attenzione: " << name << " ha piu` di " << kScanNameMax
        << " caratteri: la Scansione automatica Data_Base non lo accetta\n";
}

enum class Format { Chirp, Bookmarks, Unknown };

Format detect(std::string_view text) {
  CsvReader reader(text, ',');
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
    if (find_column(row.fields, "Frequency") >= 0) return Format::Chirp;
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
  std::string text;
  if (!t.read_input(in, text)) return kBadUse;
  if (!valid_utf8(text)) {
    t.say(in, "attenzione: il testo non e` UTF-8: letto come Windows-1252");
    text = windows1252_to_utf8(text);
  }
  Import st{t, shown(in), round};
  switch (detect(text)) {
    case Format::Chirp: import_chirp(text, st); break;
    case Format::Bookmarks: import_bookmarks(text, st); break;
    case Format::Unknown:
      t.say(in, "formato non riconosciuto (ne' CSV di CHIRP con colonna Frequency, ne' segnalibri)");
      return kBadUse;
  }
  if (!t.write_output(outname, st.db, true)) return kBadUse;
  if (!platform::is_stream_target(outname)) warn_unreachable_name(outname, t.err);
  t.err << "qvndb: " << st.records << " record scritti in " << shown(outname);
  if (st.skipped) t.err << ", " << st.skipped << " righe saltate";
  if (st.rounded) t.err << ", " << st.rounded << " frequenze arrotondate";
  t.err << "\n";
  return st.skipped ? kProblems : kDone;
}

std::optional<int64_t> parse_hz(std::string_view text, int scale) {
  auto d = parse_decimal(text, scale, 10);
  if (!d || d->sub_hz) return std::nullopt;
  return d->hz;
}

}  // namespace qvndb
