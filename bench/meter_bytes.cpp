// Bytes the terminal gets for one meter update against a full repaint of the same screen.
// The manual-tuning screen (big digits, value block, meter box) is drawn once; then the bar
// follows a level trace with misses, as the meter loops feed it, and the real renderer sends
// each update to a pseudo-terminal. After every flush a marker (an APC string, which a
// terminal swallows) goes out behind the renderer's bytes, so the reading side can split the
// stream per update. The baseline is a full repaint (the renderer's resize path) of the
// same screen, what a renderer without a cell diff would send every time.
//
//   bench_meter_bytes [UPDATES]   (default 400)
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/grafica.h"
#include "platform/terminal/display.h"
#include "platform/platform.h"
#include "platform/real_backends.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"
#include "qvnmain/num.h"
#include "qvnmain/smt.h"

namespace {

const std::string kMarker = "\x1b_qvn-bench\x1b\\";

void mark() { (void)!::write(STDOUT_FILENO, kMarker.data(), kMarker.size()); }

// A level trace: a slow random walk over "A".."P" with a miss now and then (fixed seed).
std::vector<int16_t> traccia(int n) {
  std::vector<int16_t> out;
  uint32_t rng = 12345;
  int livello = 7;
  for (int i = 0; i < n; ++i) {
    rng = rng * 1103515245u + 12345u;
    const int r = static_cast<int>((rng >> 16) % 10);
    if (r == 0) {
      out.push_back('%');
      continue;
    }
    livello = std::clamp(livello + (r < 4 ? -1 : r > 6 ? 1 : 0), 0, 15);
    out.push_back(static_cast<int16_t>('A' + livello));
  }
  return out;
}

// The program side, on the pty: draws, updates and marks; ends with the changed-cell total.
[[noreturn]] void figlio(int updates) {
  ::setenv("TERM", "xterm-256color", 1);
  platform::init_test();
  platform::set_display(platform::make_terminal_display());
  platform::Screen& s = platform::screen();
  s.set_console_attr(0x07);
  cls();
  vis_freq("T0145.500.0N");
  gotoxy(2, 12);
  puts_attr(" Attenuatore .. OFF       ", 4, 3);
  gotoxy(2, 13);
  puts_attr(" Modo ......... FM stretta", 4, 3);
  gotoxy(2, 14);
  puts_attr(" Step ......... 25 KHz    ", 4, 3);
  vis_smitter();
  vis_25("ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra", 14, 2);
  platform::flush();
  mark();

  platform::terminal::resized();  // a full repaint of the same screen: the baseline
  mark();

  int16_t mancate = MANCATE_MANUALE;
  std::vector<platform::Cell> prima(s.data(), s.data() + 2000);
  long celle = 0;
  for (int16_t r : traccia(updates)) {
    aggiorna_segnale(r, mancate);
    platform::flush();
    mark();
    for (int i = 0; i < 2000; ++i)
      if (!(s.data()[i] == prima[i])) ++celle;
    prima.assign(s.data(), s.data() + 2000);
  }
  platform::shutdown();
  // The changed-cell total rides behind the last marker, for the report.
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "cells=%ld\n", celle);
  (void)!::write(STDOUT_FILENO, buf, static_cast<size_t>(n));
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int updates = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) figlio(updates);

  std::string flusso;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      flusso.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the program side has closed the pty
  }
  int status = 0;
  ::waitpid(pid, &status, 0);

  std::vector<size_t> pezzi;
  size_t da = 0;
  for (size_t at; (at = flusso.find(kMarker, da)) != std::string::npos; da = at + kMarker.size())
    pezzi.push_back(at - da);
  const std::string coda = flusso.substr(da);
  if (pezzi.size() != static_cast<size_t>(updates) + 2) {
    std::fprintf(stderr, "expected %d markers, got %zu\n", updates + 2, pezzi.size());
    return 1;
  }
  long celle = 0;
  if (size_t c = coda.find("cells="); c != std::string::npos) celle = std::atol(coda.c_str() + c + 6);

  const size_t primo = pezzi[0], repaint = pezzi[1];
  size_t totale = 0, massimo = 0;
  for (size_t i = 2; i < pezzi.size(); ++i) {
    totale += pezzi[i];
    massimo = std::max(massimo, pezzi[i]);
  }
  const double media = static_cast<double>(totale) / updates;
  std::printf("meter updates: %d (level trace with misses), terminal xterm-256color, 80 x 25\n",
              updates);
  std::printf("%-34s %10s %10s\n", "", "bytes", "vs repaint");
  std::printf("%-34s %10zu %10s\n", "first paint of the tuning screen", primo, "");
  std::printf("%-34s %10zu %9.3fx\n", "full repaint (baseline)", repaint, 1.0);
  std::printf("%-34s %10.1f %9.3fx\n", "meter update, mean", media, media / static_cast<double>(repaint));
  std::printf("%-34s %10zu %9.3fx\n", "meter update, largest", massimo,
              static_cast<double>(massimo) / static_cast<double>(repaint));
  std::printf("changed cells per update, mean: %.2f (of 2000; bar area 34)\n",
              static_cast<double>(celle) / updates);
  std::printf("a full repaint costs %.1f meter updates\n", static_cast<double>(repaint) / media);
  return 0;
}
