// The colour configurator: edits eleven attributes of a colour settings file on one screen
// with live samples and writes the 13-byte record back.
#pragma once
#include <cstdint>

#include "screenlib/video.h"

extern VideoRecord CfgVidRec;

void Init_Video_Record(const char* file_name);
void Show_FSample(int16_t x, int16_t y, uint8_t attr, const char* name);
void Show_BSample(int16_t x, int16_t y, uint8_t attr, const char* name);
// One key for the current selector: moves the selector or changes one half of `attr`.
void Edit_Attr(int16_t x, int16_t y, uint8_t& attr, bool foreground, int16_t& selector);
void Edit_Video_Vars(const char* file_name);
void Save_Video_Vars(const char* file_name);

int tintset_run(int argc, char** argv);
