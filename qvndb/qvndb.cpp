#include "qvndb/qvndb.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "common/command_string.h"
#include "common/db_format.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "qvndb/csv.h"

namespace qvndb {

namespace {

constexpr int kDone = 0, kProblems = 1, kBadUse = 2;

const char* const kUsage =
    "Uso: qvndb import FILE OUT.db [--force]\n"
    "     qvndb export IN.db OUT.csv [--format chirp|bookmarks]\n"
    "     qvndb check FILE.db\n"
    "     qvndb log2csv QVNTMP.TMP|QVNTMP.DB OUT.csv\n"
    "     qvndb COMANDO --help   spiega un comando\n"
    "Dopo \"--\" ogni argomento e` un nome di file, anche se comincia con \"-\".\n";

const char* const kImportHelp =
    "Uso: qvndb import FILE OUT.db [--force]\n"
    "Legge una lista di frequenze e scrive un Data_Base della suite (prima riga \"0\", poi un\n"
    "record di 73 caratteri per frequenza, righe chiuse da CR LF).\n"
    "FILE e` riconosciuto dal contenuto:\n"
    "  - CSV di CHIRP: colonne trovate per nome nell'intestazione (Frequency in MHz, Mode,\n"
    "    Name, Comment; le altre sono ignorate); BOM e righe che iniziano con # accettate;\n"
    "    le righe con frequenza 0 sono saltate;\n"
    "  - segnalibri \"Frequency; Name; Modulation; Bandwidth; Tags\" con la frequenza in Hz\n"
    "    (il blocco dei tag prima della prima riga vuota e` saltato).\n"
    "Modi: AM/NAM=A  CW/NCW=C  NFM/FM=N  WFM=W  LSB=L  USB=U; attenuatore non inserito (T),\n"
    "salvo una colonna Attenuator con \"on\". Commento: Name e Comment, al piu` 59 caratteri.\n"
    "Una frequenza fuori da 100 KHz .. 2032 MHz, non multipla di 100 Hz, o un modo sconosciuto:\n"
    "la riga e` segnalata su stderr col suo numero e saltata (mai arrotondata).\n"
    "OUT.db esistente non viene sovrascritto senza --force; la scrittura passa da un file\n"
    "temporaneo rinominato alla fine.\n"
    "Un nome di OUT.db che qvnmain e qvngen non raggiungono (oltre 12 caratteri, o senza\n"
    "estensione .db) e` segnalato: il file viene scritto lo stesso.\n"
    "Uscita: 0 tutto importato, 1 righe saltate, 2 errore d'uso o di file.\n";

const char* const kExportHelp =
    "Uso: qvndb export IN.db OUT.csv [--format chirp|bookmarks]\n"
    "Scrive i record di un Data_Base come CSV di CHIRP (predefinito) o come file di segnalibri.\n"
    "CHIRP: Location da 0, Name = prima parola del commento (fino a 8 caratteri), Comment = il\n"
    "resto; se qualche record ha l'attenuatore inserito si aggiunge la colonna Attenuator.\n"
    "Il modo N (FM stretta) diventa \"FM\" di CHIRP, il modo dei canali in fonia.\n"
    "Segnalibri: frequenza in Hz, nome = commento, modulazione e larghezza di banda dal modo.\n"
    "Uscita: 0 fatto, 1 record non validi saltati, 2 errore d'uso o di file.\n";

const char* const kCheckHelp =
    "Uso: qvndb check FILE.db\n"
    "Controlla un Data_Base come lo leggono i programmi della suite: la prima riga \"0\", la\n"
    "stringa di comando di ogni record (lettere, cifre, punti, frequenza 100 KHz .. 2032 MHz),\n"
    "le righe oltre i 79 caratteri. Una riga su stdout per problema, col numero di riga.\n"
    "Uscita: 0 nessun problema, 1 problemi trovati, 2 errore d'uso o di file.\n";

const char* const kLogHelp =
    "Uso: qvndb log2csv QVNTMP.TMP|QVNTMP.DB OUT.csv\n"
    "Scrive le frequenze trovate come CSV: time (ISO 8601), frequency_mhz, mode, attenuator,\n"
    "state (ON/OFF del monitor, vuoto altrimenti).\n"
    "Uscita: 0 fatto, 1 righe non riconosciute saltate, 2 errore d'uso o di file.\n";

std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool want_help(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// Reads a whole input file; reports and returns false when it cannot.
bool read_input(const std::string& name, std::string& text, std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    err << "qvndb: " << name << ": e` una cartella\n";
    return false;
  }
  if (int e = platform::read_file(name, text)) {
    err << "qvndb: " << name << ": " << platform::errno_text(e) << "\n";
    return false;
  }
  return true;
}

bool write_output(const std::string& name, const std::string& data, std::ostream& err) {
  if (int e = platform::write_file_atomic(name, data)) {
    err << "qvndb: " << name << ": non posso scrivere: " << platform::errno_text(e) << "\n";
    return false;
  }
  return true;
}

// Comment text of a record: CP437, no control characters (they would break the line).
std::string db_comment(std::string utf8) {
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return platform::utf8_to_cp437(utf8);
}

const char* mode_name(char m) {
  switch (m) {
    case 'A': return "AM";
    case 'C': return "CW";
    case 'N': return "NFM";
    case 'W': return "WFM";
    case 'L': return "LSB";
    case 'U': return "USB";
    default: return "";
  }
}

struct ImportState {
  const std::string& file;
  std::ostream& err;
  std::string db = "0\r\n";
  int records = 0;
  int skipped = 0;

