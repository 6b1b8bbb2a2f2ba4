// qvnsim's options through the suite's command-line reader, each value checked where it is
// read, and the band plan read without blocking and parsed.
#include "sim/qvnsim_options.h"

#include <cerrno>
#include <iterator>

#include "common/options.h"
#include "platform/files/files.h"

namespace qvnsim {
namespace {

constexpr size_t kMaxPlanBytes = 1 << 20;
constexpr int kMaxReportedErrors = 20;

// The limits, the default delay and the fault names are written out by hand here, so a change to
// kMaxReplyDelayMs, kFaults or kOptions has to be repeated in this text.
const char* const kHelp =
    "Uso: qvnsim (-p PERCORSO | -d DISPOSITIVO) [opzioni]\n"
    "\n"
    "Ricevitore simulato: risponde sulla linea seriale come il ricevitore QUORVAN.\n"
    "Un comando di 12 caratteri seguito da CR lo sintonizza (T0145.500.0N: 145,5 MHz\n"
    "in FM stretta, senza attenuatore); \"Y\" seguito da CR chiede il livello, e la\n"
    "risposta e` un byte, da A (debole) a P (forte), oppure % per nessun segnale.\n"
    "Tutto il resto viene ignorato.\n"
    "\n"
    "  -p, --pty PERCORSO    apre uno pseudo-terminale, fa di PERCORSO un\n"
    "                        collegamento simbolico al suo lato slave, scrive il\n"
    "                        nome dello slave su una riga e serve finche' non viene\n"
    "                        fermato; INT e TERM tolgono il collegamento. I\n"
    "                        programmi della suite lo usano con QVN_COM1=PERCORSO.\n"
    "  -d, --device DISP     serve su una porta seriale vera, a 4800 bit/s, 8N2.\n"
    "  -b, --band FILE       carica il piano di banda da FILE invece di quello\n"
    "                        interno.\n"
    "  -l, --log FILE        aggiunge a FILE una riga per ogni messaggio ricevuto,\n"
    "                        \"<ms dall'avvio> <testo>\" con CR scritto \\r (per\n"
    "                        esempio \"1532 T0145.500.0N\\r\"), e una riga per ogni\n"
    "                        byte di risposta, \"<ms> > <byte>\". Gli altri byte non\n"
    "                        stampabili appaiono come \\n, \\\\ e \\xHH.\n"
    "  -L, --level L         risponde a ogni richiesta con il livello fisso L (da A\n"
    "                        a P, oppure % per nessun segnale).\n"
    "  -r, --reply-delay MS  il tempo del ricevitore per rispondere, da quando la\n"
    "                        richiesta e` arrivata a quando parte la risposta: da 0\n"
    "                        a 1000 ms, 3 se non indicato.\n"
    "  -f, --fault GUASTO    simula un guasto (l'opzione si puo` ripetere):\n"
    "                          silent   non risponde mai;\n"
    "                          garbage  una risposta su due e` un byte fuori\n"
    "                                   dall'alfabeto delle risposte;\n"
    "                          noise    CR LF prima di ogni risposta, e una risposta\n"
    "                                   su due e` un CR o un LF da solo;\n"
    "                          stale    ogni richiesta riceve la risposta dovuta\n"
    "                                   alla precedente (la prima nessuna).\n"
    "  -n, --no-pacing       sul pty i byte passano subito, percio' qvnsim di norma\n"
    "                        li ritarda come una linea a 4800 bit/s 8N2 (11 bit,\n"
    "                        circa 2,29 ms, per carattere): una risposta parte solo\n"
    "                        dopo il tempo che richiesta e risposta prenderebbero\n"
    "                        sul filo. Questa opzione toglie il ritardo.\n"
    "  -h, --help            mostra questo testo.\n"
    "  -V, --version         mostra la versione e termina.\n"
    "\n"
    "Piano di banda: una riga per emittente, # inizia un commento:\n"
    "    FREQ MODO LARGHEZZA_HZ LIVELLO [ON_S OFF_S]\n"
    "FREQ in MHz con al piu` 4 decimali (145.5000); MODO uno fra A (AM), C (CW),\n"
    "N (FM stretta), W (FM larga), L (LSB), U (USB); LIVELLO una lettera da A a P;\n"
    "ON_S e OFF_S i secondi acceso e spento di un ciclo che si ripete dall'avvio\n"
    "(assenti: sempre acceso). L'attenuatore (R) abbassa il livello, e lo abbassa\n"
    "anche un modo diverso da quello dell'emittente.\n"
    "\n"
    "Stato di uscita: 0 dopo INT, TERM o HUP; 2 se non puo` partire (opzioni\n"
    "errate, piano di banda illeggibile o malformato, log o linea che non si\n"
    "aprono); 1 se la linea si perde durante il servizio.\n";

// Ties a fault's name to the flag it raises through a pointer to member, so parse_args needs no
// branch per fault. A new one takes a row in the table, and its name in the help and in the
// "sconosciuto" message.
struct Fault {
  const char* name;
  bool sim::Faults::*flag;
};
constexpr Fault kFaults[] = {
    {"silent", &sim::Faults::silent},
    {"garbage", &sim::Faults::garbage},
    {"noise", &sim::Faults::noise},
    {"stale", &sim::Faults::stale},
};

// The last field is true for the options whose value parse_args reads. Each letter also needs its
// case in the switch there, which has no default: without one the option would be accepted and do
// nothing.
constexpr options::Option kOptions[] = {
    {'p', "pty", true},          {'d', "device", true},      {'b', "band", true},
    {'l', "log", true},          {'L', "level", true},       {'f', "fault", true},
    {'r', "reply-delay", true},  {'n', "no-pacing", false},  {'h', "help", false},
    {'V', "version", false},
};

}  // namespace

// Why a file could not be read, or created (`creating`: then a missing name is its folder).
std::string file_reason(int err, bool creating) {
  // Shared by the log, the link and the band plan, so the texts name only the cause; each caller
  // puts the path in front.
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return creating ? "cartella inesistente" : "file inesistente";
    case EACCES:
    case EPERM:
      return "permesso negato";
    case EISDIR:
      return "e` una cartella";
    case platform::kNotRegular:
      return "non e` un file normale";
    // What opening a FIFO for writing without blocking gives when it has no reader, as Log::open
    // does.
    case ENXIO:
      return "nessuno legge dall'altra parte";
    default:
      return "errore di sistema " + std::to_string(err);
  }
}

