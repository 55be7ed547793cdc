# Copies a text file with each line ending in CR LF, as text files on
# Windows and DOS do: the README, license and manuals of their ZIPs. A line
# that ends in CR LF already keeps it, so that no line gets two CRs.
# Usage: cmake -DINPUT=FILE -DOUTPUT=FILE -P crlf.cmake
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=FILE -DOUTPUT=FILE -P crlf.cmake")
endif()
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
