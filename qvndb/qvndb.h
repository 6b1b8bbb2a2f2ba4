// qvndb: frequency lists in and out of the suite's databases, from the command line.
// Sub-commands import, export, check and log2csv (one file each); messages on standard error
// as "file:line: text", text from outside shown as glyphs or '?'; exit status 0 done,
// 1 problems found (the rest was still done), 2 bad arguments or a file that cannot be read
// or written. "-" names standard input or output.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvndb {

// A decimal text (MHz or Hz, by `scale` = digits of the fraction that make one unit: 6 for
// MHz) as a whole number of hertz; nullopt when it is not a number or not a whole number of
// hertz. Exact: no floating point.
std::optional<int64_t> parse_hz(std::string_view text, int scale);
// The mode letter of a mode name of CHIRP or of a bookmarks file, 0 when unknown
// (qvndb/modes.h).
char mode_letter(std::string_view name);
// The command string of a frequency in hertz, with the attenuator letter and mode letter.
std::string command_for(int64_t hz, char attenuator, char mode);

// `in` stands for standard input ("-"), `out` for standard output.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);  // std::cin

}  // namespace qvndb
