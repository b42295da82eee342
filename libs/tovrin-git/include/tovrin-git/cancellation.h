#pragma once

#include "tovrin-base/cancellation.h"

namespace tovrin_git {

// The job's cancellation flag, polled by every git run before it starts and every 15 ms while
// git runs. Copies share one flag.
using Cancellation = tovrin_base::Cancellation;

}  // namespace tovrin_git
