// Formatted field entry. A form is numbered fields drawn and edited by Ent_Scr, steered by
// Ent_Control through FieldLineNum (0 = display pass, k = field k edits, above the last field
// = finished). Value buffers belong to the caller and hold at least the field width + 1 bytes.
//   FieldLineNum = 0;
//   do { Ent_Scr(1, ...); ... Ent_Scr(N, ...); } while (Ent_Control(N, 0, 0, page));
//   if (CurKey == 27) ... abandoned
#pragma once
#include <cstddef>
#include <cstdint>

extern int16_t FieldLineNum;
extern uint8_t RecChanged;     // set to 1 by an edit that changes a value; never cleared here
extern uint8_t InputAbsolute;  // text editor mode 0, 1 or 2

// The field state of a form not yet begun, editor mode 0 (screenlib/library).
void Reset_Fields();

// Patterns: "A<width>,<allowed>" text, "C" date, "Y" yes/no, "<picture>,<min> <max>" number.
void Ent_Scr(int16_t field, int16_t x, int16_t y, const char* label, const char* pattern,
             char* value);
// 1 while the form goes on, 0 when it is finished.
int16_t Ent_Control(int16_t last_field, uint8_t exit_on_other_keys, uint8_t paging,
                    int16_t& page);

// Editors working at the cursor position.
void Input_Alpha(int16_t width, const char* allowed, char* value);
void Input_Num(char* value, const char* picture, float minimum, float maximum);
void Input_Date(char* value);
// 1 and the text rewritten as MM/DD/YY when it is a valid date, otherwise 0 (the text then
// keeps its blanks removed). The text's buffer holds at least 9 bytes.
int16_t Check_Date(char* text);
// Size of a numeric picture; free digits V, fixed digits F, decimals P through the references.
int16_t Num_Pattern_Size(const char* picture, int16_t& V, int16_t& F, int16_t& P);

// The checks Input_Num applies to a typed number, in its order. On Num_Ok the text is the
// stored form (leading zeros, point and decimals settled); otherwise `message` (when given)
// receives the text shown on the message line, and the text is left as typed. The stored form
// never outgrows the field the picture makes; text's buffer holds at least that field + 1.
enum NumCheck { Num_Ok = 0, Num_Range = 1, Num_Bad = 2, Num_Pattern = 3 };
NumCheck Check_Num_Entry(char* text, const char* picture, float minimum, float maximum,
                         char* message, size_t message_size);
