# Cross build for 64-bit Arm Linux with Debian's cross compilers:
#   cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Libraries for the target (GoogleTest) come from Debian's multiarch packages
# (libgtest-dev:arm64), which install under the host's own /usr.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Search the cross sysroot and the multiarch /usr for the target's packages and
# libraries, but take programs (ninja, the shell) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery runs the test programs at build or test time; qemu's user mode
# runs them here when it is installed. The target's C library comes from
# Debian's libc6:arm64 (its loader, and the iconv modules of the Shift-JIS
# console) or from the cross sysroot with QEMU_LD_PREFIX=/usr/aarch64-linux-gnu.
find_program(BMP_QEMU_AARCH64 qemu-aarch64)
if(BMP_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BMP_QEMU_AARCH64})
endif()