const char* help_text() { return kHelp; }

// An empty result has two meanings: help or version was asked, with `only` saying which and `fail`
// untouched, or the command line is wrong and `fail` says why. The caller must therefore look at
// `only` before the result.
std::optional<Options> parse_args(int argc, char** argv, Only& only, Failure& fail) {
  Options o;
  only = Only::serve;
  options::Reader reader(kOptions, options::arguments(argc, argv));
  options::Item it;
  while (reader.next(it)) {
    const std::string& value = it.value;
    if (!it.option) {
      // The second field marks a mistake in usage, for which qvnsim_run adds a pointer to --help
      // after the message.
      fail = {"argomento inatteso: " + value, true};
      return std::nullopt;
    }
    const std::string name = options::shown(*it.option);
    switch (it.option->short_name) {
      case 'h':
      case 'V':
        // Returns at once, so order matters: "-h -r x" shows the help, while "-r x -h" stops at
        // the bad delay first.
        only = it.option->short_name == 'h' ? Only::help : Only::version;
        return std::nullopt;
      case 'p':
      case 'd':
      case 'b':
      case 'l': {
        // An empty string in Options means that the option was not given, both in the check after
        // the loop and in qvnsim_run. An empty name let through here would silently count as
        // absent.
        if (value.empty()) {
          fail = {"l'opzione " + name + " vuole un nome non vuoto", true};
          return std::nullopt;
        }
        // The four names differ only in where they are stored. A repeated option overwrites the
        // earlier value, so the last one holds.
        const char c = it.option->short_name;
        (c == 'p' ? o.pty : c == 'd' ? o.device : c == 'b' ? o.band : o.log) = value;
        break;
      }
      case 'L':
        // The percent sign, for no signal, lies outside A to P and is tested on its own.
        if (value.size() != 1 || ((value[0] < 'A' || value[0] > 'P') && value[0] != '%')) {
          fail = {"livello \"" + value + "\" non valido: una lettera da A a P, oppure %", true};
          return std::nullopt;
        }
        o.receiver.fixed_level = value[0];
        break;
      case 'r': {
        // Only digits, and at most four, so std::stoi can neither throw nor overflow: the largest
        // value to reach it is 9999. Signs and leading blanks, which stoi would accept, are
        // refused as well.
        const bool digits = !value.empty() && value.size() <= 4 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        // The digit test must stand first, since it keeps stoi from running on text it cannot
        // read.
        if (!digits || std::stoi(value) > kMaxReplyDelayMs) {
          fail = {"ritardo di risposta \"" + value + "\" non valido: millisecondi da 0 a " +
                      std::to_string(kMaxReplyDelayMs),
                  true};
          return std::nullopt;
        }
        o.reply_delay_ms = std::stoi(value);
        break;
      }
      case 'f': {
        const Fault* f = nullptr;
        for (const Fault& k : kFaults)
          if (value == k.name) f = &k;
        if (!f) {
          fail = {"guasto \"" + value + "\" sconosciuto: silent, garbage, noise o stale", true};
          return std::nullopt;
        }
        // Flags are only ever raised here, so repeated options add up: "-f noise -f stale" sets
        // both.
        o.receiver.faults.*(f->flag) = true;
        break;
      }
      case 'n':
        o.pacing = false;
        break;
    }
  }
  // Asked after the loop but before the choice of line is judged, so a malformed option is
  // reported ahead of a missing --pty or --device.
  if (!reader.fault().empty()) {
    fail = {reader.fault(), true};
    return std::nullopt;
  }
  // Equal emptiness means neither or both were given, and exactly one is wanted. Once it differs,
  // open_line can tell the two cases apart by looking at `pty` alone.
  if (o.pty.empty() == o.device.empty()) {
    fail = {o.pty.empty() ? "serve --pty PERCORSO oppure --device DISPOSITIVO"
                          : "--pty e --device non vanno insieme",
            true};
    return std::nullopt;
  }
  return o;
}

