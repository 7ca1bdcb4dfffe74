// Text and file helpers that live beside the Java-server launcher: number and wide-text
// copies, a substring search, a folder listing and a walk over the children of a
// configuration element.
#pragma once

#include <map>
#include <vector>

#include "vevid/swcharstring.h"
#include "win32/errors.h"

class XmlConfigReader;

// The value as text in the radix, with its terminator, in the caller's buffer (which must
// hold it); returns the buffer.
WCHAR* intToWideString(int value, WCHAR* buffer, int radix);
// A new zero-filled array holding the text, stored through target; false when it cannot be
// allocated. Freed with freeWideString.
bool copyToNewWideString(const SWCharString& text, WCHAR** target);
void freeWideString(WCHAR*& text);
// The first occurrence of needle at or after start, or npos (also for a null needle).
SWCharString::size_type findSubstringFrom(const SWCharString& text, SWCharString::size_type start,
                                          const WCHAR* needle);
// Appends the directory followed by each matching entry's name; E_INVALIDARG (and nothing
// appended) for an empty pattern or directory, or a directory that is not one.
HRESULT findFiles(const SWCharString& pattern, const SWCharString& searchDirectory,
                  std::vector<SWCharString>& found);
// The children of the first element named elementName: each child's text under the key of
// its attribute attributeName, when both are non-empty and the key is new.
void collectElementAttributes(XmlConfigReader& reader, const SWCharString& unused1,
                              const SWCharString& elementName, const SWCharString& unused3,
                              const SWCharString& attributeName,
                              std::map<SWCharString, SWCharString>& values);
