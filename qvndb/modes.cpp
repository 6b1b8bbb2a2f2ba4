// A list's mode name matched against the aliases of the mode table.
#include "qvndb/modes.h"

#include <cctype>
#include <string>

namespace qvndb {
namespace {

std::string upper_trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  std::string out(s.substr(a, b - a));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// An alias ending in "*" matches every name it starts.
bool matches(const std::string& name, std::string_view alias) {
  if (!alias.empty() && alias.back() == '*')
    return name.compare(0, alias.size() - 1, alias.substr(0, alias.size() - 1)) == 0;
  return name == alias;
}

}  // namespace

const Mode* mode_named(std::string_view name) {
  const std::string n = upper_trimmed(name);
  for (const Mode& m : modes::kModes)
    for (const char* const* a = m.aliases; *a; ++a)
      if (matches(n, *a)) return &m;
  return nullptr;
}

}  // namespace qvndb
