// Speaker facade and the recording test speaker.
#include "platform/sound/speaker.h"

#include "platform/clock/clock.h"

namespace platform {
namespace {
std::unique_ptr<Speaker> g_speaker;
}

void RecordingSpeaker::sound(int hz) { events.push_back({hz, clock().now_ms()}); }
void RecordingSpeaker::no_sound() { events.push_back({0, clock().now_ms()}); }
void RecordingSpeaker::bell() { events.push_back({-1, clock().now_ms()}); }

int RecordingSpeaker::bells() const {
  int n = 0;
  for (const Event& e : events) n += e.hz == -1;
  return n;
}

// Creates a recorder when none is installed, so callers get a usable object without any setup.
Speaker& speaker() {
  if (!g_speaker) g_speaker = std::make_unique<RecordingSpeaker>();
  return *g_speaker;
}

// Destroys the former speaker, so a reference from speaker() must not be kept across this call.
void set_speaker(std::unique_ptr<Speaker> s) { g_speaker = std::move(s); }

}  // namespace platform
