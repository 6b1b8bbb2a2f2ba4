// The device-error prompt on row 25 and the retry wrapper for file operations.
// Choices sit at columns 39, 54 and 69; the selected one is in Reverse.
#include "screenlib/crit_error.h"

#include <cerrno>

#include "platform/platform.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"

// Carries a failed file operation from its errno to the user's decision and back. Crit_Retry runs
// the operation, lets Crit_Is_Device_Error decide whether the user is asked at all, turns the
// errno into a cause with Crit_Code and obeys the answer of Critical_Error_Handler. CritInstalled
// gates only Crit_Retry: a direct call of Critical_Error_Handler shows the dialogue whatever the
// flag says.
int16_t CritOperation = 0;
uint8_t AbortPrint = 0;
uint8_t CritInstalled = 0;

namespace {

// Indexed by the codes of namespace Crit, so the order is fixed: WriteProtect (0) comes first,
// GeneralFailure (12) last.
constexpr const char* kCauses[13] = {
    "Diskette is write-protected:",
    "Unknown unit:",
    "Drive not ready:",
    "Unknown command:",
    "Data Error (CRC):",
    "Bad request structure length:",
    "Seek error:",
    "Unknown media type:",
    "Sector not found:",
    "Printer off-line:",
    "Write fault:",
    "Read fault:",
    "General failure:",
};

constexpr const char* kChoices[3] = {"Try again", "Exit to DOS", "Ignore error"};
constexpr const char* kStopPrint = "Stop Print";

int16_t column(int choice) { return static_cast<int16_t>(39 + 15 * choice); }

bool writing(CritOp op) {
  return op == CritOp::Write || op == CritOp::Create || op == CritOp::Delete ||
         op == CritOp::Rename;
}

}  // namespace

void Install_Crit_Error() { CritInstalled = 1; }

void Reset_Crit_Error() {
  CritOperation = 0;
  AbortPrint = 0;
  CritInstalled = 0;
}

int16_t Critical_Error_Handler(int16_t code) {
  uint8_t saved[kScreenBytes];
  Save_Screen(saved);
  uint16_t shape = Cursor_Off();
  // Ent_Control steers a form by CurKey, so the key that answers the dialogue must not stay in it.
  int16_t old_key = CurKey;
  const bool printer = code == Crit::PrinterOffLine;

  const char* choices[3] = {kChoices[0], printer ? kStopPrint : kChoices[1], kChoices[2]};
  Message("");
  F_Write(1, 25, VidHigh, kCauses[(code >= 0 && code <= 12) ? code : Crit::GeneralFailure]);
  for (int i = 0; i < 3; ++i) F_Write(column(i), 25, VidHigh, choices[i]);
  for (int i = 0; i < 6; ++i) {
    Beep_Lo();
    Beep_Hi();
  }

  int choice = 0;
  for (;;) {
    F_Write(column(choice), 25, Reverse, choices[choice]);
    int16_t k = Get_One_Char();
    F_Write(column(choice), 25, VidHigh, choices[choice]);
    if (k == Key::Enter) break;
    // Letters only move the selection, and Enter alone confirms it. With the printer's choices 'T'
    // does nothing.
    if (k == Key::Right && choice < 2) ++choice;
    else if (k == Key::Left && choice > 0) --choice;
    else if (k == 'C' || k == 'c') choice = 2;
    else if (k == 'Q' || k == 'q') choice = 1;
    else if ((k == 'T' || k == 't') && !printer) choice = 0;
  }

  Cursor_On(shape);
  CurKey = old_key;
  Restore_Screen(saved);

  CritOperation = static_cast<int16_t>(choice + 1);
  if (choice == 0) return Crit_Retry_Op;
  // For the printer both remaining choices return Crit_Fail; AbortPrint tells "Stop Print" from
  // "Ignore error".
  if (printer) {
    if (choice == 1) AbortPrint = 1;
    return Crit_Fail;
  }
  return choice == 1 ? Crit_End : Crit_Ignore;
}

bool Crit_Is_Device_Error(int err, CritOp op) {
  switch (err) {
    case EROFS: case ENOSPC: case EDQUOT: case EFBIG: case EIO:
    case ENXIO: case ENODEV: case ENOMEDIUM: case EBUSY:
      return true;
    case EACCES: case EPERM:
      // A refused permission while opening or reading goes back to the caller as an ordinary
      // error, without the dialogue.
      return writing(op);
    default:
      return false;
  }
}

int16_t Crit_Code(int err, CritOp op) {
  switch (err) {
    case EROFS: return Crit::WriteProtect;
    case EACCES: case EPERM: return writing(op) ? Crit::WriteProtect : Crit::GeneralFailure;
    case ENOSPC: case EDQUOT: case EFBIG: return Crit::WriteFault;
    case EIO: return writing(op) ? Crit::WriteFault : Crit::ReadFault;
    case ENXIO: case ENODEV: case ENOMEDIUM: return Crit::NotReady;
    // EBUSY passes Crit_Is_Device_Error but has no cause of its own, so it ends here.
    default: return Crit::GeneralFailure;
  }
}

int Crit_Retry(CritOp op, const std::function<int()>& operation) {
  return Crit_Retry([&](CritOp& failed) {
    failed = op;
    return operation();
  });
}

int Crit_Retry(const std::function<int(CritOp& op)>& operation) {
  for (;;) {
    // Set afresh for each try: an operation that fails without setting `op` counts as Open, so its
    // EACCES would bring up no dialogue.
    CritOp op = CritOp::Open;
    int err = operation(op);
    if (err == 0 || !CritInstalled || !Crit_Is_Device_Error(err, op)) return err;
    switch (Critical_Error_Handler(Crit_Code(err, op))) {
      case Crit_Retry_Op: continue;
      case Crit_End: platform::exit_program(1);
      default: return err;
    }
  }
}
