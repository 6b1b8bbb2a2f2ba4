// The spine of qvnmain: banner, menus, dispatch and the closing screen.
#pragma once
#include <cstdint>

extern int16_t sel;

int scritta();
int prima_pagina();
int file();
int data_base();
int monitorizza();
int sintonia();
int set_up_rs232();
int setup_porta();
void sint_man();

// The whole program (what main() calls); returns the exit status.
int qvnmain_run(int argc, char** argv);
