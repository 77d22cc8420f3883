/* mingw spells Windows headers in small letters; Firebird's parser header
   defines STRING, a name Windows' security headers use as a type. */
#pragma push_macro("STRING")
#undef STRING
#include <security.h>
#pragma pop_macro("STRING")
