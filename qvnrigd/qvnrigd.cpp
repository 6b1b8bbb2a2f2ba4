// The program around the server: options, the line opened through the link, INT, TERM and HUP
// taken by a signalfd (blocked before any thread exists, so every thread inherits the mask).
#include "qvnrigd/qvnrigd.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/options.h"
#include "common/rs232.h"
#include "common/version.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "ports/ports.h"
#include "qvnrigd/link_radio.h"
#include "qvnrigd/protocol.h"
#include "qvnrigd/server.h"

namespace qvnrigd {

namespace {

// The limits given here are plain text that repeats numbers held in code: the ranges of --delay,
// --port and --idle are those parse_options passes to parse_bounded, and 1024 is kMaxLine in
// protocol.h. Changing one of them means changing this text too.
const char* const kHelp =
    "Uso: qvnrigd [opzioni]\n"
    "\n"
    "Offre il ricevitore QUORVAN ai programmi che parlano il protocollo di rete di\n"
    "Hamlib (rigctld): rigctl -m 2, fldigi, WSJT-X, CQRLOG, Gpredict e gli altri\n"
    "che si collegano a \"Hamlib NET rigctl\" (modello 2). qvnrigd tiene la linea\n"
    "seriale del QUORVAN e vi manda i comandi dei client uno alla volta, nell'ordine\n"
    "in cui arrivano.\n"
    "\n"
    "  -d, --device DISP  la linea del QUORVAN, come la prende QVN_COM1: una porta\n"
    "                     seriale (/dev/ttyUSB0), \"sim\" per il ricevitore simulato\n"
    "                     interno, oppure il percorso del pty di qvnsim. Senza questa\n"
    "                     opzione vale QVN_COM1, e senza QVN_COM1 /dev/ttyS0.\n"
    "  -D, --delay MS     ritardo fra i passi di ogni scambio sulla linea, da 1 a\n"
    "                     100 ms (normale 7).\n"
    "  -T, --listen IND   indirizzo su cui ascoltare (normale 127.0.0.1: solo da\n"
    "                     questo computer); 0.0.0.0 o :: per tutte le interfacce.\n"
    "  -t, --port N       porta TCP (normale 4532, quella di rigctld); 0: una porta\n"
    "                     libera scelta dal sistema, scritta nel registro.\n"
    "  -i, --idle S       con tutti i 16 posti presi, un nuovo client prende il posto\n"
    "                     di quello senza comandi da piu` tempo, se lo e` da almeno\n"
    "                     S secondi (normale 60; da 0 a 86400).\n"
    "  -h, --help         mostra questo testo.\n"
    "  -V, --version      mostra la versione.\n"
    "\n"
    "Comandi (forma breve e forma lunga, anche piu` d'uno per riga: \"fm\", \"f m\",\n"
    "\"F 145500000 m\"; \"+\", \";\", \"|\" o \",\" davanti a un comando chiedono la sua\n"
    "risposta estesa con quel separatore; una riga finisce con LF o CR):\n"
    "  F FREQ  \\set_freq      sintonizza, in Hz, da 100000 a 2032000000; una frequenza\n"
    "                         fuori dal passo di 100 Hz va al passo piu` vicino\n"
    "  f       \\get_freq      la frequenza sintonizzata (il QUORVAN non sa dirla):\n"
    "                         all'avvio 145500000, in FM stretta, senza attenuatore,\n"
    "                         e qvnrigd ve lo sintonizza\n"
    "  M MODO BANDA \\set_mode AM, CW, USB, LSB, FM (FM stretta) o WFM; BANDA in Hz\n"
    "                         (0 normale, -1 invariata): il filtro e` quello del modo\n"
    "  m       \\get_mode      modo e banda passante: AM 6000, CW 500, USB e LSB 2400,\n"
    "                         FM 12500, WFM 180000\n"
    "  V VFO, v               un solo VFO: VFOA, VFO, currVFO, Main, MainA o RX\n"
    "  l STRENGTH             il livello del segnale in dB rispetto a S9: da -48 (S1)\n"
    "                         a 0 (S9), 6 dB per unita` S, poi fino a +70; -54 per\n"
    "                         nessun segnale\n"
    "  L ATT 10, L ATT 0      attenuatore inserito o no; l ATT lo legge\n"
    "  u MUTE, U MUTE 0       il silenziamento: sempre spento\n"
    "  t       \\get_ptt      sempre 0: e` un ricevitore (T 1 e` rifiutato)\n"
    "  S s I i X x            split: rifiutato, c'e` un solo VFO\n"
    "  \\get_vfo_info VFO \\get_rig_info \\get_vfo_list \\get_modes \\get_info (_)\n"
    "  \\get_dcd               1 se si riceve un segnale, 0 se no\n"
    "  \\dump_state \\dump_caps \\chk_vfo \\get_powerstat \\get_lock_mode\n"
    "  q                      chiude il collegamento\n"
    "\n"
    "Errori (\"RPRT n\", i numeri di Hamlib): -1 parametro non valido (frequenza fuori\n"
    "gamma, argomenti mancanti o sbagliati, riga oltre 1024 caratteri); -4 comando\n"
    "non realizzato (il resto della riga con esso); -5 il ricevitore non risponde;\n"
    "-6 linea interrotta; -11 funzione che il QUORVAN non ha (trasmissione, livelli\n"
    "di trasmissione, split, funzioni).\n"
    "\n"
    "Al piu` 16 client alla volta; quando sono tutti presi, il nuovo prende il posto\n"
    "del client fermo da piu` tempo (vedi --idle), altrimenti riceve una riga che\n"
    "dice perche' e viene chiuso. Un client scomparso senza chiudere libera il posto\n"
    "in un paio di minuti. Su stderr una riga per ogni client che si collega, che se\n"
    "ne va, che lascia il posto o che viene rifiutato, e per ogni comando rifiutato.\n"
    "INT, TERM e HUP fermano qvnrigd dopo il comando in corso.\n";

// Printed only after a command line that parse_options refused, on a line of its own below the
// reason.
const char* const kUsageHint = "Vedi 'qvnrigd --help'.";

// A whole number within [lo, hi].
bool parse_bounded(const std::string& s, int lo, int hi, int& v) {
  // These checks make the conversion below unable to throw: only digits pass, so a sign, a blank
  // or an empty string is refused, and six digits give at most 999999, which fits an int. Leading
  // zeros count towards the six: "000007" is 7, "0000007" is refused.
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // The caller's variable is overwritten before the range is checked, so "101" for --delay leaves
  // 101 in it and returns false. parse_options then returns nullopt and drops the whole Options,
  // so the value goes no further.
  v = std::stoi(s);
  return v >= lo && v <= hi;
}

// INT, TERM and HUP blocked for as long as it lives and taken through a signalfd; at its end
// a stop signal already taken or still pending is drained, not left for the old mask.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);  // the terminal it was started from closed
    // This changes the mask of the calling thread alone; threads created later copy it. The object
    // must therefore be built and destroyed on the same thread, since the destructor puts old_
    // back there.
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    // Non-blocking, because the destructor reads until nothing is left and would otherwise hang on
    // the last read. It is also the last call here, so errno still tells why it failed when
    // qvnrigd_run finds a negative fd.
    fd_ = signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~StopSignals() {
    if (fd_ >= 0) {
      signalfd_siginfo taken;
      // Each read takes one pending signal out of the queue; with none left it returns -1, which
      // differs from the record size and ends the loop.
      while (read(fd_, &taken, sizeof taken) == sizeof taken) {
      }
      close(fd_);
    }
    // Last, after the drain: a signal still pending when the mask is lifted would be delivered at
    // once with its usual action, which by default ends the process.
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  // A copy would close the same descriptor twice and restore the mask twice.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  int fd() const { return fd_; }

 private:
  sigset_t set_;
  sigset_t old_;
  int fd_ = -1;
};

}  // namespace

// Returns the options, or nullopt with the reason in why; nothing is printed here. A repeated
// option keeps its last value, and one not given keeps the default from Options. Reading goes on
// after -h or -V, so "-h -t x" is refused for its port and shows no help.
std::optional<Options> parse_options(int argc, char** argv, std::string& why) {
  static constexpr options::Option kOptions[] = {
      {'d', "device", true}, {'D', "delay", true},  {'T', "listen", true},
      {'t', "port", true},   {'i', "idle", true},   {'h', "help", false},
      {'V', "version", false},
  };
  Options o;
  options::Reader reader(kOptions, options::arguments(argc, argv));
  options::Item it;
  while (reader.next(it)) {
    const std::string& value = it.value;
    // An item without an option is a bare word, and the program takes none.
    if (!it.option) {
      why = "argomento inatteso: " + value;
      return std::nullopt;
    }
    switch (it.option->short_name) {
      case 'd':
        // qvnrigd_run reads an empty device as "no -d given", so accepting one here would silently
        // fall back to QVN_COM1.
        if (value.empty()) {
          why = "il dispositivo non puo` essere vuoto";
          return std::nullopt;
        }
        o.device = value;
        break;
      case 'D':
        if (!parse_bounded(value, 1, 100, o.delay_ms)) {
          why = "ritardo non valido: " + value + " (da 1 a 100 ms)";
          return std::nullopt;
        }
        break;
      case 'T':
        if (value.empty()) {
          why = "l'indirizzo non puo` essere vuoto";
          return std::nullopt;
        }
        o.listen = value;
        break;
      case 't':
        if (!parse_bounded(value, 0, 65535, o.port)) {
          why = "porta non valida: " + value + " (da 0 a 65535)";
          return std::nullopt;
        }
        break;
      case 'i':
        if (!parse_bounded(value, 0, 86400, o.idle_s)) {
          why = "tempo non valido: " + value + " (da 0 a 86400 s)";
          return std::nullopt;
        }
        break;
      case 'h':
        o.help = true;
        break;
      case 'V':
        o.version = true;
        break;
    }
  }
  // Checked after the loop, so a fault met by the reader is not mistaken for the normal end of the
  // arguments.
  if (!reader.fault().empty()) {
    why = reader.fault();
    return std::nullopt;
  }
  return o;
}

}  // namespace qvnrigd

