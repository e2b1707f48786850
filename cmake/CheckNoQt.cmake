# Fails the build when a core file includes a Qt header: core stays free of Qt.
file(STRINGS "${LIST_FILE}" files)
foreach(f IN LISTS files)
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt)")
  if(hits)
    message(FATAL_ERROR "core file includes a Qt header: ${f}: ${hits}")
  endif()
endforeach()
