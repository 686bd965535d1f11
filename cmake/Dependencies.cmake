# The two header libraries come from Debian packages. Looked for here, before anything else, so
# that a missing one stops the configure with the package to install rather than a compile error
# halfway through the build. Each becomes the target <name>::<name>.
function(quorvane_header_library name header package)
  find_path(${name}_INCLUDE_DIR NAMES ${header})
  if(NOT ${name}_INCLUDE_DIR)
    message(FATAL_ERROR
      "${header} was not found: install ${package} "
      "(scripts/install-deps.sh installs every package the build needs).")
  endif()
  add_library(${name}::${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name}::${name} INTERFACE ${${name}_INCLUDE_DIR})
endfunction()

quorvane_header_library(SimpleIni SimpleIni.h libsimpleini-dev)
quorvane_header_library(CLI11 CLI/CLI.hpp libcli11-dev)
