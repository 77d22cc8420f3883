// The desktop client.
#include "app/client_start.h"

int main(int argc, char **argv)
{
    return RunClient(argc, argv);
}
