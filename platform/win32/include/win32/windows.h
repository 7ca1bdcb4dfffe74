// Everything the Win32 layer offers, for code written against <windows.h>.
#pragma once

#include "win32/env.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/locale.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/resource.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/types.h"
#include "win32/version.h"
#include "win32/wchar16.h"
