// Everything the utility library offers.
#pragma once

#include "vevid/cs_wrapper.h"
#include "vevid/date_time.h"
#include "vevid/environment.h"
#include "vevid/file_lock.h"
#include "vevid/file_system.h"
#include "vevid/locale_names.h"
#include "vevid/logger.h"
#include "vevid/numbers.h"
#include "vevid/param_line_args.h"
#include "vevid/registry.h"
#include "vevid/resources.h"
#include "vevid/swcharstring.h"
#include "vevid/text_file.h"
#include "vevid/tokenizer.h"
#include "vevid/tracer.h"
