/* mingw spells Windows headers in small letters */
#include <windows.h>
