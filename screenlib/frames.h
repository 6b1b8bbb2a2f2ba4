// Frames, the message line (row 25), speaker tones and the library's key reader.
// Key codes (CurKey): the character code of a key, or the negated BIOS scan code of a key
// without a character (Up = -72). Tone lengths are in Delay units (about a millisecond).
#pragma once
#include <cstdint>

extern int16_t CurKey;  // the last key read by Get_One_Char

// No key read yet (screenlib/library).
void Reset_Frames();

// The key codes the library and the programs test.
namespace Key {
constexpr int16_t Enter = 13, Esc = 27, Tab = 9, Backspace = 8, CtrlBackspace = 127;
constexpr int16_t ShiftTab = -15, Home = -71, Up = -72, PgUp = -73, Left = -75, Right = -77;
constexpr int16_t End = -79, Down = -80, PgDn = -81, Ins = -82, Del = -83;
constexpr int16_t F1 = -59, F2 = -60, F3 = -61, F4 = -62, F5 = -63;
constexpr int16_t F6 = -64, F7 = -65, F8 = -66, F9 = -67, F10 = -68;
}  // namespace Key

// Frame styles 0-5 (shade, single, double, "+|-", "+|=", "*"). attrs: border letter, title
// letter (H = VidHigh, N = Normal, R = Reverse, either case), optional place letter
// (L left, R right, otherwise centred). Width and height include the border. A title longer
// than width - 6 characters is cut there.
void Draw_Frame(int16_t x, int16_t y, int16_t width, int16_t height, int16_t style,
                const char* attrs, const char* title, uint8_t background);

// Centred on row 25 in Reverse; an empty text clears the line in Normal.
void Message(const char* text);
void Hi_Mess(const char* text);    // Message, then Beep_Hi
void Lo_Mess(const char* text);    // Message, then Beep_Lo
void Cnvg_Mess(const char* text);  // the two halves slide in from the edges
// Message, the alarm, and the program ends with status 0.
[[noreturn]] void Bomb_Mess(const char* text);

void Sound(int16_t hz);
void No_Sound();
void Beep_Hi();
void Beep_Lo();
void Warble(int16_t cycles);
void Beep_Bomb();

// Waits for a key; returns its code, also left in CurKey.
int16_t Get_One_Char();
