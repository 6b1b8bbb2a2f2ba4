// The analyzer's two text forms: the start frequency, mode, step and attenuator, then the
// number of samples. Both return 0 for done and 1 for cancelled; in_freq 2 for refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/command_string.h"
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

// A numeric field pattern ("DDD,100 999"): `cifre` digits from `min` to `max`, the maximum
// written with all its digits.
std::string schema(int cifre, long min, long max) {
  char s[32];
  std::snprintf(s, sizeof s, "%s,%ld %0*ld", std::string(static_cast<size_t>(cifre), 'D').c_str(), min,
                cifre, max);
  return s;
}

// The digits of a count's field as the form holds them ("0145" for 1455000 and 4 MHz digits).
std::string cifre_di(long valore, int cifre) {
  char s[16];
  std::snprintf(s, sizeof s, "%0*ld", cifre, valore);
  return s;
}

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
  // The receiver's range: the lowest frequency's kHz and the highest one's kHz and Hz bound
  // the fields when the MHz are those of the range's ends.
  const long min = cmdstring::kMinCount, max = cmdstring::kMaxCount;
  const std::string mhz_min = cifre_di(min / 10000, 4), mhz_max = cifre_di(max / 10000, 4);
  const std::string schema_mhz = schema(4, 0, max / 10000);
  const std::string khz_bassi = schema(3, min / 10 % 1000, 999), khz_alti = schema(3, 0, max / 10 % 1000);
  const std::string khz = schema(3, 0, 999), hz_alti = schema(1, 0, max % 10), hz = schema(1, 0, 9);
  do {
    Ent_Scr(1, kColonna, 9, "Mhz ................ ", schema_mhz.c_str(), p.Mhz);
    const bool mhz_bassi = uguale(p.Mhz, mhz_min.c_str()), mhz_alti = uguale(p.Mhz, mhz_max.c_str());
    Ent_Scr(2, kColonna, 10, "Khz ................ ",
            (mhz_bassi ? khz_bassi : mhz_alti ? khz_alti : khz).c_str(), p.Khz);
    Ent_Scr(3, kColonna, 11, "Hz ................. ", (mhz_alti ? hz_alti : hz).c_str(), p.Hz);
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
  Attenuatore[0] = p.Attenuatore[0] == 'S' ? cmdstring::kAttenuatorIn : cmdstring::kAttenuatorOut;
  Attenuatore[1] = 0;
  Modo[0] = p.Modo[0];
  Modo[1] = 0;
  freq_int = std::atol((std::string(p.Mhz) + p.Khz + p.Hz).c_str());
  rig_freq();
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
