# cmake -DMITGELIEFERT=<file> -DZIEL=<Daten/szene.dat> -DAUFZEICHNUNG=<file> -P LegeSzeneAb.cmake
#
# Lays the shipped level MITGELIEFERT into ZIEL, unless ZIEL holds a level edited since the build
# last wrote it (the editor saves there). AUFZEICHNUNG, in the build folder, holds the SHA-256 of
# what the build last wrote to ZIEL. ZIEL is written when it is missing, when it still holds those
# bytes, or when it holds the shipped bytes already. Any other ZIEL is the designer's: it stays
# untouched, the shipped level goes beside it as ZIEL.mitgeliefert, and one line says so.
foreach(name MITGELIEFERT ZIEL AUFZEICHNUNG)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "LegeSzeneAb.cmake: -D${name}=... fehlt")
  endif()
endforeach()

# Copies through a temporary file and a rename, so that a copy cut short never takes the place.
function(lege_ab quelle ziel)
  file(COPY_FILE "${quelle}" "${ziel}.bau")
  file(RENAME "${ziel}.bau" "${ziel}")
endfunction()

# The SHA-256 of a file, "Ordner" for a folder, empty when nothing is there (a dangling link
# counts as something).
function(pruefsumme pfad ergebnis)
  set(summe "")
  if(IS_DIRECTORY "${pfad}")
    set(summe "Ordner")
  elseif(EXISTS "${pfad}")
    file(SHA256 "${pfad}" summe)
  elseif(IS_SYMLINK "${pfad}")
    set(summe "Verweis")
  endif()
  set(${ergebnis} "${summe}" PARENT_SCOPE)
endfunction()

file(SHA256 "${MITGELIEFERT}" neu)
set(geschrieben "")
if(EXISTS "${AUFZEICHNUNG}")
  file(READ "${AUFZEICHNUNG}" geschrieben)
  string(STRIP "${geschrieben}" geschrieben)
endif()
pruefsumme("${ZIEL}" vorhanden)

if(vorhanden STREQUAL "" OR vorhanden STREQUAL geschrieben OR vorhanden STREQUAL neu)
  if(NOT vorhanden STREQUAL neu)
    lege_ab("${MITGELIEFERT}" "${ZIEL}")
  endif()
  if(NOT geschrieben STREQUAL neu)
    file(WRITE "${AUFZEICHNUNG}" "${neu}\n")
  endif()
  return()
endif()

set(beiseite "${ZIEL}.mitgeliefert")
pruefsumme("${beiseite}" daneben)
if(NOT daneben STREQUAL neu)
  lege_ab("${MITGELIEFERT}" "${beiseite}")
endif()
message("${ZIEL} ist bearbeitet und bleibt; die mitgelieferte Szene liegt daneben: ${beiseite}")
