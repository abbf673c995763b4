// The texts of every refusal and failure, in one table, and the one atomic write every writer
// goes through.
#include "state/report.h"

#include <cerrno>

#include "platform/files.h"

struct FaultTexts {
  const char* text;
  const char* title;
  const char* english;
};

static const FaultTexts faultTexts[faultCount] = {
    {"", "", ""},
    {"ファイルを開けません。", "エラー", "cannot open file"},
    {"ファイルが大きすぎます。", "エラー", "file too large"},
    {"メモリが足りません。", "エラー", "out of memory"},
    {"ファイルが壊れています。ヘッダが途中で切れています。", "エラー", "truncated header"},
    {"24bitカラーではありません。", "エラー", "not a 24-, 8- or 4-bit bitmap"},
    {"画像サイズは256*256しか利用できません。", "エラー", "not 256 x 256 pixels"},
    {"上下が逆に格納された画像は利用できません。", "エラー", "top-down bitmap not supported"},
    {"画像サイズが不正です。", "エラー", "invalid picture size"},
    {"画像は65536画素までしか利用できません。", "エラー", "more than 65536 pixels"},
    {"ファイルが壊れています。カラーテーブルが途中で切れています。", "エラー", "truncated colour table"},
    {"ファイルが壊れています。画素データの位置がファイルの外を指しています。", "エラー",
     "pixel data offset outside the file"},
    {"ファイルが壊れています。画素データが途中で切れています。", "エラー", "truncated pixel data"},
    {"この形式のヘッダのビットマップは利用できません。", "エラー", "unknown bitmap header size"},
    {"ビットフィールド形式のビットマップは利用できません。", "エラー", "bit-field bitmap not supported"},
    {"JPEGを格納したビットマップは利用できません。", "エラー", "bitmap holding a JPEG picture not supported"},
    {"PNGを格納したビットマップは利用できません。", "エラー", "bitmap holding a PNG picture not supported"},
    {"この圧縮形式のビットマップは利用できません。", "エラー", "unknown bitmap compression"},
    {"ファイルが壊れています。圧縮形式とビット数が合っていません。", "エラー",
     "run-length compression does not match the bit count"},
    {"ファイルが大きすぎます。マップデータは16384バイトです。", "エラー", "file too large for a map"},
    {"マップデータは16384バイト必要です。", "エラー", "map file shorter than 16384 bytes"},
    {"ファイル作成に失敗しました。空き容量を確認してください", "書き込みエラー", "cannot write file"},
    {"書き込めません", "書き込み失敗", "cannot write file"},
};

static const FaultTexts& TextsOf(const Report& r) {
  return faultTexts[r.fault > faultNone && r.fault < faultCount ? r.fault : faultNone];
}

const char* ReportText(const Report& r) { return TextsOf(r).text; }
const char* ReportTitle(const Report& r) { return TextsOf(r).title; }
const char* ReportEnglish(const Report& r) { return TextsOf(r).english; }

Report WriteOutput(const char* path, const void* data, size_t size, int failFault) {
  errno = 0;
  if (WriteFileAtomic(path, data, size) == 1) return Done();
  return Refused(failFault, errno);
}
