// The terminal renderer: shows the 80 x 25 model at the top left of the terminal with ncursesw.
// A copy of the cells last sent is kept so only changed cells go out. The terminal's alternate
// screen is never used: the last screen stays visible and the shell goes on at the model's
// cursor (below the screen after a signal). Colour pair = background * 16 + foreground (black
// on black, which would be pair 0, the terminal's default pair, uses 128); on 8-colour
// terminals bright foregrounds are bold. Code page 437 goes out as Unicode in a UTF-8 locale,
// as the terminal's line-drawing set and the nearest ASCII in any other. While the terminal
// is smaller than 80 x 25 only a message is drawn; the program goes on.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/terminal/cp437.h"
#include "platform/real_backends.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"

// Last, so its macros (getch, clear, ...) cannot reach the platform headers.
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; this file's own bell() is not one.
#undef bell

namespace platform {
namespace terminal {

ColorMode color_mode(const Colors& c) {
  if (c.colors >= 16 && c.pairs >= 129) return ColorMode::Sixteen;
  if (c.colors >= 8 && c.pairs >= 64) return ColorMode::Eight;
  return ColorMode::Mono;
}

int pair_number(int fg, int bg, ColorMode mode) {
  switch (mode) {
    case ColorMode::Sixteen: {
      int n = bg * 16 + fg;
      return n == 0 ? 128 : n;
    }
    case ColorMode::Eight: return bg * 8 + (fg & 7);
    case ColorMode::Mono: break;
  }
  return 0;
}

CellStyle cell_style(uint8_t attr, ColorMode mode) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellStyle st{0, false, (attr & 0x80) != 0, false, false, false};
  switch (mode) {
    case ColorMode::Sixteen:
      st.pair = pair_number(fg, bg, mode);
      break;
    case ColorMode::Eight:
      if (bg == 0 && (fg & 7) == 0) {
        // Pair 0 is the terminal's default: black on black is drawn as a blank, dark grey dim.
        st.pair = pair_number(7, 0, mode);
        st.blank = fg == 0;
        st.dim = fg == 8;
      } else {
        st.pair = pair_number(fg, bg, mode);
        st.bold = fg >= 8;
      }
      break;
    case ColorMode::Mono:
      st.reverse = bg != 0;
      st.blank = (fg & 7) == bg;
      st.bold = fg >= 8 && !st.blank;
      break;
  }
  return st;
}

int cursor_visibility(uint16_t shape) {
  if (shape & kCursorHidden) return 0;
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  // Two scan lines make the underline; more (or a wrapped start > end) read as a block.
  return end - start >= 2 || start > end ? 2 : 1;
}

int cursor_style(int visibility) {
  static constexpr int kStyles[] = {0, 3, 1};  // hidden, underline, block
  return visibility >= 0 && visibility <= 2 ? kStyles[visibility] : 0;
}

MetaEscape meta_sends_escape(const std::string& smm) {
  if (smm != "\033[?1034h") return {};
  return {"\033[?1036s\033[?1036h", "\033[?1036r"};
}

namespace {

// The private modes a string sets (h) or resets (l): "\E[?12;25h" sets 12 and 25.
bool private_mode(std::string_view s, std::string_view mode, char action) {
  for (size_t at = s.find("\033[?"); at != std::string_view::npos; at = s.find("\033[?", at + 1)) {
    size_t end = s.find_first_not_of("0123456789;", at + 3);
    if (end == std::string_view::npos || s[end] != action) continue;
    // Each parameter between the semicolons, compared in place.
    for (size_t p = at + 3; p <= end;) {
      size_t q = std::min(s.find(';', p), end);
      if (s.substr(p, q - p) == mode) return true;
      p = q + 1;
    }
  }
  return false;
}

}  // namespace

bool cvvis_shows_cursor(const std::string& civis, const std::string& cvvis) {
  // Only a terminal whose civis resets mode 25 is known to need the set again.
  return !private_mode(civis, "25", 'l') || private_mode(cvvis, "25", 'h');
}

char line_drawing_letter(uint8_t b) {
  // Each letter with its single, double and mixed code page 437 forms.
  static const struct {
    char letter;
    const char* glyphs;
  } kLines[] = {
      {'x', "\xB3\xBA"},         {'q', "\xC4\xCD"},         {'l', "\xDA\xC9\xD5\xD6"},
      {'k', "\xBF\xBB\xB8\xB7"}, {'m', "\xC0\xC8\xD4\xD3"}, {'j', "\xD9\xBC\xBE\xBD"},
      {'t', "\xC3\xCC\xC6\xC7"}, {'u', "\xB4\xB9\xB5\xB6"}, {'w', "\xC2\xCB\xD1\xD2"},
      {'v', "\xC1\xCA\xCF\xD0"}, {'n', "\xC5\xCE\xD8\xD7"},
      {'a', "\xB0\xB1\xB2"},         {'0', "\xDB"},
  };
  for (const auto& l : kLines)
    for (const char* p = l.glyphs; *p; ++p)
      if (static_cast<uint8_t>(*p) == b) return l.letter;
  return 0;
}

std::string numeric_keypad_xmit(const std::string& smkx) {
  std::string s = smkx;
  for (size_t at = s.find("\033="); at != std::string::npos; at = s.find("\033=", at + 2))
    s[at + 1] = '>';
  return s;
}

std::vector<std::string> too_small_words(int cols, int rows) {
  return {"Finestra", "troppo", "piccola",
          "(" + std::to_string(cols) + " x " + std::to_string(rows) + "):", "servono", "80 x 25",
          "caratteri."};
}

std::string too_small_message(int cols, int rows) {
  std::string m;
  for (const std::string& w : too_small_words(cols, rows)) m += (m.empty() ? "" : " ") + w;
  return m;
}

std::vector<std::string> wrap_words(const std::vector<std::string>& words, int width,
                                    int max_lines) {
  std::vector<std::string> out;
  if (width <= 0 || max_lines <= 0) return out;
  const size_t w = static_cast<size_t>(width);
  std::string line;
  for (std::string word : words) {
    if (!line.empty() && line.size() + 1 + word.size() <= w) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) out.push_back(line);
    for (; word.size() > w; word.erase(0, w)) out.push_back(word.substr(0, w));
    line = word;
  }
  if (!line.empty()) out.push_back(line);
  if (out.size() > static_cast<size_t>(max_lines)) out.resize(static_cast<size_t>(max_lines));
  return out;
}

}  // namespace terminal

