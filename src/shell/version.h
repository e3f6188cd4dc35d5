// Engine name and version text, which differ between the 64-bit and the 32-bit build.
#pragma once

extern const char* const engineName;
extern const char* const versionText;
