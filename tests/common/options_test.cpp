// The command-line reader shared by qvnsim, qvnrigd and qvndb: every form of an option, the
// operands, "--", and the one-line faults.
#include "common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr options::Option kTable[] = {
    {'p', "pty", true}, {'n', "no-pacing", false}, {'h', "help", false}};

// The items as "p=VALUE", "n", "[operand]", then "! fault" when reading stopped at one.
std::string read(std::vector<std::string> args) {
  options::Reader r(kTable, std::move(args));
  options::Item it;
  std::string out;
  while (r.next(it)) {
    if (!out.empty()) out += ' ';
    if (!it.option) out += "[" + it.value + "]";
    else out += std::string(1, it.option->short_name) + (it.option->takes_value ? "=" + it.value : "");
  }
  if (!r.fault().empty()) out += " ! " + r.fault();
  return out;
}

TEST(Options, EveryFormReadsTheSameAndFaultsAreNamed) {
  // Guards against a form of an option meaning something else than its other forms, a value
  // that starts with "-" taken for an option, a name after "--" read as an option, and a
  // fault that does not say which option.
  struct Row {
    std::vector<std::string> args;
    const char* items;
  };
  const Row rows[] = {
      // The forms of a value.
      {{"-p", "a"}, "p=a"},
      {{"-pa"}, "p=a"},
      {{"--pty", "a"}, "p=a"},
      {{"--pty=a"}, "p=a"},
      {{"--pty="}, "p="},
      {{"-p", "-n"}, "p=-n"},
      // Flags, operands and "--".
      {{"-n", "x", "--help"}, "n [x] h"},
      {{"-", "--no-pacing"}, "[-] n"},
      {{"--", "-n", "--pty", "--"}, "[-n] [--pty] [--]"},
      {{}, ""},
      // Faults stop the reading at once.
      {{"-z", "-n"}, " ! opzione sconosciuta: -z"},
      {{"-n", "--frobnicate=1"}, "n ! opzione sconosciuta: --frobnicate=1"},
      {{"-nx"}, " ! l'opzione --no-pacing non vuole un valore"},
      {{"--help=yes"}, " ! l'opzione --help non vuole un valore"},
      {{"x", "--pty"}, "[x] ! all'opzione --pty manca il valore"},
      {{"-p"}, " ! all'opzione --pty manca il valore"},
  };
  for (const Row& r : rows) {
    std::string line;
    for (const auto& a : r.args) line += " " + a;
    SCOPED_TRACE(line);
    EXPECT_EQ(read(r.args), r.items);
  }
}

}  // namespace
