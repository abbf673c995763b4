// The texts of every refusal and failure, in one table keyed by the fault, and the one atomic
// write every writer goes through.
#include "state/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

// Each fault with its texts: the window's message and title, and the command line's reason. The
// table is keyed by the fault and checked below to hold every fault once, in the enumeration's
// order, so that a fault added to the enumeration without its texts stops the build.
struct FaultTexts {
  // Equal to the row's own position in the table, since TextsOf uses the fault as an index and
  // does not search.
  int fault;
  // UTF-8 or not, this text doubles as a printf format when the report names a cell: such a row
  // holds exactly two %d, first x and then y, and the same goes for the English text.
  const char* text;
  const char* title;
  const char* english;
};

// Declared constexpr so that the order check below can read the rows while compiling. The first
// row holds empty strings and not null pointers, because callers build std::string values from
// these texts without testing them.
static constexpr FaultTexts faultTexts[] = {
    {faultNone, "", "", ""},
    {faultOpen, "ファイルを開けません。", "エラー", "cannot open file"},
    {faultTooLarge, "ファイルが大きすぎます。", "エラー", "file too large"},
    {faultNoMemory, "メモリが足りません。", "エラー", "out of memory"},
    {faultHeaderCut, "ファイルが壊れています。ヘッダが途中で切れています。", "エラー", "truncated header"},
    {faultDepth, "24bitカラーではありません。", "エラー", "not a 24-, 8- or 4-bit bitmap"},
    {faultSheetSize, "画像サイズは256*256しか利用できません。", "エラー", "not 256 x 256 pixels"},
    {faultTopDown, "上下が逆に格納された画像は利用できません。", "エラー", "top-down bitmap not supported"},
    {faultBadSize, "画像サイズが不正です。", "エラー", "invalid picture size"},
    {faultTooManyPixels, "画像は65536画素までしか利用できません。", "エラー", "more than 65536 pixels"},
    {faultTableCut, "ファイルが壊れています。カラーテーブルが途中で切れています。", "エラー", "truncated colour table"},
    {faultPixelsOutside, "ファイルが壊れています。画素データの位置がファイルの外を指しています。", "エラー", "pixel data offset outside the file"},
    {faultPixelsCut, "ファイルが壊れています。画素データが途中で切れています。", "エラー", "truncated pixel data"},
    {faultRleOutside, "ファイルが壊れています。ランレングス圧縮の画素が行または画像の外にはみ出しています。", "エラー",
     "run-length code past the end of its row or of the picture"},
    {faultHeaderKind, "この形式のヘッダのビットマップは利用できません。", "エラー", "unknown bitmap header size"},
    {faultBitFields, "ビットフィールド形式のビットマップは利用できません。", "エラー", "bit-field bitmap not supported"},
    {faultJpegInside, "JPEGを格納したビットマップは利用できません。", "エラー", "bitmap holding a JPEG picture not supported"},
    {faultPngInside, "PNGを格納したビットマップは利用できません。", "エラー", "bitmap holding a PNG picture not supported"},
    {faultCompression, "この圧縮形式のビットマップは利用できません。", "エラー", "unknown bitmap compression"},
    {faultRleDepth, "ファイルが壊れています。圧縮形式とビット数が合っていません。", "エラー",
     "run-length compression does not match the bit count"},
    {faultMapTooLarge, "ファイルが大きすぎます。マップデータは16384バイトです。", "エラー", "file too large for a map"},
    {faultMapShort, "マップデータは16384バイト必要です。", "エラー", "map file shorter than 16384 bytes"},
    {faultPngSignature, "PNGファイルではありません。", "エラー", "not a PNG file"},
    {faultPngHeader, "ファイルが壊れています。PNGのヘッダ（IHDR）が不正です。", "エラー", "invalid PNG header (IHDR)"},
    {faultPngCrc, "ファイルが壊れています。チェックサム（CRC）が合いません。", "エラー", "PNG checksum (CRC) mismatch"},
    {faultPngCut, "ファイルが壊れています。PNGデータが途中で切れています。", "エラー", "truncated PNG data"},
    {faultPngData, "ファイルが壊れています。PNGの画像データが不正です。", "エラー", "invalid PNG data"},
    {faultPngTooMuchData, "ファイルが壊れています。PNGの画像データが画素に必要な量を大きく超えています。", "エラー",
     "PNG image data far longer than its rows need"},
    {faultWrite, "ファイル作成に失敗しました。空き容量を確認してください", "書き込みエラー", "cannot write file"},
    {faultCSourceWrite, "書き込めません", "書き込み失敗", "cannot write file"},
    {faultTiledBroken, "ファイルが壊れています。Tiledのマップとして読めません。", "エラー", "not a readable Tiled map"},
    {faultTiledTooDeep, "ファイルの入れ子が深すぎます。", "エラー", "nesting too deep"},
    {faultTiledNoLayer, "タイルレイヤーがありません。", "エラー", "no tile layer"},
    {faultTiledMapSize, "マップの大きさが128×128ではありません。", "エラー", "map is not 128 x 128 cells"},
    {faultTiledChunkOutside, "無限マップのチャンクが128×128の範囲の外にあります。", "エラー",
     "chunk of the infinite map outside 128 x 128 cells"},
    {faultTiledEncoding, "このレイヤーデータの形式は読めません（CSV、base64、zlib、gzipのみ）。", "エラー",
     "layer data format not read (CSV, base64, zlib, gzip only)"},
    {faultTiledData, "ファイルが壊れています。レイヤーデータが不正か、数がセルの数と合いません。", "エラー",
     "invalid layer data, or not one id per cell"},
    {faultTiledTooMuchData, "ファイルが壊れています。圧縮されたレイヤーデータがセルに必要な量を超えて展開されます。", "エラー",
     "compressed layer data inflates past what the cells need"},
    {faultTiledFlipped, "セル（%d, %d）のタイルが反転または回転しています。反転・回転したタイルは読めません。", "エラー",
     "cell (%d, %d): flipped or rotated tile"},
    {faultTiledPastSheet, "セル（%d, %d）のタイル番号がシートの256タイルを超えています。", "エラー",
     "cell (%d, %d): tile id past the sheet's 256 tiles"},
    {faultTiledOtherTileset, "セル（%d, %d）のタイルが最初のタイルセットのものではありません。", "エラー",
     "cell (%d, %d): tile not of the first tileset"},
    {faultTiledTilesetName, "タイルセットのファイル名は .tsj か .tsx にしてください。", "エラー",
     "tileset name is not .tsj or .tsx"},
    {faultPaletteKind, "この種類のパレットファイルは利用できません。（.pal .gpl .txt .act .hex）", "エラー",
     "unknown kind of palette file, not .pal, .gpl, .txt, .act or .hex"},
    {faultJascHeader, "JASC-PALのパレットファイルではありません。先頭の2行はJASC-PALと0100です。", "エラー",
     "not a JASC-PAL palette (its first lines are JASC-PAL and 0100)"},
    {faultGimpHeader, "GIMPのパレットファイルではありません。先頭の行はGIMP Paletteです。", "エラー",
     "not a GIMP palette (its first line is GIMP Palette)"},
    {faultPaletteCount, "パレットファイルが壊れています。色の数と色の行の数が合いません。", "エラー",
     "the colour count does not match the colour lines"},
    {faultPaletteDecimalLine, "パレットファイルが壊れています。色の行が0～255の数の並びではありません。", "エラー",
     "a colour line is not its numbers 0 to 255 (R G B, or R G B A with Channels: RGBA)"},
    {faultPaletteHexLine, "パレットファイルが壊れています。色の行が16進数の色（RRGGBB）ではありません。", "エラー",
     "a colour line is not a hexadecimal colour RRGGBB"},
    {faultPaintNetLine, "パレットファイルが壊れています。色の行が16進数の色（AARRGGBB）ではありません。", "エラー",
     "a colour line is not a hexadecimal colour AARRGGBB"},
    {faultActSize, "ACTのパレットファイルは768バイトか772バイトです。", "エラー", "an .act palette is 768 or 772 bytes"},
    {faultActCount, "パレットファイルが壊れています。色の数が1～256ではありません。", "エラー", "colour count outside 1 to 256"},
    {faultPaletteEmpty, "パレットファイルに色がありません。", "エラー", "no colour in the palette file"},
    {faultPaletteOverSixteen, "パレットファイルの色が16色を超えています。最初の16色を使いました。", "パレット",
     "more than 16 colours, the first 16 used"},
    {faultCSourceForm, "Ｃソースの形式が違います。", "エラー", "not a C source in the form the editor writes"},
    {faultChrDataSize, "キャラクタデータは16384バイト必要です。", "エラー", "character data is not 16384 bytes"},
    {faultFormatJpeg, "JPEGの画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "JPEG pictures are not read; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultFormatWebp, "WebPの画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "WebP pictures are not read; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultFormatTiff, "TIFFの画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "TIFF pictures are not read; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultFormatQoi, "QOIの画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "QOI pictures are not read; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultFormatIco, "アイコン（ICO/CUR）の画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "icon (ICO/CUR) pictures are not read; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultFormatAseprite, "Asepriteの画像は読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "Aseprite pictures are not read; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultFormatUnknown, "この形式のファイルは読み込めません。読み込める形式はBMP、PNG、GIF、Ｃソース（.c）、キャラクタデータ（.dat）です。", "エラー",
     "unknown file format; the editor reads BMP, PNG, GIF, C source (.c) and character data (.dat)"},
    {faultGifData, "ファイルが壊れています。GIFのデータが不正です。", "エラー", "invalid or truncated GIF data"},
    {faultGifNoImage, "GIFに画像がありません。", "エラー", "GIF holds no picture"},
    {faultGifFrameOutside, "ファイルが壊れています。GIFの画像が画面の外にはみ出しています。", "エラー",
     "GIF picture lies outside its screen"},
};

