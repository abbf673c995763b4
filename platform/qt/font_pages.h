// The font files the process has mapped (FreeType reads a face through a mapping of its file).
#pragma once

// Tells the kernel that every mapped font file is read at random, so a glyph read brings in its
// own pages and not the 64 KiB around each (most of a large CJK font's glyph table would
// otherwise stay resident after the first few texts), and lets go of the pages read so far;
// they come back from the page cache when a glyph needs them.
void AdviseFontFilesRandom();
