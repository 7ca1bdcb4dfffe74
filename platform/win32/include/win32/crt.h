// The C run-time's file functions by descriptor and its find-first listing. Descriptors are
// the system's own (never 0, 1 or 2 for a newly opened file); errno carries the run-time's
// values. Text mode is accepted but reads and writes bytes as they are: there is no CR-LF
// translation here.
#pragma once

#include <cstdint>
#include <cstdio>

#include "win32/types.h"

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_RANDOM 0x0010
#define _O_SEQUENTIAL 0x0020
#define _O_NOINHERIT 0x0080
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000

#define _S_IWRITE 0x0080
#define _S_IREAD 0x0100

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

using __time64_t = std::int64_t;
using _fsize_t = std::uint32_t;

struct _wfinddata64i32_t {
    unsigned attrib;
    __time64_t time_create;  // -1 when the file system does not know it
    __time64_t time_access;
    __time64_t time_write;
    _fsize_t size;  // the low 32 bits of the size
    char16_t name[260];
};

// pmode applies to a file that _O_CREAT creates: without _S_IWRITE it is made read-only.
int _wopen(const char16_t* filename, int oflag, int pmode = _S_IREAD | _S_IWRITE);
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
int _close(int fd);
LONG _lseek(int fd, LONG offset, int origin);
LONG _filelength(int fd);
int _wremove(const char16_t* path);
int _wunlink(const char16_t* path);
// mode 0: exists, 2: writable, 4: readable, 6: both.
int _waccess(const char16_t* path, int mode);
// Modes "r", "w", "a" with "+", "b", "t" and "x"; the stream is close-on-exec.
FILE* _wfopen(const char16_t* filename, const char16_t* mode);

// Names match without regard to case. -1 with errno ENOENT when nothing matches.
std::intptr_t _wfindfirst64i32(const char16_t* filespec, struct _wfinddata64i32_t* fileinfo);
int _wfindnext64i32(std::intptr_t handle, struct _wfinddata64i32_t* fileinfo);
int _findclose(std::intptr_t handle);