// Returns 2 for a wrong command line, 1 when the setup fails, and 0 for help, version or a normal
// stop. The locals are destroyed in reverse order on every return, so their order of declaration
// matters: server, protocol and radio go first, then the line, then the signal mask.
int qvnrigd_run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  using namespace qvnrigd;
  std::string why;
  std::optional<Options> opt = parse_options(argc, argv, why);
  if (!opt) {
    err << "qvnrigd: " << why << "\n" << kUsageHint << "\n";
    return 2;
  }
  // Help and version are answered before signals, environment or the line are touched, so they
  // work with no receiver attached. Help wins when both are given.
  if (opt->help) {
    out << kHelp << std::flush;
    return 0;
  }
  if (opt->version) {
    out << "qvnrigd " << qvn::kVersione << "\n" << std::flush;
    return 0;
  }

  // Blocked before the line's worker or the server's thread exists, so every thread inherits
  // the mask and a stop signal reaches only the signalfd, whatever the device.
  StopSignals stop;
  if (stop.fd() < 0) {
    err << "qvnrigd: signalfd: " << platform::errno_text(errno) << "\n";
    return 1;
  }

  // The line is closed before the mask is given back, so no stop signal finds it open.
  struct Lines {
    ~Lines() { platform::set_serial_factory(nullptr); }
  } lines;
  // The final 1 overwrites an existing value, so -d wins over the caller's QVN_COM1. It has to be
  // set before apri_porta opens the line.
  if (!opt->device.empty()) setenv("QVN_COM1", opt->device.c_str(), 1);
  ports::register_backends();
  platform::set_clock(std::make_unique<platform::RealClock>());
  platform::set_serial_factory(platform::make_device_serial_factory());
  link_reset();
  // parse_options lets through only 1 to 100 for --delay, so narrowing to 16 bits loses nothing.
  rs232.rit = static_cast<int16_t>(opt->delay_ms);
  std::string broken = apri_porta();
  if (!broken.empty()) {
    err << "qvnrigd: " << broken << "\n";
    return 1;
  }

  // Protocol keeps a reference to the radio, and the server is handed the protocol, so each must
  // be declared before the one that uses it.
  LinkRadio radio;
  Protocol protocol(radio);
  Server server(protocol, err, std::chrono::seconds(opt->idle_s));
  // Listening comes before protocol.start(), so an address that cannot be used ends the program
  // without retuning the receiver.
  why = server.listen(opt->listen, opt->port);
  if (!why.empty()) {
    err << "qvnrigd: non posso ascoltare su " << why << "\n";
    return 1;
  }
  // Writing to a connection the client has already closed would otherwise raise SIGPIPE and end
  // the process; ignored, the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);

  // Must come before serve(), so that the state Protocol reports has been sent to the receiver
  // before the first command is handled.
  protocol.start();
  err << "qvnrigd: QUORVAN su " << platform::serial_device_name(rs232.porta) << ", ritardo " << opt->delay_ms << " ms, in ascolto su "
      << server.address() << std::endl;
  // Runs until a stop signal makes the descriptor readable. Whether or not the signal was read
  // there, the destructor of stop drains what remains.
  server.serve(stop.fd());
  err << "qvnrigd: fermato" << std::endl;
  return 0;
}
