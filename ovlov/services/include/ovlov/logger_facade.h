// The module's diagnostic channel over the platform's logger library. The library is found
// through the machine's "CommonFiles" setting and loaded at module start-up; without it every
// entry point here is silent, so the module works the same without a logger.
//
// A trace is written when its level is at most the logger's level capped at 20. Messages
// reach the facade complete: callers format them, and never put a password or token in one.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>

#include "logger/logger_api.h"
#include "win32/types.h"

// Set by the logger's initialisation. Every assertion site tests it before LogAssert:
//   if (g_assertsEnabled && !(condition)) LogAssert(source, __LINE__, "condition");
extern std::atomic<bool> g_assertsEnabled;

// Loads and initialises the library; level and option go to InitializeLogger unchanged. With
// a negative level nothing happens once a load has succeeded or failed. A failed load is
// final: the facade stays silent.
void LoadLogger(int level, int option);
// Unloads the library when the facade is active. Calls already inside the library finish
// first; no call reaches it afterwards.
void UnloadLogger();

void LogAssert(const char* sourceFile, int line, const char* expression);
void LogTrace(const char* sourceFile, int line, const WCHAR* message, int level);
void LogTraceA(const char* sourceFile, int line, const char* message, int level);
void LogTraceBinary(const char* sourceFile, int line, const void* data, std::size_t size,
                    int level);
// format is narrow printf text.
void LogTraceArglist(const char* sourceFile, int line, const char* format, int level, va_list args);
void LogTraceFormat(const char* sourceFile, int line, const char* format, int level, ...)
    __attribute__((format(printf, 3, 5)));

// The logger's level capped at 20; 0 when the facade is not active or the library offers no
// level.
int LogGetLevel();
bool LogIsActive();
// The facade is active and a trace of this level would be written.
bool LogIsEnabled(int level);
