// qvndb's start: the sub-command, the options every command has, the mode letters.
#include "qvndb/qvndb.h"

#include <iostream>

#include "common/command_string.h"
#include "common/version.h"
#include "qvndb/modes.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

// Picks the sub-command from the first argument and runs it with the remaining ones, returning its
// exit status as the program's. The streams travel in a Tool, so commands write to whatever the
// caller of run() gave. The two small conversions beside it turn a mode name and a frequency into
// the parts of a command string.
const char* const kUsage =
    "Uso: qvndb import FILE OUT.db [-f|--force] [-r|--round]\n"
    "     qvndb export IN.db OUT.csv [-F|--format chirp|bookmarks] [-f|--force]\n"
    "     qvndb check FILE.db\n"
    "     qvndb log2csv QVNTMP.TMP|QVNTMP.DB OUT.csv [-f|--force]\n"
    "     qvndb COMANDO -h|--help   spiega un comando\n"
    "     qvndb -V|--version\n"
    "Un nome \"-\" e` lo standard input o output.\n"
    "Dopo \"--\" ogni argomento e` un nome di file, anche se comincia con \"-\".\n";

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&, Tool&);
};
constexpr Command kCommands[] = {
    {"import", cmd_import},
    {"export", cmd_export},
    {"check", cmd_check},
    {"log2csv", cmd_log2csv},
};

}  // namespace

char mode_letter(std::string_view name) {
  const Mode* m = mode_named(name);
  return m ? m->letter : 0;
}

// The division drops hertz below one count, so a frequency that must be rounded has to be rounded
// before this call. The quotient must fit 32 bits.
std::string command_for(int64_t hz, char attenuator, char mode) {
  return cmdstring::format(attenuator, static_cast<int32_t>(hz / cmdstring::kHzPerCount), mode);
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  Tool t{in, out, err};
  if (args.empty()) return t.usage("qvndb: manca il comando");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << kUsage;
    return kDone;
  }
  if (cmd == "--version" || cmd == "-V") {
    out << "qvndb " << qvn::kVersione << "\n";
    return kDone;
  }
  // The command's own name is left out, so commands see only their options and files.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const Command& c : kCommands)
    if (cmd == c.name) return c.run(rest, t);
  return t.usage("qvndb: comando sconosciuto \"" + cmd + "\"");
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return run(args, std::cin, out, err);
}

}  // namespace qvndb
