/*
 * Lets the user recolour a settings file on one screen. A run loads the file's bytes into global
 * attributes, changes those globals in place key by key while the samples are redrawn, then copies
 * them back into the record and writes it out. A table of selectors ties each arrow position to a
 * global and to the half of it that changes. CfgVidRec carries the raw bytes from load to save, so
 * Init_Video_Record has to run before Save_Video_Vars.
 */
#include "tintset/tintset.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/screen.h"
#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/viewer.h"

VideoRecord CfgVidRec;

namespace {

constexpr size_t kMaxName = 79;

// What each selector edits and where its arrow stands.
struct Selector {
  int16_t arrow_x, y;
  uint8_t* attr;
  // True means the low four bits of the attribute are edited, false the high four.
  bool foreground;
};

// Selectors are numbered from 1, so selector n is entry n - 1. Entries 1 to 3 and 4 to 6 point at
// the same three globals, one column per half, and the key moves in Edit_Attr depend on this
// order.
const Selector kSelectors[14] = {
    {27, 5, &Normal, true},    {27, 6, &VidHigh, true},   {27, 7, &Reverse, true},
    {46, 5, &Normal, false},   {46, 6, &VidHigh, false},  {46, 7, &Reverse, false},
    {27, 13, &Black, false},   {27, 14, &Blue, false},    {27, 15, &Green, false},
    {27, 16, &Cyan, false},    {27, 17, &Red, false},     {27, 18, &Magenta, false},
    {27, 19, &Brown, false},   {27, 20, &White, false},
};

uint8_t* record_bytes() { return reinterpret_cast<uint8_t*>(&CfgVidRec); }

// The order has to follow the bytes of the record, since loading and saving copy by index: 0 is
// Normal, 12 is Background.
uint8_t* const kGlobals[13] = {&Normal, &VidHigh, &Reverse, &Black,   &Blue,
                               &Green,  &Cyan,    &Red,     &Magenta, &Brown,
                               &White,  &BWhite,  &Background};

void draw_screen(const char* file_name) {
  Clear_Frame(Blue, 1, 1, 80, 25);
  // The name as the screens show file-system names: through code page 437.
  std::string title = "Modifica del file del video " + platform::utf8_to_cp437(file_name);
  Draw_Frame(1, 1, 80, 24, 2, "NR", title.c_str(), Blue);
  Draw_Frame(42, 10, 35, 11, 1, "NR", "Commandi", Green);
  static const char* const kHelp[] = {
      "(->) is il selettore degli attributi", "<Up>   - Selettore di attributo",
      "<Down> - Selettore di attributo",      "<Right>- Selettore di attributo",
      "<Left> - Selettore di attributo",      "<+>    - Incrementa il colore",
      "<->    - Decrementa il colore",        "<Esc>  - Salva le modifiche e esce"};
  for (int i = 0; i < 8; ++i) F_Write(45, static_cast<int16_t>(12 + i), Blend(Normal), kHelp[i]);

  Background = Blue;
  F_Write(3, 2, VidHigh, "Attributi del testo");
  F_Write(7, 3, Reverse, "Nome di riferimento");
  F_Write(30, 3, Reverse, "Primo piano");
  F_Write(49, 3, Reverse, "Sfondo");
  F_Write(67, 3, Reverse, "Esempio");
  F_Write(9, 5, Normal, "Normal");
  F_Write(9, 6, Normal, "VidHigh");
  F_Write(9, 7, Normal, "Reverse");
  F_Write(3, 10, VidHigh, "Attributi di sfondo");
  F_Write(7, 11, Reverse, "Nome di riferimento");
  F_Write(30, 11, Reverse, "Sfondo");
  static const char* const kPanels[] = {"Black", "Blue",    "Green", "Cyan",
                                        "Red",   "Magenta", "Brown", "White"};
  for (int i = 0; i < 8; ++i) F_Write(9, static_cast<int16_t>(13 + i), Normal, kPanels[i]);
  F_Write(27, 22, Reverse, "Primo piano");
  F_Write(66, 22, Reverse, "Sfondo");

  // Colour i goes in the high half, so a plain space shows it. The spacing 17 + 2 * i is shared
  // with step_colour, which puts its mark one row above.
  for (int i = 0; i < 16; ++i)
    F_Write(static_cast<int16_t>(17 + 2 * i), 24, static_cast<uint8_t>(i * 16), " ");
  // 0xDB is the full block of code page 437, so here the low half gives the visible colour.
  const char block[2] = {static_cast<char>(0xDB), 0};
  for (int i = 0; i < 8; ++i)
    F_Write(static_cast<int16_t>(62 + 2 * i), 24, static_cast<uint8_t>(i), block);
}

void draw_samples() {
  Show_FSample(30, 5, Normal, "NORMAL");
  Show_FSample(30, 6, VidHigh, "VIDHIGH");
  Show_FSample(30, 7, Reverse, "REVERSE");
  Show_BSample(49, 5, Normal, "NORMAL");
  Show_BSample(49, 6, VidHigh, "VIDHIGH");
  Show_BSample(49, 7, Reverse, "REVERSE");
  uint8_t* panels[] = {&Black, &Blue, &Green, &Cyan, &Red, &Magenta, &Brown, &White};
  for (int i = 0; i < 8; ++i) Show_BSample(30, static_cast<int16_t>(13 + i), *panels[i], "");
}

// "+" (delta 1) or "-" (delta -1) on one half of the attribute, with its mark under the bars.
void step_colour(uint8_t& attr, bool foreground, int delta) {
  if (foreground) {
    // These 34 blanks clear columns 17 to 50, enough for the last possible mark at 17 + 2 * 15 =
    // 47.
    F_Write(17, 23, Blend(Normal), std::string(34, ' ').c_str());
    // The mask wraps in both directions and leaves the other half alone: 0x1F with "+" gives 15 +
    // 1 = 16, masked to 0, so the attribute becomes 0x10.
    int colour = ((attr & 0x0F) + delta) & 0x0F;
    attr = static_cast<uint8_t>((attr & 0xF0) | colour);
    F_Write(static_cast<int16_t>(17 + 2 * colour), 23, Blend(7), "*");
  } else {
    F_Write(62, 23, Blend(Normal), std::string(17, ' ').c_str());
    int value = ((attr >> 4) + delta) & 0x0F;
    attr = static_cast<uint8_t>((value << 4) | (attr & 0x0F));
    // There are sixteen values but eight bars, so the top bit is dropped: 0x00 with "-" becomes
    // 0xF0, value 15, marked under bar 7 at column 76.
    F_Write(static_cast<int16_t>(62 + 2 * (value & 7)), 23, Blend(7), "*");
  }
}

}  // namespace

