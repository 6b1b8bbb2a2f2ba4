#!/bin/bash
# The analyzer's graphics screen in a real SDL window on a virtual X display (xvfb-run): the
# forms are typed in the terminal, a sweep at delay 1 of qvnsim on a pseudo-terminal (its line
# timing) is plotted in the window with the 145.050 MHz carrier in its own column of qvnanl.csv
# and qvnanl.png, and what the window shows (its window surface, written out as
# QVN_GRAPHICS_SHOT asks) agrees pixel for pixel, at the window's integer scale, with the
# unscaled qvnanl.png of the sweep. Keys typed in the window (X test events, through libXtst)
# and in the terminal both reach it. Without a display: an Italian reason and status 1.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

if [ -z "${QVN_E2E_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || e2e_skip "xvfb-run is not installed (package xvfb)"
  command -v python3 >/dev/null 2>&1 || e2e_skip "python3 is not installed"
  QVN_E2E_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

e2e_start
qvnanl="$(e2e_program qvnanl)"

# A display named where no X server answers: the reason in Italian, then Enter ends with a
# non-zero status on a cleared screen (the shell's output starts on the top row).
e2e_run "clear; DISPLAY=:9876 QVN_COM1=sim $qvnanl 0 1; echo \"exit \$?\""
e2e_wait_row 9 "Mhz ................" 30 || e2e_fail "the parameter form did not show"
for field in 0145 000 0 N K 025 N; do
  e2e_type "$field"
  e2e_keys Enter
done
e2e_wait_for "compreso tra 100 e 600" 30 || e2e_fail "the sample-count form did not show"
e2e_keys Enter
e2e_wait_row 22 "nessun display grafico: il server X :9876 (DISPLAY) non risponde" ||
  e2e_fail "no Italian reason for the missing display: \"$(e2e_row 22)\""
e2e_expect_row 14 "Serve un monitor grafico o ti mancano"
e2e_keys Enter
e2e_wait_row 1 "exit 1" || e2e_fail "no exit status 1 on the top row of a cleared screen: \"$(e2e_row 1)\""
e2e_lacks_text "Serve un monitor grafico" || e2e_fail "the failure screen stayed under the prompt"

# One narrow carrier: its 25 kHz neighbours hear nothing.
printf '145.0500 N 12000 L\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"

e2e_run "clear; DISPLAY=$DISPLAY XAUTHORITY=${XAUTHORITY:-} QVN_COM1=$E2E_DIR/com1 QVN_GRAPHICS_SHOT=$E2E_DIR/shot.png $qvnanl 0 1; echo \"exit \$?\""
e2e_wait_row 9 "Mhz ................" 30 || e2e_fail "the parameter form did not show"
e2e_expect_row 7 "Frequenza di inizio"
for field in 0145 000 0 N K 025 N; do
  e2e_type "$field"
  e2e_keys Enter
done
e2e_wait_for "compreso tra 100 e 600" 30 || e2e_fail "the sample-count form did not show"
e2e_keys Enter

e2e_wait_row 25 "ESC esci. C cursore. ENTER ripeti." 30 || e2e_fail "the sweep did not end"
e2e_expect_row 1 "T0147.500.0N"
e2e_expect_row 24 "100 Campionamenti"

# The files of the finished sweep are written; then a shot of the window is asked for by
# removing the shot file (the first frames wrote it), and the window writes it once.
sweep_files() { [ -f "$E2E_DIR/qvnanl.png" ] && [ "$(wc -l <"$E2E_DIR/qvnanl.csv" 2>/dev/null)" = 102 ]; }
e2e_poll 10 sweep_files || e2e_fail "qvnanl.png and qvnanl.csv (a header and 101 columns) were not written"
[ "$(head -n 1 "$E2E_DIR/qvnanl.csv")" = $'MHz,livello\r' ] || e2e_fail "qvnanl.csv has no header row"
# Level 12 in the carrier's row alone (column 3), nothing anywhere else.
levels="$(tr -d '\r' <"$E2E_DIR/qvnanl.csv" | awk -F, 'NR > 1 && $2 != 0 {print NR - 1 ":" $1 ":" $2}')"
[ "$levels" = "3:145.0500:12" ] || e2e_fail "the carrier is not alone in its column of qvnanl.csv: $levels"
e2e_poll 10 test -f "$E2E_DIR/shot.png" || e2e_fail "the window wrote no shot when it opened"
rm -f "$E2E_DIR/shot.png"
e2e_poll 10 test -f "$E2E_DIR/shot.png" || e2e_fail "the window wrote no shot when asked"

python3 - "$E2E_DIR/qvnanl.png" "$E2E_DIR/shot.png" <<'EOF' || e2e_fail "the window does not show the plot"
import struct, sys, zlib

def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path + ': not a PNG'
    pos, idat, w, h = 8, b'', 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
            assert (depth, colour) == (8, 2), path + ': not 8-bit RGB'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 3, [], bytearray(w * 3)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, rows

pw, ph, plot = read_png(sys.argv[1])
sw, sh, shot = read_png(sys.argv[2])
assert (pw, ph) == (640, 480), 'qvnanl.png is %dx%d' % (pw, ph)
scale = sw // 640
assert scale >= 1 and (sw, sh) == (640 * scale, 480 * scale), 'window is %dx%d' % (sw, sh)
for y in range(sh):
    want = b''.join(plot[y // scale][x * 3:x * 3 + 3] * scale for x in range(640))
    assert shot[y] == want, 'window row %d differs from the plot' % y
# The plot is there: the light green frame, and the carrier's cyan bar (level 12 reaches up
# to y 73) in column 3 alone; y 200 lies on no grid line.
assert plot[0][0:3] == b'\x55\xff\x55'
bars = [x for x in range(1, 102) if plot[200][x * 3:x * 3 + 3] == b'\x00\xaa\xaa']
assert bars == [3], 'bars at y 200 in columns %s' % bars
print('window %dx%d (scale %d) matches qvnanl.png' % (sw, sh, scale))
EOF

# Keys typed in the window: "C" opens the cursor, "+" moves it to column 51, Esc closes it.
# X key events are made with the XTEST extension of the virtual server.
window_keys() {
  python3 - "$@" <<'EOF'
import ctypes, sys, time
try:
    x11, xtst = ctypes.CDLL('libX11.so.6'), ctypes.CDLL('libXtst.so.6')
except OSError:
    sys.exit(3)
x11.XOpenDisplay.restype, x11.XOpenDisplay.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
x11.XStringToKeysym.restype, x11.XStringToKeysym.argtypes = ctypes.c_ulong, [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 3 + [ctypes.c_ulong]
d = x11.XOpenDisplay(None)
code = lambda name: x11.XKeysymToKeycode(d, x11.XStringToKeysym(name.encode()))
xtst.XTestFakeMotionEvent(d, -1, 640, 512, 0)  # the pointer over the centred window
for key in sys.argv[1:]:  # "^" before a key name holds Shift
    shifted, name = key.startswith('^'), key.lstrip('^')
    if shifted: xtst.XTestFakeKeyEvent(d, code('Shift_L'), 1, 0)
    xtst.XTestFakeKeyEvent(d, code(name), 1, 0)
    xtst.XTestFakeKeyEvent(d, code(name), 0, 0)
    if shifted: xtst.XTestFakeKeyEvent(d, code('Shift_L'), 0, 0)
    x11.XFlush(d)
    time.sleep(0.1)
EOF
}
window_keys ^C ^plus
case $? in
  0)
    e2e_wait_row 24 "FREQ: T0146.250.0N" || e2e_fail "keys typed in the window did not reach qvnanl"
    e2e_expect_row 25 "Comandi disponibili  ESC ACLUWN + - D I S"
    window_keys Escape || e2e_fail "Esc could not be typed in the window"
    e2e_wait_row 25 "ESC esci. C cursore. ENTER ripeti." || e2e_fail "Esc in the window did not close the cursor"
    ;;
  3) echo "note: libXtst is missing, no keys typed in the window" ;;
  *) e2e_fail "X test events could not be sent" ;;
esac

# Esc in the terminal leaves the end menu; the window goes and the shell comes back.
e2e_keys Escape
e2e_wait_shell 10 || e2e_fail "qvnanl did not end after Esc"
e2e_wait_for "exit 0" || e2e_fail "qvnanl did not end with status 0"
# Back in text mode the plot's texts are gone, as a switch of the video mode blanked them.
e2e_wait_gone "Campionamenti" 5 || e2e_fail "the plot's texts stayed on the terminal"
e2e_expect_sane_terminal
e2e_pass
