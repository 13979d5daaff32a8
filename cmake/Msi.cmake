# The Windows installer, made with wixl as part of the Windows build: the
# stripped programs, VANTORLIB.DLL and the README in one folder under
# Program Files, and a Start Menu entry for the window.  `cmake --build
# --preset windows --target msi` makes only it.
if(NOT WIN32)
  return()
endif()
find_program(VANTOR_WIXL wixl)
# msitools, to record each file's version, which wixl leaves out.
find_program(VANTOR_MSIINFO msiinfo)
find_program(VANTOR_MSIBUILD msibuild)
if(NOT VANTOR_WIXL OR NOT VANTOR_MSIINFO OR NOT VANTOR_MSIBUILD)
  message(STATUS "wixl or msitools not found: the Windows installer is left out")
  return()
endif()

# Never changes: every version of the tools carries it, so that a newer
# version finds and replaces an older one.
set(VANTOR_MSI_UPGRADE_CODE A60E8A57-CFC0-4159-86C4-980EC7B5C395)
# The licence goes in as LICENSE.txt when the tree has one.
set(VANTOR_MSI_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE CACHE FILEPATH "Licence carried by the installer")

# One version, one product code, the same on every build of it.
string(UUID msi_product_code NAMESPACE ${VANTOR_MSI_UPGRADE_CODE}
       NAME "product ${PROJECT_VERSION}" TYPE SHA1 UPPER)
string(UUID msi_start_menu_guid NAMESPACE ${VANTOR_MSI_UPGRADE_CODE}
       NAME "component StartMenuEntry" TYPE SHA1 UPPER)
set(msi_version ${PROJECT_VERSION})
# Every program and the DLL carry this one version (vantor_version_resource).
set(msi_file_version ${PROJECT_VERSION}.0)
set(msi_file_versions ${PROJECT_SOURCE_DIR}/packaging/msi/file-versions)

# wixl takes each file's path from the folder it runs in.
set(msi_stage ${CMAKE_BINARY_DIR}/msi/files)
set(msi_file ${CMAKE_BINARY_DIR}/vantor-tools-${PROJECT_VERSION}-win32.msi)

# name|target: a program stripped from the build; name|=path: a file as it is.
set(msi_entries PostRecord.exe|PostRecord AddOrigin.exe|AddOrigin Sampler.exe|Sampler
                VANTORLIB.DLL|vantorlib README.md|=${PROJECT_SOURCE_DIR}/README.md)
if(TARGET journal)
  list(INSERT msi_entries 3 journal.exe|journal)
endif()
if(EXISTS ${VANTOR_MSI_LICENSE})
  list(APPEND msi_entries LICENSE.txt|=${VANTOR_MSI_LICENSE})
endif()

set(msi_file_components "")
set(msi_component_refs "")
set(msi_commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_stage}
                 COMMAND ${CMAKE_COMMAND} -E make_directory ${msi_stage})
set(msi_depends ${CMAKE_CURRENT_LIST_FILE} ${PROJECT_SOURCE_DIR}/packaging/msi/vantor-tools.wxs.in)
set(msi_targets)
set(msi_versioned)
foreach(entry IN LISTS msi_entries)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 from)
  string(MAKE_C_IDENTIFIER "${name}" id)
  string(UUID guid NAMESPACE ${VANTOR_MSI_UPGRADE_CODE} NAME "component ${name}" TYPE SHA1 UPPER)
  string(APPEND msi_file_components
         "          <Component Id=\"${id}\" Guid=\"${guid}\">\n"
         "            <File Id=\"${id}\" Name=\"${name}\" Source=\"files/${name}\" KeyPath=\"yes\"/>\n"
         "          </Component>\n")
  string(APPEND msi_component_refs "      <ComponentRef Id=\"${id}\"/>\n")
  if(from MATCHES "^=")
    string(SUBSTRING "${from}" 1 -1 path)
    list(APPEND msi_commands COMMAND ${CMAKE_COMMAND} -E copy ${path} ${msi_stage}/${name})
    list(APPEND msi_depends ${path})
  else()
    list(APPEND msi_commands
         COMMAND ${CMAKE_STRIP} --strip-all -o ${msi_stage}/${name} $<TARGET_FILE:${from}>)
    list(APPEND msi_depends ${from})
    list(APPEND msi_targets ${from})
    list(APPEND msi_versioned ${name})
  endif()
endforeach()

set(msi_source ${CMAKE_BINARY_DIR}/msi/vantor-tools.wxs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/msi/vantor-tools.wxs.in ${msi_source} @ONLY)
add_custom_command(
  OUTPUT ${msi_file}
  ${msi_commands}
  COMMAND ${VANTOR_WIXL} --arch x86 -o ${msi_file} ${msi_source}
  COMMAND sh ${msi_file_versions} ${msi_file} ${msi_file_version} 1033 ${msi_versioned}
  DEPENDS ${msi_depends} ${msi_source} ${msi_file_versions}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/msi
  COMMENT "Making ${PROJECT_NAME}'s Windows installer"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${msi_file})

string(REPLACE ";" " " msi_versioned_names "${msi_versioned}")

# Installed, run and removed under Wine, and replaced by a newer version.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME install.msi_installs_runs_and_uninstalls
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/msi-check ${VANTOR_WINE_RUN}
                   ${VANTOR_WINEPREFIX} ${msi_file} ${msi_stage} ${msi_source} ${VANTOR_WIXL}
                   ${CMAKE_OBJDUMP} ${msi_file_versions} ${msi_file_version}
                   "${msi_versioned_names}")
  set_tests_properties(install.msi_installs_runs_and_uninstalls PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 300 RESOURCE_LOCK msi)
endif()
