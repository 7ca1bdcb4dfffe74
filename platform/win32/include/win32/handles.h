// Kernel object handles: one table for processes, files and the other objects the layer
// hands out, so that CloseHandle and WaitForSingleObject work on each.
#pragma once

#include "win32/errors.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
