# Run by CTest before the Windows tests: each wine run needs WINEPREFIX to
# name a prefix made for the tests, as scripts/with-wine makes one.
if(NOT DEFINED ENV{WINEPREFIX} OR NOT IS_DIRECTORY "$ENV{WINEPREFIX}")
  message(FATAL_ERROR "WINEPREFIX names no folder: run the Windows tests under scripts/with-wine, "
                      "which makes a wine prefix for them and removes it afterwards")
endif()