// Evaluated by the static_assert, so a wrong table costs nothing at run time. If the rows of
// faults 5 and 6 were exchanged, row 5 would hold fault 6 and the loop would answer false.
static constexpr bool EveryFaultInItsRow() {
  // Compared first so that the loop, which runs to faultCount, cannot index past a table that is
  // too short. A surplus row is caught here too, as the loop would not reach it.
  if (sizeof faultTexts / sizeof faultTexts[0] != faultCount) return false;
  for (int f = 0; f < faultCount; f++)
    if (faultTexts[f].fault != f) return false;
  return true;
}
static_assert(EveryFaultInItsRow(), "faultTexts needs one row for each fault, in the order of enum Fault");

static const FaultTexts& TextsOf(const Report& r) {
  // A fault outside the enumeration falls back to row 0 and so gives empty texts. faultCount is
  // excluded as well, being one past the last row.
  return faultTexts[r.fault > faultNone && r.fault < faultCount ? r.fault : faultNone];
}

const char* ReportText(const Report& r) { return TextsOf(r).text; }
const char* ReportTitle(const Report& r) { return TextsOf(r).title; }

struct CauseTexts {
  // Either an errno value or one of the extra causes from platform/files.h; both share one number
  // space, so one comparison serves both.
  int cause;
  const char* text;
  const char* english;
};