  void problem(int line, const std::string& what) {
    err << file << ":" << line << ": " << what << "\n";
    ++skipped;
  }
  // One list entry; a frequency of zero is an empty memory slot and is skipped silently.
  void add(int line, const std::string& freq_text, int scale, const std::string& mode_text,
           char attenuator, const std::string& comment) {
    if (trim(freq_text).empty()) return;
    auto hz = parse_hz(freq_text, scale);
    if (!hz) {
      problem(line, "frequenza \"" + trim(freq_text) +
                        "\" non valida o non multipla di 100 Hz: riga saltata");
      return;
    }
    if (*hz == 0) return;
    if (*hz % 100 != 0) {
      problem(line, "frequenza " + trim(freq_text) + " non multipla di 100 Hz: riga saltata");
      return;
    }
    if (!cmdstring::in_range(*hz / cmdstring::kHzPerCount)) {
      problem(line, "frequenza " + trim(freq_text) + " fuori da 100 KHz .. 2032 MHz: riga saltata");
      return;
    }
    char m = mode_letter(mode_text);
    if (!m) {
      problem(line, "modo \"" + trim(mode_text) + "\" sconosciuto: riga saltata");
      return;
    }
    std::string cmd = command_for(*hz, attenuator, m);
    std::string c = db_comment(comment);
    if (c.size() > static_cast<size_t>(dbformat::kCommentLen)) c.resize(dbformat::kCommentLen);
    c.resize(dbformat::kCommentLen, ' ');
    db += cmd + "  " + c + "\r\n";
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
  return (v == "ON" || v == "S" || v == "SI" || v == "YES" || v == "1" || v == "R") ? 'R' : 'T';
}

bool is_comment_or_blank(const CsvRow& row) {
  if (row.fields.empty()) return true;
  std::string first = trim(row.fields[0]);
  if (!first.empty() && first[0] == '#') return true;
  for (const auto& f : row.fields)
    if (!trim(f).empty()) return false;
  return true;
}

void import_chirp(std::string_view text, ImportState& st) {
  CsvReader reader(text, ',');
  CsvRow row;
  std::vector<std::string> header;
  while (reader.next(row)) {
    if (is_comment_or_blank(row)) continue;
    header = row.fields;
    break;
  }
  int freq = find_column(header, "Frequency"), mode = find_column(header, "Mode");
  int name = find_column(header, "Name"), comment = find_column(header, "Comment");
  int att = find_column(header, "Attenuator");
  if (mode < 0) st.err << st.file << ": nessuna colonna Mode: modo FM (N) per tutte le righe\n";
  while (reader.next(row)) {
    if (is_comment_or_blank(row)) continue;
    if (static_cast<size_t>(freq) >= row.fields.size()) {
      st.problem(row.line, "manca la colonna Frequency: riga saltata");
      continue;
    }
    std::string n = trim(field(row, name)), c = field(row, comment);
    while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back()))) c.pop_back();
    std::string all = n.empty() ? c : (c.empty() ? n : n + " " + c);
    st.add(row.line, field(row, freq), 6, mode < 0 ? "FM" : field(row, mode),
           att < 0 ? 'T' : attenuator_letter(field(row, att)), all);
  }
}

bool looks_like_bookmark(const CsvRow& row) {
  if (row.fields.size() < 3) return false;
  std::string f = trim(row.fields[0]);
  return !f.empty() && std::isdigit(static_cast<unsigned char>(f[0]));
}

