// The figures of the SDR receiver in one place, each with its unit: times in ms, frequencies
// in Hz, levels in dB. A mode's channel is its filter: as wide as common/modes.h says for an
// SDR (AM 8 kHz, CW 500 Hz, narrow FM 12.5 kHz, wide FM 180 kHz, LSB and USB 2.7 kHz), centred
// `centre_hz` from the carrier (USB and LSB sit beside it), falling to the stopband over
// `transition_hz` on each side; it is measured and demodulated at a channel rate of at least
// `channel_rate_hz`.
#pragma once
#include <array>

#include "common/modes.h"

namespace sdr {

// Tuning and measurement.
inline constexpr int kSettleMs = 20;        // after a retune, before samples count (from the device's time)
inline constexpr int kUntimedBacklogMs = 1000;  // a device without sample times, after it dropped some: its buffers
inline constexpr int kUntimedLatencyMs = 10;    // such a device hands a sample over within one transfer and this
inline constexpr int kMeasureMs = 10;       // a level is the mean power over this long
inline constexpr int kReplyWindowMs = 300;  // a level request waits this long for its reading
inline constexpr double kReadBlockMs = 0.5;  // the stream is read in blocks of about this long
inline constexpr int kReadTimeoutMs = 500;  // a device silent this long has stopped
inline constexpr int kGapMs = 1;             // sample times further apart than this: samples were lost
inline constexpr int kOpenWaitMs = 5000;    // init waits this long for the device to open
inline constexpr int kReopenMs = 1000;      // a lost device is opened again this often
inline constexpr int kNoteMs = 4000;        // a note (no audio) stays on row 25 this long

// The device.
inline constexpr double kSampleRateHz = 2.4e6;  // asked for; the nearest the device has is taken
inline constexpr double kDefaultGainDb = 40;    // tuner gain unless set
inline constexpr double kAttenuatorDb = 20;     // the attenuator lowers the tuner gain by this
inline constexpr double kUsableFraction = 0.8;  // of the capture's width: its edges roll off
inline constexpr double kCentreGuardHz = 50e3;  // a channel's stopband keeps this far from the centre spur
inline constexpr double kImageSuspectDb = 20;   // a mirror this much stronger may be what the channel shows

// The signal chain.
inline constexpr double kStopbandDb = 130;        // every filter of the chain
inline constexpr double kStageFactor = 2;         // the first decimation goes to about this times the channel rate
inline constexpr double kAudioRateHz = 48000;     // the audio service's rate
inline constexpr double kAudioStopbandDb = 70;    // resampling the audio to it
inline constexpr double kSquelchMs = 10;          // the squelch judges the power over this long
inline constexpr float kAudioLevel = 0.3f;        // the demodulated tone's amplitude, of full scale
inline constexpr double kAgcBandwidthHz = 20;     // AM, SSB and CW: the gain follows this fast
inline constexpr double kCwBeatHz = 700;          // the beat note of a CW carrier
inline constexpr double kNarrowDeviationHz = 2.5e3;  // narrow FM's deviation that gives kAudioLevel
inline constexpr double kWideDeviationHz = 75e3;     // wide FM's
inline constexpr double kNarrowDeemphasisS = 750e-6;
inline constexpr double kWideDeemphasisS = 50e-6;

struct ModeFigures {
  char mode;  // A C N W L U, as the command string has it
  double centre_hz;
  double transition_hz;
  double channel_rate_hz;
};

inline constexpr std::array<ModeFigures, 6> kModeFigures = {{
    {'A', 0, 3000, 48000},
    {'C', 0, 750, 12000},
    {'N', 0, 3750, 48000},
    {'W', 0, 20000, 240000},
    {'L', -1650, 1000, 12000},
    {'U', 1650, 1000, 12000},
}};

// The channel's width in a mode, Hz.
constexpr double bandwidth_hz(char mode) {
  const modes::Mode* m = modes::find(mode);
  return m ? m->sdr_hz : modes::find('N')->sdr_hz;
}

// The figures of a mode letter; narrow FM's for a letter that is none.
constexpr const ModeFigures& mode_figures(char mode) {
  for (const ModeFigures& m : kModeFigures)
    if (m.mode == mode) return m;
  return kModeFigures[2];
}

}  // namespace sdr
