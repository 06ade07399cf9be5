# cmake -DSCHRITT=<cmake/LegeSzeneAb.cmake> -DKOPIE=<cmake/KopiereDaten.cmake> -DORDNER=<folder>
#       -P LegeSzeneAb_test.cmake
#
# The build's rules for Daten/szene.dat, run as the build runs them (cmake -P processes): a
# missing or unchanged target takes the shipped level; an edited one stays byte for byte, with
# the shipped level beside it and one line. Copying the data folder never touches szene.dat.
file(REMOVE_RECURSE "${ORDNER}")
file(MAKE_DIRECTORY "${ORDNER}/mitgeliefert" "${ORDNER}/Daten")
set(mitgeliefert "${ORDNER}/mitgeliefert/szene.dat")
set(aufzeichnung "${ORDNER}/mitgeliefert/szene.dat.geschrieben")
set(ziel "${ORDNER}/Daten/szene.dat")
set(beiseite "${ziel}.mitgeliefert")
# The build's step with `inhalt` as the shipped level; its output lines in `ausgabe`.
function(baue inhalt ausgabe)
  file(WRITE "${mitgeliefert}" "${inhalt}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMITGELIEFERT=${mitgeliefert} -DZIEL=${ziel} -DAUFZEICHNUNG=${aufzeichnung} -P ${SCHRITT}
    RESULT_VARIABLE ergebnis OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
  if(NOT ergebnis EQUAL 0)
    message(SEND_ERROR "the step failed (${ergebnis}): ${aus}")
  endif()
  string(STRIP "${aus}" aus)
  set(${ausgabe} "${aus}" PARENT_SCOPE)
endfunction()

# A file's text, "<fehlt>" when nothing is there, "<Ordner>" for a folder.
function(inhalt_von pfad ergebnis)
  set(text "<fehlt>")
  if(IS_DIRECTORY "${pfad}")
    set(text "<Ordner>")
  elseif(EXISTS "${pfad}")
    file(READ "${pfad}" text)
  endif()
  set(${ergebnis} "${text}" PARENT_SCOPE)
endfunction()

# Runs the step and checks the target, the file beside it and the lines printed (0 or 1).
function(fall name mitgeliefert_inhalt ziel_erwartet beiseite_erwartet zeilen)
  baue("${mitgeliefert_inhalt}" aus)
  inhalt_von("${ziel}" ist)
  if(NOT ist STREQUAL ziel_erwartet)
    message(SEND_ERROR "${name}: szene.dat holds '${ist}', expected '${ziel_erwartet}'")
  endif()
  inhalt_von("${beiseite}" daneben)
  if(NOT daneben STREQUAL beiseite_erwartet)
    message(SEND_ERROR "${name}: szene.dat.mitgeliefert holds '${daneben}', expected '${beiseite_erwartet}'")
  endif()
  set(anzahl 0)
  if(NOT aus STREQUAL "")
    string(REGEX REPLACE "[^\n]" "" umbrueche "${aus}")
    string(LENGTH "x${umbrueche}" anzahl)
  endif()
  if(NOT anzahl EQUAL zeilen)
    message(SEND_ERROR "${name}: ${anzahl} lines printed, expected ${zeilen}: '${aus}'")
  elseif(zeilen EQUAL 1 AND NOT aus MATCHES "szene\\.dat ist bearbeitet und bleibt.*szene\\.dat\\.mitgeliefert$")
    message(SEND_ERROR "${name}: the line does not say so: '${aus}'")
  endif()
endfunction()

fall("missing target: written" "Stufe 1" "Stufe 1" "<fehlt>" 0)
fall("unchanged target: replaced" "Stufe 2" "Stufe 2" "<fehlt>" 0)
file(WRITE "${ziel}" "bearbeitet")
fall("edited target: kept, the shipped level beside it" "Stufe 3" "bearbeitet" "Stufe 3" 1)
fall("edited target, shipped level unchanged: kept" "Stufe 3" "bearbeitet" "Stufe 3" 1)
fall("edited target, a newer shipped level: kept, the newer one beside it" "Stufe 4" "bearbeitet" "Stufe 4" 1)
# The designer takes the shipped level from beside it: from then on the build owns the file again.
file(RENAME "${beiseite}" "${ziel}")
fall("the shipped level taken over: the build's again" "Stufe 4" "Stufe 4" "<fehlt>" 0)
fall("... and replaced by the next one" "Stufe 5" "Stufe 5" "<fehlt>" 0)
# A build folder without a record (cleaned, or from before the record) keeps any other level.
file(REMOVE "${aufzeichnung}")
fall("no record, the shipped level in place: kept as the build's" "Stufe 5" "Stufe 5" "<fehlt>" 0)
fall("... with the record written again, replaced" "Stufe 6" "Stufe 6" "<fehlt>" 0)
file(REMOVE "${aufzeichnung}")
fall("no record, another level in place: kept" "Stufe 7" "Stufe 6" "Stufe 7" 1)
# A folder in place of the level is kept too.
file(REMOVE "${ziel}" "${beiseite}")
file(MAKE_DIRECTORY "${ziel}")
fall("a folder in place: kept" "Stufe 8" "<Ordner>" "Stufe 8" 1)

# The data copy brings everything but the folder's CMakeLists.txt and szene.dat*.
file(REMOVE_RECURSE "${ORDNER}")
file(MAKE_DIRECTORY "${ORDNER}/Quelle" "${ORDNER}/Daten")
file(WRITE "${ORDNER}/Quelle/GuiKonfig.xml" "<gui/>")
file(WRITE "${ORDNER}/Quelle/CMakeLists.txt" "# build")
file(WRITE "${ORDNER}/Quelle/szene.dat" "eine Szene in der Quelle")
file(WRITE "${ORDNER}/Quelle/szene.dat.mitgeliefert" "noch eine")
file(WRITE "${ziel}" "bearbeitet")
execute_process(COMMAND ${CMAKE_COMMAND} -DQUELLE=${ORDNER}/Quelle -DZIEL=${ORDNER}/Daten -P ${KOPIE} RESULT_VARIABLE ergebnis)
inhalt_von("${ziel}" ist)
inhalt_von("${beiseite}" daneben)
inhalt_von("${ORDNER}/Daten/GuiKonfig.xml" kopiert)
if(NOT ergebnis EQUAL 0 OR NOT ist STREQUAL "bearbeitet" OR NOT daneben STREQUAL "<fehlt>" OR NOT kopiert STREQUAL "<gui/>"
   OR EXISTS "${ORDNER}/Daten/CMakeLists.txt")
  message(SEND_ERROR "data copy (${ergebnis}): szene.dat '${ist}', szene.dat.mitgeliefert '${daneben}', GuiKonfig.xml '${kopiert}'")
endif()
file(REMOVE_RECURSE "${ORDNER}")