void import_bookmarks(std::string_view text, ImportState& st) {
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
    if (is_comment_or_blank(row)) continue;
    int line = row.line + line_offset;
    if (row.fields.size() < 3) {
      st.problem(line, "segnalibro incompleto (servono Frequency; Name; Modulation): riga saltata");
      continue;
    }
    st.add(line, row.fields[0], 0, row.fields[2], 'T', trim(row.fields[1]));
  }
}

// The database scan takes a name of at most 12 characters and qvngen's pickers offer only
// "*.db": a list written under another name would be out of both programs' reach.
void warn_unreachable_name(const std::string& path, std::ostream& err) {
  constexpr size_t kScanNameMax = 12;
  std::string name = std::filesystem::path(path).filename().string();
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

int cmd_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (want_help(args)) {
    out << kImportHelp;
    return kDone;
  }
  bool force = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "--force")
      force = true;
    else if (a.size() > 1 && a[0] == '-') {
      err << "qvndb import: opzione sconosciuta " << a << "\n" << kImportHelp;
      return kBadUse;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    err << "qvndb import: servono FILE e OUT.db\n" << kImportHelp;
    return kBadUse;
  }
  const std::string &in = files[0], &outname = files[1];
  std::error_code ec;
  if (!force && std::filesystem::exists(outname, ec)) {
    err << "qvndb: " << outname << " esiste gia`: usa --force per sostituirlo\n";
    return kBadUse;
  }
  std::string text;
  if (!read_input(in, text, err)) return kBadUse;
  ImportState st{in, err};
  switch (detect(text)) {
    case Format::Chirp: import_chirp(text, st); break;
    case Format::Bookmarks: import_bookmarks(text, st); break;
    case Format::Unknown:
      err << "qvndb: " << in
          << ": formato non riconosciuto (ne' CSV di CHIRP con colonna Frequency, ne' segnalibri)\n";
      return kBadUse;
  }
  if (!write_output(outname, st.db, err)) return kBadUse;
  warn_unreachable_name(outname, err);
  err << "qvndb: " << st.records << " record scritti in " << outname;
  if (st.skipped) err << ", " << st.skipped << " righe saltate";
  err << "\n";
  return st.skipped ? kProblems : kDone;
}

struct DbRecord {
  int line;
  std::string cmd;      // 12 characters
  std::string comment;  // blanks at the end removed
};

// Records of a database; false (reported) when the file is not one.
bool read_db(const std::string& name, std::vector<DbRecord>& records, int& bad,
             std::ostream& err) {
  std::string text;
  if (!read_input(name, text, err)) return false;
  dbformat::LineReader reader(text);
  std::string line;
  if (!reader.next(line) || !dbformat::header_exact(line)) {
    err << "qvndb: " << name << ": non e` un Data_Base (la prima riga non e` \"0\")\n";
    return false;
  }
  while (reader.next(line)) {
    if (line.empty()) continue;
    if (const char* why = dbformat::command_error(line)) {
      err << name << ":" << reader.line_number() << ": " << why << ": record saltato\n";
      ++bad;
      continue;
    }
    std::string comment = line.size() > 14 ? line.substr(14) : "";
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    records.push_back({reader.line_number(), line.substr(0, 12), comment});
  }
  return true;
}

std::string mhz_text(int32_t count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%06d", count / 10000, (count % 10000) * 100);
  return buf;
}

int bandwidth_for(char mode) {
  switch (mode) {
    case 'A': return 10000;
    case 'C': return 500;
    case 'N': return 10000;
    case 'W': return 160000;
    default: return 2800;
  }
}

const char* bookmark_modulation(char mode) {
  switch (mode) {
    case 'A': return "AM";
    case 'C': return "CW-U";
    case 'N': return "Narrow FM";
    case 'W': return "WFM (stereo)";
    case 'L': return "LSB";
    default: return "USB";
  }
}

// The receiver's narrow FM is the 2 m and 70 cm voice FM, which CHIRP calls "FM"; its "NFM"
// is the 12.5 kHz channel mode, which would halve a radio's deviation on upload.
const char* chirp_mode(char m) { return m == 'N' ? "FM" : mode_name(m); }

