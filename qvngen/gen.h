// The database and file manager: one command per run, chosen by the selector argument.
// Commands return when they are done and the program then ends; only files carry anything
// to the next run. Screen positions are 1-based (column, row); row 25 is the message line.
// A command returns 0 for done and 1 for cancelled or refused where a result is given.
#pragma once
#include <cstddef>
#include <string>

// The record of the entry form; every field a NUL-terminated text.
struct PInfo {
  char Mhz[5];    // 4 digits
  char Khz[4];    // 3 digits
  char Hz[2];     // the hundreds-of-hertz digit
  char Modo[2];   // A C N W L U
  char Atten[2];  // attenuator answer, "S" or "N"
  char Comm[60];  // comment, 59 characters
};

// The record line composed by in_dati_db, written by inputdati_db.
extern char freq_db[81];

// Picked names: room for any path the picker can give back on this system.
constexpr size_t kNameSize = 1024;

// The whole program (what main() calls); returns the exit status.
int qvngen_run(int argc, char** argv);

// Checks and signals shared by the commands.
void beep();                          // ten high-low beep pairs
int ver_db(const char* TempVar);      // 0 when the first line is the header "0"; else reports, 1
bool e_data_base(const char* name);   // the same check without a report
int file_no_dir(const char* Nome_File);  // 1, after a report, for a name holding "*"

// A three-row title box (UTF-8, drawn in code page 437) shown above a picker.
using TitleBox = const char* const[3];
// The picking steps of every command: the screen saved, the title box at column 28, rows
// 4 to 6 in Green, Show_Dir on the mask held in Nome (kNameSize bytes), the screen restored.
// 0 when a file was chosen with ENTER (its name in Nome); 1 otherwise, after file_no_dir's
// report for a folder or a mask.
int scegli_file(const TitleBox& box, char* Nome);
// The report of every refusal: the text on the message line, errore, a key.
void segnala(const char* text);
// A name from the file system (UTF-8) as the screens show it: through code page 437, as the
// picker shows it. The name itself is used as it is.
std::string a_schermo(const std::string& nome);

// INSERISCI.
void inputdati_db();
int in_dati_db(const char* Nome);  // 0 with a record in freq_db; 1 on ESC or an empty field

// Sort, search and view.
void visualizza_db();
void ordina_db();
void ricerca_db();
void visualizza();
void attendi();

// File commands.
void cancella();
void copia_file();
void dir();
void edit();
void modifica_db();
