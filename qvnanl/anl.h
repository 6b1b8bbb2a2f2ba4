// The spectrum analyzer: two text forms, then sweeps of the receiver plotted on the graphics
// screen, one pixel column per step, and a cursor over the plot. Frequencies are counts of
// 100 Hz (145.5000 MHz = 1455000) within cmdstring's range; a command string is attenuator
// letter, MHz.kHz.hundreds of Hz, mode letter ("T0145.500.0N"). The forms and the stepping
// return 0 for done and non-zero for cancelled or refused. Text positions are 1-based
// (column, row).
#pragma once
#include <cstdint>
#include <string>

#include "common/receiver_link.h"

namespace qvnanl {

// The entry record of the parameter form.
struct PInfo {
  char Mhz[5];
  char Khz[4];
  char Hz[2];
  char Modo[2];
  char StepVal[2];  // "K" or "H"
  char Step[4];
  char Attenuatore[2];  // "S" or "N"
};

// Plot columns run from 1 to num_camp + 1 (at most 601); column 0 is the frame.
constexpr int kColonne = 602;

extern char freq[81];
extern char Modo[2];
extern char Step[2];
extern char Attenuatore[2];
extern int16_t ch_rs;  // the data register: a byte or platform::kNoReply
extern int risol;  // 1 kilohertz steps, 2 hertz steps
extern ReceiverLink rs232;  // the analyzer's own link, 10 ms before every byte unless told
extern long num_camp, step_int, freq_int, freq_int2, lop_err;
extern long freq_mem[kColonne];  // frequency of each plot column
extern int livello_mem[kColonne];  // level 1..16 of each plot column, 0 for none

// Globals back to their start values (every run).
void anl_reset();

// 0 accepted, 1 cancelled, 2 refused (a field left empty).
int in_freq(const char* titolo_pagina, const char* titolo_riquadro);
int in_camp();
void rig_freq();
int incfreq();
int decfreq();
// The command string in freq sent; one level request into ch_rs. Through rs232.
void tx_freq();
void rx_car();
void beep();

int set_grafica();
void anl_schermo(int maxx, int maxy, int scala_smitter);
void anl_disegna(int x, int16_t ch);
// The forms and the sweeps; the exit status: 0, or 1 after a refused form or without a
// graphics screen.
int anl_scansione();
// The cursor over the columns 1 to `ultima` that the last sweep reached.
void anl_cursore(int ultima);
void anl_elabfreq(int x);
// Ends on a cleared text screen, so that the shell's prompt starts at its top.
int anl_main();

// Text at a cell with plain output; while the graphics screen is shown it lands there too.
void scrivi(int x, int y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// A message: its row blanked first, so that nothing of an earlier one stays beside it.
void messaggio(int x, int y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The steps of a sweep from freq_int on, plotting from column x + 1, until the sweep's end
// (`fine` true) or Esc at a key check (`fine` false). `tasto` is the key of the key check
// before it; the result is the key of the last key check. num_camp is at most 600.
int anl_passata(int& x, int lop, int rit_, int tasto, bool& fine);
// The plot as "qvnanl.png" and its samples as "qvnanl.csv" (a header row naming the two
// columns, then MHz with 4 decimals and the level), columns 1 to `colonne`; "" or what went
// wrong.
std::string anl_salva(int colonne);

}  // namespace qvnanl

int qvnanl_run(int argc, char** argv);
