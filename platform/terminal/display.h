// Where the screen model is shown. The real display is the terminal (ncursesw); the test
// display shows nothing. Only the renderer talks to the terminal.
#pragma once
#include <memory>

namespace platform {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Sends what changed in the model since the last flush.
  virtual void flush(const Screen& s) = 0;
  // Hands the terminal to another program, and takes it back (repainting everything).
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // True when the terminal shows colours (video mode 3), false for monochrome (mode 7).
  virtual bool has_colors() const = 0;
  // Restores the terminal for good (exit paths and signals); safe to call twice.
  virtual void shutdown() = 0;
};

class NullDisplay : public Display {
 public:
  explicit NullDisplay(bool colors = true) : colors_(colors) {}
  void flush(const Screen&) override { ++flushes; }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  bool has_colors() const override { return colors_; }
  void shutdown() override {}
  int flushes = 0, suspends = 0, resumes = 0;

 private:
  bool colors_;
};

Display& display();
void set_display(std::unique_ptr<Display> d);
// Flushes the screen model to the display.
void flush();
// The BIOS video mode: 3 on a colour terminal, 7 on a monochrome one.
int video_mode();

}  // namespace platform
