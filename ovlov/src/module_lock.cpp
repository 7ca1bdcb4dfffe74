#include "ovlov/module_lock.h"

CS_Wrapper g_lovModuleLock;
