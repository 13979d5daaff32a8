/*
 * Turns an event type into a severity number; any value but error and warning gives 6.
 */
#include "vantorlib/common/syslog_priority.h"

#include "contract/vantorlib.h"

namespace vantorlib {

int SeverityOf(int32_t event_type) {
  switch (event_type) {
    case VANTOR_TYPE_ERROR: return 3;
    case VANTOR_TYPE_WARNING: return 4;
    default: return 6;
  }
}

}  // namespace vantorlib
