// The command-line reader: one argument (or two, for a value given apart) a step.
#include "common/options.h"

namespace options {

// The span only points at the table, which must outlive the reader and the items it hands out.
Reader::Reader(std::span<const Option> table, std::vector<std::string> args)
    : table_(table), args_(std::move(args)) {}

bool Reader::next(Item& item) {
  item = Item{};
  // A fault stays set, so later calls also return false; an empty fault() tells the end from an
  // error.
  if (!fault_.empty() || at_ >= args_.size()) return false;
  const std::string& arg = args_[at_++];
  // Only the first "--" is swallowed; a second one comes back as an operand.
  if (!operands_only_ && arg == "--") {
    operands_only_ = true;
    return next(item);
  }
  if (operands_only_ || arg.size() < 2 || arg[0] != '-') {
    item.value = arg;
    return true;
  }
  // Kept apart from the text, so "--name=" gives an empty value and leaves the next argument
  // alone.
  bool has_value = false;
  if (arg[1] == '-') {
    const size_t eq = arg.find('=');
    // For "--band=40" eq is 6, so 4 characters from position 2 give "band"; without "=", npos
    // takes the rest.
    const std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
    for (const Option& o : table_)
      if (name == o.long_name) item.option = &o;
    if (eq != std::string::npos) {
      item.value = arg.substr(eq + 1);
      has_value = true;
    }
  } else {
    for (const Option& o : table_)
      if (arg[1] == o.short_name) item.option = &o;
    if (arg.size() > 2) {
      item.value = arg.substr(2);
      has_value = true;
    }
  }
  if (!item.option) {
    fault_ = "opzione sconosciuta: " + arg;
    return false;
  }
  if (!item.option->takes_value && has_value) {
    fault_ = "l'opzione " + shown(*item.option) + " non vuole un valore";
    return false;
  }
  if (item.option->takes_value && !has_value) {
    if (at_ >= args_.size()) {
      fault_ = "all'opzione " + shown(*item.option) + " manca il valore";
      return false;
    }
    item.value = args_[at_++];
  }
  return true;
}

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string shown(const Option& o) { return std::string("--") + o.long_name; }

}  // namespace options
