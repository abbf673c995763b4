// Starting the editor's main window on the headless backend (see window_fixture.h).
#include "tests/window_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "app/session.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"

// Prepares what a window test starts from. StartWindow builds one folder on its first call and
// passes it to StartWindowIn, which resets the editor before creating a window there. StateHome
// redirects the state folder and time zone through the process environment, so it must exist
// before the editor reads them.
std::string MakeStartupDir() {
  std::string dir = TempDir();
  // Smooth gradients with a few hard shapes: several hundred distinct colours before reduction.
  WriteBytes(dir + "/data.bmp", MakeBmp(24, 256, 256, [](int x, int y) {
               uint32_t r = (uint32_t)(x * 255 / 255), g = (uint32_t)(y * 255 / 255), b = (uint32_t)((x ^ y) & 0xFF);
               // Squares of 32 pixels whose column and row add up to a multiple of 5, such as (1,
               // 4), are flat.
               if ((x / 32 + y / 32) % 5 == 0) return 0x203040u;
               return (r << 16) | (g << 8) | b;
             }));
  std::vector<uint32_t> table(256);
  // The mask drops the carry past 24 bits: entry 255 is 0x10100FD before it and 0x0100FD after.
  for (int k = 0; k < 256; k++) table[k] = (uint32_t)((k * 0x010203) & 0xFFFFFF);
  WriteBytes(dir + "/tool.tpt", MakeBmp(8, 320, 32, [](int x, int y) { return (uint32_t)((x / 4 + y * 7) % 200); }, table));
  return dir;
}

void StartWindowIn(const std::string& dir) {
  ResetEditorState();
  if (chdir(dir.c_str()) != 0) abort();
  CreateMainWindow(SW_SHOWDEFAULT);
  HeadlessRunUntilIdle();
}

void StartWindow() {
  static const std::string dir = MakeStartupDir();
  StartWindowIn(dir);
}

StateHome::StateHome() : dir(TempDir() + "/state"), recovery(dir + "/dottario") {
  // The pointer from getenv may not survive the setenv below, so its text is copied first.
  const char* p = getenv("XDG_STATE_HOME");
  previous = p ? p : "";
  const char* z = getenv("TZ");
  previousZone = z ? z : "";
  setenv("XDG_STATE_HOME", dir.c_str(), 1);
  setenv("TZ", "UTC", 1);
  tzset();
}

StateHome::~StateHome() {
  setenv("XDG_STATE_HOME", previous.c_str(), 1);
  // An empty TZ would mean UTC, not the system's zone, so it is removed instead.
  if (previousZone.empty())
    unsetenv("TZ");
  else
    setenv("TZ", previousZone.c_str(), 1);
  tzset();
}

std::string StateHome::Own(int what) const { return In(RecoveryName(what)); }
std::string StateHome::Sheet() const { return Own(copySheet); }
std::string StateHome::Map() const { return Own(copyMap); }
std::string StateHome::Info() const { return Own(copyInfo); }

std::vector<std::string> StateHome::Names() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(recovery.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  // readdir gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}
