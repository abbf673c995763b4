# Checks that every file of one layer includes only its own headers and those of the layers it
# may use. Run at build time by dottario_layer() (CMakeLists.txt) with
#   -DLAYER=name -DALLOWED="prefix;prefix;..." -DFILES="file;file;..."
# An include of the project's own headers ("dir/file.h") whose path starts with none of the
# allowed prefixes stops the build with the file, the line and the rule.
separate_arguments(ALLOWED)
separate_arguments(FILES)
set(bad "")
foreach(f ${FILES})
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
    set(ok FALSE)
    foreach(prefix ${ALLOWED})
      string(FIND "${inc}" "${prefix}" at)
      if(at EQUAL 0)
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      string(APPEND bad "  ${f}: #include \"${inc}\"\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Layer '${LAYER}' may include only: ${ALLOWED}\n${bad}")
endif()
