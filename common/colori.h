// The sixteen colours of the PC's screen by their numbers, as the text screens and the
// analyzer's plot use them: 0-7 serve as foreground and background, 8-15 (the bright ones)
// as foreground only. Every screen names its colours from here.
#pragma once

inline constexpr int kNero = 0, kBlu = 1, kVerde = 2, kCiano = 3, kRosso = 4, kMagenta = 5,
                     kMarrone = 6, kGrigio = 7;
inline constexpr int kGrigioScuro = 8, kBluChiaro = 9, kVerdeChiaro = 10, kCianoChiaro = 11,
                     kRossoChiaro = 12, kMagentaChiaro = 13, kGiallo = 14, kBianco = 15;
