// Binary copy through a temporary file beside the destination.
#include "screenlib/file_copy.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "screenlib/crit_error.h"

namespace {

constexpr size_t kCopyBlock = 1 << 16;

// The source streamed block by block into a temporary file beside the destination, synced and
// renamed over it: the destination is the old file or the whole copy, never half of one. The
// copy has the source's permission bits (a private file stays private); the rest of the
// writer rule is ReplacementFile's. `op` tells which kind of step failed. 0 or an errno value.
int copy_through_temp(const char* source, const char* destination, CritOp& op) {
  auto& fs = platform::files();
  op = CritOp::Open;
  int in;
  // Not blocking, regular files only: a pipe picked by mistake is refused, never waited on.
  if (int e = platform::open_input(source, in)) return e;
  struct stat st;
  if (int e = fs.fstat(in, st)) {
    fs.close(in);
    return e;
  }
  op = CritOp::Write;
  platform::ReplacementFile out(destination);
  out.force_mode(st.st_mode & 07777);
  int e = out.open();
  std::vector<char> buf(kCopyBlock);
  while (!e) {
    op = CritOp::Read;
    size_t n = 0;
    if ((e = fs.read(in, buf.data(), buf.size(), n)) || n == 0) break;
    op = CritOp::Write;
    e = out.write(buf.data(), n);
  }
  fs.close(in);
  if (e) return e;
  op = CritOp::Write;
  return out.commit();
}

}  // namespace

int Copy_File_Error(const char* source, const char* destination, bool& at_source) {
  CritOp last = CritOp::Open;
  int err = Crit_Retry([&](CritOp& op) {
    int e = copy_through_temp(source, destination, op);
    last = op;
    return e;
  });
  at_source = last == CritOp::Open || last == CritOp::Read;
  return err;
}

int16_t Copy_File(const char* source, const char* destination) {
  bool at_source;
  return Copy_File_Error(source, destination, at_source) == 0 ? 1 : 0;
}
