# The three console tools are built alike, and a fourth must not differ by
# a forgotten line: a core library that the tests drive, a main.cc that only
# wires the platform to it, the Windows version resource and the console
# manifest, and the program installed among the tools.

# vantor_console_tool(NAME CORE): the program NAME from the folder's main.cc
# on the static library CORE, which the folder defines with its sources and
# which gets what every tool shares.
function(vantor_console_tool name core)
  target_link_libraries(${core} PUBLIC vantor_tool_common)
  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${core})
  vantor_version_resource(${name} ${name})
  vantor_manifest_resource(${name} ${name} ${PROJECT_SOURCE_DIR}/cmake/windows/console.manifest.in)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
