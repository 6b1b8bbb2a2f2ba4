// qvnsim: one receiver engine on one line. Times are counted from the program's start (the
// band plan's on/off patterns too). On a pty the bytes cross at once, so the wire is modelled:
// a character is "received" 11 bit times after the line into us was free, and each reply
// character goes out 11 bit times after the line out was free, once the receiver's own reply
// delay has passed.
#include "sim/qvnsim.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "common/version.h"
#include "platform/files/files.h"
#include "platform/serial/serial_devices.h"
#include "sim/band_plan.h"
#include "sim/receiver.h"

namespace {

constexpr uint8_t kLineParams = 0xC7;            // 4800 bit/s, 8N2
constexpr int64_t kCharNs = 11 * 1000000000LL / 4800;  // start + 8 data + 2 stop bits
constexpr size_t kMaxPlanBytes = 1 << 20;
constexpr size_t kMaxLoggedMessage = 80;
constexpr int kMaxReportedErrors = 20;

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

constexpr int kDefaultReplyDelayMs = 3;
constexpr int kMaxReplyDelayMs = 1000;

struct Options {
  std::string pty, device, band, log;
  bool pacing = true;
  int reply_delay_ms = kDefaultReplyDelayMs;
  sim::ReceiverOptions receiver;
};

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

// A start-up failure: the message and the exit status 2.
struct Failure {
  std::string message;
  bool usage = false;  // points to --help
};

// Why a file could not be read, or created (`creating`: then a missing name is its folder).
std::string file_reason(int err, bool creating = false) {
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
    case ENXIO:
      return "nessuno legge dall'altra parte";
    default:
      return "errore di sistema " + std::to_string(err);
  }
}

constexpr options::Option kOptions[] = {
    {'p', "pty", true},          {'d', "device", true},      {'b', "band", true},
    {'l', "log", true},          {'L', "level", true},       {'f', "fault", true},
    {'r', "reply-delay", true},  {'n', "no-pacing", false},  {'h', "help", false},
    {'V', "version", false},
};

enum class Only { serve, help, version };

// Parses the command line; nullopt with `only` set when only the help or the version is
// wanted, or with `fail` set.
std::optional<Options> parse_args(int argc, char** argv, Only& only, Failure& fail) {
  Options o;
  only = Only::serve;
  options::Reader reader(kOptions, options::arguments(argc, argv));
  options::Item it;
  while (reader.next(it)) {
    const std::string& value = it.value;
    if (!it.option) {
      fail = {"argomento inatteso: " + value, true};
      return std::nullopt;
    }
    const std::string name = options::shown(*it.option);
    switch (it.option->short_name) {
      case 'h':
      case 'V':
        only = it.option->short_name == 'h' ? Only::help : Only::version;
        return std::nullopt;
      case 'p':
      case 'd':
      case 'b':
      case 'l': {
        if (value.empty()) {
          fail = {"l'opzione " + name + " vuole un nome non vuoto", true};
          return std::nullopt;
        }
        const char c = it.option->short_name;
        (c == 'p' ? o.pty : c == 'd' ? o.device : c == 'b' ? o.band : o.log) = value;
        break;
      }
      case 'L':
        if (value.size() != 1 || ((value[0] < 'A' || value[0] > 'P') && value[0] != '%')) {
          fail = {"livello \"" + value + "\" non valido: una lettera da A a P, oppure %", true};
          return std::nullopt;
        }
        o.receiver.fixed_level = value[0];
        break;
      case 'r': {
        const bool digits = !value.empty() && value.size() <= 4 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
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
        o.receiver.faults.*(f->flag) = true;
        break;
      }
      case 'n':
        o.pacing = false;
        break;
    }
  }
  if (!reader.fault().empty()) {
    fail = {reader.fault(), true};
    return std::nullopt;
  }
  if (o.pty.empty() == o.device.empty()) {
    fail = {o.pty.empty() ? "serve --pty PERCORSO oppure --device DISPOSITIVO"
                          : "--pty e --device non vanno insieme",
            true};
    return std::nullopt;
  }
  return o;
}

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
      if (shown++ == kMaxReportedErrors) {
        m += "\n  ... e altre " + std::to_string(r.errors.size() - kMaxReportedErrors) + " righe";
        break;
      }
      m += "\n  " + e.text();
    }
    fail = {m};
    return std::nullopt;
  }
  return std::move(r.plan);
}

