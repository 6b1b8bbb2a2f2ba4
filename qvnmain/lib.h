// Tuning parameters (forms and parameter files) and the found-frequency files.
// The forms fill `tuning` and write "qvn.f1", "qvn.f2", "qvn.stp"; results are 1 done, -1 ESC
// (in_freq, in_freq2 and in_step also give -1 when their file could not be written).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TuningState {
  char Freq[20] = "T0000.000.0L";   // F1 as a command string
  char Freq2[20] = "T0000.000.0L";  // F2
  char MHz[5] = "";
  char KHz[4] = "";
  char Hz[2] = "";
  char MHz2[5] = "";
  char KHz2[4] = "";
  char Hz2[2] = "0";
  char Modo[2] = "";
  char Attenuatore[2] = "";
  char Step[2] = "";
  char Step_val[4] = "";
  int16_t MHz_int = 0, KHz_int = 0, Hz_int = 0;
  int16_t MHz_int2 = 0, KHz_int2 = 0;
  int32_t Freq_int = 0;
  int32_t Freq_int2 = 0;
};

extern TuningState tuning;

int in_freq(const char* titolo, int canc);
int in_freq2(const char* Titolo, int canc);
int in_step(const char* Titolo, int canc);
int in_modo(const char* Titolo, int canc, char* MODO);
int in_attenuatore(const char* Titolo, int canc, char* ATTENUATORE);
int in_ritardo();

void rig_freq();
void rig_freq2();
int32_t rig_freq_int();
int32_t rig_freq_int2();
int salva(const char* nome_file);

// Found-frequency files: QVNTMP.DB (sorted before each append) and QVNTMP.TMP.
void salva_f(const char* FREQ);
void salva_s(const char* FREQ);
// A hit's line as salva_s writes it, and lines made so written at once (one write and sync:
// the hits of one band measurement).
std::string riga_s(const char* FREQ);
void salva_s(const std::vector<std::string>& righe);
void salva_sing(const char* FREQ, const char* ONOFF);
