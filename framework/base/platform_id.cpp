// The platform id: this platform reports itself as the NT family.
#include "framework/base/platform_id.h"

int GetPlatformId() { return 2; }
