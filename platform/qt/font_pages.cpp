// Advice on the font files' mappings, found in /proc/self/maps.
#include "platform/qt/font_pages.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

static bool IsFontFile(const char* path) {
  size_t n = strlen(path);
  for (const char* ext : {".ttf", ".otf", ".ttc", ".pfb"})
    if (n >= 4 && strcasecmp(path + n - 4, ext) == 0) return true;
  return false;
}

void AdviseFontFilesRandom() {
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return;
  char line[4352];
  while (fgets(line, sizeof line, maps)) {
    unsigned long start, end;
    char perms[8], path[4096] = "";
    if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %4095[^\n]", &start, &end, perms, path) < 3) continue;
    // Only read-only private mappings of a font file: what FreeType makes; nothing is written
    // there, so the pages let go of read back the same.
    if (perms[0] != 'r' || perms[1] != '-' || perms[3] != 'p' || !IsFontFile(path)) continue;
    void* at = reinterpret_cast<void*>(start);
    madvise(at, end - start, MADV_RANDOM);
    madvise(at, end - start, MADV_DONTNEED);
  }
  fclose(maps);
}