// Takes a plan whole or not at all: parse_band_plan keeps the good lines beside the errors, but a
// single malformed line makes this refuse the file.
std::optional<sim::BandPlan> load_plan(const std::string& path, Failure& fail) {
  std::string text;
  // Without blocking, regular files only: a FIFO or a device is refused, never waited on.
  if (int e = platform::read_file(path, text, kMaxPlanBytes)) {
    fail = {"piano di banda " + path + ": " +
            (e == platform::kTooBig ? std::string("file troppo grande (al piu` 1 MB)") : file_reason(e))};
    return std::nullopt;
  }
  sim::PlanResult r = sim::parse_band_plan(text);
  if (!r.errors.empty()) {
    std::string m = "piano di banda " + path + " malformato:";
    int shown = 0;
    for (const sim::PlanError& e : r.errors) {
      // The count is compared before it is raised, so twenty errors are listed in full with no
      // closing line. With 25, the twenty-first pass finds 20, adds "altre 5" and stops.
      if (shown++ == kMaxReportedErrors) {
        m += "\n  ... e altre " + std::to_string(r.errors.size() - kMaxReportedErrors) + " righe";
        break;
      }
      m += "\n  " + e.text();
    }
    // Given without the usage mark that parse_args sets: the trouble lies in the file, not in the
    // command line.
    fail = {m};
    return std::nullopt;
  }
  // The move is needed because the plan is a member of `r`; returning it plainly would copy all
  // its emitters.
  return std::move(r.plan);
}

}  // namespace qvnsim
