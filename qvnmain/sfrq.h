// Single-frequency monitor: ON/OFF changes recorded in QVNTMP.TMP.
#pragma once

void sing_freq();