std::string chirp_csv(const std::vector<DbRecord>& records) {
  bool any_att = false;
  for (const auto& r : records) any_att |= r.cmd[0] == 'R';
  std::string csv =
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
      "Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE";
  csv += any_att ? ",Attenuator\r\n" : "\r\n";
  int location = 0;
  for (const auto& r : records) {
    // Name: the comment's first word when it fits in 8 characters; Comment: what follows it.
    std::string text = platform::cp437_to_utf8(r.comment), name, rest = text;
    size_t blank = r.comment.find(' ');
    std::string first = r.comment.substr(0, blank);
    if (!first.empty() && first.size() <= 8) {
      name = platform::cp437_to_utf8(first);
      rest = blank == std::string::npos ? "" : platform::cp437_to_utf8(r.comment.substr(blank + 1));
    }
    csv += std::to_string(location++) + "," + csv_field(name, ',') + "," +
           mhz_text(cmdstring::leading_count(r.cmd)) + ",,0.000000,,88.5,88.5,023,NN," +
           chirp_mode(r.cmd[11]) + ",5.00,," + csv_field(rest, ',') + ",,,,";
    if (any_att) csv += r.cmd[0] == 'R' ? ",on" : ",off";
    csv += "\r\n";
  }
  return csv;
}

std::string bookmarks_file(const std::vector<DbRecord>& records) {
  std::string out =
      "# Tag name          ;  color\nUntagged            ; #c0c0c0\n\n"
      "# Frequency ;  Name                     ; Modulation          ;  Bandwidth; Tags\n";
  for (const auto& r : records) {
    std::string name = platform::cp437_to_utf8(r.comment);
    for (char& c : name)
      if (c == ';') c = ',';
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12lld; ",
                  static_cast<long long>(cmdstring::leading_count(r.cmd)) * 100);
    out += buf + name + "; " + bookmark_modulation(r.cmd[11]) + "; " +
           std::to_string(bandwidth_for(r.cmd[11])) + "; Untagged\n";
  }
  return out;
}

int cmd_export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (want_help(args)) {
    out << kExportHelp;
    return kDone;
  }
  std::string format = "chirp";
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else if (a.rfind("--format=", 0) == 0) {
      format = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-') {
      err << "qvndb export: opzione sconosciuta o incompleta " << a << "\n" << kExportHelp;
      return kBadUse;
    } else {
      files.push_back(a);
    }
  }
  if (format != "chirp" && format != "bookmarks") {
    err << "qvndb export: formato \"" << format << "\" sconosciuto (chirp o bookmarks)\n";
    return kBadUse;
  }
  if (files.size() != 2) {
    err << "qvndb export: servono IN.db e OUT.csv\n" << kExportHelp;
    return kBadUse;
  }
  std::vector<DbRecord> records;
  int bad = 0;
  if (!read_db(files[0], records, bad, err)) return kBadUse;
  std::string data = format == "chirp" ? chirp_csv(records) : bookmarks_file(records);
  if (!write_output(files[1], data, err)) return kBadUse;
  return bad ? kProblems : kDone;
}

