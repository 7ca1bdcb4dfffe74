#pragma once

#include "win32/errors.h"
