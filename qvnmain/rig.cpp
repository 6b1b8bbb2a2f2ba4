// Stepping a command string together with its count (units of 100 Hz, 1000 to 20320000), and
// reading the parameter files back. A parameter file is taken only when it holds what the
// forms write; anything else gets the unreadable-file message, so no made-up frequency or
// step reaches the receiver.
#include "qvnmain/rig.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/grafica.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace {

constexpr int32_t kFreqMin = 1000, kFreqMax = 20320000;
constexpr int kRosso = 4, kGrigio = 7;

// The step in units of 100 Hz: "H" counts hertz (integer division by 100), anything else kHz.
int32_t passo(const char* STEP, const char* STEP_VAL) {
  const int32_t v = std::atoi(STEP_VAL);
  return std::strcmp(STEP, "H") == 0 ? v / 100 : v * 10;
}

// Rewrites all eight digits, so carries between the fields need no care; the attenuator and
// mode letters stay.
void scrivi_freq(char* Freq, int32_t conteggio) {
  const size_t lung = std::strlen(Freq);
  const char att = Freq[0];
  const char modo = lung > 0 ? Freq[lung - 1] : 'L';
  char cifre[16];
  std::snprintf(cifre, sizeof cifre, "%08d", static_cast<int>(conteggio));
  std::snprintf(Freq, 13, "%c%.4s.%.3s.%c%c", att, cifre, cifre + 4, cifre[7], modo);
}

int32_t passo_verso(char* Freq, int32_t Freq_int, int32_t nuovo) {
  if (nuovo < kFreqMin || nuovo > kFreqMax) {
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

bool cifre(const std::string& s, size_t da, size_t n) {
  for (size_t i = da; i < da + n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// A command string as the forms write it: attenuator letter, 0000.000.0, mode letter.
bool comando_valido(const std::string& s) {
  return s.size() == 12 && (s[0] == 'R' || s[0] == 'T') && cifre(s, 1, 4) && s[5] == '.' &&
         cifre(s, 6, 3) && s[9] == '.' && cifre(s, 10, 1) && s[11] != '\0' &&
         std::strchr("ACNWLU", s[11]) != nullptr;
}

// MHz, kHz and hundreds digits of a 12-character string read as one number.
int32_t conteggio(const std::string& s) {
  return std::atoi((s.substr(1, 4) + s.substr(6, 3) + s.substr(10, 1)).c_str());
}

int32_t leggi_freq(const char* nome, const char* nome_maiuscolo, char* Freq) {
  std::string riga;
  if (prima_riga(nome, riga) && comando_valido(riga)) {
    const int32_t n = conteggio(riga);
    if (n >= kFreqMin && n <= kFreqMax) {
      std::memcpy(Freq, riga.c_str(), riga.size() + 1);
      return n;
    }
  }
  file_illeggibile(nome_maiuscolo);
  return -1;
}

}  // namespace

int32_t inc_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL) {
  return passo_verso(Freq, Freq_int, Freq_int + passo(STEP, STEP_VAL));
}

int32_t dec_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL) {
  return passo_verso(Freq, Freq_int, Freq_int - passo(STEP, STEP_VAL));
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