int cmd_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (want_help(args)) {
    out << kCheckHelp;
    return kDone;
  }
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
    err << "qvndb check: serve un solo FILE.db\n" << kCheckHelp;
    return kBadUse;
  }
  const std::string& name = args[0];
  std::string text;
  if (!read_input(name, text, err)) return kBadUse;
  int problems = 0;
  auto report = [&](int line, const std::string& what) {
    out << name << ":" << line << ": " << what << "\n";
    ++problems;
  };
  dbformat::LineReader reader(text);
  std::string line;
  if (!reader.next(line)) {
    report(1, "file vuoto: manca l'intestazione \"0\"");
    return kProblems;
  }
  bool record_on_first = false;
  if (reader.truncated()) report(1, "riga di oltre 79 caratteri");
  if (!dbformat::header_exact(line)) {
    if (dbformat::header_scan(line)) {
      report(1, "l'intestazione non e` esattamente \"0\" (la scansione la accetta, qvngen no)");
    } else {
      report(1, "manca l'intestazione \"0\"");
      record_on_first = true;
    }
  }
  auto check_record = [&](const std::string& l, int n) {
    if (l.size() < static_cast<size_t>(dbformat::kCommandLen)) {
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
  return problems ? kProblems : kDone;
}

int cmd_log2csv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (want_help(args)) {
    out << kLogHelp;
    return kDone;
  }
  if (args.size() != 2 || (args[0].size() > 1 && args[0][0] == '-') ||
      (args[1].size() > 1 && args[1][0] == '-')) {
    err << "qvndb log2csv: servono il file delle frequenze trovate e OUT.csv\n" << kLogHelp;
    return kBadUse;
  }
  std::string text;
  if (!read_input(args[0], text, err)) return kBadUse;
  std::string csv = "time,frequency_mhz,mode,attenuator,state\r\n";
  int bad = 0;
  dbformat::LineReader reader(text);
  std::string line;
  while (reader.next(line)) {
    int n = reader.line_number();
    if (line.empty() || (n == 1 && dbformat::header_scan(line) && line.size() < 12)) continue;
    int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = -1, used = 0;
    bool ok = dbformat::command_error(line) == nullptr && line.size() > 12;
    if (ok) {
      std::string rest = line.substr(12);
      int got = std::sscanf(rest.c_str(), "  DATA %d-%d-%d  ORA %d:%d%n:%d%n", &d, &m, &y, &hh,
                            &mm, &used, &ss, &used);
      ok = got >= 5 && d >= 1 && d <= 31 && m >= 1 && m <= 12 && y >= 1 && y <= 9999 &&
           hh >= 0 && hh <= 23 && mm >= 0 && mm <= 59 && (got == 5 || (ss >= 0 && ss <= 60));
      if (got == 5) ss = -1;
      if (ok) {
        std::string state = trim(rest.substr(static_cast<size_t>(used)));
        ok = state.empty() || state == "ON" || state == "OFF";
        if (ok) {
          char stamp[40];
          if (ss >= 0)
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mm, ss);
          else
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d", y, m, d, hh, mm);
          int32_t count = cmdstring::leading_count(line);
          char mhz[24];
          std::snprintf(mhz, sizeof mhz, "%d.%04d", count / 10000, count % 10000);
          csv += std::string(stamp) + "," + mhz + "," + mode_name(line[11]) + "," +
                 (line[0] == 'R' ? "on" : "off") + "," + state + "\r\n";
        }
      }
    }
    if (!ok) {
      err << args[0] << ":" << n << ": riga non riconosciuta: saltata\n";
      ++bad;
    }
  }
  if (!write_output(args[1], csv, err)) return kBadUse;
  return bad ? kProblems : kDone;
}

}  // namespace

std::optional<int64_t> parse_hz(std::string_view text, int scale) {
  std::string t = trim(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  size_t dot = t.find('.');
  std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (whole.size() > 10) return std::nullopt;
  for (char c : whole + frac)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  // Digits past the unit's resolution must be zeros, else the value is not whole hertz.
  for (size_t i = static_cast<size_t>(scale); i < frac.size(); ++i)
    if (frac[i] != '0') return std::nullopt;
  if (frac.size() > static_cast<size_t>(scale)) frac.resize(static_cast<size_t>(scale));
  frac.resize(static_cast<size_t>(scale), '0');
  int64_t hz = 0;
  for (char c : whole + frac) hz = hz * 10 + (c - '0');
  return hz;
}

char mode_letter(std::string_view name) {
  std::string n = upper(trim(name));
  // CHIRP's narrow AM and CW are the receiver's AM and CW: it has one filter for each.
  if (n == "AM" || n == "NAM" || n == "AM-SYNC") return 'A';
  if (n == "CW" || n == "CWR" || n == "NCW" || n == "NCWR" || n == "CW-L" || n == "CW-U") return 'C';
  if (n == "FM" || n == "NFM" || n == "NARROW FM") return 'N';
  if (n == "WFM" || n.rfind("WFM (", 0) == 0) return 'W';
  if (n == "LSB") return 'L';
  if (n == "USB") return 'U';
  return 0;
}

std::string command_for(int64_t hz, char attenuator, char mode) {
  return cmdstring::format(attenuator, static_cast<int32_t>(hz / cmdstring::kHzPerCount), mode);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kBadUse;
  }
  const std::string& cmd = args[0];
  std::vector<std::string> rest;
  // "--" ends the options: a file named "-x" after it is taken as the same file "./-x".
  bool names_only = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!names_only && args[i] == "--") {
      names_only = true;
      continue;
    }
    rest.push_back(names_only && args[i].size() > 1 && args[i][0] == '-' ? "./" + args[i] : args[i]);
  }
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << kUsage;
    return kDone;
  }
  if (cmd == "import") return cmd_import(rest, out, err);
  if (cmd == "export") return cmd_export(rest, out, err);
  if (cmd == "check") return cmd_check(rest, out, err);
  if (cmd == "log2csv") return cmd_log2csv(rest, out, err);
  err << "qvndb: comando sconosciuto \"" << cmd << "\"\n" << kUsage;
  return kBadUse;
}

}  // namespace qvndb
