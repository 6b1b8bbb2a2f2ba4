// The window backend of the graphics screen: an SDL2 window scaled by an integer factor,
// drawn through its window surface (no renderer, no GL). While the framebuffer changes, the
// changed rectangle is sent at most every kFrameMs, so that showing it takes a small share
// of the program's time; keys typed in the window become BIOS key codes in the platform's
// keyboard queue, and closing the window types Esc.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/graphics/graphics.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>

#include "platform/terminal/cp437.h"
#include "platform/terminal/keyboard.h"

namespace platform {

namespace {

constexpr uint64_t kFrameMs = 40;
constexpr int kTitleRoom = 48;  // display rows left for a window manager's title bar
constexpr const char* kTitle = "QUORVAN";

struct KeyMap {
  SDL_Keycode sdl;
  uint16_t bios;
};
// Keys that type no text; Shift+Tab and Ctrl+Backspace are handled apart.
constexpr KeyMap kKeys[] = {
    {SDLK_RETURN, key::Enter}, {SDLK_KP_ENTER, key::Enter}, {SDLK_ESCAPE, key::Esc},
    {SDLK_BACKSPACE, key::Backspace}, {SDLK_TAB, key::Tab},
    {SDLK_UP, key::Up}, {SDLK_DOWN, key::Down}, {SDLK_LEFT, key::Left}, {SDLK_RIGHT, key::Right},
    {SDLK_HOME, key::Home}, {SDLK_END, key::End}, {SDLK_PAGEUP, key::PgUp},
    {SDLK_PAGEDOWN, key::PgDn}, {SDLK_INSERT, key::Ins}, {SDLK_DELETE, key::Del},
    {SDLK_F1, key::F1}, {SDLK_F2, key::F2}, {SDLK_F3, key::F3}, {SDLK_F4, key::F4},
    {SDLK_F5, key::F5}, {SDLK_F6, key::F6}, {SDLK_F7, key::F7}, {SDLK_F8, key::F8},
    {SDLK_F9, key::F9}, {SDLK_F10, key::F10},
};

uint16_t bios_for_keydown(const SDL_Keysym& k) {
  if (k.sym == SDLK_TAB && (k.mod & KMOD_SHIFT)) return key::ShiftTab;
  if (k.sym == SDLK_BACKSPACE && (k.mod & KMOD_CTRL)) return key::CtrlBackspace;
  for (const KeyMap& m : kKeys)
    if (m.sdl == k.sym) return m.bios;
  return 0;
}

// Typed text (UTF-8) as key codes: ASCII with its scan code, other characters by their code
// page 437 byte; characters the PC could not type are dropped.
void inject_text(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    char32_t c = *p;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
    ++p;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
    if (c < 0x80) inject_key(key_for_char(static_cast<uint8_t>(c)));
    else if (int b = unicode_to_cp437(c); b > 0) inject_key(static_cast<uint16_t>(b));
  }
}

class WindowBackend : public GraphicsBackend {
 public:
  explicit WindowBackend(bool allow_offscreen) : allow_offscreen_(allow_offscreen) {}
  ~WindowBackend() override { close(); }

