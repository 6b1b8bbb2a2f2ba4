// The window backend of the graphics screen: an SDL2 window scaled by an integer factor.
// While the framebuffer changes a frame is shown at most every kFrameMs, so that showing it
// takes a small share of the program's time; keys typed in the window become BIOS key codes
// in the platform's keyboard queue, and closing the window types Esc.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/graphics.h"

#if QVN_HAVE_SDL2
#include <SDL.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#endif

namespace platform {

#if QVN_HAVE_SDL2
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Only the drivers of a display that is there: SDL would otherwise try them all, print
    // on the terminal, and end on its off-screen driver.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) {
      std::string drivers;
      if (const char* d = std::getenv("DISPLAY"); d && *d) drivers = "x11";
      if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w)
        drivers += drivers.empty() ? "wayland" : ",wayland";
      if (drivers.empty()) return "nessun display grafico: DISPLAY non impostata";
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
      return std::string("nessun display grafico: ") + SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!allow_offscreen_ && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      SDL_Quit();
      return "nessun display grafico: manca X11 o Wayland (DISPLAY)";
    }
    int scale = 1;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0)
      scale = std::max(1, std::min(r.w / Framebuffer::kWidth, (r.h - kTitleRoom) / Framebuffer::kHeight));
    win_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            Framebuffer::kWidth * scale, Framebuffer::kHeight * scale, 0);
    // The software renderer: the frames are small, and no GL driver is loaded for them.
    if (win_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
    if (ren_) {
      SDL_RenderSetLogicalSize(ren_, Framebuffer::kWidth, Framebuffer::kHeight);
      SDL_RenderSetIntegerScale(ren_, SDL_TRUE);
      tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               Framebuffer::kWidth, Framebuffer::kHeight);
    }
    if (!tex_) {
      std::string why = std::string("finestra grafica non creata: ") + SDL_GetError();
      close();
      return why;
    }
    argb_.assign(static_cast<size_t>(Framebuffer::kWidth) * Framebuffer::kHeight, 0xFF000000);
    const char* shot = std::getenv("QVN_GRAPHICS_SHOT");
    shot_path_ = shot ? shot : "";
    pending_first_ = Framebuffer::kHeight;
    pending_last_ = -1;
    last_frame_ms_ = 0;
    SDL_StartTextInput();
    set_key_pump([this] { update(graphics().framebuffer(), false); });
    return "";
  }

  void update(Framebuffer& fb, bool now) override {
    if (!tex_) return;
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
    int first, last;
    if (fb.take_dirty(first, last)) {
      const uint8_t* src = fb.data() + static_cast<size_t>(first) * Framebuffer::kWidth;
      uint32_t* dst = argb_.data() + static_cast<size_t>(first) * Framebuffer::kWidth;
      for (size_t i = 0, n = static_cast<size_t>(last - first + 1) * Framebuffer::kWidth; i < n; ++i) {
        const Rgb& c = kPalette[src[i] & 15];
        dst[i] = 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      }
      pending_first_ = std::min(pending_first_, first);
      pending_last_ = std::max(pending_last_, last);
    }
    const bool changed = pending_last_ >= pending_first_;
    if (!changed && !exposed) return;
    const uint64_t t = SDL_GetTicks64();
    if (changed && !now && !exposed && t - last_frame_ms_ < kFrameMs) return;
    if (changed) {
      SDL_Rect rows{0, pending_first_, Framebuffer::kWidth, pending_last_ - pending_first_ + 1};
      SDL_UpdateTexture(tex_, &rows, argb_.data() + static_cast<size_t>(pending_first_) * Framebuffer::kWidth,
                        Framebuffer::kWidth * 4);
      pending_first_ = Framebuffer::kHeight;
      pending_last_ = -1;
    }
    SDL_RenderClear(ren_);
    SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
    if (!shot_path_.empty()) write_shot();
    SDL_RenderPresent(ren_);
    last_frame_ms_ = t;
  }

  void close() override {
    if (!win_) return;
    set_key_pump(nullptr);
    SDL_StopTextInput();
    if (tex_) SDL_DestroyTexture(tex_);
    if (ren_) SDL_DestroyRenderer(ren_);
    SDL_DestroyWindow(win_);
    tex_ = nullptr;
    ren_ = nullptr;
    win_ = nullptr;
    SDL_Quit();
  }

 private:
  // What the window shows, read back from the renderer before the frame goes out.
  void write_shot() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(ren_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    std::vector<Rgb> px(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(ren_, nullptr, SDL_PIXELFORMAT_RGB24, px.data(), w * 3) != 0) return;
    write_png(shot_path_, w, h, px);
  }

  bool allow_offscreen_;
  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  std::vector<uint32_t> argb_;
  int pending_first_ = Framebuffer::kHeight, pending_last_ = -1;
  uint64_t last_frame_ms_ = 0;
  std::string shot_path_;
};

}  // namespace

std::unique_ptr<GraphicsBackend> make_window_backend(bool allow_offscreen) {
  return std::make_unique<WindowBackend>(allow_offscreen);
}

#else

namespace {
class NoWindowBackend : public GraphicsBackend {
 public:
  std::string open() override { return "grafica non disponibile: compilato senza SDL2"; }
  void update(Framebuffer&, bool) override {}
  void close() override {}
};
}  // namespace

std::unique_ptr<GraphicsBackend> make_window_backend(bool) { return std::make_unique<NoWindowBackend>(); }

#endif

}  // namespace platform
