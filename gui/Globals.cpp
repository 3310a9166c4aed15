// The program's global objects, in one translation unit so that they are built in this order
// before main() and destroyed in the reverse order after it.
#include "AppSettings.h"

AppSettings theSettings;
