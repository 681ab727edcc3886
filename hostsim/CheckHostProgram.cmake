# Runs the host program against the module (as the README's main job does) and
# passes only when it exits with 0, printed every step it must print, and the
# simulated JTAG chain saw no protocol error. Its output is shown whole.
# -DEMULATOR=<runner, may be empty> -DPROGRAM=<tvkhost> -DMODULE=<module file>
# [-DEXTRA=<one more argument>]
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${MODULE} ${EXTRA}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status
                ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
set(failures)
if(NOT status STREQUAL "0")
  list(APPEND failures "the host program exited with ${status}")
endif()
if(NOT output MATCHES "JTAG protocol errors: 0\n" OR output MATCHES "JTAG protocol errors: [1-9]")
  list(APPEND failures "the JTAG chain saw protocol errors (or none were counted)")
endif()
# Every kind listed, the chip's flash programmed in the flash dialog (the
# program running once the download restarted the device) and its
# CFI flash queried (the report's lines printed as it shows them), erased and
# checked blank there, the rack
# panel polled, the program run to a hardware breakpoint; then the same through
# the driver's writer over the J-Link probe, which makes no JTAG scan itself.
set(expected
  "290 drivers created, 290 support \"TovikDriver\", 290 described.*after the download with Reset Device: ProcessorIsRunning true; the program counted to 100 at 0x20000400.*flash programmed in the flash dialog: programmed and verified.*report \"CFI Flash Query\": Size: 4194304 .*report \"CFI Flash Query\": Erase Block Region 2: 63 x 64K\n.*CFI flash in the flash dialog: queried, erased and blank.*polls in a second: [1-9].*run to the hardware breakpoint: stopped at 0x08000014 after counting to 100.*flash programmed through the driver's writer: programmed and verified.*run to the hardware breakpoint: stopped at 0x08000014 after counting to 100\nthrough the J-Link probe: [1-9][0-9]* library calls, 0 JTAG scans")
if(NOT output MATCHES "${expected}")
  list(APPEND failures "a step's answer is missing from the output")
endif()
if(failures)
  list(JOIN failures "; " text)
  message(FATAL_ERROR "main job failed: ${text}")
endif()
