// The map file: the row-major layout, round trips, files of the wrong length, missing files, and
// write failures that must leave an existing file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"

namespace {

// A map that differs under transposition and mirroring.
void FillAsymmetricMap() {
  for (int x = 0; x < 128; x++)
    for (int y = 0; y < 128; y++) MapCell(x, y) = (uint8_t)(x * 3 + y * 7 + (x > y ? 100 : 0));
}

std::vector<uint8_t> MapBytes() { return std::vector<uint8_t>(map_data, map_data + sizeof map_data); }

TEST(MapFile, WritesRowMajor) {
  ResetEditorState();
  MapCell(3, 1) = 7;
  std::string path = TempDir() + "/one.map";
  EXPECT_EQ(Shown(WriteMapFile(path.c_str())), 1);
  std::vector<uint8_t> want(16384, 0);
  want[131] = 7;
  EXPECT_EQ(ReadBytes(path), want);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST(MapFile, RoundTripRestoresTheMap) {
  ResetEditorState();
  FillAsymmetricMap();
  std::vector<uint8_t> written = MapBytes();
  std::string path = TempDir() + "/round.map";
  ASSERT_EQ(Shown(WriteMapFile(path.c_str())), 1);
  memset(map_data, 0xEE, sizeof map_data);
  EXPECT_EQ(Shown(ReadMapFile(path.c_str())), 1);
  EXPECT_EQ(MapBytes(), written);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST(MapFile, WritingReplacesALongerFileWhole) {
  ResetEditorState();
  std::string path = TempDir() + "/long.map";
  WriteBytes(path, std::vector<uint8_t>(40000, 0x55));
  EXPECT_EQ(Shown(WriteMapFile(path.c_str())), 1);
  EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(16384, 0));
}

struct ReadCase {
  const char* name;
  long long size;       // bytes of the file; -1 no file at all, -2 a folder of that name
  int result;
  const char* message;  // text of the message box of a refusal
};

const std::vector<ReadCase> readCases = {
    {"Exact", 16384, 1, nullptr},
    {"LongerUsesFirstBytes", 16384 + 999, 1, nullptr},
    {"HundredBytes", 100, 0, "マップデータは16384バイト必要です。"},
    {"OneByteShort", 16383, 0, "マップデータは16384バイト必要です。"},
    {"Empty", 0, 0, "マップデータは16384バイト必要です。"},
    {"Missing", -1, 0, "ファイルを開けません。\n原因：ファイルがありません。"},
    {"Folder", -2, 0, "ファイルを開けません。\n原因：通常のファイルではありません。"},
};

class MapFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(MapFileRead, ReadsOrRefusesLeavingTheMap) {
  ResetEditorState();
  const ReadCase& c = GetParam();
  std::string path = TempDir() + "/in.map";
  // File byte k holds (k * 5 + k / 128) mod 256, so a transposed or shifted read shows.
  std::vector<uint8_t> bytes(c.size > 0 ? (size_t)c.size : 0);
  for (size_t k = 0; k < bytes.size(); k++) bytes[k] = (uint8_t)(k * 5 + k / 128);
  if (c.size > 0) WriteBytes(path, bytes);
  if (c.size == 0) std::ofstream(path, std::ios::binary).close();
  if (c.size == -2) std::filesystem::create_directory(path);
  FillAsymmetricMap();
  std::vector<uint8_t> before = MapBytes();

  EXPECT_EQ(Shown(ReadMapFile(path.c_str())), c.result);
  if (c.result == 1) {
    for (int x = 0; x < 128; x++)
      for (int y = 0; y < 128; y++) ASSERT_EQ(MapCell(x, y), bytes[y * 128 + x]) << x << ", " << y;
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  } else {
    EXPECT_EQ(MapBytes(), before);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.message);
    EXPECT_EQ(HeadlessMessageBoxes()[0].title, "エラー");
  }
}

INSTANTIATE_TEST_SUITE_P(MapFile, MapFileRead, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// A file of any length is its first 16384 bytes: only they are read, the rest never touched
// (the files are sparse, so their length costs no disk).
TEST(MapFile, HugeFileIsReadAsItsFirstBytes) {
  for (long long length : {64ll << 20, 8ll << 30}) {
    SCOPED_TRACE(length);
    ResetEditorState();
    std::string path = TempDir() + "/huge.map";
    std::vector<uint8_t> bytes(16384);
    for (size_t k = 0; k < bytes.size(); k++) bytes[k] = (uint8_t)(k * 11 + 1);
    WriteBytes(path, bytes);
    std::filesystem::resize_file(path, (uintmax_t)length);
    FillAsymmetricMap();
    EXPECT_EQ(Shown(ReadMapFile(path.c_str())), 1);
    for (int x = 0; x < 128; x++)
      for (int y = 0; y < 128; y++) ASSERT_EQ(MapCell(x, y), bytes[y * 128 + x]) << x << ", " << y;
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  }
}

// The write failure message, with the line that names its cause.
void ExpectWriteErrorBox(const std::string& cause) {
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ファイル作成に失敗しました。空き容量を確認してください\n原因：" + cause);
  EXPECT_EQ(HeadlessMessageBoxes()[0].title, "書き込みエラー");
}

TEST(MapFile, WriteIntoMissingFolderFails) {
  ResetEditorState();
  std::string dir = TempDir();
  std::string path = dir + "/no-such-folder/out.map";
  EXPECT_EQ(Shown(WriteMapFile(path.c_str())), 0);
  ExpectWriteErrorBox("保存先のフォルダがありません。");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The superuser writes into any folder, so as root the write runs in a child process that has
// given up its rights for those of the user nobody; its exit status is the writer's result.
int WriteMapAsUserWithoutRights(const std::string& path) {
  if (geteuid() != 0) return Shown(WriteMapFile(path.c_str()));
  pid_t child = fork();
  if (child == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
    _exit(WriteMapFile(path.c_str()).result == 1 ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file the writer may not write, in a folder it may not write, stays as it was. (A writable
// file in such a folder is written in place; files_paths_test has those cases.) As root the
// file is root's and the writer is nobody; a user's own file is made unwritable by its bits.
TEST(MapFile, WriteIntoReadOnlyFolderLeavesOldFile) {
  ResetEditorState();
  std::string dir = TempDir();
  std::string path = dir + "/old.map";
  std::vector<uint8_t> old(16384, 0x42);
  WriteBytes(path, old);
  if (geteuid() != 0) chmod(path.c_str(), 0444);
  chmod(dir.c_str(), 0555);
  FillAsymmetricMap();
  int result = WriteMapAsUserWithoutRights(path);
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(result, 0);
  if (geteuid() != 0) ExpectWriteErrorBox("読み取り専用のファイルです。");
  EXPECT_EQ(ReadBytes(path), old);
}

TEST(MapFile, PartWayWriteFailureLeavesOldFileAndNoTemporary) {
  ResetEditorState();
  std::string dir = TempDir();
  std::string path = dir + "/old.map";
  std::vector<uint8_t> old(20000);
  for (size_t k = 0; k < old.size(); k++) old[k] = (uint8_t)(k * 13);
  WriteBytes(path, old);
  FillAsymmetricMap();
  writeFailAfterBytes = 100;
  EXPECT_EQ(Shown(WriteMapFile(path.c_str())), 0);
  writeFailAfterBytes = -1;
  ExpectWriteErrorBox("ディスクの空き容量が足りません。");
  EXPECT_EQ(ReadBytes(path), old);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    entries++;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
