# How the shipped programs and the library are linked so that they start
# fast and stay small: without exceptions, with only the pieces of the C++
# runtime they use (platform/lean_runtime.cc supplies the rest), and with
# that runtime linked in rather than loaded as a shared library.
#
# vantor_lean_programs(TARGET...) treats each target and every static
# library of this project that it links, however indirectly; it is called
# once with every shipped target, so that it sees them all together, and
# again for a test's program linked as they are.  The tests link
# the same static libraries: they keep the full runtime of their own.
# Sanitizer builds are left as they are, since the sanitizers bring their
# own allocator and runtime.

# The static libraries of this project that `target` links, recursively.
function(vantor_project_static_libraries out target)
  set(found ${${out}})
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    set(libs)
  endif()
  foreach(lib IN LISTS libs)
    if(NOT TARGET ${lib} OR lib IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(type ${lib} TYPE)
    if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND found ${lib})
    vantor_project_static_libraries(found ${lib})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vantor_lean_programs)
  if(VANTOR_SANITIZED)
    return()
  endif()
  if(NOT TARGET vantor_lean_runtime)
    add_library(vantor_lean_runtime OBJECT ${PROJECT_SOURCE_DIR}/platform/lean_runtime.cc)
    add_library(vantor_lean_runtime_throwing OBJECT
                ${PROJECT_SOURCE_DIR}/platform/lean_runtime_throwing.cc)
    set_target_properties(vantor_lean_runtime vantor_lean_runtime_throwing PROPERTIES
      POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)
    target_include_directories(vantor_lean_runtime PRIVATE ${PROJECT_SOURCE_DIR})
    # The stack protector's guard, which on Windows would otherwise come
    # from libssp (see the file).
    if(WIN32 AND VANTOR_HARDENING)
      foreach(runtime vantor_lean_runtime vantor_lean_runtime_throwing)
        target_sources(${runtime} PRIVATE ${PROJECT_SOURCE_DIR}/platform/stack_guard_win32.cc)
      endforeach()
    endif()
  endif()
  # No unwind tables either: nothing is unwound, and on Windows they would
  # keep every function alive against --gc-sections.  A section for each
  # function and object, so that the linker drops those nothing calls.  No
  # type information: nothing asks for it, and it needs the runtime's own.
  set(sections -ffunction-sections -fdata-sections)
  set(lean_options -fno-exceptions -fno-asynchronous-unwind-tables -fno-rtti ${sections})
  target_compile_options(vantor_lean_runtime PRIVATE ${lean_options})
  target_compile_options(vantor_lean_runtime_throwing PRIVATE ${sections})

  # A program runs one thread, so a function's static needs no lock there,
  # and it may end on a failed allocation.  The library may be called from
  # any thread of its host, so it keeps those locks; and it must answer
  # every failure with a status, running out of memory included, so it
  # keeps exceptions, which its entry points turn into statuses.  It is
  # compiled for size: every program that writes a record maps it, and
  # fewer pages load faster.
  set(program_libraries)
  set(library_libraries)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      vantor_project_static_libraries(program_libraries ${target})
      target_compile_options(${target} PRIVATE ${lean_options} -fno-threadsafe-statics)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:vantor_lean_runtime>)
    else()
      vantor_project_static_libraries(library_libraries ${target})
      target_compile_options(${target} PRIVATE ${sections} -Os)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:vantor_lean_runtime_throwing>)
    endif()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endforeach()
  foreach(lib IN LISTS program_libraries)
    if(NOT lib IN_LIST library_libraries)
      target_compile_options(${lib} PRIVATE ${lean_options} -fno-threadsafe-statics)
    endif()
  endforeach()
  foreach(lib IN LISTS library_libraries)
    if(lib IN_LIST program_libraries)
      message(FATAL_ERROR "${lib} is linked into both a program and the library")
    endif()
    target_compile_options(${lib} PRIVATE ${sections} -Os)
  endforeach()
endfunction()
