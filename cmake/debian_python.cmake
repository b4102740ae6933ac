# hollenby_debian_python(VAR MODULE WHAT PACKAGE): VAR becomes Debian's python3 (/usr/bin first,
# where Debian's python3-* packages install their modules), and configuring stops with a hint
# when that interpreter cannot import MODULE, which WHAT needs and PACKAGE provides.
function(hollenby_debian_python var module what package)
  find_program(${var} python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(${var} python3 REQUIRED)
  execute_process(COMMAND ${${var}} -c "import ${module}" RESULT_VARIABLE missing
                  OUTPUT_QUIET ERROR_QUIET)
  if(missing)
    message(FATAL_ERROR "${what} need ${package} for ${${var}} "
                        "(scripts/setup.sh installs it), or configure with -DBUILD_TESTING=OFF")
  endif()
endfunction()

# hollenby_python_cases(VAR PYTHON SCRIPT): VAR becomes the list of cases SCRIPT prints for
# --list, one a line; the build configures again when SCRIPT changes.
function(hollenby_python_cases var python script)
  execute_process(COMMAND ${python} ${script} --list OUTPUT_VARIABLE cases OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  string(REPLACE "\n" ";" cases "${cases}")
  set(${var} ${cases} PARENT_SCOPE)
endfunction()
