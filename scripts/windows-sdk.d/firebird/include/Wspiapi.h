/* mingw spells Windows headers in small letters */
#include <wspiapi.h>
