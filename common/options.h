// A command line read the one way the suite's tools take it: "-x VALUE", "-xVALUE",
// "--name VALUE" and "--name=VALUE" for an option with a value (the next argument is its
// value whatever it looks like), "-x" and "--name" for a flag ("-nx" is -n given "x"). "-"
// alone is an operand, and after "--" every argument is one. Faults are one line in Italian.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace options {

struct Option {
  char short_name;
  const char* long_name;  // without the dashes
  bool takes_value;
};

// One option as given, or an operand (option == nullptr, the argument in value).
struct Item {
  const Option* option = nullptr;
  std::string value;
};

class Reader {
 public:
  Reader(std::span<const Option> table, std::vector<std::string> args);
  // The next item in order; false at the end, or at a fault that fault() then says.
  bool next(Item& item);
  const std::string& fault() const { return fault_; }

 private:
  std::span<const Option> table_;
  std::vector<std::string> args_;
  size_t at_ = 0;
  bool operands_only_ = false;
  std::string fault_;
};

// argv without the program's name.
std::vector<std::string> arguments(int argc, char** argv);
// "--name" of an option, as the messages write it.
std::string shown(const Option& o);

}  // namespace options