void Init_Video_Record(const char* file_name) {
  int err;
  FILE* f = platform::open_input_stream(file_name, err);
  // Without a file the globals and CfgVidRec both stay as they were.
  if (!f) return;
  size_t got = std::fread(&CfgVidRec, 1, sizeof CfgVidRec, f);
  std::fclose(f);
  // A short file sets only the attributes it holds; the others keep their defaults.
  for (size_t i = 0; i < got; ++i) *kGlobals[i] = record_bytes()[i];
}

// Moves the foreground colour into the high half so that it fills the bracket: 0x1E is shown as
// 0xEF. Bit 3 selects the "Alto" label, and an empty name leaves the example column untouched.
void Show_FSample(int16_t x, int16_t y, uint8_t attr, const char* name) {
  F_Write(x, y, static_cast<uint8_t>(((attr & 0x0F) << 4) | 0x0F),
          (attr & 0x08) ? "[ Alto   ]" : "[        ]");
  if (name[0]) F_Write(67, y, attr, name);
}

// Keeps the high half and forces the text to 0x0F, so 0xF0 is shown as 0xFF; bit 7 selects
// "Attimo".
void Show_BSample(int16_t x, int16_t y, uint8_t attr, const char* name) {
  F_Write(x, y, static_cast<uint8_t>((attr & 0xF0) | 0x0F),
          (attr & 0x80) ? "[ Attimo ]" : "[        ]");
  if (name[0]) F_Write(67, y, attr, name);
}

