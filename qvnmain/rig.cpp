// Stepping a command string together with its count (common/command_string), and
// reading the parameter files back. A parameter file is taken only when it holds what the
// forms write; anything else gets the unreadable-file message, so no made-up frequency or
// step reaches the receiver.
#include "qvnmain/rig.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/colori.h"
#include "common/command_string.h"
#include "common/grafica.h"
#include "platform/files/files.h"
#include "platform/terminal/keyboard.h"

namespace {


// Rewrites all eight digits, so carries between the fields need no care; the attenuator and
// mode letters stay.
void scrivi_freq(char* Freq, int32_t conteggio) {
  const size_t lung = std::strlen(Freq);
  const char modo = lung > 0 ? Freq[lung - 1] : 'L';
  std::snprintf(Freq, 13, "%s", cmdstring::format(Freq[0], conteggio, modo).c_str());
}

int32_t passo_verso(char* Freq, int32_t Freq_int, int32_t nuovo) {
  if (!cmdstring::in_range(nuovo)) {
    bell();
    return Freq_int;
  }
  scrivi_freq(Freq, nuovo);
  return nuovo;
}

void file_illeggibile(const char* nome_maiuscolo) {
  char msg[80];
  std::snprintf(msg, sizeof msg, "NON posso aprire il file  < %s >.  ENTER per continuare",
                nome_maiuscolo);
  vis_25(msg, kRosso, kGrigio);
  bell();
  platform::read_key();
  canc_25();
}

// The first line of a file, without its line end; false when the file cannot be read.
bool prima_riga(const char* nome, std::string& riga) {
  std::string dati;
  if (platform::read_file(nome, dati) != 0) return false;
  riga = dati.substr(0, dati.find_first_of("\r\n"));
  return true;
}

int32_t leggi_freq(const char* nome, const char* nome_maiuscolo, char* Freq) {
  std::string riga;
  // Only what the forms write: exactly one command string in range.
  if (const auto c = prima_riga(nome, riga) ? cmdstring::parse(riga) : std::nullopt) {
    std::memcpy(Freq, riga.c_str(), riga.size() + 1);
    return c->count;
  }
  file_illeggibile(nome_maiuscolo);
  return -1;
}

}  // namespace

int32_t passo_conteggi(const char* STEP, const char* STEP_VAL) {
  const int32_t v = std::atoi(STEP_VAL);
  return std::strcmp(STEP, "H") == 0 ? v / 100 : v * 10;
}

int32_t inc_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL) {
  return passo_verso(Freq, Freq_int, Freq_int + passo_conteggi(STEP, STEP_VAL));
}

int32_t dec_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL) {
  return passo_verso(Freq, Freq_int, Freq_int - passo_conteggi(STEP, STEP_VAL));
}

int32_t r_freq(char* Freq) { return leggi_freq("qvn.f1", "QVN.F1", Freq); }
int32_t r_freq2(char* Freq) { return leggi_freq("qvn.f2", "QVN.F2", Freq); }

int r_step(char* STEP, char* STEP_VAL) {
  std::string riga;
  // Letter, one blank and a value of up to five characters that reads as a number of at least
  // 1 by the forms' rule (leading digits).
  const bool ok = prima_riga("qvn.stp", riga) && riga.size() >= 3 && riga.size() <= 7 &&
                  (riga[0] == 'K' || riga[0] == 'H') && riga[1] == ' ' &&
                  std::atoi(riga.c_str() + 2) >= 1;
  if (!ok) {
    file_illeggibile("QVN.STP");
    return -1;
  }
  STEP[0] = riga[0];
  STEP[1] = '\0';
  std::memcpy(STEP_VAL, riga.c_str() + 2, riga.size() - 1);
  return 1;
}
