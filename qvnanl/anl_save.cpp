// The files of a finished sweep: the plot as a PNG image and its samples as CSV.
#include <cstdio>
#include <string>

#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "qvnanl/anl.h"
#include "qvnanl/anl_shared.h"

namespace qvnanl {

namespace {

constexpr const char* kPng = "qvnanl.png";
constexpr const char* kCsv = "qvnanl.csv";
constexpr const char* kIntestazioneCsv = "MHz,livello\r\n";

}  // namespace

// Tries both files whatever happens to the first and joins their failures with "; ". An empty
// result means both were written.
std::string anl_salva(int colonne) {
  std::string problema;
  if (std::string e = platform::write_png(kPng, gr().framebuffer()); !e.empty())
    problema = std::string(kPng) + " non scritto: " + e;
  std::string righe = kIntestazioneCsv;
  char riga[32];
  // Column 0 is the plot's frame, so samples start at 1; `colonne` itself is the last one, and
  // kColonne bounds the index.
  for (int x = 1; x <= colonne && x < kColonne; ++x) {
    // Ten thousand counts make a MHz: 1005000 gives "100.5000".
    std::snprintf(riga, sizeof riga, "%ld.%04ld,%d\r\n", freq_mem[x] / 10000, freq_mem[x] % 10000,
                  livello_mem[x]);
    righe += riga;
  }
  if (int e = platform::write_file_atomic(kCsv, righe); e != 0) {
    if (!problema.empty()) problema += "; ";
    problema += std::string(kCsv) + " non scritto: " + platform::errno_text(e);
  }
  return problema;
}

}  // namespace qvnanl
