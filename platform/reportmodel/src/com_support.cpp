#include "com_support.h"

namespace comserver {

const char16_t* const kErrorSource = u"Tolvane.ReportModel";

}  // namespace comserver