// Moving the selector does not rebind attr; the new position takes effect when Edit_Video_Vars
// looks up the next entry.
void Edit_Attr(int16_t x, int16_t y, uint8_t& attr, bool foreground, int16_t& selector) {
  F_Write(static_cast<int16_t>(x - 1), y, Blend(Normal), "->");
  switch (Get_One_Char()) {
    case Key::Up:
      if (selector > 1) --selector;
      break;
    case Key::Down:
      // Both upper columns lead down to the first panel, so 3 skips the background column instead
      // of stepping to 4.
      if (selector == 3 || selector == 6)
        selector = 7;
      else if (selector < 14)
        ++selector;
      break;
    case Key::Right:
      if (selector >= 1 && selector <= 3) selector = static_cast<int16_t>(selector + 3);
      break;
    case Key::Left:
      if (selector >= 4 && selector <= 6) selector = static_cast<int16_t>(selector - 3);
      break;
    case '+':
      step_colour(attr, foreground, 1);
      break;
    case '-':
      step_colour(attr, foreground, -1);
      break;
    default:
      break;
  }
  F_Write(static_cast<int16_t>(x - 1), y, Blend(Normal), "  ");
}

void Edit_Video_Vars(const char* file_name) {
  draw_screen(file_name);
  int16_t selector = 1;
  do {
    draw_samples();
    const Selector& s = kSelectors[selector - 1];
    // Esc matches no case in Edit_Attr, so the arrow is still erased before the loop ends.
    Edit_Attr(static_cast<int16_t>(s.arrow_x + 1), s.y, *s.attr, s.foreground, selector);
  } while (CurKey != Key::Esc);
}

void Save_Video_Vars(const char* file_name) {
  // Stops before index 12 because draw_screen has overwritten Background; that byte keeps the
  // value read from the file.
  for (int i = 0; i < 12; ++i) record_bytes()[i] = *kGlobals[i];
  std::string data(reinterpret_cast<const char*>(&CfgVidRec), sizeof CfgVidRec);
  std::string name = platform::resolve_name(file_name);
  // Written beside the old file and renamed over it: the old colours survive a failed save.
  int err = Crit_Retry(CritOp::Write, [&] { return platform::write_file_atomic(name, data); });
  if (err != 0) Bomb_Mess("Non \x8A possibile creare Video File.");
}

int tintset_run(int argc, char** argv) {
  Reset_Library();
  // Clears what an earlier run left, so a missing file is saved with 0 in the Background byte.
  CfgVidRec = VideoRecord{};
  Calibrate_Delay();
  Install_Crit_Error();
  AbortPrint = 0;
  InputAbsolute = 0;
  if (argc != 2) {
    platform::screen().write_plain("\nSpecificazione mancante del file del video\n");
    return 1;
  }
  // Counted as the screens show it, a letter a character (a UTF-8 letter takes more bytes).
  if (platform::utf8_to_cp437(argv[1]).size() > kMaxName) {
    platform::screen().write_plain("\nNome del file del video troppo lungo (al massimo 79 caratteri)\n");
    return 1;
  }
  const std::string name = argv[1];
  const char* file_name = name.c_str();
  Get_Video_Mode(file_name);
  Message("");
  uint16_t shape = Cursor_Off();
  Help_File("TINTSET.HLP", "Using TINTSET");
  // The colours were already set by Get_Video_Mode; this second read also fills CfgVidRec, which
  // the save needs.
  Init_Video_Record(file_name);
  Edit_Video_Vars(file_name);
  Save_Video_Vars(file_name);
  Clear_Frame(7, 1, 1, 80, 25);
  Cursor_On(shape);
  return 0;
}