namespace {

using terminal::ColorMode;

enum State : int { Off, Active, Suspended };

// A short sequence a signal handler may write at any time: two buffers, flipped, so it never
// sees one half-written.
struct StoredText {
  char text[2][48] = {};
  volatile sig_atomic_t len[2] = {0, 0};
  volatile sig_atomic_t index = 0;
};

// The one terminal session of the process; plain data so a signal handler can read it.
struct Session {
  volatile sig_atomic_t state = Off;
  int fd_in = 0, fd_out = 1;
  termios shell_modes{};
  bool have_shell_modes = false;
  ColorMode mode = ColorMode::Mono;
  std::array<wchar_t, 256> glyph{};
  std::array<attr_t, 256> glyph_attr{};  // A_ALTCHARSET for the line-drawing set
  bool cvvis_shows = true;
  char set_style[16] = {};  // terminfo Ss (DECSCUSR); empty when the terminal has none
  // Asks for Alt as ESC and the key while the program runs, and puts the terminal's own back.
  char alt_escape_on[24] = {}, alt_escape_off[16] = {};
  int small_cols = 0, small_rows = 0;  // the size the too-small message shows, 0 when none
  std::array<Cell, Screen::kCols * Screen::kRows> sent{};
  bool full = true;  // next draw sends every cell
  uint16_t last_shape = 0;
  int last_x = 0, last_y = 0;
  int last_visibility = -1;
  // Reset sequences for the signal path, the cursor move to the model's cursor (the end of a
  // program) and the move below what was drawn (a signal).
  char reset_seq[256] = {};
  size_t reset_len = 0;
  StoredText cup, below;
  int cup_x = -1, cup_y = -1;
  int below_row = -1;
};

Session g;
volatile sig_atomic_t g_resize_noted = 0;

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// A terminfo string that the terminal has (not absent, not cancelled, not empty).
bool usable(const char* cap) {
  return cap != nullptr && cap != reinterpret_cast<const char*>(-1) && *cap;
}

// A terminfo string without its padding marks, appended to buf (len bytes used of room).
void append_cap(const char* cap, char* buf, size_t& len, size_t room) {
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* e = std::strchr(p, '>');
      if (e) {
        p = e;
        continue;
      }
    }
    if (len + 1 < room) buf[len++] = *p;
  }
}