// A byte as the log shows it.
void append_shown(std::string& out, uint8_t c) {
  static const char hex[] = "0123456789abcdef";
  if (c == '\r')
    out += "\\r";
  else if (c == '\n')
    out += "\\n";
  else if (c == '\\')
    out += "\\\\";
  else if (c >= 0x20 && c < 0x7F)
    out += static_cast<char>(c);
  else
    out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
}

class Log {
 public:
  bool open(const std::string& path, Failure& fail) {
    // Opened without blocking: a FIFO with no reader is reported at once, one with a reader
    // (a terminal, "tail -f") is written as a stream.
    int fd = -1;
    int e = platform::files().open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                   0644, fd);
    if (!e) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      f_ = fdopen(fd, "a");
      if (!f_) e = errno;
    }
    if (e) fail = {"log " + path + ": " + file_reason(e, true)};
    return f_ != nullptr;
  }
  ~Log() {
    if (f_) fclose(f_);
  }
  // One line, flushed at once so that a reader sees it while the program serves.
  void line(int64_t ms, const std::string& text) {
    if (!f_) return;
    fprintf(f_, "%lld %s\n", static_cast<long long>(ms), text.c_str());
    fflush(f_);
  }

 private:
  FILE* f_ = nullptr;
};

// The link PATH -> slave, replaced atomically if PATH is an old link, removed at the end only
// while it still points to this program's slave.
class PtyLink {
 public:
  bool make(const std::string& path, const std::string& slave, Failure& fail) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      fail = {path + " esiste e non e` un collegamento simbolico: non lo sostituisco"};
      return false;
    }
    std::string tmp = path + ".qvnsim-" + std::to_string(getpid());
    unlink(tmp.c_str());
    if (symlink(slave.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
      int e = errno;
      unlink(tmp.c_str());
      fail = {"collegamento " + path + ": " + file_reason(e, true)};
      return false;
    }
    path_ = path;
    slave_ = slave;
    return true;
  }
  ~PtyLink() {
    if (path_.empty()) return;
    char buf[256];
    ssize_t n = readlink(path_.c_str(), buf, sizeof buf);
    if (n >= 0 && std::string_view(buf, static_cast<size_t>(n)) == slave_) unlink(path_.c_str());
  }

 private:
  std::string path_, slave_;
};

volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }

// Blocks INT, TERM and HUP except while waiting on the line, so a stop is never missed, and
// ignores PIPE so a reader of the slave's name that went away cannot end the program with
// the link left behind; the old dispositions and mask come back when it goes.
class StopSignals {
 public:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  StopSignals() {
    g_stop = 0;
    sigset_t block;
    sigemptyset(&block);
    for (int s : kSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
    waiting_ = old_mask_;
    for (int s : kSignals) sigdelset(&waiting_, s);
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &old_[i]);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, &old_pipe_);
  }
  ~StopSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  const sigset_t* waiting() const { return &waiting_; }

 private:
  sigset_t old_mask_, waiting_;
  struct sigaction old_[std::size(kSignals)], old_pipe_;
};

class Server {
 public:
  Server(platform::RawLine& line, sim::Receiver& rx, Log& log, bool pacing, int reply_delay_ms,
         std::chrono::steady_clock::time_point start)
      : line_(line),
        rx_(rx),
        log_(log),
        pacing_(pacing),
        reply_delay_ns_(reply_delay_ms * 1000000LL),
        start_(start) {}

