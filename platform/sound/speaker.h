// The PC speaker: a tone of a frequency until silenced, and the bell of the output stream.
// Real backend: KIOCSOUND on a Linux console, otherwise the terminal bell at most once per
// tone. Test backend: a list of what was played, stamped with the virtual time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void sound(int hz) = 0;
  virtual void no_sound() = 0;
  virtual void bell() = 0;
};

class RecordingSpeaker : public Speaker {
 public:
  struct Event {
    int hz;  // 0 = silence, -1 = bell
    uint64_t at_ms;
  };
  void sound(int hz) override;
  void no_sound() override;
  void bell() override;
  int bells() const;
  std::vector<Event> events;
};

Speaker& speaker();
void set_speaker(std::unique_ptr<Speaker> s);

}  // namespace platform