void append_reset(const char* cap) {
  append_cap(cap, g.reset_seq, g.reset_len, sizeof g.reset_seq);
}

// Stores a capability (without padding) and then `tail` for the signal path.
void store(StoredText& t, const char* cap, const char* tail = "") {
  int next = 1 - t.index;
  size_t n = 0;
  append_cap(cap, t.text[next], n, sizeof t.text[next]);
  append_cap(tail, t.text[next], n, sizeof t.text[next]);
  t.len[next] = static_cast<sig_atomic_t>(n);
  t.index = next;
}

void write_stored(const StoredText& t) {
  int i = t.index;
  write_all(g.fd_out, t.text[i], static_cast<size_t>(t.len[i]));
}

void store_cursor_move(int x, int y) {
  if (x == g.cup_x && y == g.cup_y) return;
  g.cup_x = x;
  g.cup_y = y;
  store(g.cup, cursor_address ? tiparm(cursor_address, y - 1, x - 1) : nullptr);
}

// Row (1-25) of the last cell on screen that shows something, 0 when the screen is blank.
int last_drawn_row() {
  for (int i = Screen::kCols * Screen::kRows - 1; i >= 0; --i) {
    const Cell& c = g.sent[i];
    bool blank = (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && (c.attr & 0x70) == 0;
    if (!blank) return i / Screen::kCols + 1;
  }
  return 0;
}

// A signal leaves the shell on the row below the last one drawn (the terminal scrolls when
// that was its last row), or on a cleared screen while only the size message shows.
void store_below() {
  int row = g.small_cols != 0 ? -2 : last_drawn_row();
  if (row == g.below_row) return;
  g.below_row = row;
  if (row == -2)
    store(g.below, clear_screen);
  else if (row == 0)
    store(g.below, cursor_address ? tiparm(cursor_address, 0, 0) : nullptr);
  else
    store(g.below, cursor_address ? tiparm(cursor_address, row - 1, 0) : nullptr, "\r\n");
}

bool size_ok() { return COLS >= Screen::kCols && LINES >= Screen::kRows; }

// Follows the terminal's real size (a change while a child ran, or before curses noticed).
void sync_size() {
  winsize ws{};
  if (ioctl(g.fd_out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resize_term(ws.ws_row, ws.ws_col);
}

void set_visibility(int v) {
  if (v == g.last_visibility) return;
  g.last_visibility = v;
  if (g.set_style[0] != '\0' && v != 0) {
    // The shape by its style; cnorm only shows the cursor (cvvis would change the blink).
    // curs_set has flushed curses' output, so the request goes straight after it.
    curs_set(1);
    const char* request = tiparm(g.set_style, terminal::cursor_style(v));
    if (request != nullptr) write_all(g.fd_out, request, std::strlen(request));
    return;
  }
  if (v == 2 && !g.cvvis_shows) curs_set(1);  // cnorm shows it, cvvis then makes it a block
  if (curs_set(v) == ERR && v == 2) curs_set(1);
}

// Shows the size message once per size; the model goes on changing underneath.
void show_too_small() {
  if (g.small_cols == COLS && g.small_rows == LINES) return;
  g.small_cols = COLS;
  g.small_rows = LINES;
  werase(stdscr);
  set_visibility(0);
  const terminal::CellStyle st = terminal::cell_style(terminal::kTooSmallAttr, g.mode);
  attr_t a = A_NORMAL;
  if (st.bold) a |= A_BOLD;
  if (st.reverse) a |= A_REVERSE;
  const auto wrapped = terminal::wrap_words(terminal::too_small_words(COLS, LINES), COLS, LINES);
  for (size_t y = 0; y < wrapped.size(); ++y) {
    // Each line a band of the message's colours across the window.
    std::string band = wrapped[y];
    band.resize(static_cast<size_t>(COLS), ' ');
    wattr_set(stdscr, a, static_cast<short>(st.pair), nullptr);
    mvwaddnstr(stdscr, static_cast<int>(y), 0, band.c_str(), COLS);
  }
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  wrefresh(stdscr);
  store_below();
}

void put_cell(int i, const Cell& c) {
  terminal::CellStyle st = terminal::cell_style(c.attr, g.mode);
  wchar_t wch[2] = {st.blank ? L' ' : g.glyph[c.ch], 0};
  attr_t a = st.blank ? A_NORMAL : g.glyph_attr[c.ch];
  if (st.bold) a |= A_BOLD;
  if (st.blink) a |= A_BLINK;
  if (st.reverse) a |= A_REVERSE;
  if (st.dim) a |= A_DIM;
  cchar_t cc;
  setcchar(&cc, wch, a, static_cast<short>(st.pair), nullptr);
  mvwadd_wchnstr(stdscr, i / Screen::kCols, i % Screen::kCols, &cc, 1);
}

void draw(const Screen& s) {
  if (g.state != Active) return;
  if (g_resize_noted) {
    g_resize_noted = 0;
    sync_size();
    g.full = true;
    clearok(curscr, TRUE);
  }
  if (!size_ok()) {
    show_too_small();
    return;
  }
  if (g.small_cols != 0) {
    // Large enough again: everything comes back.
    g.small_cols = g.small_rows = 0;
    g.full = true;
    g.last_visibility = -1;
    clearok(curscr, TRUE);
  }
  // Every cell is compared, not just a change counter: the library may store into screen
  // memory directly. 2000 comparisons per look at the keyboard cost next to nothing.
  const Cell* cells = s.data();
  bool changed = g.full;
  for (int i = 0; i < Screen::kCols * Screen::kRows; ++i) {
    if (g.full || !(cells[i] == g.sent[i])) {
      put_cell(i, cells[i]);
      g.sent[i] = cells[i];
      changed = true;
    }
  }
  if (!changed && s.cursor_shape() == g.last_shape && s.cursor_x() == g.last_x &&
      s.cursor_y() == g.last_y)
    return;
  g.full = false;
  g.last_shape = s.cursor_shape();
  g.last_x = s.cursor_x();
  g.last_y = s.cursor_y();
  set_visibility(terminal::cursor_visibility(s.cursor_shape()));
  wmove(stdscr, s.cursor_y() - 1, s.cursor_x() - 1);
  store_cursor_move(s.cursor_x(), s.cursor_y());
  if (changed) store_below();
  wrefresh(stdscr);
}

// The terminfo string of an extended capability (Ss, Se), "" when the terminal has none.
const char* extended_cap(const char* name) {
  const char* s = tigetstr(name);
  return usable(s) ? s : "";
}

// The terminal's own cursor style and Alt mode, as they were before the program.
void put_back_modes() {
  const char* reset_style = extended_cap("Se");
  if (g.set_style[0] != '\0' && *reset_style)
    write_all(g.fd_out, reset_style, std::strlen(reset_style));
  write_all(g.fd_out, g.alt_escape_off, std::strlen(g.alt_escape_off));
}

void take_modes() { write_all(g.fd_out, g.alt_escape_on, std::strlen(g.alt_escape_on)); }

// Leaves screen mode with the cursor where the model has it.
void leave(State next) {
  g.state = next;
  endwin();
  put_back_modes();
  write_stored(g.cup);
}

bool utf8_locale() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// After newterm: the line-drawing set (acs_map) is known only then.
void build_glyphs() {
  bool utf8 = utf8_locale();
  for (int b = 0; b < 256; ++b) {
    wchar_t w = static_cast<wchar_t>(cp437_to_unicode(static_cast<uint8_t>(b)));
    g.glyph_attr[b] = A_NORMAL;
    if (utf8) {
      g.glyph[b] = wcwidth(w) == 1 ? w : L'?';
      continue;
    }
    const char letter = terminal::line_drawing_letter(static_cast<uint8_t>(b));
    const chtype acs = letter != 0 ? NCURSES_ACS(letter) : 0;
    if (acs & A_ALTCHARSET) {
      // The terminal's own line, shade or block (curses marks those its acsc has).
      g.glyph[b] = static_cast<wchar_t>(acs & A_CHARTEXT);
      g.glyph_attr[b] = acs & A_ATTRIBUTES;
    } else if (letter != 0) {
      g.glyph[b] = static_cast<wchar_t>(cp437_ascii(static_cast<uint8_t>(b)));
    } else if (w < 0x80 || (wctob(static_cast<wint_t>(w)) != EOF && wcwidth(w) == 1)) {
      g.glyph[b] = w;  // ASCII, or a letter the locale's character set has
    } else {
      g.glyph[b] = static_cast<wchar_t>(cp437_ascii(static_cast<uint8_t>(b)));
    }
  }
}

void init_colors() {
  g.mode = ColorMode::Mono;
  if (!has_colors() || start_color() != OK) return;
  // Default colours keep endwin from blanking the terminal's last row on the way out.
  use_default_colors();
  g.mode = terminal::color_mode({COLORS, COLOR_PAIRS});
  static const short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  int fgs = g.mode == ColorMode::Sixteen ? 16 : 8;
  if (g.mode == ColorMode::Mono) return;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < fgs; ++fg) {
      short f = static_cast<short>(pc_to_curses[fg & 7] + (fg >= 8 ? 8 : 0));
      int n = terminal::pair_number(fg, bg, g.mode);
      if (n != 0) init_pair(static_cast<short>(n), f, pc_to_curses[bg]);
    }
  }
}

// The locale says what the terminal can show: UTF-8, or a character set of single bytes.
void init_locale() { std::setlocale(LC_CTYPE, ""); }

// No alternate screen: the program's last screen must stay in the terminal. Curses has queued
// the switch already when newterm returns, so it is sent and undone at once, and curses' own
// copies of both strings are blanked so that no resume or endwin switches again (the public
// capability variables are a separate copy that curses does not read).
void leave_alternate_screen() {
  char* smcup = tigetstr("smcup");
  char* rmcup = tigetstr("rmcup");
  if (!usable(smcup)) return;
  doupdate();
  if (usable(rmcup)) {
    char seq[64];
    size_t len = 0;
    append_cap(rmcup, seq, len, sizeof seq);
    write_all(g.fd_out, seq, len);
    rmcup[0] = '\0';
  }
  smcup[0] = '\0';
  clearok(curscr, TRUE);
}

// Curses sends keypad_xmit whenever it turns the keypad on (at the start, after a child); its
// own copy is changed in place, which keeps the length.
void keep_keypad_numeric() {
  char* smkx = tigetstr("smkx");
  if (!usable(smkx)) return;
  const std::string numeric = terminal::numeric_keypad_xmit(smkx);
  std::memcpy(smkx, numeric.data(), numeric.size());
}

void start_session() {
  if (!isatty(g.fd_in) || !isatty(g.fd_out)) {
    std::fprintf(stderr, "Il programma va avviato da un terminale.\n");
    std::exit(1);
  }
  init_locale();
  g.have_shell_modes = tcgetattr(g.fd_in, &g.shell_modes) == 0;
  SCREEN* scr = newterm(nullptr, stdout, stdin);
  // Without cursor addressing no screen can be drawn (a "dumb" terminal).
  if (scr != nullptr && !usable(tigetstr("cup"))) {
    endwin();
    delscreen(scr);
    scr = nullptr;
  }
  if (scr == nullptr) {
    const char* t = std::getenv("TERM");
    std::fprintf(stderr, "Terminale non utilizzabile (TERM=%s): impossibile mostrare lo schermo.\n",
                 t ? t : "");
    std::exit(1);
  }
  leave_alternate_screen();
  keep_keypad_numeric();
  // Keys waiting must not cut a refresh short: they are read at the next look anyway.
  typeahead(-1);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  wtimeout(stdscr, 0);
  init_colors();
  build_glyphs();
  auto cap = [](const char* name) -> std::string {
    const char* s = tigetstr(name);
    return usable(s) ? s : "";
  };
  g.cvvis_shows = terminal::cvvis_shows_cursor(cap("civis"), cap("cvvis"));
  const std::string ss = extended_cap("Ss");
  // A longer Ss than any terminal's is left unused rather than cut.
  std::snprintf(g.set_style, sizeof g.set_style, "%s",
                ss.size() < sizeof g.set_style ? ss.c_str() : "");
  const terminal::MetaEscape meta = terminal::meta_sends_escape(cap("smm"));
  std::snprintf(g.alt_escape_on, sizeof g.alt_escape_on, "%s", meta.on.c_str());
  std::snprintf(g.alt_escape_off, sizeof g.alt_escape_off, "%s", meta.off.c_str());
  take_modes();
  g.small_cols = g.small_rows = 0;
  g.below_row = -1;
  g.reset_len = 0;
  append_reset(exit_attribute_mode);
  append_reset(orig_pair);
  append_reset(cursor_normal);
  append_reset(keypad_local);
  if (g.set_style[0] != '\0') append_reset(extended_cap("Se"));
  append_reset(g.alt_escape_off);
  g.full = true;
  g.last_visibility = -1;
  g.cup_x = g.cup_y = -1;
  g.state = Active;
}

class TerminalDisplay : public Display {
 public:
  TerminalDisplay() { start_session(); }
  ~TerminalDisplay() override { shutdown(); }
  void flush(const Screen& s) override { draw(s); }
  void suspend() override {
    if (g.state != Active) return;
    draw(screen());
    leave(Suspended);
  }
  void resume() override {
    if (g.state != Suspended) return;
    g.state = Active;
    g.small_cols = g.small_rows = 0;  // the child may have drawn over the size message
    reset_prog_mode();
    take_modes();
    // The child's exit reset the cursor keys (and may have left its keypad mode); terminfo's
    // keys are written for the mode keypad_xmit sets.
    keypad(stdscr, TRUE);
    sync_size();
    g.full = true;
    g.last_visibility = -1;
    clearok(curscr, TRUE);
    draw(screen());
  }
  bool has_colors() const override { return g.mode != ColorMode::Mono; }
  void shutdown() override {
    if (g.state == Off) return;
    if (g.state == Active) {
      draw(screen());
      leave(Off);
    } else {
      g.state = Off;
    }
  }
};

}  // namespace

namespace terminal {

bool active() { return g.state == Active; }

void resized() {
  if (g.state != Active) return;
  sync_size();
  g.full = true;
  clearok(curscr, TRUE);
  draw(screen());
}

void note_resize() { g_resize_noted = 1; }

void catch_up() {
  if (g_resize_noted) draw(screen());
}

void bell() {
  if (g.state == Active) beep();
}

void restore_from_signal() {
  if (g.state != Active) return;
  g.state = Off;
  write_all(g.fd_out, g.reset_seq, g.reset_len);
  write_stored(g.below);
  if (g.have_shell_modes) tcsetattr(g.fd_in, TCSANOW, &g.shell_modes);
}

}  // namespace terminal

std::unique_ptr<Display> make_terminal_display() { return std::make_unique<TerminalDisplay>(); }

}  // namespace platform