  // Serves until a stop signal (0) or until the line is lost (1).
  int serve(const StopSignals& signals, std::ostream& err) {
    uint8_t buf[256];
    while (!g_stop) {
      send_due();
      int timeout = -1;
      if (!out_.empty()) {
        int64_t wait = out_.front().due - now_ns();
        timeout = wait <= 0 ? 0 : static_cast<int>((wait + 999999) / 1000000);
      }
      int n = line_.read(buf, sizeof buf, timeout, signals.waiting());
      if (n < 0) {
        err << "qvnsim: la linea non risponde piu`\n";
        return 1;
      }
      // A byte read at t was on the line by t, so a burst ends no later than a character
      // after t (or once the line could have carried it), its bytes a character apart and
      // none before the one heard previously. A delay of this process's own, which gathers
      // bytes into a burst, then leaves its line clock no lag behind the writer's.
      const int64_t t = now_ns();
      for (int i = 0; i < n; ++i) {
        int64_t heard = t;
        if (pacing_) heard = rx_free_ = std::max(t - (n - 2 - i) * kCharNs, rx_free_ + kCharNs);
        receive(buf[i], t, heard);
      }
    }
    return 0;
  }

 private:
  struct Pending {
    int64_t due;
    uint8_t byte;
  };

  int64_t now_ns() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
  }

  void receive(uint8_t b, int64_t t, int64_t heard) {
    if (b == '\r') {
      append_shown(message_, b);
      log_.line(t / 1000000, message_);
      message_.clear();
      overlong_ = false;
    } else if (b != '\n') {  // the engine drops line feeds too
      if (message_.size() < kMaxLoggedMessage)
        append_shown(message_, b);
      else if (!overlong_)
        message_ += "...", overlong_ = true;
    }
    for (char c : rx_.feed(b)) {
      int64_t due = heard + reply_delay_ns_;
      if (pacing_) due = tx_free_ = std::max(due, tx_free_) + kCharNs;
      out_.push_back({due, static_cast<uint8_t>(c)});
    }
  }

  void send_due() {
    int64_t t = now_ns();
    while (!out_.empty() && out_.front().due <= t) {
      uint8_t b = out_.front().byte;
      out_.pop_front();
      line_.write(&b, 1);
      std::string shown = "> ";
      append_shown(shown, b);
      log_.line(now_ns() / 1000000, shown);
    }
  }

  platform::RawLine& line_;
  sim::Receiver& rx_;
  Log& log_;
  bool pacing_;
  int64_t reply_delay_ns_;
  std::chrono::steady_clock::time_point start_;
  std::deque<Pending> out_;
  int64_t rx_free_ = 0, tx_free_ = 0;
  std::string message_;
  bool overlong_ = false;
};

}  // namespace

int qvnsim_run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  const auto start = std::chrono::steady_clock::now();
  Only only = Only::serve;
  Failure fail;
  auto report = [&] {
    err << "qvnsim: " << fail.message << '\n';
    if (fail.usage) err << "Vedi 'qvnsim --help'.\n";
    return 2;
  };

  std::optional<Options> opt = parse_args(argc, argv, only, fail);
  if (only == Only::help) {
    out << kHelp << std::flush;
    return 0;
  }
  if (only == Only::version) {
    out << "qvnsim " << qvn::kVersione << '\n' << std::flush;
    return 0;
  }
  if (!opt) return report();

  sim::BandPlan plan = sim::default_band_plan();
  if (!opt->band.empty()) {
    auto loaded = load_plan(opt->band, fail);
    if (!loaded) return report();
    plan = std::move(*loaded);
  }
  Log log;
  if (!opt->log.empty() && !log.open(opt->log, fail)) return report();

  // Stop signals are held from before the link exists until it is gone again.
  StopSignals signals;
  std::string slave;
  std::unique_ptr<platform::RawLine> line;
  PtyLink link;
  if (!opt->pty.empty()) {
    line = platform::RawLine::open_pty(slave, fail.message);
    if (!line || !link.make(opt->pty, slave, fail)) return report();
  } else {
    line = platform::RawLine::open_device(opt->device, kLineParams, fail.message);
    if (!line) return report();
  }

  sim::Receiver rx(
      std::move(plan),
      [start] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
      },
      opt->receiver);
  if (!slave.empty()) out << slave << '\n' << std::flush;
  // A real device is paced by its UART; only the pty needs the wire modelled.
  Server server(*line, rx, log, opt->pacing && !opt->pty.empty(), opt->reply_delay_ms, start);
  return server.serve(signals, err);
}
