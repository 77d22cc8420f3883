/* mingw spells Windows headers in small letters */
#include <ws2tcpip.h>