// The causes a reader or writer meets, in the words of the message line that names them.
static const CauseTexts causeTexts[] = {
    {ENOENT, "ファイルがありません。", "no such file"},
    {errNoFolder, "保存先のフォルダがありません。", "no such folder"},
    {errFolderTakesNoFile, "保存先のフォルダにはファイルを作れません。", "the folder takes no new file"},
    {errLinkProtected, "他のユーザーのシンボリックリンクです。誰でも書き込めるフォルダにあるため、システムの保護によりたどれません。",
     "a symbolic link of another user in a sticky world-writable folder, which the system's link protection does not follow"},
    {EACCES, "アクセスする権限がありません。", "permission denied"},
    {EPERM, "アクセスする権限がありません。", "permission denied"},
    {EROFS, "読み取り専用のファイルシステムです。", "read-only file system"},
    {errReadOnlyFile, "読み取り専用のファイルです。", "the file is read-only"},
    {errNotAFile, "通常のファイルではありません。", "not a regular file"},
    {EISDIR, "通常のファイルではありません。", "not a regular file"},
    {ENOTDIR, "パスの途中にフォルダでないものがあります。", "a part of the path is not a folder"},
    {ENAMETOOLONG, "ファイル名が長すぎます。", "file name too long"},
    {ENOSPC, "ディスクの空き容量が足りません。", "no space left on the disk"},
    {EDQUOT, "ディスクの使用量の上限を超えました。", "disk quota exceeded"},
    {EFBIG, "ファイルが大きすぎます。", "file too large"},
    {ELOOP, "シンボリックリンクが循環しています。", "too many levels of symbolic links"},
    {EIO, "入出力エラーが起きました。", "input/output error"},
    {ENOMEM, "メモリが足りません。", "out of memory"},
    {EMFILE, "開いているファイルが多すぎます。", "too many open files"},
    {ENFILE, "開いているファイルが多すぎます。", "too many open files"},
    {ETXTBSY, "実行中のプログラムのファイルです。", "text file busy"},
};

