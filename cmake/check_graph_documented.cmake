# Holds the layer graph that docs/DESIGN.md shows against the one the build links. Run by the
# test LayerGraphDocumented with
#   -DGRAPH=build/layers/graph.txt -DDESIGN=docs/DESIGN.md
# graph.txt has one line "layer: linked targets" per dottario_layer() call; the design page lists
# the same as lines "- `layer` links `a`, `b`: what the layer holds".
file(STRINGS "${GRAPH}" built)
file(STRINGS "${DESIGN}" design REGEX "^- `[a-z_]+` links ")
set(shown "")
foreach(line ${design})
  string(REGEX MATCH "^- `([a-z_]+)` links ([^:]*):" _ "${line}")
  set(layer "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "`[a-z_]+`" links "${CMAKE_MATCH_2}")
  list(TRANSFORM links REPLACE "`" "")
  list(JOIN links " " links)
  list(APPEND shown "${layer}: ${links}")
endforeach()
list(SORT built)
list(SORT shown)
if(NOT built STREQUAL shown)
  list(JOIN built "\n  " b)
  list(JOIN shown "\n  " s)
  message(FATAL_ERROR "docs/DESIGN.md shows another layer graph than the build links.\nBuilt:\n  ${b}\nShown:\n  ${s}")
endif()
