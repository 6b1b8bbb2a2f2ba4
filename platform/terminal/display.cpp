// Display facade.
#include "platform/terminal/display.h"

#include "platform/terminal/screen.h"

namespace platform {
namespace {
std::unique_ptr<Display> g_display;
}

Display& display() {
  // Until a display is set, a NullDisplay stands in, so video_mode() gives 3.
  if (!g_display) g_display = std::make_unique<NullDisplay>();
  return *g_display;
}

// Destroys the previous display; references obtained from display() dangle afterwards.
void set_display(std::unique_ptr<Display> d) { g_display = std::move(d); }

void flush() { display().flush(screen()); }

int video_mode() { return display().has_colors() ? 3 : 7; }

}  // namespace platform
