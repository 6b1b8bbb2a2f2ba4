// The analyzer's two text forms: the start frequency, mode, step and attenuator, then the
// number of samples. Both return 0 for done and 1 for cancelled; in_freq 2 for refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/errore.h"
#include "common/grafica.h"
#include "qvnanl/anl.h"
#include "qvnanl/anl_shared.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace qvnanl {

namespace {

bool uguale(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

int in_freq(const char* titolo_pagina, const char* titolo_riquadro) {
  cls();
  Draw_Frame(1, 1, 79, 24, 0, "NR", titolo_pagina, Cyan);
  Clear_Frame(Green, 26, 7, 33, 10);
  Draw_Frame(26, 7, 33, 11, 2, "NR", titolo_riquadro, Normal);

  PInfo p;
  std::memset(&p, 0, sizeof p);
  FieldLineNum = 0;
  int16_t pagina = 0;
  constexpr int kColonna = 30;
  do {
    Ent_Scr(1, kColonna, 9, "Mhz ................ ", "DDDD,0 2032", p.Mhz);
    const bool mhz0 = uguale(p.Mhz, "0000"), mhz2032 = uguale(p.Mhz, "2032");
    Ent_Scr(2, kColonna, 10, "Khz ................ ",
            mhz0 ? "DDD,100 999" : mhz2032 ? "DDD,0 000" : "DDD,0 999", p.Khz);
    Ent_Scr(3, kColonna, 11, "Hz ................. ", mhz2032 ? "D,0 0" : "D,0 9", p.Hz);
    Ent_Scr(4, kColonna, 12, "Modo (WNLUAC) ...... ", "A1,WNLUAC", p.Modo);
    Ent_Scr(5, kColonna, 13, "Step (KHz/Hz) ...... ", "A1,KH", p.StepVal);
    for (;;) {
      const bool hertz = uguale(p.StepVal, "H");
      Ent_Scr(6, kColonna, 14, hertz ? "   (100,300,600,900) " : "     (1..999) ...... ",
              hertz ? "DDD,100 900" : "DDD,1 999", p.Step);
      Message("");
      const long v = std::atol(p.Step);
      if (!hertz || v == 0 || v == 100 || v == 300 || v == 600 || v == 900) break;
      Message("Lo STEP puo` essere  100,300,600 o 900 Hz");
      FieldLineNum = 6;
    }
    Ent_Scr(7, kColonna, 15, "Attenuatore (S/N) .. ", "A1,SN", p.Attenuatore);
  } while (Ent_Control(7, 0, 0, pagina));

  if (CurKey == kEsc) return 1;
  for (const char* campo : {p.Mhz, p.Khz, p.Hz, p.Modo, p.StepVal, p.Step, p.Attenuatore}) {
    if (!Is_Text(campo)) {
      Message("Dati NON validi, tutti i campi vanno compilati.   Enter per terminare.");
      errore(1);
      Get_One_Char();
      return 2;
    }
  }
  Attenuatore[0] = p.Attenuatore[0] == 'S' ? 'R' : 'T';
  Attenuatore[1] = 0;
  std::snprintf(freq, sizeof freq, "%c%s.%s.%s%s", Attenuatore[0], p.Mhz, p.Khz, p.Hz, p.Modo);
  Modo[0] = p.Modo[0];
  Modo[1] = 0;
  char cifre[16];
  std::snprintf(cifre, sizeof cifre, "%s%s%s", p.Mhz, p.Khz, p.Hz);
  freq_int = std::atol(cifre);
  step_int = std::atol(p.Step);
  step_int = p.StepVal[0] == 'K' ? step_int * 10 : step_int / 100;
  Step[0] = p.StepVal[0];
  Step[1] = 0;
  return 0;
}

int in_camp() {
  Draw_Frame(3, 8, 53, 6, 2, "NR", "Numero Campionamenti", Green);
  F_WriteXY(5, 10, Green, " Inserisci un numero di campionamenti ");
  F_WriteXY(5, 11, Green, " compreso tra 100 e 600 ");
  const int16_t x = WhereX(), y = WhereY();
  char valore[4];
  // An empty entry would give no samples at all: it is asked again.
  do {
    std::strcpy(valore, "100");
    Goto_XY(x, y);
    Input_Num(valore, "DDD", 100, 600);
  } while (CurKey == kEnter && !Is_Text(valore));
  if (CurKey != kEnter) return 1;
  num_camp = std::atol(valore);
  return 0;
}

}  // namespace qvnanl
