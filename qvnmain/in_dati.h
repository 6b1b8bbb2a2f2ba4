// Keyboard fields of qvnmain: typed where the cursor stands, painted by the field itself.
// Results: in_num_int gives the number or -1 after ESC; in_str gives 1 (done) or -1 (ESC,
// with "ESC" in the buffer).
#pragma once

int in_num_int(int num_cifre, int lo, int hi, int fore, int back);
int in_str(char* stringa, int lung_str, int fore, int back);
void annulla();
int inkey();
