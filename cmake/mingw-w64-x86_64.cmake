# Cross-building for 64-bit Windows with Debian's MinGW-w64; the test
# programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: with the win32 one GCC 12 has no std::mutex,
# which GoogleTest needs.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, the programs need no MinGW DLLs beside them under Wine.
# Qt for Windows is a set of DLLs that share one C++ runtime with the program
# (exceptions and allocations cross them), so with Qt the runtime is a DLL too.
if(NOT KADRIX_MINGW_SHARED_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Debian keeps Wine's launcher off PATH.
find_program(KADRIX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KADRIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KADRIX_WINE})
endif()
