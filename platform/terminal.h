// What the real backends share about the one terminal session: the display owns it, the
// keyboard, speaker, runner and signal handlers reach it only through these calls.
// Everything marked "signal-safe" may be called from a signal handler.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform::terminal {

// True while the display holds the terminal in screen mode (not suspended, not shut down).
bool active();
// The terminal changed size: re-check it (waiting with a message while too small) and repaint.
void resized();
// Signal-safe: notes a size change; the display catches up (resized) at its next flush or
// key poll, never inside the handler.
void note_resize();
// Handles a noted size change, if any.
void catch_up();
// Rings the terminal bell when the display holds the terminal.
void bell();
// Signal-safe: puts the terminal back as the shell had it (modes, colours, visible cursor,
// cursor at the model's position). Does nothing unless the display is active.
void restore_from_signal();
// Signal-safe: stops a tone left sounding on the console.
void silence_speaker();
// The child program running in the foreground (0 when none), so a signal can be passed on.
void set_child(pid_t pid);
pid_t child();

// Key translation, kept apart from curses for tests.
// BIOS code of a curses function key (KEY_UP, KEY_F(1), ...), 0 when it has none.
uint16_t bios_code_for_function_key(int curses_key);
// BIOS code of a typed character (Unicode), 0 when it has none. `backspace` is the byte the
// terminal's Backspace key sends (its terminfo kbs); the other of BS and DEL is then taken
// for Ctrl+Backspace when that is BS.
uint16_t bios_code_for_char(char32_t c, char32_t backspace = 127);
// The curses code of a key by its curses name ("KEY_UP", "KEY_F(1)"), -1 when unknown.
int curses_key_by_name(const std::string& name);

// Cell rendering rules, kept apart from curses for tests.
struct Colors {
  int colors;  // COLORS of the terminal; 0 when it shows no colours
  int pairs;   // COLOR_PAIRS
};
struct CellStyle {
  int pair;        // colour pair number
  bool bold, blink, reverse, dim;
  bool blank;      // the character is invisible (same foreground and background): draw a blank
};
enum class ColorMode { Mono, Eight, Sixteen };
ColorMode color_mode(const Colors& c);
CellStyle cell_style(uint8_t attr, ColorMode mode);
// Pair number of a PC foreground (0-15) on a PC background (0-7) in a colour mode.
int pair_number(int fg, int bg, ColorMode mode);
// Curses cursor visibility for a BIOS cursor shape: 0 hidden, 1 underline, 2 block.
int cursor_visibility(uint16_t shape);
// The message shown while the terminal is smaller than 80 x 25.
std::string too_small_message(int cols, int rows);

}  // namespace platform::terminal
