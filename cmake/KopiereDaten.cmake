# cmake -DQUELLE=<Daten> -DZIEL=<build/Daten> -P KopiereDaten.cmake
#
# Copies the game's data next to the program. The folder's CMakeLists.txt stays behind, and so
# does anything named szene.dat*: the level in ZIEL is laid there by LegeSzeneAb.cmake alone, so
# that a level the editor saved is never overwritten.
file(COPY "${QUELLE}/" DESTINATION "${ZIEL}" PATTERN CMakeLists.txt EXCLUDE REGEX "/szene\\.dat[^/]*$" EXCLUDE)
