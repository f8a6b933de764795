# Fails when a file includes a header from a library its own library does not link.
# Run by the build (target include_floors) with -DRULES=<file> -DROOT=<source dir>
# -DSTAMP=<file>. Each line of RULES reads "<folder> <folder it may include> ...",
# the first being the library's own folder; only quoted includes that start with
# one of those top folders are checked, so system and third-party headers pass.
file(STRINGS "${RULES}" rules)
set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE " " ";" rule "${rule}")
  list(GET rule 0 own)
  set(allowed ${rule})
  file(GLOB_RECURSE files "${ROOT}/${own}/*.h" "${ROOT}/${own}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(engine|game|app|server)/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      set(ok FALSE)
      foreach(a IN LISTS allowed)
        string(FIND "${inc}" "${a}/" at)
        if(at EQUAL 0)
          set(ok TRUE)
          break()
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH rel "${ROOT}" "${f}")
        string(REPLACE ";" ", " below "${allowed}")
        string(APPEND failures "  ${rel} includes \"${inc}\", but ${own} may only include ${below}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "An include runs up a floor (see the Layers section of ARCHITECTURE.md):\n"
                      "${failures}Move the code to the floor that uses it, or hand it in through an interface "
                      "that the lower floor declares.")
endif()
file(WRITE "${STAMP}" "")