// Searched from the top, as errno values have gaps and differ between systems and cannot serve as
// an index the way faults do. The pointer leads into a static table and stays valid for the whole
// run.
static const CauseTexts* CauseOf(const Report& r) {
  for (const CauseTexts& c : causeTexts)
    if (c.cause == r.cause) return &c;
  // Null sends both callers to the system's own description, so a cause needs no row here to be
  // reported.
  return nullptr;
}

// A cause outside the table is named by its number and the system's own words.
static char otherCause[128], otherCauseEnglish[128];

// The result has two lifetimes: a text from the table is permanent, while one built for an
// unlisted cause is overwritten by the next unlisted cause. The English variant has its own
// buffer, so asking for both languages does not spoil the first answer.
const char* ReportCause(const Report& r) {
  // Returns an empty string and not null, which lets the message builders test the first character
  // directly. A report without a fault shows no cause even if its cause field is set.
  if (r.fault == faultNone || r.cause == 0) return "";
  if (const CauseTexts* c = CauseOf(r)) return c->text;
  snprintf(otherCause, sizeof otherCause, "システムエラー %d（%s）", r.cause, strerror(r.cause));
  return otherCause;
}

const char* ReportCauseEnglish(const Report& r) {
  if (r.fault == faultNone || r.cause == 0) return "";
  if (const CauseTexts* c = CauseOf(r)) return c->english;
  // Copied out because a later strerror call may reuse the storage it returned.
  snprintf(otherCauseEnglish, sizeof otherCauseEnglish, "%s", strerror(r.cause));
  return otherCauseEnglish;
}

// The fault's text with the cell it names put in.
static std::string WithCell(const Report& r, const char* text) {
  // Zero is a valid coordinate, so only a negative cellX means that no cell is named. The text
  // then passes through unformatted and any percent sign in it stays as it is.
  if (r.cellX < 0) return text;
  char buf[512];
  // The table text is the format here, so text from a file must not be passed in. A report for
  // cell (3, 12) with faultTiledFlipped becomes "cell (3, 12): flipped or rotated tile".
  snprintf(buf, sizeof buf, text, r.cellX, r.cellY);
  // Converted to a std::string on return, so the local buffer may go out of scope.
  return buf;
}

const char* ReportMessage(const Report& r) {
  // Static so that the returned pointer outlives the call. The next call rewrites it, so a caller
  // that needs two messages at once has to copy the first.
  static std::string message;
  message = WithCell(r, ReportText(r));
  if (r.line > 0 && r.expected) message += "\n" + std::to_string(r.line) + "行目：" + r.expected + "がありません。";
  const char* cause = ReportCause(r);
  // The std::string around the label is needed, since two plain character pointers cannot be
  // added.
  if (*cause) message += std::string("\n原因：") + cause;
  return message.c_str();
}

const char* ReportEnglish(const Report& r) {
  // Separate from the buffer of ReportMessage, so one report can be held in both languages
  // together. This is the text being built, whereas r.line is the number of a line in the file.
  static std::string line;
  line = WithCell(r, TextsOf(r).english);
  if (r.line > 0 && r.expectedEnglish) line += ": line " + std::to_string(r.line) + ": expected " + r.expectedEnglish;
  const char* cause = ReportCauseEnglish(r);
  // faultOpen with ENOENT ends as "cannot open file: no such file". A report made by RefusedAtLine
  // has cause 0, so its line ends after the expected text.
  if (*cause) line += std::string(": ") + cause;
  return line.c_str();
}

Report WriteOutput(const char* path, const void* data, size_t size, int failFault) {
  // Cleared first because successful calls need not reset errno; an old value could otherwise be
  // reported as the cause. If the write fails without setting it, the cause stays 0 and the
  // message names none.
  errno = 0;
  if (WriteFileAtomic(path, data, size) == 1) return Done();
  // errno is read directly after the failed write, before another library call can change it. With
  // faultWrite and ENOSPC the English line reads "cannot write file: no space left on the disk";
  // failFault changes only the first part, so each writer keeps its own wording.
  return Refused(failFault, errno);
}
