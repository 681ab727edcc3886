#!/bin/sh
# Stands in for the host program in the check of the main job: prints every
# step a good run prints, then fails the way its argument says.
#   exit: the program exits with 1    protocol: the chain saw 2 protocol errors
errors=0
[ "$1" = protocol ] && errors=2
cat <<OUT
290 drivers created, 290 support "TovikDriver", 290 described
after the download with Reset Device: ProcessorIsRunning true; the program counted to 100 at 0x20000400 (5 polls)
flash programmed in the flash dialog: programmed and verified
  report "CFI Flash Query": Primary vendor command set: AMD/Fujitsu Standard Command Set
  report "CFI Flash Query": Size: 4194304 (Hex: 0x00400000)
  report "CFI Flash Query": Erase Block Region 2: 63 x 64K
CFI flash in the flash dialog: queried, erased and blank
polls in a second: 4
run to the hardware breakpoint: stopped at 0x08000014 after counting to 100
JTAG protocol errors: $errors
flash programmed through the driver's writer: programmed and verified
run to the hardware breakpoint: stopped at 0x08000014 after counting to 100
through the J-Link probe: 120 library calls, 0 JTAG scans
OUT
[ "$1" = exit ] && exit 1
exit 0
