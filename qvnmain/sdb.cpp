// Database scan (being written).
#include "qvnmain/sdb.h"

void scan_db() {}
