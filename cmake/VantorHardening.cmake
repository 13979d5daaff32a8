# The protections the platform's own packages carry, for everything this
# build compiles and links: the tools are run by root from installation
# scripts and by services.  Included before any target is defined, so that
# the programs, the window, the library and the tests that drive their code
# are built alike.
#
# Linux: Debian's hardening set.  A canary in every function with an array
# or an address taken, a probe of every page of a large stack frame, the
# processor's control-flow marks where it has them, the C library's checked
# string and memory functions, and relocations read-only after start with
# every symbol bound at start.  _FORTIFY_SOURCE needs the optimiser, so it
# is left out of an unoptimised build; under a sanitizer it is left out as
# well, since the sanitizer checks those calls more exactly itself and the
# checked variants would slip past it.
#
# Windows: address space randomisation and no execution from data pages,
# which the linker gives by default, named so that no other linker drops
# them, and the relocations that randomisation needs kept in each file.
# The programs say they are aware of Terminal Server, as the platform's own
# linker has them say by default, so that a terminal server does not give
# them a Windows folder and INI files of each user's own.  The stack
# canary: the shipped files take its guard from the lean runtime
# (platform/stack_guard_win32.cc says why), the tests and the checked
# string functions take theirs from GCC's libssp, linked in.  Not here:
# high-entropy randomisation and the control-flow marks, which a 32-bit
# Windows program cannot have; the stack probes, which every Windows
# program has already; Control Flow Guard and safe exception handler
# tables, which this compiler and linker cannot make.

# VANTOR_UNHARDENED: lintian's names of what this build leaves out on
# purpose ("all" when it is built without hardening), for the package test.
option(VANTOR_HARDENING "Build with the platform's hardening flags" ON)
if(NOT VANTOR_HARDENING)
  set(VANTOR_UNHARDENED all)
  return()
endif()

include(CheckCXXCompilerFlag)

# The fuzz targets bring their sanitizers with flags of their own.
set(vantor_sanitized OFF)
if(VANTOR_SANITIZED OR VANTOR_FUZZ)
  set(vantor_sanitized ON)
endif()
set(vantor_fortified
  "$<AND:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<NOT:$<BOOL:${vantor_sanitized}>>>")
# Undefined first: some compilers define it themselves, at another level.
set(vantor_fortify "$<${vantor_fortified}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
set(VANTOR_UNHARDENED "$<$<NOT:${vantor_fortified}>:hardening-no-fortify-functions>")

# VANTOR_HARDENING_FLAGS: the compiler's options, as its debug information
# records them, for the tests that read them back.
set(VANTOR_HARDENING_FLAGS -fstack-protector-strong)
if(WIN32)
  add_compile_options(-fstack-protector-strong "${vantor_fortify}")
  # The compiler driver links libssp when it sees the protector.
  add_link_options(-fstack-protector-strong
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--enable-reloc-section
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--tsaware>)
else()
  add_compile_options(-fstack-protector-strong "${vantor_fortify}")
  # Where the processor has them: x86 has both, other machines their own.
  foreach(flag -fstack-clash-protection -fcf-protection=full)
    string(MAKE_C_IDENTIFIER "vantor_has${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      add_compile_options(${flag})
      list(APPEND VANTOR_HARDENING_FLAGS ${flag})
    endif()
  endforeach()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
