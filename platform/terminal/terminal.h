// What the real backends share about the one terminal session: the display owns it, the
// keyboard, speaker, runner and signal handlers reach it only through these calls.
// Everything marked "signal-safe" may be called from a signal handler.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
// BIOS code of a typed character (Unicode), 0 when it has none. `backspace` is the byte the
// terminal's Backspace key sends (its terminfo kbs); the other of BS and DEL is then taken
// for Ctrl+Backspace when that is BS.
uint16_t bios_code_for_char(char32_t c, char32_t backspace = 127);

// Turns the bytes a terminal sends into BIOS key codes. Escape sequences come from one table:
// the terminal's terminfo entry first, then the fixed sequences of xterm and VTE, tmux and
// screen, the Linux console, rxvt and PuTTY (cursor keys and keypad in both modes, with their
// Shift, Ctrl and Alt forms). A sequence the table does not know is dropped whole; an ESC
// that nothing follows within the escape delay is the Esc key.
class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; otherwise a byte is a Latin-1 character.
  explicit KeyDecoder(bool utf8 = true, char32_t backspace = 127);
  // A sequence and its code; a sequence the table has already keeps its first code.
  void add(const std::string& seq, uint16_t code);
  // The keys of a terminfo entry; `cap` gives a string capability by name, "" when absent.
  void add_terminfo(const std::function<std::string(const char*)>& cap);
  // The fixed sequences of the terminals named above.
  void add_fixed();
  // Takes one byte; keys it completes are appended to `out`.
  void feed(uint8_t b, std::vector<uint16_t>& out);
  // True while bytes are held: a sequence or a character not complete yet.
  bool holding() const { return !held_.empty(); }
  // The escape delay has passed with bytes held: a lone ESC is Esc, a known key waiting for
  // a longer form is that key, anything else held is dropped.
  void expire(std::vector<uint16_t>& out);
  // The code of a whole sequence in the table, 0 when it has none.
  uint16_t lookup(const std::string& seq) const;

 private:
  void resolve(std::vector<uint16_t>& out);
  void feed_char(char32_t c, std::vector<uint16_t>& out);
  bool utf8_;
  char32_t backspace_;
  std::map<std::string, uint16_t> table_;
  std::string held_;  // an escape sequence (from its ESC) or the first bytes of a UTF-8 character
};

// The keys of the terminal curses set up (nullptr) or of a named terminfo entry (for tests;
// false when the entry is not installed), then the fixed table.
bool add_terminal_keys(KeyDecoder& d, const char* term = nullptr);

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
// The DECSCUSR style (terminfo Ss) that shows a visibility as the PC did: a blinking underline
// (3) or a blinking block (1); 0 (no request) for the hidden cursor. Terminals without Ss
// tell the shapes apart only by cnorm and cvvis, where those differ.
int cursor_style(int visibility);
// Alt+letter on xterm: by default it sends the letter with the eighth bit set, a Latin-1
// letter that cannot be told from one typed (Alt+` is "à"). A terminal with xterm's meta mode
// (smm is ESC [ ? 1034 h) is asked for ESC and the letter instead (mode 1036) while the
// program holds it, and its own setting is saved and put back (XTSAVE, XTRESTORE). Empty
// strings for other terminals.
struct MetaEscape {
  std::string on, off;
};
MetaEscape meta_sends_escape(const std::string& smm);
// False when the terminal's cvvis (very visible) does not undo what civis hides (screen and
// tmux: cvvis only changes the blink), so the cursor must be shown with cnorm first.
bool cvvis_shows_cursor(const std::string& civis, const std::string& cvvis);
// The terminal's keypad_xmit (smkx) with the keypad left in numeric mode: DECKPAM (ESC =)
// becomes DECKPNM (ESC >). In application mode rxvt sends the same bytes for a keypad arrow
// as for its digit, so NumLock could not be told; in numeric mode every terminal sends the
// cursor keys' sequences with NumLock off and the digits with it on. The cursor-key mode and
// anything else in the string stay.
std::string numeric_keypad_xmit(const std::string& smkx);
// The letter of the VT100 line-drawing set (the terminal's ACS) nearest to a code page 437
// glyph: 'q' horizontal, 'x' vertical, 'l' 'k' 'm' 'j' corners, 't' 'u' 'w' 'v' tees, 'n'
// cross (double lines become single ones), 'a' the checkerboard for the three shades, '0' the
// solid block for the full block; 0 for any other byte (the half blocks among them).
char line_drawing_letter(uint8_t b);
// The message shown while the terminal is smaller than 80 x 25, word by word (a size such as
// "80 x 25" is one word: it is never broken), and as one line.
std::vector<std::string> too_small_words(int cols, int rows);
std::string too_small_message(int cols, int rows);
// Words joined by blanks in lines of at most `width` characters (a word longer than a line is
// cut), at most `max_lines` of them.
std::vector<std::string> wrap_words(const std::vector<std::string>& words, int width,
                                    int max_lines);
// The message's colours: the suite's error line, yellow on red.
constexpr uint8_t kTooSmallAttr = 0x4E;

}  // namespace platform::terminal