  std::string open() override {
    // The platform's own INT/TERM/HUP handlers restore the terminal; SDL must keep off them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own framebuffer: SDL would put a GL texture behind it, costly to send.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the drivers of a display that is there: SDL would otherwise try them all, print
    // on the terminal, and end on its off-screen driver.
    // SDL's own reasons are English and vague ("x11 not available"): the display that was
    // tried is named instead.
    std::string tried;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
      tried = std::string("il driver video ") + chosen + " (SDL_VIDEODRIVER) non si avvia";
    } else {
      std::string drivers;
      if (const char* d = std::getenv("DISPLAY"); d && *d) {
        drivers = "x11";
        tried = std::string("il server X ") + d + " (DISPLAY)";
      }
      if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
        tried += (tried.empty() ? "" : " e ") + std::string("il compositore Wayland ") + w + " (WAYLAND_DISPLAY)";
      }
      if (drivers.empty()) return "nessun display grafico: DISPLAY non impostata";
      tried += drivers == "x11,wayland" ? " non rispondono" : " non risponde";
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return "nessun display grafico: " + tried;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!allow_offscreen_ && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      SDL_Quit();
      return "nessun display grafico: manca X11 o Wayland (DISPLAY)";
    }
    scale_ = 1;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0)
      scale_ = std::max(1, std::min(r.w / Framebuffer::kWidth, (r.h - kTitleRoom) / Framebuffer::kHeight));
    win_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            Framebuffer::kWidth * scale_, Framebuffer::kHeight * scale_, 0);
    SDL_Surface* ws = win_ ? SDL_GetWindowSurface(win_) : nullptr;
    // The frame in the window's own pixel format when it has 32 bits, so the scaled copy
    // needs no conversion.
    if (ws)
      shadow_ = SDL_CreateRGBSurfaceWithFormat(
          0, Framebuffer::kWidth, Framebuffer::kHeight, 32,
          ws->format->BytesPerPixel == 4 ? ws->format->format : uint32_t{SDL_PIXELFORMAT_ARGB8888});
    if (!shadow_) {
      std::string why = std::string("finestra grafica non creata: ") + SDL_GetError();
      close();
      return why;
    }
    for (int c = 0; c < 16; ++c)
      colours_[c] = SDL_MapRGB(shadow_->format, kPalette[c].r, kPalette[c].g, kPalette[c].b);
    const char* shot = std::getenv("QVN_GRAPHICS_SHOT");
    shot_path_ = shot ? shot : "";
    pending_ = kNone;
    last_frame_ms_ = last_shot_look_ms_ = 0;
    SDL_StartTextInput();
    set_key_pump([this] { update(graphics().framebuffer(), false); });
    return "";
  }

  // Only the rectangle that changed is converted, scaled into the window surface and sent.
  void update(Framebuffer& fb, bool now) override {
    if (!shadow_) return;
    bool exposed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: inject_key(key::Esc); break;
        case SDL_TEXTINPUT: inject_text(e.text.text); break;
        case SDL_KEYDOWN:
          if (uint16_t k = bios_for_keydown(e.key.keysym); k != 0) inject_key(k);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            exposed = true;
          break;
        default: break;
      }
    }
    Framebuffer::Rect d;
    if (fb.take_dirty(d)) {
      convert(fb, d);
      pending_ = {std::min(pending_.x0, d.x0), std::min(pending_.y0, d.y0),
                  std::max(pending_.x1, d.x1), std::max(pending_.y1, d.y1)};
    }
    if (exposed) pending_ = {0, 0, Framebuffer::kWidth - 1, Framebuffer::kHeight - 1};
    const uint64_t t = SDL_GetTicks64();
    const bool shot = shot_asked(t);
    const bool due = pending_.x1 >= pending_.x0 && (now || exposed || shot || t - last_frame_ms_ >= kFrameMs);
    if (!due && !shot) return;
    SDL_Surface* ws = SDL_GetWindowSurface(win_);
    if (!ws) return;
    if (due) {
      SDL_Rect src{pending_.x0, pending_.y0, pending_.x1 - pending_.x0 + 1, pending_.y1 - pending_.y0 + 1};
      SDL_Rect dst{src.x * scale_, src.y * scale_, src.w * scale_, src.h * scale_};
      if (scale_ == 1) SDL_BlitSurface(shadow_, &src, ws, &dst);
      else SDL_BlitScaled(shadow_, &src, ws, &dst);
      SDL_UpdateWindowSurfaceRects(win_, &dst, 1);
      pending_ = kNone;
      last_frame_ms_ = t;
    }
    if (shot) write_shot(ws);
  }

  void close() override {
    if (!win_) return;
    set_key_pump(nullptr);
    SDL_StopTextInput();
    if (shadow_) SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    SDL_DestroyWindow(win_);
    win_ = nullptr;
    SDL_Quit();
  }

 private:
  static constexpr Framebuffer::Rect kNone{Framebuffer::kWidth, Framebuffer::kHeight, -1, -1};

  void convert(const Framebuffer& fb, const Framebuffer::Rect& d) {
    if (SDL_MUSTLOCK(shadow_)) SDL_LockSurface(shadow_);
    auto* base = static_cast<uint8_t*>(shadow_->pixels);
    for (int y = d.y0; y <= d.y1; ++y) {
      const uint8_t* src = fb.data() + static_cast<size_t>(y) * Framebuffer::kWidth;
      auto* dst = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * shadow_->pitch);
      for (int x = d.x0; x <= d.x1; ++x) dst[x] = colours_[src[x] & 15];
    }
    if (SDL_MUSTLOCK(shadow_)) SDL_UnlockSurface(shadow_);
  }

  // A shot is asked for by removing the shot file; looked at once a frame time, so that
  // asking costs the program nothing between shots.
  bool shot_asked(uint64_t t) {
    if (shot_path_.empty() || t - last_shot_look_ms_ < kFrameMs) return false;
    last_shot_look_ms_ = t;
    return ::access(shot_path_.c_str(), F_OK) != 0 && errno == ENOENT;
  }

  // The window surface as it now is, as PNG.
  void write_shot(SDL_Surface* ws) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(ws, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) return;
    std::vector<Rgb> px(static_cast<size_t>(rgb->w) * rgb->h);
    for (int y = 0; y < rgb->h; ++y)
      std::memcpy(&px[static_cast<size_t>(y) * rgb->w], static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch,
                  static_cast<size_t>(rgb->w) * 3);
    // A shot that cannot be written is not tried again at every frame.
    if (!write_png(shot_path_, rgb->w, rgb->h, px).empty()) shot_path_.clear();
    SDL_FreeSurface(rgb);
  }

  bool allow_offscreen_;
  SDL_Window* win_ = nullptr;
  SDL_Surface* shadow_ = nullptr;
  std::array<uint32_t, 16> colours_{};
  int scale_ = 1;
  Framebuffer::Rect pending_ = kNone;
  uint64_t last_frame_ms_ = 0;
  std::string shot_path_;
  uint64_t last_shot_look_ms_ = 0;
};

}  // namespace

std::unique_ptr<GraphicsBackend> make_window_backend(bool allow_offscreen) {
  return std::make_unique<WindowBackend>(allow_offscreen);
}


}  // namespace platform
