/* mingw spells Windows headers in small letters */
#include <winsock2.h>
