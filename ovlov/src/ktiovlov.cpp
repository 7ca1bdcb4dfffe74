#include "ovlov/ktiovlov.h"

// Released at process exit when still set.
KTI_KTIjavaserver_JavaServer_var g_ktiOvLov;
