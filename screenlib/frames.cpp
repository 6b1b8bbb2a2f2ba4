// Frames, the message line, tones and the key reader. Row 25 is the message line; tone
// lengths are Delay units; CurKey holds a character code or a negated scan code.
#include "screenlib/frames.h"

#include <cstring>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "platform/sound/speaker.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

int16_t CurKey = 0;

void Reset_Frames() { CurKey = 0; }

namespace {

// top-left, bottom-left, vertical, horizontal, top-right, bottom-right
constexpr char kFrameStyles[6][7] = {
    {'\xB0', '\xB0', '\xB0', '\xB0', '\xB0', '\xB0', 0},
    {'\xDA', '\xC0', '\xB3', '\xC4', '\xBF', '\xD9', 0},
    {'\xC9', '\xC8', '\xBA', '\xCD', '\xBB', '\xBC', 0},
    {'+', '+', '|', '-', '+', '+', 0},
    {'+', '+', '|', '=', '+', '+', 0},
    {'*', '*', '*', '*', '*', '*', 0},
};
enum { TL, BL, VE, HO, TR, BR };

// H, N and R choose a library colour; any other letter leaves Normal.
uint8_t letter_attr(char c) {
  switch (c) {
    case 'H': case 'h': return VidHigh;
    case 'R': case 'r': return Reverse;
    default: return Normal;
  }
}

// The message line's text: centred in 80 columns, cut to 80.
void centred_line(const char* text, char* line) { Cen(text, line, 80); }

}  // namespace

void Draw_Frame(int16_t x, int16_t y, int16_t width, int16_t height, int16_t style,
                const char* attrs, const char* title, uint8_t background) {
  if (style < 0 || style > 5) style = 1;
  const char* st = kFrameStyles[style];
  if (width - 2 > 0 && height - 2 > 0)
    Clear_Frame(background, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1),
                static_cast<int16_t>(width - 2), static_cast<int16_t>(height - 2));
  size_t na = attrs ? std::strlen(attrs) : 0;
  uint8_t border = letter_attr(na > 0 ? attrs[0] : 'N');
  uint8_t title_attr = letter_attr(na > 1 ? attrs[1] : 'N');
  char place = na > 2 ? attrs[2] : 0;
  if (WaitForRetrace != 0) border = static_cast<uint8_t>((border & 0x0F) | background);

  // One row of the frame is at most 80 cells; wider frames are cut by F_Write anyway.
  int inner = width - 2 < 0 ? 0 : (width - 2 > 200 ? 200 : width - 2);
  char row[204];
  row[0] = st[TL];
  std::memset(row + 1, st[HO], static_cast<size_t>(inner));
  row[inner + 1] = st[TR];
  row[inner + 2] = 0;
  F_Write(x, y, border, row);
  row[0] = st[BL];
  row[inner + 1] = st[BR];
  F_Write(x, static_cast<int16_t>(y + height - 1), border, row);
  const char side[2] = {st[VE], 0};
  for (int r = y + 1; r <= y + height - 2; ++r) {
    F_Write(x, static_cast<int16_t>(r), border, side);
    F_Write(static_cast<int16_t>(x + width - 1), static_cast<int16_t>(r), border, side);
  }

  if (!title) return;
  char trimmed[84];
  LJ(title, trimmed, 80);
  Erase_White_End(Erase_White_Begin(trimmed));
  // A title longer than the frame is cut so that it stays between the corners in every place.
  const int room = width - 6;
  if (room <= 0) return;
  if (static_cast<int>(std::strlen(trimmed)) > room) trimmed[room] = 0;
  if (trimmed[0] == 0) return;
  char shown[86] = " ";
  std::strcat(shown, trimmed);
  std::strcat(shown, " ");
  int L = static_cast<int>(std::strlen(shown));
  int col;
  if (place == 'L' || place == 'l') col = x + 2;
  else if (place == 'R' || place == 'r') col = x + width - 2 - L;
  else col = x + (width - L) / 2;
  F_Write(static_cast<int16_t>(col), y, title_attr, shown);
}

void Message(const char* text) {
  char line[81];
  if (!text || text[0] == 0) {
    Rpt(" ", line, 80);
    F_Write(1, 25, Normal, line);
    return;
  }
  centred_line(text, line);
  F_Write(1, 25, Reverse, line);
}

void Hi_Mess(const char* text) {
  Message(text);
  Beep_Hi();
}

void Lo_Mess(const char* text) {
  Message(text);
  Beep_Lo();
}

void Cnvg_Mess(const char* text) {
  if (!text || text[0] == 0) {
    Message(text);
    return;
  }
  char line[81];
  centred_line(text, line);
  char part[42];
  for (int n = 40; n >= 1; --n) {
    Copy(line, 41, static_cast<int16_t>(41 - n), part);
    F_Write(static_cast<int16_t>(n + 40), 25, Reverse, part);
    Copy(line, static_cast<int16_t>(n), static_cast<int16_t>(41 - n), part);
    F_Write(1, 25, Reverse, part);
    Delay(18);
  }
}

void Bomb_Mess(const char* text) {
  Message(text);
  Beep_Bomb();
  platform::exit_program(0);
}

void Sound(int16_t hz) {
  if (hz <= 0) return;
  platform::speaker().sound(hz);
}

void No_Sound() { platform::speaker().no_sound(); }

void Beep_Hi() {
  Sound(2000);
  Delay(50);
  No_Sound();
}

void Beep_Lo() {
  Sound(100);
  Delay(50);
  No_Sound();
}

void Warble(int16_t cycles) {
  for (int i = 0; i < cycles; ++i) {
    Sound(1000);
    Delay(500);
    Sound(500);
    Delay(500);
  }
  No_Sound();
}

void Beep_Bomb() {
  for (int f = 5000; f >= 200; --f) {
    Sound(static_cast<int16_t>(f));
    Delay(1);
  }
  for (int i = 0; i < 100; ++i) {
    Sound(50);
    Delay(1);
    Sound(1000);
    Delay(1);
  }
  No_Sound();
}

int16_t Get_One_Char() {
  uint16_t code = platform::read_key();
  uint8_t ch = static_cast<uint8_t>(code & 0xFF);
  CurKey = ch != 0 ? static_cast<int16_t>(ch) : static_cast<int16_t>(-(code >> 8));
  return CurKey;
}
