// The operating system's platform id, as the programs ask for it.
#pragma once

// 2: the NT family (the only family this platform reports).
int GetPlatformId();
