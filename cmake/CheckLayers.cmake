cmake_minimum_required(VERSION 3.25)
# Fails the build when an include runs against the layering. Every folder that
# holds C++ is listed below with the Qt it may use and the project folders it
# may include; a folder under src/ that is not listed fails as well, so a new
# folder has to be given its place here first.
#
# Called with -DTOP=<source dir> -DQT_KOEPFE=<the Qt include dir holding QtCore, QtSql, ...>.
#
# Qt: "keins" no Qt header at all; "kern" QtCore only; "sql" QtCore and Qt SQL;
# "alle" any Qt module but Qt SQL, "test" any Qt module.

# folder | Qt | project folders it may include (besides itself) | single headers it may include beyond those
set(schichten
  "src/base|keins|"
  "src/files|keins|base"
  "src/scale|keins|base files"
  "src/tickets|keins|base files"
  "src/lists|keins|base files"
  "src/operators|keins|base files"
  "src/weighing|keins|base files scale tickets operators"
  "src/export|keins|base files tickets"
  "src/journal|keins|base files tickets"
  "src/setup|keins|base files operators lists weighing"
  "src/simulator|keins|base files scale"
  "src/office|keins|base files tickets export journal operators|store/buero_abfragen.h store/buero_auftraege.h"
  "src/store|sql|base files tickets export journal"
  "src/platform|alle|base files scale tickets journal"
  "src/station|kern|base files scale tickets lists operators weighing export journal setup store platform"
  "src/office/http|alle|base files tickets export journal operators office store platform"
  "src/gui|alle|base files scale tickets lists operators weighing export journal setup store platform station"
  "src/app|alle|base files scale tickets lists operators weighing export journal setup store platform station office simulator gui"
  "tools|-|"
  "tests|test|base files scale tickets lists operators weighing export journal setup store platform station office simulator gui app"
  "bench|test|base files scale tickets lists operators weighing export journal setup store platform station office simulator gui"
  "fuzz|keins|base files scale"
)
set(src_ordner)
foreach(s IN LISTS schichten)
  string(REPLACE "|" ";" teile "${s}")
  list(GET teile 0 ordner)
  if(ordner MATCHES "^src/([^/]+)$")
    list(APPEND src_ordner "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(fehler "")
set(qt_pruefen TRUE)
if(NOT QT_KOEPFE OR NOT IS_DIRECTORY "${QT_KOEPFE}/QtCore")
  set(qt_pruefen FALSE)
endif()

file(GLOB_RECURSE dateien RELATIVE "${TOP}"
  "${TOP}/src/*.h" "${TOP}/src/*.cpp" "${TOP}/src/*.hpp" "${TOP}/src/*.cc"
  "${TOP}/tools/*.h" "${TOP}/tools/*.cpp" "${TOP}/tools/*.hpp" "${TOP}/tools/*.cc"
  "${TOP}/tests/*.h" "${TOP}/tests/*.cpp" "${TOP}/bench/*.h" "${TOP}/bench/*.cpp"
  "${TOP}/fuzz/*.h" "${TOP}/fuzz/*.cpp")

foreach(rel IN LISTS dateien)
  # The file's layer: the longest listed folder that holds it.
  set(schicht "")
  set(laenge 0)
  foreach(s IN LISTS schichten)
    string(REPLACE "|" ";" teile "${s}")
    list(GET teile 0 ordner)
    string(LENGTH "${ordner}" l)
    string(FIND "${rel}" "${ordner}/" pos)
    if(pos EQUAL 0 AND l GREATER laenge)
      set(schicht "${s}")
      set(laenge ${l})
    endif()
  endforeach()
  if(schicht STREQUAL "")
    string(APPEND fehler "\n  ${rel}: its folder has no place in cmake/CheckLayers.cmake")
    continue()
  endif()
  string(REPLACE "|" ";" teile "${schicht}")
  list(GET teile 0 ordner)
  list(GET teile 1 qt)
  list(GET teile 2 erlaubt)
  separate_arguments(erlaubt)
  set(einzeln "")
  list(LENGTH teile n)
  if(n GREATER 3)
    list(GET teile 3 einzeln)
    separate_arguments(einzeln)
  endif()
  if(ordner MATCHES "^src/")
    string(REGEX REPLACE "^src/([^/]+).*" "\\1" eigen "${ordner}")
    list(APPEND erlaubt "${eigen}")
  endif()
  if(qt STREQUAL "-")
    string(APPEND fehler "\n  ${rel}: no C++ belongs in ${ordner}/ (scripts only)")
    continue()
  endif()

  file(STRINGS "${TOP}/${rel}" zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(z IN LISTS zeilen)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${z}")
    set(kopf "${CMAKE_MATCH_1}")
    if(z MATCHES "#[ \t]*include[ \t]*\"")
      # A project header: "<folder>/…" is checked against the list; a header
      # of the same folder, a test's "../" helper or a generated form header
      # ("ui_…", only in src/gui) is fine.
      if(kopf MATCHES "^ui_")
        if(NOT ordner STREQUAL "src/gui")
          string(APPEND fehler "\n  ${rel}: includes the form header ${kopf} outside src/gui")
        endif()
      elseif(kopf MATCHES "^([^/]+)/")
        set(ziel "${CMAKE_MATCH_1}")
        if(ziel STREQUAL "..")
          if(NOT ordner MATCHES "^(tests|bench|fuzz)$")
            string(APPEND fehler "\n  ${rel}: includes ${kopf} by a relative path")
          endif()
        elseif(ziel IN_LIST src_ordner AND NOT ziel IN_LIST erlaubt AND NOT kopf IN_LIST einzeln)
          string(APPEND fehler "\n  ${rel}: ${ordner} may not include ${kopf}")
        elseif(ordner STREQUAL "src/office" AND kopf MATCHES "^office/http/")
          string(APPEND fehler "\n  ${rel}: the office's rules may not include its HTTP glue: ${kopf}")
        endif()
      endif()
    elseif(kopf MATCHES "^(Q[A-Za-z0-9_]*|Qt[A-Za-z]+/.*|qt[a-z]*\\.h)$")
      # A Qt header, checked against the module it comes from.
      if(qt STREQUAL "keins")
        string(APPEND fehler "\n  ${rel}: ${ordner} is Qt-free but includes <${kopf}>")
      elseif(qt_pruefen)
        set(modul "")
        foreach(m QtCore QtSql QtGui QtWidgets QtPrintSupport QtSerialPort QtTest QtNetwork QtConcurrent)
          if(modul STREQUAL "" AND (EXISTS "${QT_KOEPFE}/${m}/${kopf}" OR kopf MATCHES "^${m}/"))
            set(modul "${m}")
          endif()
        endforeach()
        if(qt STREQUAL "kern" AND NOT modul STREQUAL "QtCore")
          string(APPEND fehler "\n  ${rel}: ${ordner} uses QtCore only but includes <${kopf}> (${modul})")
        elseif(qt STREQUAL "sql" AND NOT modul MATCHES "^(QtCore|QtSql)$")
          string(APPEND fehler "\n  ${rel}: ${ordner} uses QtCore and Qt SQL only but includes <${kopf}> (${modul})")
        elseif(qt STREQUAL "alle" AND modul STREQUAL "QtSql")
          string(APPEND fehler "\n  ${rel}: SQL belongs in src/store, not ${ordner}: <${kopf}>")
        endif()
      elseif(qt STREQUAL "alle" AND kopf MATCHES "^QSql")
        string(APPEND fehler "\n  ${rel}: SQL belongs in src/store, not ${ordner}: <${kopf}>")
      endif()
    endif()
  endforeach()
endforeach()

if(fehler)
  message(FATAL_ERROR "The layering is broken:${fehler}")
endif()
