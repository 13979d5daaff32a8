# The resources every Windows file of ours carries: a version that Explorer,
# the installer and a support call can read off the file, and, in each
# program, a manifest that keeps Windows from guessing: run with the rights
# of whoever starts it, never elevated for its name, and treated as written
# for the versions it names.  Both are made from the templates in windows/,
# which the programs and the DLL share; on other systems they do nothing.
# Included before any target is defined, so that the library and the tools
# alike can call them whatever order their folders are added in.

# vantor_version_resource(TARGET NAME [DESCRIPTION text]): the Windows
# version resource of a program or of the DLL, U.S. English: the project's
# one version as file and product version, in every file alike, and NAME
# as internal name (and as description unless one is given).
function(vantor_version_resource target name)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(arg "" "DESCRIPTION" "" ${ARGN})
  set(VERSION_INTERNAL_NAME ${name})
  set(VERSION_DESCRIPTION ${name})
  if(arg_DESCRIPTION)
    set(VERSION_DESCRIPTION ${arg_DESCRIPTION})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VERSION_FILE_TYPE VFT_APP)
    set(VERSION_FILE_NAME ${name}.exe)
  else()
    set(VERSION_FILE_TYPE VFT_DLL)
    set(VERSION_FILE_NAME ${name}.DLL)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
endfunction()

# vantor_manifest_resource(TARGET NAME TEMPLATE): a Windows program's
# application manifest, made from TEMPLATE with NAME as @TOOL_NAME@ and
# compiled in as its RT_MANIFEST resource 1, where the loader looks for it.
function(vantor_manifest_resource target name template)
  if(WIN32)
    set(TOOL_NAME ${name})
    set(MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest)
    configure_file(${template} ${MANIFEST_FILE} @ONLY)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}_manifest.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/manifest.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${MANIFEST_FILE})
    target_sources(${target} PRIVATE ${rc})
  endif()
endfunction()
