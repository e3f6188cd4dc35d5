// Engine name and version text, chosen by the width of a pointer.
#include "shell/version.h"

constexpr bool Wide = sizeof(void*) == 8;

const char* const engineName = Wide ? "Orvend64" : "Orvend32";
const char* const versionText = Wide ? "2.03 DC" : "2.03 JA";
