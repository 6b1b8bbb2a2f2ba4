// Database scan: tunes every record of a *.db file in turn.
#pragma once

void scan_db();
