// The prompt for a failed device operation: cause on row 25, "Try again" / "Exit to DOS" /
// "Ignore error" chosen with Left/Right or a letter and confirmed with Enter. On this system
// it answers failed file operations of the library programs (see Crit_Retry).
// The screen, the cursor and CurKey are as before when it returns.
#pragma once
#include <cstdint>
#include <functional>

extern int16_t CritOperation;  // last answer: 1 try again, 2 exit (or stop print), 3 ignore
extern uint8_t AbortPrint;     // 1 after "Stop Print"
extern uint8_t CritInstalled;  // 1 after Install_Crit_Error

// Cause codes of the dialogue (codes above 12 show "General failure:").
namespace Crit {
constexpr int16_t WriteProtect = 0, UnknownUnit = 1, NotReady = 2, UnknownCommand = 3;
constexpr int16_t DataError = 4, BadRequest = 5, SeekError = 6, UnknownMedia = 7;
constexpr int16_t SectorNotFound = 8, PrinterOffLine = 9, WriteFault = 10, ReadFault = 11;
constexpr int16_t GeneralFailure = 12;
}  // namespace Crit

// What Critical_Error_Handler tells the caller to do.
enum CritAnswer : int16_t {
  Crit_Ignore = 0,  // go on as if the operation had worked
  Crit_Retry_Op = 1,
  Crit_End = 2,     // end the program
  Crit_Fail = 3,    // return to the program with the failed call reporting the error
};

// The kind of file operation that failed, for the choice of the cause text.
enum class CritOp { Open, Read, Write, Create, Delete, Rename };

// Turns the dialogue on for Crit_Retry (every library program calls it once at start).
void Install_Crit_Error();
// The dialogue off, no answer given, print not stopped (screenlib/library).
void Reset_Crit_Error();
// The dialogue for one error code; the answer as above. Sets CritOperation (and AbortPrint).
int16_t Critical_Error_Handler(int16_t code);

// True for errno values that stand for a device failure (read-only medium or folder, full
// disk, I/O error, missing device): these get the dialogue. ENOENT and the like do not.
bool Crit_Is_Device_Error(int err, CritOp op);
// The cause code shown for an errno value: EROFS (and EACCES/EPERM when writing) ->
// write-protected; ENOSPC/EDQUOT/EFBIG and EIO when writing -> write fault; EIO when reading
// -> read fault; ENXIO/ENODEV/ENOMEDIUM -> drive not ready; anything else -> general failure.
int16_t Crit_Code(int err, CritOp op);

// Runs a file operation (returns 0 or an errno value). On a device error, after
// Install_Crit_Error, the dialogue asks: "Try again" runs the operation again, "Exit to DOS"
// ends the program (platform::exit_program(1), terminal restored), "Ignore error" returns the
// errno so the caller sees the failure. Other errors, and every error before
// Install_Crit_Error, come back at once. Returns 0 when the operation succeeded.
//   int e = Crit_Retry(CritOp::Write, [&] { return platform::write_file_atomic(n, data); });
int Crit_Retry(CritOp op, const std::function<int()>& operation);
// The same for an operation of several steps (read one file, write another): it sets `op` to
// the kind of the step that failed, so that the cause text fits that step.
int Crit_Retry(const std::function<int(CritOp& op)>& operation);
