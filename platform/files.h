// Whole-file reading and whole-file writing, the only file access the editor uses.
// Readers open without waiting (a named pipe or a device never blocks the editor) and take only a
// regular file, checked on the open descriptor before a byte is read. Writers hand over one
// finished block; it replaces the file the name leads to, its symbolic links followed by the
// kernel as for any open of this process (so that its protections of links apply), keeping the
// file's permission bits, owner, group and extended attributes. Every failure leaves errno saying
// why: the system's own value, or one of the causes below that the system has no value for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Causes without an errno of their own (errno values are positive, so these never meet one).
const int errNotAFile = -1;       // a folder, pipe, device or socket where a file is wanted
const int errReadOnlyFile = -2;   // the file's permission bits allow no writing
const int errNoFolder = -3;       // the folder the file is to be written into does not exist
const int errFolderTakesNoFile = -4;  // the folder exists but makes no new file (as /proc)
const int errLinkProtected = -5;  // a link the kernel does not follow: another user's, in a sticky
                                  // world-writable folder (fs.protected_symlinks)

// Reads the whole file into a block taken with calloc (free it with free). Result: 1 done,
// 0 the file cannot be opened or read, or is not a regular file (errno says why), -1 the file is
// larger than maxSize (nothing read).
int ReadFileBlock(const char* path, size_t maxSize, uint8_t** data, size_t* size);

// Reads at most want bytes from the start of the file into out, whatever the file's length;
// *got is the number read. Result: 1 done, 0 the file cannot be opened or read, or is not a
// regular file (errno says why).
int ReadFilePrefix(const char* path, size_t want, uint8_t* out, size_t* got);

// Writes size bytes as the whole new content of the file that path names. The path is followed
// as the kernel follows it for an open of this process: a symbolic link leads to its target (a
// link to a file that does not exist yet makes it, through the link), and a link the kernel
// refuses to follow is refused with its cause; all that follows works beside the file so found,
// through its folder opened once. A file that is alone under its name is replaced atomically: a
// temporary file beside it, flushed, given the old file's permission bits, owner, group and
// extended attributes (user attributes, POSIX ACLs, security labels; not file capabilities, which
// new content written in place loses too), and renamed over it. Where such a replacement could
// not be the same file in all but content (other names link to it, the owner or an attribute
// cannot be given back, or the folder takes no temporary file), the file is written in place: the
// space is reserved first, so a full disk refuses before a byte changes, and on a failure part-way
// the old content is written back. A file whose permission bits allow no writing is refused,
// also for the superuser. Result: 1 done, 0 failed (errno says why; the target is as it was).
int WriteFileAtomic(const char* path, const void* data, size_t size);

// The first step of every write: where the bytes for path are to go. Finds the file as the
// kernel follows the path (the folder held open, the file's name in it, the file itself held
// open as a path), refuses what may not be written (no regular file, a file whose permission bits
// allow no writing, one this process may not write, a missing folder, a link the kernel does not
// follow), and makes an empty temporary file beside it (temp, open as fd) that already has the
// file's permission bits, owner, group and extended attributes, or a new file's bits. inPlace: a
// replacement could not be the same file (other names link to it, the owner, group or an
// attribute cannot be given back, or the folder takes no new file: then there is no temporary
// file and tempCause says why). Result 1 staged, 0 refused (errno says why; nothing was made).
struct StagedWrite {
  std::string target;  // the file's path, as the kernel names the file found
  std::string name;    // its name in its folder
  int folder = -1;     // the folder, open as a path
  int file = -1;       // the file, open (when it is there)
  dev_t dev = 0;
  ino_t ino = 0;
  std::string temp;    // the temporary file's name in the folder; "" none
  int fd = -1;         // the temporary file, open for writing
  bool exists = false;   // a file is there (also one made through a dangling link)
  bool created = false;  // made empty through a dangling link by this write: removed if it fails
  bool inPlace = false;
  int tempCause = 0;
  int tempSlot = -1, createdSlot = -1;  // where the files made are noted for RemoveWriteLeftovers
};
int StageWrite(const char* path, StagedWrite* s);
// Closes a staging and removes what it made that is not in place: the temporary file, and a file
// made through a dangling link that is still empty.
void DropStaged(StagedWrite* s);

// One file's whole new content, for WriteFilesTogether.
struct FileContent {
  const char* path;
  const void* data;
  size_t size;
};
// Writes count files all or nothing, each named once. Every file is staged first (StageWrite:
// links followed, the same refusals, a temporary file with the file's permission bits, owner,
// group and attributes) and its bytes written and flushed to its temporary file; a folder that
// takes no temporary file is refused, because a file written in place before all are written
// could not be put back. Only when every file is written are they placed: each by an atomic
// exchange with the file it replaces (whose old content stays at the temporary name until the
// end), by a rename where the file is new or the filesystem offers no exchange, and last those
// that must be written in place (other names link to them, or the owner, group or an attribute
// cannot be given back). A failure on the way puts back what was placed, newest first, and
// removes every temporary file. INT, TERM and HUP are held from the first file placed to the last
// (or the last put back), so that a program ended by one of them leaves every file as it was or
// every file new. Result: -1 all written; otherwise the index of the file that failed, errno
// saying why, and every file as it was but one already renamed over where the filesystem offers
// no exchange, or written in place before the failure.
int WriteFilesTogether(const FileContent* files, int count);

// For a program's handler of the signals that end it (INT, TERM, HUP), just before it ends the
// program: removes the temporary files of the writes under way and the files they made empty
// through dangling links, with calls that are safe in a signal handler. The writes hold those
// signals while they make such a file and note it, and while they put files in their places.
void RemoveWriteLeftovers();

// Follows symbolic links from path to the name of the file itself, which need not exist yet
// (a dangling link names the file to create), reading each link here. For telling names apart
// (dottario-export's outputs named twice); the writers follow links by the kernel instead.
// Returns false with errno on a loop or a bad link.
bool ResolveLinks(const char* path, std::string* target);

// How a file name's bytes show in the window: as they are when they are UTF-8, else read as
// Shift_JIS (code page 932, the names of old archives) when they are that without an error, else
// with U+FFFD for each byte that is neither. Only for showing: the file is opened by its bytes.
std::string ShownFileName(const std::string& name);

#ifdef DOTTARIO_TEST_SEAMS
// Test seam, in the tests' build of the file layer only: when >= 0, the next writes fail once
// this many bytes of a file have been written, as a full disk would. -1 (the default) writes
// normally.
extern long long writeFailAfterBytes;
#endif
